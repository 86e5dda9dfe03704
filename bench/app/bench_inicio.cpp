// From starting Karvo_MDFe to its main window on the screen (offscreen
// platform), on an embedded database with the reference data filled. The
// program is started afresh for every iteration, so the embedded engine's
// first attachment (its search for the system's Unicode library) is paid
// every time, as a user pays it at every start. The program says when the
// main window is shown and when the database is open behind it
// (KARVO_SAIR_APOS_INICIO), then leaves; its exit is not timed. The time is
// the window's; the counter s_banco_aberto is the database's.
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

struct TTempos
{
    double Janela = -1; // seconds until the main window was shown
    double Banco = -1;  // seconds until the database was open
};

// Runs the program once; a negative time is a report that never came.
TTempos Iniciar(const QProcessEnvironment& aAmbiente)
{
    QProcess p;
    p.setProcessEnvironment(aAmbiente);
    const auto inicio = std::chrono::steady_clock::now();
    // The program reports on standard error: wait on that channel from the start.
    p.setReadChannel(QProcess::StandardError);
    p.start(QString::fromUtf8(KARVO_APP), {});
    TTempos tempos;
    QByteArray erro;
    while (p.waitForReadyRead(60000) || p.bytesAvailable() > 0) {
        erro += p.readAllStandardError();
        const double agora = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        if (tempos.Janela < 0 && erro.contains("janela principal exibida"))
            tempos.Janela = agora;
        if (tempos.Banco < 0 && erro.contains("banco de dados conectado"))
            tempos.Banco = agora;
        if ((tempos.Janela >= 0 && tempos.Banco >= 0) || p.state() == QProcess::NotRunning)
            break;
    }
    p.waitForFinished(60000);
    if (tempos.Janela < 0 || tempos.Banco < 0)
        std::fprintf(stderr, "%s\n", erro.constData());
    return tempos;
}

void BM_InicioAteJanelaPrincipal(benchmark::State& aEstado)
{
    QTemporaryDir home;
    const QProcessEnvironment ambiente = Ambiente(home.path());
    // The first start prepares the folder and creates the database.
    if (Iniciar(ambiente).Banco < 0) {
        aEstado.SkipWithError("Karvo_MDFe did not show its main window with the database open");
        return;
    }
    double banco = 0;
    for (auto _ : aEstado) {
        const TTempos tempos = Iniciar(ambiente);
        if (tempos.Janela < 0 || tempos.Banco < 0) {
            aEstado.SkipWithError("Karvo_MDFe did not show its main window with the database open");
            return;
        }
        aEstado.SetIterationTime(tempos.Janela);
        banco += tempos.Banco;
    }
    aEstado.counters["s_banco_aberto"] = benchmark::Counter(banco, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InicioAteJanelaPrincipal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
