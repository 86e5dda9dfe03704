/*
 * Implements the base crypt back-end that TDFeSSL uses when no library is chosen. It keeps the
 * certificate data, the store listing and a loaded flag. Loading only sets the flag, unloading
 * clears all three, and operations that need real cryptography raise through NaoSuportado.
 */
#include "security/TDFeSSLCryptClass.h"

#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TCertificadoCarregado.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& AOwner) : FpDFeSSL(AOwner) {}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

QString TDFeSSLCryptClass::NomeClasse() const
{
    return u"TDFeSSLCryptClass"_s;
}

void* TDFeSSLCryptClass::GetCertContextWinApi()
{
    return nullptr;
}

// Reads the owner's DadosPFX on each call, so it reflects the latest SetDadosPFX.
QByteArray TDFeSSLCryptClass::GetCertPFXData()
{
    return FpDFeSSL.DadosPFX();
}

std::shared_ptr<const TCertificadoCarregado> TDFeSSLCryptClass::CertificadoCarregado() const
{
    return nullptr;
}

void TDFeSSLCryptClass::Clear()
{
    FDadosCertificado.Clear();
    FListaCertificados.Clear();
}

void TDFeSSLCryptClass::NaoSuportado(const QString& AOperacao) const
{
    throw EKarvoDFeException(u"\""_s + AOperacao + u"\" não suportado em: "_s + NomeClasse());
}

QByteArray TDFeSSLCryptClass::CalcHash(const QByteArray&, TSSLDgst, TSSLHashOutput, bool)
{
    NaoSuportado(u"CalcHash"_s);
}

bool TDFeSSLCryptClass::ValidarHash(const QByteArray&, TSSLDgst, const QByteArray&, bool)
{
    NaoSuportado(u"ValidarHash"_s);
}

// Only sets the flag while the data stays empty, so the owner's Cert... readers, which test the
// serial number, try to load again.
void TDFeSSLCryptClass::CarregarCertificado()
{
    FCertificadoLido = true;
}

void TDFeSSLCryptClass::DescarregarCertificado()
{
    // Clears the data and listing before dropping the flag, and TDFeSSL calls this whenever a
    // certificate setting changes.
    Clear();
    FCertificadoLido = false;
}

QString TDFeSSLCryptClass::SelecionarCertificado()
{
    NaoSuportado(u"SelecionarCertificado"_s);
}

void TDFeSSLCryptClass::LerCertificadosStore()
{
    NaoSuportado(u"LerCertificadosStore"_s);
}

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const QString&)
{
    NaoSuportado(u"CarregarCertificadoPublico"_s);
}
