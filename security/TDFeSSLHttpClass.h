#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

class TDFeSSL;

// Base of the HTTP back-ends. Each back-end reads the certificate, proxy,
// time-out and TLS version from its facade at every call.
class TDFeSSLHttpClass
{
public:
    explicit TDFeSSLHttpClass(TDFeSSL& AOwner);
    virtual ~TDFeSSLHttpClass();
    TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
    TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

    virtual QString NomeClasse() const;
    // A new, unconfigured back-end of the same class (for the timed send).
    virtual std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const;

    virtual int HTTPResultCode() const { return 0; }
    virtual int InternalErrorCode() const { return 0; }
    // Takes every setting of the exchange from the facade. Called on the
    // caller's thread, so that Enviar may then run on a worker thread.
    virtual void ConfigurarHTTP(const QString& AURL, const QString& ASoapAction, const QString& AMimeType);
    // Posts ConteudoXML with the settings taken by ConfigurarHTTP; returns the
    // response body and raises EKarvoDFeException. Touches nothing of the facade.
    virtual QByteArray Executar(const QByteArray& ConteudoXML);
    // ConfigurarHTTP followed by Executar in the real back-ends.
    virtual QByteArray Enviar(const QByteArray& ConteudoXML, const QString& AURL, const QString& ASoapAction,
                              const QString& AMimeType);
    // Replaces the time-out taken by ConfigurarHTTP (0 = none); a timed send
    // watches the time itself.
    virtual void SetTimeOutDoEnvio(int) {}
    // Stops a running exchange from another thread; the base does nothing.
    virtual void Abortar() {}

protected:
    TDFeSSL& FpDFeSSL;
};
