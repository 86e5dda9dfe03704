// Backup and restore through the Firebird services, on the embedded engine
// and on the test server: a round trip compared row by row, backups that fail
// (folder not writable, disk full) and keep the previous backup, restores
// that are refused (database in use, not a backup of this system).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>

#include "BancoTeste.h"
#include "data/EKarvoDataException.h"
#include "data/TBackupBanco.h"
#include "data/TCriadorBanco.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using TInstantaneo = QMap<QString, QStringList>;

// Every row of every table of the program, as text, sorted per table.
TInstantaneo Instantaneo(QSqlDatabase aBanco)
{
    // Only the tables TBackupBanco expects are read, so any other table is not compared. A failed
    // select is a non-fatal failure and leaves that table's list empty.
    TInstantaneo resultado;
    for (const QString& tabela : TBackupBanco::TabelasEsperadas()) {
        QSqlQuery q(aBanco);
        q.setForwardOnly(true);
        EXPECT_TRUE(q.exec(u"SELECT * FROM "_s + tabela)) << q.lastError().text().toStdString();
        QStringList linhas;
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // Date-times are written with milliseconds, so the 250 ms of the emission time
                // must survive the round trip; other values use QVariant's text form.
                campos << (v.isNull()                           ? u"<null>"_s
                           : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODateWithMs)
                                                                : v.toString());
            }
            linhas << campos.join(u'|');
        }
        // Sorting per table makes the snapshot independent of row order, so a restore that returns
        // rows in another order still compares equal.
        linhas.sort();
        resultado.insert(tabela, linhas);
    }
    return resultado;
}

// A company with two manifests (one approved, one cancelled), their drivers
// and their event history; texts with accents, numbers, dates and long XML.
void PreencherManifestos(TBancoTeste& aBanco)
{
    aBanco.Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, ID_CIDADES_UF, MDFE_ID_SERIE) "
                u"VALUES (1, 'TRANSPORTES AÇAÍ LTDA', '11222333000181', 'MG', 1)"_s);
    // A 4000-character XML with accents and typographic quotes, so long and non-ASCII texts must
    // come back unchanged.
    const QString xml = u"<mdfeProc versao=\"3.00\"><MDFe><infMDFe Id=\"MDFe3124...\">"_s +
                        QString(4000, u'x') + u"</infMDFe></MDFe><xObs>São João – “ç”</xObs></mdfeProc>"_s;
    // Manifest 101 is stored in state E and 102 in state C; each key is built by appending the
    // number.
    for (int numero : {101, 102}) {
        aBanco.Exec(
            u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_UF_INICIAL, "
            u"ID_UF_FINAL, VEICULO_PLACA, VEICULO_TARA, TOTF_VLR_TOT_MERCADORIA, TOTF_PES_BRUTO, "
            u"ID_SITUACAO, XML_CHAVE, XML_PROTOCOLO, XML_STRING, INF_ADIC_CONTRIBUINTE) "
            u"VALUES (1, ?, 1, ?, 'MG', 'SP', 'ABC1D23', 12500.5, 98765.43, 3210.125, ?, ?, ?, ?, ?)"_s,
            {numero, QDateTime(QDate(2026, 12, 1), QTime(8, 30, 15, 250)), numero == 101 ? u"E"_s : u"C"_s,
             QString(u"3126121122233300018158001000000"_s + QString::number(numero) + u"1000000010"_s),
             u"131260000012345"_s, xml, u"Entrega na Rua Ângelo, nº 5"_s});
        aBanco.Exec(u"INSERT INTO MDFE_CONDUTORES (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CPF, NOME) "
                    u"VALUES (1, ?, 1, '12345678909', 'JOSÉ DA SILVA')"_s,
                    {numero});
    }
    // Two events on manifest 102, at 10:01 and 10:02, each with a sequence equal to its event
    // number.
    for (int evento : {1, 2})
        aBanco.Exec(u"INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO, "
                    u"DTHR_EVENTO, STATUS, MOTIVO, XML, SEQUENCIA) VALUES (1, 102, 1, ?, ?, ?, 135, "
                    u"'Evento registrado e vinculado a MDF-e', ?, ?)"_s,
                    {evento, evento == 1 ? u"110114"_s : u"110111"_s,
                     QDateTime(QDate(2026, 12, 2), QTime(10, evento, 0)),
                     QString(u"<procEventoMDFe>"_s + QString(2000, u'e') + u"</procEventoMDFe>"_s), evento});
}

