#pragma once

#include <memory>

#include "security/TDFeSSLHttpClass.h"

// HTTP back-end on libcurl with OpenSSL: HTTPS POST presenting the loaded
// certificate (its key from a PKCS#12 or a token) as TLS client certificate.
// The server is always verified against the system CA bundle, the ICP-Brasil
// roots shipped with the application and the facade's extra CA file.
class TDFeHttpOpenSSL : public TDFeSSLHttpClass
{
public:
    explicit TDFeHttpOpenSSL(TDFeSSL& AOwner);
    ~TDFeHttpOpenSSL() override;

    QString NomeClasse() const override;
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;
    int HTTPResultCode() const override;
    int InternalErrorCode() const override;
    void ConfigurarHTTP(const QString& AURL, const QString& ASoapAction, const QString& AMimeType) override;
    QByteArray Executar(const QByteArray& ConteudoXML) override;
    QByteArray Enviar(const QByteArray& ConteudoXML, const QString& AURL, const QString& ASoapAction,
                      const QString& AMimeType) override;
    void SetTimeOutDoEnvio(int AMilissegundos) override;
    void Abortar() override;

    // The certificates of the ICP-Brasil roots shipped with the application, PEM.
    static QByteArray RaizesICPBrasil();

private:
    struct TPrivado;
    std::unique_ptr<TPrivado> d;
};

// The back-end's factory, found by TDFeSSL::SetSSLHttpLib through a weak
// reference: a program that links the HTTP client (karvo_security) has it,
// one that only signs and validates (karvo_security_base) loads no HTTP
// client library at all.
extern "C" TDFeSSLHttpClass* karvo_http_openssl(TDFeSSL& AOwner);
