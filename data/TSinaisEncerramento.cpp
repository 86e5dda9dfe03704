#include "data/TSinaisEncerramento.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <ibase.h>

#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

int Tubo[2] = {-1, -1};
std::atomic<int> Recebido{0};

extern "C" void AoSinal(int aSinal)
{
    const int erro = errno;
    // Nothing else is safe in a handler; a full pipe already holds a signal.
    [[maybe_unused]] const ssize_t n = ::write(Tubo[1], &aSinal, sizeof aSinal);
    errno = erro;
}

int LerSinal()
{
    int sinal = 0;
    ssize_t n = 0;
    do {
        n = ::read(Tubo[0], &sinal, sizeof sinal);
    } while (n < 0 && errno == EINTR);
    return n == sizeof sinal ? sinal : 0;
}

} // namespace

namespace SinaisEncerramento {

void Instalar()
{
    if (Tubo[0] >= 0)
        return;
    if (::pipe2(Tubo, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return;
    }
    ::fcntl(Tubo[1], F_SETFL, O_NONBLOCK);
    // Blocked in every thread (the threads made later inherit the mask), so
    // that no thread of the engine is ever interrupted by them; one thread
    // of ours takes them with sigwait and passes them on through the pipe.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    // A handler of ours, which never runs while the signals are blocked,
    // keeps the engine from installing its own.
    struct sigaction acao = {};
    acao.sa_handler = AoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &acao, nullptr);
    ::sigaction(SIGINT, &acao, nullptr);
    std::thread([sinais] {
        int sinal = 0;
        while (::sigwait(&sinais, &sinal) == 0)
            AoSinal(sinal);
    }).detach();
}

void AoReceber(QObject* aContexto, std::function<void()> aAcao)
{
    Instalar();
    if (Tubo[0] < 0)
        return;
    auto* aviso = new QSocketNotifier(Tubo[0], QSocketNotifier::Read, aContexto);
    QObject::connect(aviso, &QSocketNotifier::activated, aContexto, [aviso, aAcao = std::move(aAcao)] {
        aviso->setEnabled(false);
        LerSinal();
        aAcao();
    });
}

void EncerrarAoReceber()
{
    Instalar();
    if (Tubo[0] < 0)
        return;
    std::thread([] {
        const int sinal = LerSinal();
        Recebido = sinal;
        fb_shutdown(10000, fb_shutrsn_signal);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(128 + sinal);
    }).detach();
}

int SinalRecebido()
{
    return Recebido;
}

} // namespace SinaisEncerramento