bool Root()
{
    return ::geteuid() == 0;
}

// Returns the exit code, or -1 if the program does not finish within 30 seconds or does not exit
// normally; callers treat only 0 as success.
int Rodar(const QString& aPrograma, const QStringList& aArgumentos)
{
    QProcess p;
    p.start(aPrograma, aArgumentos);
    if (!p.waitForFinished(30000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A folder for backups that the writer (this process for the embedded
// engine, the server otherwise) may write to: a temporary folder, or on the
// server's side a folder inside the test server's directory.
class TPastaBackups
{
public:
    // On the embedded engine this process writes the backup, so a temporary folder suffices. For
    // the server, the folder is a UUID-named subfolder of KARVO_TEST_FB_DIR, where the server
    // itself writes.
    explicit TPastaBackups(TMotor aMotor)
    {
        if (aMotor == TMotor::Embarcado) {
            FCaminho = FTemporaria.path();
        } else {
            FCaminho = qEnvironmentVariable("KARVO_TEST_FB_DIR") + u"/bkp-"_s +
                       QUuid::createUuid().toString(QUuid::WithoutBraces);
            QDir().mkpath(FCaminho);
            QFile::setPermissions(FCaminho, QFile::Permissions(0x7777));
        }
    }
    // Unmounts before deleting, so the removal acts on the mount point itself. Only the server
    // folder is removed here; the temporary folder deletes itself with FTemporaria.
    ~TPastaBackups()
    {
        if (FMontada)
            Rodar(u"umount"_s, {FCaminho});
        if (FCaminho != FTemporaria.path())
            QDir(FCaminho).removeRecursively();
    }
    QString Caminho() const { return FCaminho; }
    QString Arquivo(const QString& aNome) const { return FCaminho + u"/"_s + aNome; }

    // Mounts a small file system of aKiB kilobytes on the folder, writable
    // by every user. Needs root; false otherwise.
    bool MontarPequena(int aKiB)
    {
        if (!Root())
            return false;
        // A tmpfs of aKiB kilobytes with mode 0777, so the server process can write too. FMontada
        // records the mount for the later remount and unmount.
        FMontada = Rodar(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=%1k,mode=0777"_s.arg(aKiB),
                                      u"tmpfs"_s, FCaminho}) == 0;
        return FMontada;
    }
    // Makes the mounted file system read-only, for every user, root included.
    bool SomenteLeitura() { return FMontada && Rodar(u"mount"_s, {u"-o"_s, u"remount,ro"_s, FCaminho}) == 0; }

private:
    QTemporaryDir FTemporaria;
    QString FCaminho;
    bool FMontada = false;
};

// A missing or unreadable file gives an empty array, which simply compares unequal.
QByteArray Ler(const QString& aArquivo)
{
    QFile f(aArquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class BackupBanco : public ::testing::TestWithParam<TMotor>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TMotor::Servidor && !ServidorDisponivel())
            GTEST_SKIP() << "KARVO_TEST_FB_* not set: no Firebird server for this run";
    }
};

} // namespace

TEST_P(BackupBanco, RoundTripGivesBackEveryRowAndKeepsTheReplacedDatabase)
{
    TBancoTeste banco(GetParam());
    PreencherManifestos(banco);
    const TInstantaneo original = Instantaneo(banco.Dtm().Banco());
    ASSERT_EQ(original.value(u"MDFE"_s).size(), 2);
    ASSERT_EQ(original.value(u"MDFE_EVENTO"_s).size(), 2);

    TPastaBackups pasta(GetParam());
    const QString arquivo = pasta.Arquivo(u"copia.IBK"_s);
    QStringList linhas;
    TBackupBanco backup(banco.Parametros(), [&](const QString& aLinha) { linhas << aLinha; });
    // Two seconds of slack on each side, because the backup date is compared with the clock before
    // and after.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    // Backup returns 0 on success, and the callback receives each output line of the run.
    ASSERT_EQ(backup.Backup(arquivo), 0);
    EXPECT_TRUE(QFile::exists(arquivo));
    EXPECT_FALSE(QFile::exists(arquivo + u".parcial"_s));
    EXPECT_GT(linhas.size(), 20);
    // The log beside the backup holds every line of the run.
    const QByteArray log = Ler(pasta.Arquivo(TBackupBanco::NomeLog(QDate::currentDate())));
    // The log beside the backup, named by NomeLog for today's date, must have one CRLF-terminated
    // line per line the callback received.
    EXPECT_EQ(log.count("\r\n"), linhas.size());
    EXPECT_TRUE(log.contains(linhas.constLast().toUtf8()));
    const QDateTime data = TBackupBanco::DataDoBackup(arquivo);
    EXPECT_TRUE(data >= antes && data <= QDateTime::currentDateTime().addSecs(2))
        << data.toString().toStdString();
    // After RegistrarBackup, exactly one CONTROLE row with ID 1 must carry a backup date.
    TBackupBanco::RegistrarBackup(banco.Dtm().Banco());
    EXPECT_EQ(
        banco.Contar(u"SELECT COUNT(*) FROM CONTROLE WHERE ID_CONTROLE = 1 AND BACKUP_DATA IS NOT NULL"_s),
        1);

    // The database moves on after the backup.
    banco.Exec(u"DELETE FROM MDFE WHERE ID_MDFE = 101"_s);
    banco.Exec(u"UPDATE MDFE_EVENTO SET MOTIVO = 'alterado' WHERE ID_MDFE_EVENTO = 2"_s);
    // Deleting CONTROLE as well means the restore must bring back the row registered above.
    banco.Exec(u"DELETE FROM CONTROLE"_s);
    const TInstantaneo alterado = Instantaneo(banco.Dtm().Banco());
    ASSERT_NE(alterado, original);

    // The prepared restore reports the backup's date and its table count, which may exceed the
    // expected list.
    const TRestauracaoPreparada preparada = backup.PrepararRestauracao(arquivo);
    EXPECT_EQ(preparada.DataBackup, data);
    EXPECT_GE(preparada.Tabelas, TBackupBanco::TabelasEsperadas().size());
    // Preparing touches nothing of the current database.
    EXPECT_EQ(Instantaneo(banco.Dtm().Banco()), alterado);

    // The data module disconnects first, since a restore over a database held open is refused (see
    // the embedded test below).
    banco.Dtm().Desconectar();
    // Concluir returns the path of what it kept of the replaced database. Afterwards BancoNovo no
    // longer exists, and the data module's connection reads the original rows.
    const QString guardado = backup.ConcluirRestauracao(preparada);
    ASSERT_FALSE(guardado.isEmpty());
    EXPECT_TRUE(QFile::exists(guardado)) << guardado.toStdString();
    EXPECT_FALSE(QFile::exists(preparada.BancoNovo));
    EXPECT_EQ(Instantaneo(banco.Dtm().Banco()), original);

    // What was replaced is kept: the embedded file itself, or the server's backup of it.
    banco.Dtm().Desconectar();
    TParametrosBanco anterior = banco.Parametros();
    TRestauracaoPreparada lado;
    // On the embedded engine the kept item is the old database file, opened directly. On the
    // server it is a backup, so it is prepared as a restore to get a readable database at
    // lado.BancoNovo.
    if (GetParam() == TMotor::Embarcado) {
        anterior.Banco = guardado;
    } else {
        lado = TBackupBanco(banco.Parametros()).PrepararRestauracao(guardado);
        anterior.Banco = lado.BancoNovo;
    }
    {
        // A separate connection inside a block, so its handle is gone before removeDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QIBASE"_s, u"anterior"_s);
        anterior.Aplicar(db);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        EXPECT_EQ(Instantaneo(db), alterado);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"anterior"_s);
    // Discards the side restore; on the embedded engine lado is default-constructed.
    TBackupBanco(banco.Parametros()).DescartarRestauracao(lado);
}

TEST_P(BackupBanco, ASuccessfulBackupReplacesThePreviousOne)
{
    TBancoTeste banco(GetParam());
    TPastaBackups pasta(GetParam());
    // An existing file with the content "backup antigo" must be overwritten, and the result must
    // carry a readable backup date.
    const QString arquivo = pasta.Arquivo(u"WRK_20190305.IBK"_s);
    {
        QFile antigo(arquivo);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("backup antigo");
    }
    ASSERT_EQ(TBackupBanco(banco.Parametros()).Backup(arquivo), 0);
    EXPECT_NE(Ler(arquivo), QByteArray("backup antigo"));
    EXPECT_TRUE(TBackupBanco::DataDoBackup(arquivo).isValid());
}

namespace {

// The two ways the target becomes unwritable: a read-only mount, or a mount too small for the new
// backup.
enum class TFalha
{
    PastaSomenteLeitura,
    DiscoCheio
};

struct TCasoFalha
{
    // Becomes the instance's test name through the lambda in the instantiation.
    const char* Nome;
    TMotor Motor;
    TFalha Falha;
};

class BackupFalho : public ::testing::TestWithParam<TCasoFalha>
{
};

} // namespace

TEST_P(BackupFalho, KeepsThePreviousBackup)
{
    const TCasoFalha caso = GetParam();
    if (caso.Motor == TMotor::Servidor && !ServidorDisponivel())
        GTEST_SKIP() << "KARVO_TEST_FB_* not set: no Firebird server for this run";
    // Both failures rely on mounting a tmpfs, which needs root.
    if (!Root())
        GTEST_SKIP() << "mounting the small file system needs root";

    TBancoTeste banco(caso.Motor);
    PreencherManifestos(banco);
    // A good backup first, made elsewhere: its size sets the file system's.
    TPastaBackups rascunho(caso.Motor);
    const QString bom = rascunho.Arquivo(u"bom.IBK"_s);
    ASSERT_EQ(TBackupBanco(banco.Parametros()).Backup(bom), 0);
    const QByteArray anterior = Ler(bom);
    ASSERT_GT(anterior.size(), 100000);

    // Room for the previous backup and half of a new one.
    TPastaBackups pasta(caso.Motor);
    // For a 200000-byte backup, 200000*3/2/1024 gives 292, plus 64 gives 356 KiB. The old copy
    // fills about 195 KiB, leaving about 160 KiB, less than a new copy.
    ASSERT_TRUE(pasta.MontarPequena(int(anterior.size() * 3 / 2 / 1024) + 64));
    const QString arquivo = pasta.Arquivo(u"copia.IBK"_s);
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The previous backup is copied in before the mount is made read-only, so both cases start
        // with it present.
        ASSERT_EQ(f.write(anterior), anterior.size());
    }
    // For DiscoCheio the mount stays writable, and the backup runs out of room midway.
    if (caso.Falha == TFalha::PastaSomenteLeitura) {
        ASSERT_TRUE(pasta.SomenteLeitura());
    }

    QString mensagem;
    try {
        // A return without throwing leaves mensagem empty and fails the next check.
        TBackupBanco(banco.Parametros()).Backup(arquivo);
    } catch (const EKarvoDataException& e) {
        mensagem = e.Mensagem();
    }
    EXPECT_FALSE(mensagem.isEmpty()) << "the backup should have failed";
    // The old backup must remain byte for byte, with no partial file left beside it.
    EXPECT_EQ(Ler(arquivo), anterior);
    EXPECT_FALSE(QFile::exists(arquivo + u".parcial"_s));
    // The database itself is unharmed.
    EXPECT_EQ(banco.Contar(u"SELECT COUNT(*) FROM MDFE"_s), 2);
}

