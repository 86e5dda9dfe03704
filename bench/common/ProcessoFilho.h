#pragma once

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

// A program run to its end as a child of the benchmark, its output thrown
// away, with the kernel's own account of the finished child: the CPU it used
// (user + system) and its peak memory.
struct TProcessoFilho
{
    bool Ok = false;   // it ran and ended with 0
    double CPU = 0;    // s, user + system
    double PicoMB = 0; // maximum resident set
};

inline TProcessoFilho RodarProcessoFilho(const QString& aPrograma, const QStringList& aArgumentos)
{
    std::vector<QByteArray> textos{aPrograma.toLocal8Bit()};
    for (const QString& a : aArgumentos)
        textos.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& t : textos)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    TProcessoFilho resultado;
    if (r != 0)
        return resultado;
    int estado = 0;
    struct rusage uso = {};
    if (wait4(pid, &estado, 0, &uso) != pid)
        return resultado;
    resultado.Ok = WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
    resultado.CPU = double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
                    double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
    resultado.PicoMB = double(uso.ru_maxrss) / 1024.0;
    return resultado;
}
