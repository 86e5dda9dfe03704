/*
 * Base HTTP back-end. It holds a reference to its facade and raises EKarvoDFeException from every
 * exchange method, so a back-end that overrides none of ConfigurarHTTP, Executar or Enviar fails
 * on its first send.
 */
#include "security/TDFeSSLHttpClass.h"

#include <memory>

#include "mdfe/xml/EKarvoDFeException.h"

using namespace Qt::Literals::StringLiterals;

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& AOwner) : FpDFeSSL(AOwner) {}

TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

QString TDFeSSLHttpClass::NomeClasse() const
{
    return u"TDFeSSLHttpClass"_s;
}

std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::NovaInstancia() const
{
    return std::make_unique<TDFeSSLHttpClass>(FpDFeSSL);
}

void TDFeSSLHttpClass::ConfigurarHTTP(const QString&, const QString&, const QString&)
{
    // NomeClasse is virtual, so the message names the derived class that left the method
    // unimplemented.
    throw EKarvoDFeException(u"Método \"ConfigurarHTTP\" não implementado em: "_s + NomeClasse());
}

QByteArray TDFeSSLHttpClass::Executar(const QByteArray&)
{
    throw EKarvoDFeException(u"Método \"Enviar\" não implementado em: "_s + NomeClasse());
}

QByteArray TDFeSSLHttpClass::Enviar(const QByteArray&, const QString&, const QString&, const QString&)
{
    throw EKarvoDFeException(u"Método \"Enviar\" não implementado em: "_s + NomeClasse());
}
