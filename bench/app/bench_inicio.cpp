// From starting Karvo_MDFe to its main window on the screen (offscreen
// platform), on an embedded database with the reference data filled. The
// program is started afresh for every iteration, so the embedded engine's
// first attachment (its search for the system's Unicode library) is paid
// every time, as a user pays it at every start. The program says when the
// main window is shown (KARVO_SAIR_APOS_INICIO) and leaves; its exit is not
// timed.
#include <chrono>
#include <cstdio>

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QProcessEnvironment Ambiente(const QString& aHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KARVO_HOME"_s, aHome);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"KARVO_SAIR_APOS_INICIO"_s, u"1"_s);
    return env;
}

// Runs the program once; returns the seconds until it reported its main
// window, or a negative value when it never did.
double Iniciar(const QProcessEnvironment& aAmbiente)
{
    QProcess p;
    p.setProcessEnvironment(aAmbiente);
    const auto inicio = std::chrono::steady_clock::now();
    // The program reports on standard error: wait on that channel from the start.
    p.setReadChannel(QProcess::StandardError);
    p.start(QString::fromUtf8(KARVO_APP), {});
    double segundos = -1;
    QByteArray erro;
    while (p.waitForReadyRead(60000) || p.bytesAvailable() > 0) {
        erro += p.readAllStandardError();
        if (erro.contains("janela principal exibida")) {
            segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            break;
        }
        if (p.state() == QProcess::NotRunning)
            break;
    }
    p.waitForFinished(60000);
    if (segundos < 0)
        std::fprintf(stderr, "%s\n", erro.constData());
    return segundos;
}

void BM_InicioAteJanelaPrincipal(benchmark::State& aEstado)
{
    QTemporaryDir home;
    const QProcessEnvironment ambiente = Ambiente(home.path());
    // The first start prepares the folder and creates the database.
    if (Iniciar(ambiente) < 0) {
        aEstado.SkipWithError("Karvo_MDFe did not show its main window");
        return;
    }
    for (auto _ : aEstado) {
        const double segundos = Iniciar(ambiente);
        if (segundos < 0) {
            aEstado.SkipWithError("Karvo_MDFe did not show its main window");
            return;
        }
        aEstado.SetIterationTime(segundos);
    }
}
BENCHMARK(BM_InicioAteJanelaPrincipal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
