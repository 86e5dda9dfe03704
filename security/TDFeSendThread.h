#pragma once

#include <memory>
#include <mutex>

#include <QByteArray>
#include <QString>

class TDFeSSLHttpClass;

// The lock that serialises every HTTPS exchange of the process.
std::mutex& TravaEnvioHTTP();

// Worker of a send with time-out: it owns its own, already configured HTTP
// back-end, takes the process-wide lock around the exchange and keeps the
// outcome until the caller reads it. The worker frees itself when both the
// exchange and the caller are done with it.
class TDFeSendThread
{
public:
    // Starts the exchange on a new thread; ABackEnd must be configured already
    // (ConfigurarHTTP), as the worker never touches the facade.
    static std::shared_ptr<TDFeSendThread> Iniciar(std::unique_ptr<TDFeSSLHttpClass> ABackEnd,
                                                   const QByteArray& AConteudoXML);
    ~TDFeSendThread();

    // True once the exchange ended, with a response or with an error.
    bool Done() const;
    QByteArray Response() const;
    // The error message of a failed exchange, empty otherwise.
    QString Erro() const;
    int HTTPResultCode() const;
    int InternalErrorCode() const;
    // Marks the worker done and aborts a running exchange.
    void Abortar();

private:
    TDFeSendThread() = default;
    void Executar(const QByteArray& AConteudoXML);

    mutable std::mutex FMutex;
    std::unique_ptr<TDFeSSLHttpClass> FBackEnd;
    QByteArray FResponse;
    QString FErro;
    bool FDone = false;
    int FHTTPResultCode = 0;
    int FInternalErrorCode = 0;
};
