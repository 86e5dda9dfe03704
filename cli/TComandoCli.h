#pragma once

#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What every command of karvo-mdfe gets: the arguments and the global
// options (--home, --json), and the way to report its outcome.
class TContextoCli
{
public:
    explicit TContextoCli(const QStringList& aArgumentos) : FArgumentos(aArgumentos) {}

    const QStringList& Argumentos() const { return FArgumentos; }

    // Adds --home, --json and --help to a command's parser.
    static void AdicionarOpcoesGlobais(QCommandLineParser& aParser);
    // Parses; on wrong usage prints the message and the help on stderr and
    // returns false (the command then exits with 2). With --help the help
    // goes to stdout and TAjudaMostrada is thrown: the run ends there, with 0.
    bool Analisar(QCommandLineParser& aParser);
    struct TAjudaMostrada
    {
    };
    // The application folder: --home, else KARVO_HOME, else the executable's folder.
    QString PastaAplicacao() const;
    // True when --home named the folder (false: the environment or the default).
    bool PastaInformada() const { return !FHome.isEmpty(); }
    bool Json() const { return FJson; }

    // Success: a line on stdout (or the JSON object with "ok": true).
    void Sucesso(const QString& aMensagem, const QJsonObject& aDados = {}) const;
    // Progress lines go to stderr, never into the JSON output; a text of
    // several lines (CR, LF or CR LF) is printed line by line.
    void Progresso(const QString& aMensagem) const;

private:
    QStringList FArgumentos;
    QString FHome;
    bool FJson = false;
};

// One command: its name (first argument), a one-line description, and the
// function that runs it and returns the exit code (0 success, 1 refused,
// 2 wrong usage or environment failure). Errors may also be thrown as
// EKarvoDataException and friends; main turns them into exit codes. The
// function is null where the command lives in the other part of the program
// (see cli/ExecucaoCli.h).
struct TComandoCli
{
    QString Nome;
    QString Descricao;
    int (*Executar)(TContextoCli& aContexto);
};

// The table of commands (Comandos.cpp). A new command is one file plus one line there.
const QList<TComandoCli>& ComandosCli();
