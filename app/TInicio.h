#pragma once

#include <thread>

#include <QString>

class QWidget;
class TLog;
class TconfigINI;
class TdtmDefault;

// The desktop program's start-up work beyond creating its objects: the
// application folder made ready on first start, the embedded engine started
// early, and a database that cannot be opened told to the user.
namespace Inicio {

// Prepares the application folder (folders, config.ini, schemas, the embedded
// database) and makes it the folder every component uses (KARVO_HOME).
// Returns the failure message, empty when all went well.
QString PrepararPasta(const QString& aPasta);

// Starts the embedded engine in the background while the windows are built,
// when config.ini names the embedded database and bd.fdb exists; waits for
// it when destroyed.
class TAquecimentoBanco
{
public:
    TAquecimentoBanco(const TconfigINI& aConfig, const QString& aPasta);
    ~TAquecimentoBanco();
    TAquecimentoBanco(const TAquecimentoBanco&) = delete;
    TAquecimentoBanco& operator=(const TAquecimentoBanco&) = delete;

private:
    std::thread FThread;
};

// Opens the database. A failure (or aFalhaPreparo, a failure of the folder's
// preparation) is written to the log and shown in a message box titled
// "Erro"; the program goes on. Returns whether the database is open.
bool Conectar(TdtmDefault& aDtm, const TLog& aLog, const QString& aFalhaPreparo);

// For start-up measurements: when KARVO_SAIR_APOS_INICIO is set, prints
// "janela principal exibida" on standard error as soon as aJanela is on the
// screen and ends the event loop.
void AgendarSaidaDeMedicao(QWidget& aJanela);

} // namespace Inicio
