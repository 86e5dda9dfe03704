#pragma once

#include <thread>

#include <QFuture>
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

    // Finished when the engine is ready (at once when nothing was started).
    QFuture<void> Pronto() const { return FPronto; }

private:
    std::thread FThread;
    QFuture<void> FPronto;
};

// Opens the database (upgrading one of an earlier release). A failure (or
// aFalhaPreparo, a failure of the folder's preparation) is written to the log
// and shown in a message box titled "Erro"; the program goes on, except when
// the upgrade failed: the windows need the new schema, so aParar is set and
// the program must end. Returns whether the database is open.
bool Conectar(TdtmDefault& aDtm, const TLog& aLog, const QString& aFalhaPreparo, bool* aParar = nullptr);

// Opens the database as Conectar does, from the event loop of aJanela once
// the engine warmed by aAquecimento is ready, so the main window shows while
// the engine starts. Anything that needs the database earlier opens it
// itself (and waits for the engine). When the upgrade of a database of an
// earlier release fails, the event loop ends with 1 after the box. When KARVO_SAIR_APOS_INICIO is set,
// prints "banco de dados conectado" on standard error once it is open and
// ends the event loop. aDtm and aLog must outlive aJanela.
void ConectarAposExibir(const TAquecimentoBanco& aAquecimento, TdtmDefault& aDtm, const TLog& aLog,
                        const QString& aFalhaPreparo, QWidget& aJanela);

// For start-up measurements: when KARVO_SAIR_APOS_INICIO is set, prints
// "janela principal exibida" on standard error as soon as aJanela is on the
// screen (the loop then ends once the database is open, see
// ConectarAposExibir).
void AgendarSaidaDeMedicao(QWidget& aJanela);

} // namespace Inicio
