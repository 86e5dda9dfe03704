#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "security/TDFeSSLTipos.h"
#include "security/TDadosCertificado.h"
#include "security/TListaCertificados.h"

class TDFeSSL;
class TCertificadoCarregado;

// Base of the certificate and cryptography back-ends. It holds the data of the
// current certificate, the store listing and the loaded flag; every operation
// that needs a real back-end raises "\"<operação>\" não suportado em: <classe>".
class TDFeSSLCryptClass
{
public:
    explicit TDFeSSLCryptClass(TDFeSSL& AOwner);
    virtual ~TDFeSSLCryptClass();
    TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
    TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

    virtual QString NomeClasse() const;

    // Platform handle of the certificate; none on this platform.
    virtual void* GetCertContextWinApi();
    // PKCS#12 bytes of the certificate; the base returns the owner's DadosPFX.
    virtual QByteArray GetCertPFXData();
    // Key and certificate of the loaded certificate for the signature and TLS
    // code; null when nothing is loaded or the back-end keeps no key.
    virtual std::shared_ptr<const TCertificadoCarregado> CertificadoCarregado() const;

    virtual void Clear();
    virtual QByteArray CalcHash(const QByteArray& AData, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                bool Assina);
    virtual bool ValidarHash(const QByteArray& AData, TSSLDgst Digest, const QByteArray& Hash, bool Assinado);
    virtual void CarregarCertificado();
    virtual void DescarregarCertificado();
    virtual QString SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const QString& DadosX509Base64);

    bool CertificadoLido() const { return FCertificadoLido; }
    TDadosCertificado& DadosCertificado() { return FDadosCertificado; }
    TListaCertificados& ListaCertificados() { return FListaCertificados; }

protected:
    [[noreturn]] void NaoSuportado(const QString& AOperacao) const;

    TDFeSSL& FpDFeSSL;
    TDadosCertificado FDadosCertificado;
    TListaCertificados FListaCertificados;
    bool FCertificadoLido = false;
};
