#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <QCoreApplication>

#include "cli/ExecucaoCli.h"

#include <unistd.h>

namespace {

// Hands the run to the full part (database, printing, web services), the
// executable karvo-mdfe-completo beside this one, with the same arguments.
int ExecutarParteCompleta(char** argv)
{
    char caminho[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", caminho, sizeof caminho - 1);
    std::string completo = n > 0 ? std::string(caminho, static_cast<std::size_t>(n)) : std::string();
    completo = completo.substr(0, completo.rfind('/') + 1) + "karvo-mdfe-completo";
    ::execv(completo.c_str(), argv);
    std::fprintf(stderr, "Não foi possível executar %s: %s\n", completo.c_str(), std::strerror(errno));
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (ExecucaoCli::PrecisaParteCompleta(ExecucaoCli::Argumentos(argc, argv)))
        return ExecutarParteCompleta(argv);
    return ExecucaoCli::Executar(argc, argv, [](int& aArgc, char** aArgv) {
        return std::make_unique<QCoreApplication>(aArgc, aArgv);
    });
}