// Four instances, one for each engine and failure.
INSTANTIATE_TEST_SUITE_P(
    Casos, BackupFalho,
    ::testing::Values(
        TCasoFalha{"EmbarcadoPastaSomenteLeitura", TMotor::Embarcado, TFalha::PastaSomenteLeitura},
        TCasoFalha{"EmbarcadoDiscoCheio", TMotor::Embarcado, TFalha::DiscoCheio},
        TCasoFalha{"ServidorPastaSomenteLeitura", TMotor::Servidor, TFalha::PastaSomenteLeitura},
        TCasoFalha{"ServidorDiscoCheio", TMotor::Servidor, TFalha::DiscoCheio}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nome); });

// A backup made by the previous release is accepted (it lacks only the
// tables the upgrade adds) and is brought to this release's schema with
// every row when the program connects.
TEST_P(BackupBanco, RestoreOfAPreviousReleaseCopyUpgradesIt)
{
    QFile script(QStringLiteral(KARVO_TEST_DATA_DIR "/schema-versao1.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    TBancoTeste banco(GetParam(), TCriadorBanco::DividirComandos(QString::fromUtf8(script.readAll())));
    const QString nome = u"direta-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Each call opens a new QIBASE connection, runs one statement, then closes and removes the
    // connection. b is reset to an empty handle first, so no handle is alive at removeDatabase.
    // Only the first column of each row is returned, trimmed.
    auto consultar = [&](const QString& aSQL) {
        QSqlDatabase b = QSqlDatabase::addDatabase(u"QIBASE"_s, nome);
        banco.Parametros().Aplicar(b);
        QStringList linhas;
        if (!b.open()) {
            ADD_FAILURE() << b.lastError().text().toStdString();
        } else {
            QSqlQuery q(b);
            if (!q.exec(aSQL))
                ADD_FAILURE() << q.lastError().text().toStdString();
            while (q.next())
                linhas << q.value(0).toString().trimmed();
            q.finish();
            b.close();
        }
        b = QSqlDatabase();
        QSqlDatabase::removeDatabase(nome);
        return linhas;
    };
    // Written without the data module, which would upgrade the database.
    consultar(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
              u"VALUES (1, 7, 1, CURRENT_TIMESTAMP, 'E')"_s);
    // The missing VERSAO_ESQUEMA column in CONTROLE shows the database is still version 1 when
    // backed up.
    ASSERT_TRUE(consultar(u"SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                          u"'CONTROLE' AND RDB$FIELD_NAME = 'VERSAO_ESQUEMA'"_s)
                    .isEmpty());
    TPastaBackups pasta(GetParam());
    const QString arquivo = pasta.Arquivo(u"versao1.IBK"_s);
    ASSERT_EQ(TBackupBanco(banco.Parametros()).Backup(arquivo), 0);

    TBackupBanco backup(banco.Parametros());
    const TRestauracaoPreparada preparada = backup.PrepararRestauracao(arquivo);
    backup.ConcluirRestauracao(preparada);
    // The data module's connection upgrades it.
    EXPECT_EQ(banco.Contar(
                  u"SELECT COUNT(*) FROM MDFE WHERE ID_MDFE = 7 AND ID_SITUACAO = 'E' AND LOTACAO = 'N'"_s),
              1);
    EXPECT_EQ(banco.Contar(u"SELECT COUNT(*) FROM MDFE_PAG_PRAZO"_s), 0);
}

TEST_P(BackupBanco, RestoreRefusesACopyOfAnotherDatabase)
{
    TBancoTeste banco(GetParam());
    PreencherManifestos(banco);
    TBancoTeste outro(GetParam());
    // The other database lacks one expected table, so preparing a restore of its backup must be
    // refused with a message naming that table.
    outro.Exec(u"DROP TABLE MDFE_AUT_DOWNLOAD"_s);
    TPastaBackups pasta(GetParam());
    const QString arquivo = pasta.Arquivo(u"outro.IBK"_s);
    ASSERT_EQ(TBackupBanco(outro.Parametros()).Backup(arquivo), 0);

    TBackupBanco backup(banco.Parametros());
    QString mensagem;
    try {
        backup.PrepararRestauracao(arquivo);
    } catch (const EKarvoDataException& e) {
        mensagem = e.Mensagem();
    }
    EXPECT_TRUE(mensagem.contains(u"MDFE_AUT_DOWNLOAD"_s)) << mensagem.toStdString();
    EXPECT_EQ(banco.Contar(u"SELECT COUNT(*) FROM MDFE"_s), 2);
    if (GetParam() == TMotor::Embarcado) {
        // No restored file is left behind.
        const QStringList resto =
            QDir(banco.Pasta()).entryList({u"bd.fdb.restaurado-*"_s}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(resto.isEmpty()) << resto.join(u' ').toStdString();
    }

    // A file that is no backup at all.
    const QString lixo = pasta.Arquivo(u"lixo.IBK"_s);
    {
        QFile f(lixo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'k', which are no backup. Preparing must throw and leave the database
        // untouched.
        f.write(QByteArray(4096, 'k'));
    }
    EXPECT_THROW(backup.PrepararRestauracao(lixo), EKarvoDataException);
    EXPECT_EQ(banco.Contar(u"SELECT COUNT(*) FROM MDFE"_s), 2);
}

INSTANTIATE_TEST_SUITE_P(Motores, BackupBanco, ::testing::Values(TMotor::Embarcado, TMotor::Servidor),
                         NomeMotor);

TEST(RestauracaoEmbarcada, RefusedWhileAnotherProgramHoldsTheDatabase)
{
    TBancoTeste banco(TMotor::Embarcado);
    PreencherManifestos(banco);
    TPastaBackups pasta(TMotor::Embarcado);
    const QString arquivo = pasta.Arquivo(u"copia.IBK"_s);
    TBackupBanco backup(banco.Parametros());
    ASSERT_EQ(backup.Backup(arquivo), 0);
    const TRestauracaoPreparada preparada = backup.PrepararRestauracao(arquivo);
    banco.Dtm().Desconectar();

    // Another program (isql) holds the database open while it waits for input.
    QProcess outro;
    // isql-fb opens the same database path as SYSDBA. Waiting for output after a query means it
    // has opened the database and keeps it open while waiting for more input.
    outro.start(u"isql-fb"_s, {u"-user"_s, u"SYSDBA"_s, banco.Parametros().Banco});
    ASSERT_TRUE(outro.waitForStarted(10000));
    outro.write("SELECT COUNT(*) FROM MDFE;\n");
    ASSERT_TRUE(outro.waitForReadyRead(20000));

    // Step 0 concludes the prepared restore and step 1 prepares again; both must be refused with
    // EKarvoOperacaoRecusada. Any other exception type escapes the catch and errors the test.
    for (int etapa = 0; etapa < 2; ++etapa) {
        QString mensagem;
        try {
            if (etapa == 0) {
                backup.ConcluirRestauracao(preparada);
            } else {
                backup.PrepararRestauracao(arquivo);
            }
        } catch (const EKarvoOperacaoRecusada& e) {
            mensagem = e.Mensagem();
        }
        EXPECT_TRUE(mensagem.contains(u"está em uso por outro programa"_s))
            << etapa << mensagem.toStdString();
    }
    // Nothing was moved: both the current and the prepared database remain, and no replaced copy
    // was made.
    EXPECT_TRUE(QFile::exists(banco.Parametros().Banco));
    EXPECT_TRUE(QFile::exists(preparada.BancoNovo));
    EXPECT_TRUE(QDir(banco.Pasta()).entryList({u"bd.fdb.substituido-*"_s}).isEmpty());

    // QUIT and closing its input let isql-fb exit and release the database, after which the same
    // prepared restore succeeds.
    outro.write("QUIT;\n");
    outro.closeWriteChannel();
    ASSERT_TRUE(outro.waitForFinished(20000));
    // Free again: the restore goes through.
    EXPECT_FALSE(backup.ConcluirRestauracao(preparada).isEmpty());
    EXPECT_EQ(banco.Contar(u"SELECT COUNT(*) FROM MDFE"_s), 2);
}
