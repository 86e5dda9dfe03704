#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

class QCoreApplication;

// One run of karvo-mdfe: the command is found, its application object made
// and the command run, its errors turned into exit codes.
//
// The program comes in two parts. The executable carries the document
// commands (ler, gerar, assinar, verificar, validar) on Qt Core, the manifest
// and the signature only, so that those commands start quickly. Everything
// that needs a database, printing or the web services lives in the full part
// (the executable karvo-mdfe-completo), run in its place only when the
// command asks for it.
namespace ExecucaoCli {

// Makes the application object of the run (argc must outlive it).
using TCriarAplicacao = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;

// The arguments of main as Qt reads them, before any application object exists.
QStringList Argumentos(int argc, char** argv);

// The command's name: the first argument that is neither an option nor the
// value of one. Empty when there is none.
QString NomeDoComando(const QStringList& aArgumentos);

// True when the command, or an option given to it, is carried by the full
// part: a database, printing or web-service command, or a document command
// that takes the certificate of a company (--empresa).
bool PrecisaParteCompleta(const QStringList& aArgumentos);

// Makes the application object through aCriarAplicacao and runs the command;
// returns the exit code.
int Executar(int& argc, char** argv, const TCriarAplicacao& aCriarAplicacao);

} // namespace ExecucaoCli
