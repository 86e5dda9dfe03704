#pragma once

#include <functional>
#include <thread>

#include <QString>

class QSqlDatabase;

// Where a database is and how to log in: an empty Servidor means the
// embedded engine on the file Banco; otherwise Banco is the path as the
// server at Servidor:Porta sees it.
struct TParametrosBanco
{
    QString Servidor;
    QString Porta = QStringLiteral("3050");
    QString Banco;
    QString Usuario = QStringLiteral("SYSDBA");
    QString Senha;

    bool Embarcado() const { return Servidor.isEmpty(); }

    // "host/port:path" for a server, the path alone for the embedded engine.
    QString StringConexao() const;

    // Sets host, port, database, user and password on a QIBASE connection.
    void Aplicar(QSqlDatabase& aConexao) const;
};

// Makes the embedded engine usable by this user: when FIREBIRD_LOCK is not
// set and the shared lock folder exists but is not writable (it belongs to
// the firebird group once root or the server used it), points FIREBIRD_LOCK
// at a private folder. Every process of the same user gets the same folder.
void PrepararMotorEmbarcado();

// Attaches the embedded database aBanco once, and detaches, on a thread of
// its own. The engine's first attachment in a process is slow (it searches
// the system for its Unicode library); started early, it runs while the
// windows are being built and the real connection finds the engine ready.
// A failure is ignored: the real connection reports it. aAoTerminar (when
// given) runs on that thread at the end. The caller joins the thread.
std::thread AquecerMotorEmbarcado(const QString& aBanco, std::function<void()> aAoTerminar = {});

// Turns a failure to open a database into the Portuguese message the user
// sees: server unreachable, wrong password, file in use, file missing, or
// the driver's own text after a general lead.
QString MensagemFalhaConexao(const QString& aTextoDriver, const TParametrosBanco& aParametros);
