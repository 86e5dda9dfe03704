// The full part of karvo-mdfe (the executable karvo-mdfe-completo): the
// commands that need a database, printing or the web services, started by
// karvo-mdfe only for them (cli/ExecucaoCli.h).
#include <cstring>

#include <QGuiApplication>

#include "cli/ExecucaoCli.h"
#include "data/TPastaAplicacao.h"
#include "data/TSinaisEncerramento.h"
#include "data/TTraducaoQt.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Only the printed documents need the graphics side of Qt; they are drawn
// for PDF on the offscreen platform, so no display is ever needed.
bool PrecisaGraficos(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "damdfe") == 0 || std::strcmp(argv[i], "exportar") == 0 ||
            std::strcmp(argv[i], "evento-pdf") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any database is attached: a signal then detaches it and ends the run.
    SinaisEncerramento::EncerrarAoReceber();
    const int codigo =
        ExecucaoCli::Executar(argc, argv, [](int& aArgc, char** aArgv) -> std::unique_ptr<QCoreApplication> {
            std::unique_ptr<QCoreApplication> app;
            if (PrecisaGraficos(aArgc, aArgv)) {
                if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                    qputenv("QT_QPA_PLATFORM", "offscreen");
                app = std::make_unique<QGuiApplication>(aArgc, aArgv);
            } else {
                app = std::make_unique<QCoreApplication>(aArgc, aArgv);
            }
            CarregarProvedoresOpenSSL();
            InstalarTraducaoQt();
            return app;
        });
    // Ended by a signal: the exit code says so, whatever the command made of
    // its interrupted database calls.
    if (const int sinal = SinaisEncerramento::SinalRecebido(); sinal != 0)
        return 128 + sinal;
    return codigo;
}
