#pragma once

#include <functional>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "data/TParametrosBanco.h"

class QSqlDatabase;

// A restore that has been made and checked but not yet put in place.
struct TRestauracaoPreparada
{
    QString ArquivoBackup; // the backup it came from
    QString BancoNovo;     // the checked new database (path as the engine or server sees it)
    QDateTime DataBackup;  // when the backup was made; invalid when unknown
    int Tabelas = 0;       // tables found in it
};

// Backup and restore of a Karvo database through the Firebird services
// interface: the embedded engine's own service manager for a database file,
// the server's service manager for a server. Paths of backups and databases
// are paths as the engine sees them (for a server: on the server).
//
// A backup never destroys the previous one: the service writes beside the
// target and the target is replaced only when the run ended without error.
// A restore never touches the current database until the restored copy has
// been opened and every table of the program was found in it; the replaced
// database is kept.
class TBackupBanco
{
public:
    using TLinha = std::function<void(const QString&)>;

    // aLinha receives every output line of the service the moment it arrives.
    explicit TBackupBanco(const TParametrosBanco& aBanco, TLinha aLinha = {});

    // "WRK_" and the date as yyyyMMdd: the proposed backup name.
    static QString NomeProposto(const QDate& aData);
    // "WRK_yyyyMMdd.Log": the log written beside the backup.
    static QString NomeLog(const QDate& aData);

    // Backs the database up into aArquivo, verbose, writing every output line
    // to the log beside it (created anew) and counting the lines that contain
    // "ERRO" in any case. The new backup replaces aArquivo only when that
    // count is 0; otherwise it is discarded and aArquivo stays as it was.
    // Returns the count. Throws EKarvoDataException with the engine's or the
    // system's message when the service, the log or the replacement fails;
    // aArquivo is then untouched too.
    int Backup(const QString& aArquivo);

    // Restores aArquivo into a new database beside the current one and checks
    // it: it opens and every table of the program is in it. The current
    // database is not touched. Throws EKarvoOperacaoRecusada when the
    // embedded database is held by another program, EKarvoDataException when
    // the restore or the check fails (the new database is then removed).
    TRestauracaoPreparada PrepararRestauracao(const QString& aArquivo);

    // Puts a prepared restore in place of the current database. Every
    // connection of this process to it must be closed first. The replaced
    // database is kept: an embedded file is renamed
    // "bd.fdb.substituido-yyyyMMdd-HHmmss"; on a server its backup
    // "<database>.substituido-yyyyMMdd-HHmmss.fbk" is made first. Returns the
    // path of what was kept. Throws EKarvoOperacaoRecusada while another
    // program holds the database, EKarvoDataException on any other failure
    // (the current database is then as it was).
    QString ConcluirRestauracao(const TRestauracaoPreparada& aPreparada);

    // Removes a prepared database that will not be used. Never throws.
    void DescartarRestauracao(const TRestauracaoPreparada& aPreparada) noexcept;

    // Throws EKarvoOperacaoRecusada ("em uso por outro programa") when another
    // program holds the embedded database; does nothing for a server.
    void VerificarLivre() const;

    // Records the moment of a backup: CONTROLE row 1 gets the server's
    // current timestamp (inserted the first time). Throws EKarvoDataException.
    static void RegistrarBackup(QSqlDatabase aBanco);

    // The date a backup file was made, read from its header; invalid when the
    // file cannot be read here or carries no date.
    static QDateTime DataDoBackup(const QString& aArquivo);

    // The tables every Karvo database has (those the program's schema creates).
    static QStringList TabelasEsperadas();

private:
    void Executar(const QByteArray& aPedido, const TLinha& aLinha);
    void RestaurarPara(const QString& aArquivo, const QString& aBanco, bool aSubstituir);
    void VerificarBanco(const TParametrosBanco& aBanco, TRestauracaoPreparada& aPreparada) const;

    TParametrosBanco FBanco;
    TLinha FLinha;
};
