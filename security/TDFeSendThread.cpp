/*
 * Runs one HTTP exchange on a detached thread and hands the outcome to a caller that polls for it.
 * Iniciar shares ownership of the worker with the thread, so the object lives until both let go.
 * Executar holds the process-wide lock only around the exchange, then publishes the result under
 * FMutex, which every getter also takes.
 */
#include "security/TDFeSendThread.h"

#include <thread>

#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TDFeSSLHttpClass.h"

// A function-local static, so the mutex is built on first use and one instance is shared by every
// caller in the process.
std::mutex& TravaEnvioHTTP()
{
    static std::mutex trava;
    return trava;
}

std::shared_ptr<TDFeSendThread> TDFeSendThread::Iniciar(std::unique_ptr<TDFeSSLHttpClass> ABackEnd,
                                                        const QByteArray& AConteudoXML)
{
    std::shared_ptr<TDFeSendThread> t(new TDFeSendThread());
    t->FBackEnd = std::move(ABackEnd);
    // The lambda captures t and the XML by value, so the worker and its input stay alive after the
    // caller drops its pointer.
    std::thread([t, AConteudoXML]() { t->Executar(AConteudoXML); }).detach();
    return t;
}

TDFeSendThread::~TDFeSendThread() = default;

void TDFeSendThread::Executar(const QByteArray& AConteudoXML)
{
    // Results go into locals first, so FMutex is never held during the exchange and Done and the
    // other getters do not wait on it.
    QByteArray resposta;
    QString erro;
    {
        std::lock_guard<std::mutex> trava(TravaEnvioHTTP());
        try {
            resposta = FBackEnd->Executar(AConteudoXML);
        } catch (const EKarvoDFeException& e) {
            erro = e.Message();
        } catch (const std::exception& e) {
            erro = QString::fromLocal8Bit(e.what());
        }
    }
    std::lock_guard<std::mutex> g(FMutex);
    FResponse = resposta;
    FErro = erro;
    FHTTPResultCode = FBackEnd->HTTPResultCode();
    FInternalErrorCode = FBackEnd->InternalErrorCode();
    FDone = true;
}

bool TDFeSendThread::Done() const
{
    std::lock_guard<std::mutex> g(FMutex);
    return FDone;
}

QByteArray TDFeSendThread::Response() const
{
    std::lock_guard<std::mutex> g(FMutex);
    return FResponse;
}

QString TDFeSendThread::Erro() const
{
    std::lock_guard<std::mutex> g(FMutex);
    return FErro;
}

int TDFeSendThread::HTTPResultCode() const
{
    std::lock_guard<std::mutex> g(FMutex);
    return FHTTPResultCode;
}

int TDFeSendThread::InternalErrorCode() const
{
    std::lock_guard<std::mutex> g(FMutex);
    return FInternalErrorCode;
}

void TDFeSendThread::Abortar()
{
    // Abortar of the back-end only raises a flag that the running exchange
    // polls, so it is safe to call while the worker is inside it.
    FBackEnd->Abortar();
}
