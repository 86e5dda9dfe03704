/*
 * Backs up and restores Firebird databases by sending service parameter blocks to the engine's
 * service manager and reading its verbose output line by line. Backup writes to a ".parcial" file
 * beside the target and renames it over the target only when no output line contained "ERRO". A
 * restore runs in two calls: PrepararRestauracao restores into a stamped new database and opens it
 * to check its tables, then ConcluirRestauracao swaps it in while keeping the replaced database.
 * For an embedded file, TAnexo holds an attachment so that other programs cannot open the database
 * while it is checked or swapped.
 */
#include "data/TBackupBanco.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "data/EKarvoDataException.h"
#include "data/TAtualizadorBanco.h"
#include "data/TCriadorBanco.h"
#include "data/TStatusFirebird.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Formats an errno value as "code - text"; callers copy errno first, because a later file call
// could overwrite it.
QString ErroSistema(int aErro)
{
    return u"%1 - %2"_s.arg(aErro).arg(QString::fromLocal8Bit(std::strerror(aErro)));
}

// Service parameter blocks: one-byte lengths in the attach block, two-byte
// little-endian lengths in the action blocks.
void Adicionar1(QByteArray& aBloco, char aTag, const QByteArray& aValor)
{
    aBloco.append(aTag);
    aBloco.append(char(aValor.size()));
    aBloco.append(aValor);
}

// Example: a 300-byte value gets the length bytes 0x2C, 0x01 (300 = 0x012C), low byte first.
void Adicionar2(QByteArray& aBloco, char aTag, const QString& aValor)
{
    const QByteArray valor = aValor.toUtf8();
    aBloco.append(aTag);
    aBloco.append(char(valor.size() & 0xFF));
    aBloco.append(char((valor.size() >> 8) & 0xFF));
    aBloco.append(valor);
}

// Writes the tag and then the value in four bytes, low byte first: 0x01020304 becomes 04 03 02 01.
void Adicionar4(QByteArray& aBloco, char aTag, quint32 aValor)
{
    aBloco.append(aTag);
    for (int i = 0; i < 4; ++i)
        aBloco.append(char((aValor >> (8 * i)) & 0xFF));
}

// Local time as yyyyMMdd-HHmmss, used to give each kept or restored database its own name.
QString Carimbo()
{
    return QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
}

bool Visivel(const QString& aCaminho)
{
    return QFileInfo::exists(aCaminho);
}

// Holds an attachment to a database for as long as it lives. While it is
// held, no other program can open an embedded database file.
class TAnexo
{
public:
    // The embedded engine is attached as SYSDBA with no password; a server takes the configured
    // user and password.
    TAnexo(const TParametrosBanco& aBanco)
    {
        const QByteArray nome = aBanco.StringConexao().toUtf8();
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        Adicionar1(dpb, char(isc_dpb_user_name),
                   aBanco.Embarcado() ? QByteArray("SYSDBA") : aBanco.Usuario.toUtf8());
        if (!aBanco.Embarcado())
            Adicionar1(dpb, char(isc_dpb_password), aBanco.Senha.toUtf8());
        ISC_STATUS_ARRAY st = {};
        if (isc_attach_database(st, short(nome.size()), nome.constData(), &FHandle, short(dpb.size()),
                                dpb.constData())) {
            // The engine's report of another instance holding the file is turned into
            // EKarvoOperacaoRecusada so that callers can tell "in use" apart from other connection
            // failures, which stay EKarvoConexaoException.
            const QString texto = TextoStatus(st);
            if (texto.contains(u"Database already opened with engine instance"_s, Qt::CaseInsensitive))
                throw EKarvoOperacaoRecusada(MensagemFalhaConexao(texto, aBanco));
            throw EKarvoConexaoException(MensagemFalhaConexao(texto, aBanco));
        }
    }
    // Detaches on every exit path; the status is ignored because a destructor has nowhere to
    // report it.
    ~TAnexo()
    {
        ISC_STATUS_ARRAY st = {};
        isc_detach_database(st, &FHandle);
    }
    TAnexo(const TAnexo&) = delete;
    TAnexo& operator=(const TAnexo&) = delete;

private:
    isc_db_handle FHandle = 0;
};

} // namespace

TBackupBanco::TBackupBanco(const TParametrosBanco& aBanco, TLinha aLinha)
    : FBanco(aBanco), FLinha(std::move(aLinha))
{
    // Executar puts FBanco.Usuario into the service block, so the embedded engine is always
    // reached as SYSDBA, whatever user was configured.
    if (FBanco.Embarcado())
        FBanco.Usuario = u"SYSDBA"_s;
}

QString TBackupBanco::NomeProposto(const QDate& aData)
{
    return u"WRK_"_s + aData.toString(u"yyyyMMdd"_s);
}

QString TBackupBanco::NomeLog(const QDate& aData)
{
    return NomeProposto(aData) + u".Log"_s;
}

// Attaches to the service manager, starts the action encoded in aPedido, then polls the output and
// hands each trimmed line to aLinha until the service reports that no lines are left.
void TBackupBanco::Executar(const QByteArray& aPedido, const TLinha& aLinha)
{
    if (FBanco.Embarcado())
        PrepararMotorEmbarcado();
    // A server is reached as "host/port:service_mgr", with port 3050 when none is set; for
    // example, Servidor "srv" with an empty Porta gives "srv/3050:service_mgr".
    const QByteArray servico = FBanco.Embarcado()
                                   ? QByteArray("service_mgr")
                                   : (FBanco.Servidor + u"/"_s +
                                      (FBanco.Porta.isEmpty() ? u"3050"_s : FBanco.Porta) + u":service_mgr"_s)
                                         .toUtf8();
    QByteArray spb;
    spb.append(char(isc_spb_version));
    spb.append(char(isc_spb_current_version));
    Adicionar1(spb, char(isc_spb_user_name), FBanco.Usuario.toUtf8());
    if (!FBanco.Embarcado())
        Adicionar1(spb, char(isc_spb_password), FBanco.Senha.toUtf8());

    ISC_STATUS_ARRAY st = {};
    isc_svc_handle servicoHandle = 0;
    if (isc_service_attach(st, static_cast<unsigned short>(servico.size()), servico.constData(),
                           &servicoHandle, static_cast<unsigned short>(spb.size()), spb.constData()))
        throw EKarvoConexaoException(MensagemFalhaConexao(TextoStatus(st), FBanco));
    // The custom deleter detaches the service on every exit from this method, including the throws
    // below.
    const std::unique_ptr<isc_svc_handle, void (*)(isc_svc_handle*)> desanexar(&servicoHandle,
                                                                               [](isc_svc_handle* h) {
                                                                                   ISC_STATUS_ARRAY s = {};
                                                                                   isc_service_detach(s, h);
                                                                               });

    if (isc_service_start(st, &servicoHandle, nullptr, static_cast<unsigned short>(aPedido.size()),
                          aPedido.constData()))
        throw EKarvoDataException(TextoStatus(st));

    // Each answer carries one output line; an empty line ends the run. A
    // failure of the run comes back as the status of the last query.
    const char itens[] = {isc_info_svc_line};
    std::unique_ptr<char[]> resposta(new char[32768]);
    for (;;) {
        if (isc_service_query(st, &servicoHandle, nullptr, 0, nullptr, sizeof itens, itens, 32768,
                              resposta.get()))
            throw EKarvoDataException(TextoStatus(st));
        if (resposta[0] != isc_info_svc_line)
            break;
        // Each reply is the item tag, a two-byte little-endian length and then the text; bytes
        // 0x05 0x00 give a five-character line starting at offset 3.
        const auto tamanho = static_cast<unsigned short>(isc_vax_integer(resposta.get() + 1, 2));
        if (tamanho == 0)
            break;
        if (aLinha)
            aLinha(QString::fromUtf8(resposta.get() + 3, tamanho).trimmed());
    }
}

int TBackupBanco::Backup(const QString& aArquivo)
{
    if (aArquivo.trimmed().isEmpty())
        throw EKarvoDataException(u"O arquivo de backup não foi informado."_s);
    const QFileInfo alvo(aArquivo);
    // An embedded path is made absolute here; a server path is passed on as given, because it
    // names a place on the server.
    const QString destino = FBanco.Embarcado() ? alvo.absoluteFilePath() : aArquivo;
    const QString parcial = destino + u".parcial"_s;

    // The log lies beside the backup; a server's folder that this station
    // cannot see gets no log.
    std::unique_ptr<QFile> log;
    // For a server, the log is written only when the target's folder also exists as seen from this
    // station.
    if (FBanco.Embarcado() || alvo.absoluteDir().exists()) {
        log = std::make_unique<QFile>(alvo.absoluteDir().filePath(NomeLog(QDate::currentDate())));
        if (!log->open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EKarvoDataException(u"Não foi possível criar o arquivo de log \"%1\": %2"_s.arg(
                log->fileName(), log->errorString()));
    }
    // Removes a leftover partial file from an earlier run, so that the check after the run sees
    // only what this run wrote.
    if (Visivel(parcial))
        QFile::remove(parcial);

    QByteArray pedido;
    pedido.append(char(isc_action_svc_backup));
    Adicionar2(pedido, char(isc_spb_dbname), FBanco.Banco);
    Adicionar2(pedido, char(isc_spb_bkp_file), parcial);
    pedido.append(char(isc_spb_verbose));

    int erros = 0;
    try {
        // Each line is written to the log and flushed at once, so the log holds everything up to a
        // failure.
        Executar(pedido, [&](const QString& aLinha) {
            if (log) {
                log->write(aLinha.toUtf8() + "\r\n");
                log->flush();
            }
            if (aLinha.toUpper().contains(u"ERRO"_s))
                ++erros;
            if (FLinha)
                FLinha(aLinha);
        });
    } catch (...) {
        // On any failure the partial copy is dropped and the error is passed on, so aArquivo keeps
        // its previous backup.
        if (Visivel(parcial))
            QFile::remove(parcial);
        throw;
    }
    if (log)
        log->close();

    if (erros > 0) {
        if (Visivel(parcial))
            QFile::remove(parcial);
        return erros;
    }
    // The service succeeded but this station cannot see the partial file, so it cannot be renamed
    // over the target; the old backup is left in place.
    if (!Visivel(parcial))
        throw EKarvoDataException(
            u"A cópia foi gravada pelo servidor em \"%1\", numa pasta que esta estação não vê; o arquivo "
            u"\"%2\" não foi substituído."_s.arg(parcial, aArquivo));
    // rename() replaces the old backup in one step: at every moment one
    // complete backup exists under the chosen name.
    if (std::rename(QFile::encodeName(parcial).constData(), QFile::encodeName(destino).constData()) != 0) {
        // errno is saved before QFile::remove, which could change it.
        const int erro = errno;
        QFile::remove(parcial);
        throw EKarvoDataException(
            u"Não foi possível substituir o arquivo \"%1\":\r\n%2"_s.arg(aArquivo, ErroSistema(erro)));
    }
    return 0;
}

void TBackupBanco::RestaurarPara(const QString& aArquivo, const QString& aBanco, bool aSubstituir)
{
    QByteArray pedido;
    pedido.append(char(isc_action_svc_restore));
    Adicionar2(pedido, char(isc_spb_bkp_file), aArquivo);
    Adicionar2(pedido, char(isc_spb_dbname), aBanco);
    // With aSubstituir false the create option is sent, so the engine itself refuses an existing
    // target.
    Adicionar4(pedido, char(isc_spb_options), aSubstituir ? isc_spb_res_replace : isc_spb_res_create);
    pedido.append(char(isc_spb_verbose));
    QStringList erros;
    // Lines with "ERRO" are gathered, and the run fails with all of them together once the service
    // has finished.
    Executar(pedido, [&](const QString& aLinha) {
        if (aLinha.toUpper().contains(u"ERRO"_s))
            erros << aLinha;
        if (FLinha)
            FLinha(aLinha);
    });
    if (!erros.isEmpty())
        throw EKarvoDataException(erros.join(u"\r\n"_s));
}

// Takes the name after CREATE TABLE in each schema statement, upper-cased so it can be compared
// with the catalogue names collected in VerificarBanco, which are also upper-cased.
QStringList TBackupBanco::TabelasEsperadas()
{
    static const QRegularExpression criar(u"^\\s*CREATE\\s+TABLE\\s+(\\w+)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList tabelas;
    for (const QString& comando : TCriadorBanco::ComandosSchema()) {
        const auto m = criar.match(comando);
        if (m.hasMatch())
            tabelas << m.captured(1).toUpper();
    }
    return tabelas;
}

void TBackupBanco::VerificarBanco(const TParametrosBanco& aBanco, TRestauracaoPreparada& aPreparada) const
{
    // A UUID in the connection name keeps this connection apart from any other named connection in
    // the process.
    const QString nomeConexao = u"karvo-verificacao-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString falha;
    {
        QSqlDatabase banco = QSqlDatabase::addDatabase(u"QIBASE"_s, nomeConexao);
        aBanco.Aplicar(banco);
        if (!banco.open()) {
            falha = MensagemFalhaConexao(banco.lastError().databaseText(), aBanco);
        } else {
            QStringList presentes;
            {
                QSqlQuery q(banco);
                q.setForwardOnly(true);
                // Only user tables are counted (system flag 0); TRIM removes the blank padding of
                // the catalogue's fixed-width names.
                if (q.exec(
                        u"SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s))
                    while (q.next())
                        presentes << q.value(0).toString().toUpper();
                else
                    falha = q.lastError().text();
            }
            // A copy made by an earlier release lacks what the upgrade adds;
            // the program upgrades it when it next connects.
            int versao = TAtualizadorBanco::VersaoAtual;
            try {
                versao = TAtualizadorBanco::VersaoEsquema(banco);
            } catch (const EKarvoDataException& e) {
                falha = e.Mensagem();
            }
            // Tables missing from a copy below VersaoAtual are tolerated only when the upgrade
            // creates them; for example, a version-1 copy may lack those tables without being
            // rejected.
            const QStringList novas = versao < TAtualizadorBanco::VersaoAtual
                                          ? TAtualizadorBanco::TabelasCriadasPelaAtualizacao()
                                          : QStringList();
            QStringList ausentes;
            for (const QString& tabela : TabelasEsperadas()) {
                if (!presentes.contains(tabela)) {
                    if (!novas.contains(tabela))
                        ausentes << tabela;
                    continue;
                }
                // Reading every row proves the data pages are sound.
                QSqlQuery q(banco);
                q.setForwardOnly(true);
                if (!q.exec(u"SELECT * FROM %1"_s.arg(tabela))) {
                    falha = q.lastError().text();
                    break;
                }
                // The loop fetches and discards every row, so a damaged page shows up as a query
                // error.
                while (q.next()) {
                }
            }
            if (falha.isEmpty() && !ausentes.isEmpty())
                falha = u"a cópia não tem as tabelas %1; não é uma cópia de segurança deste sistema."_s.arg(
                    ausentes.join(u", "_s));

            // Tabelas counts every user table present, including any that are not in the schema
            // script.
            aPreparada.Tabelas = int(presentes.size());
            banco.close();
        }
    }
    QSqlDatabase::removeDatabase(nomeConexao);
    if (!falha.isEmpty())
        throw EKarvoDataException(u"A cópia restaurada não pôde ser verificada: %1"_s.arg(falha));
}

TRestauracaoPreparada TBackupBanco::PrepararRestauracao(const QString& aArquivo)
{
    if (aArquivo.trimmed().isEmpty())
        throw EKarvoDataException(u"O arquivo de backup não foi informado."_s);
    // Only an embedded path can be checked here; a server's backup path lies on the server.
    if (FBanco.Embarcado() && !QFileInfo(aArquivo).isFile())
        throw EKarvoDataException(u"O arquivo de backup \"%1\" não foi encontrado."_s.arg(aArquivo));
    // Refuses before any work when another program holds the embedded database.
    VerificarLivre();

    TRestauracaoPreparada preparada;
    preparada.ArquivoBackup = FBanco.Embarcado() ? QFileInfo(aArquivo).absoluteFilePath() : aArquivo;
    // The new database lies beside the current one and carries a timestamp, so it never collides
    // with the current database or with an earlier attempt.
    preparada.BancoNovo = FBanco.Banco + u".restaurado-"_s + Carimbo();
    // For a server the file usually cannot be read here, so DataBackup stays invalid.
    preparada.DataBackup = DataDoBackup(aArquivo);
    TParametrosBanco novo = FBanco;
    novo.Banco = preparada.BancoNovo;
    try {
        RestaurarPara(preparada.ArquivoBackup, preparada.BancoNovo, false);
        VerificarBanco(novo, preparada);
    } catch (...) {
        DescartarRestauracao(preparada);
        throw;
    }
    return preparada;
}

QString TBackupBanco::ConcluirRestauracao(const TRestauracaoPreparada& aPreparada)
{
    if (!FBanco.Embarcado()) {
        // A server keeps its files to itself: the current database is
        // backed up beside it, then the checked backup is restored over it
        // (the server refuses while other stations are connected).
        const QString guardado = FBanco.Banco + u".substituido-"_s + Carimbo() + u".fbk"_s;
        QByteArray pedido;
        pedido.append(char(isc_action_svc_backup));
        Adicionar2(pedido, char(isc_spb_dbname), FBanco.Banco);
        Adicionar2(pedido, char(isc_spb_bkp_file), guardado);
        pedido.append(char(isc_spb_verbose));
        // The safety backup must finish before the replace-restore starts; if it throws, the
        // current database has not been touched.
        Executar(pedido, FLinha);
        try {
            RestaurarPara(aPreparada.ArquivoBackup, FBanco.Banco, true);
        } catch (const EKarvoDataException& e) {
            // The message names the safety backup, so the user can recover from it when the
            // replace-restore fails.
            throw EKarvoDataException(
                u"%1\r\n\r\nO banco de dados anterior foi guardado em \"%2\"."_s.arg(e.Mensagem(), guardado));
        }
        // The server restored straight from the backup file, so the checked copy is no longer
        // needed.
        DescartarRestauracao(aPreparada);
        return guardado;
    }

    const QString atual = FBanco.Banco;
    const QString guardado = atual + u".substituido-"_s + Carimbo();
    // The attachment keeps other programs out while the files change places.
    std::unique_ptr<TAnexo> anexo;
    // With no current file there is nothing to keep or lock: the restored file simply takes its
    // name, and an empty string is returned.
    if (QFileInfo::exists(atual)) {
        PrepararMotorEmbarcado();
        anexo = std::make_unique<TAnexo>(FBanco);
        // The current file is renamed while it is attached, so no other program can open it
        // between the two renames.
        if (std::rename(QFile::encodeName(atual).constData(), QFile::encodeName(guardado).constData()) != 0)
            throw EKarvoDataException(
                u"Não foi possível renomear o banco de dados \"%1\":\r\n%2"_s.arg(atual, ErroSistema(errno)));
    }
    if (std::rename(QFile::encodeName(aPreparada.BancoNovo).constData(),
                    QFile::encodeName(atual).constData()) != 0) {
        const int erro = errno;
        // Puts the old file back under its name, so a failed swap leaves the database as it was.
        if (anexo)
            std::rename(QFile::encodeName(guardado).constData(), QFile::encodeName(atual).constData());
        throw EKarvoDataException(
            u"Não foi possível colocar o banco restaurado em \"%1\":\r\n%2"_s.arg(atual, ErroSistema(erro)));
    }
    return anexo ? guardado : QString();
}

void TBackupBanco::DescartarRestauracao(const TRestauracaoPreparada& aPreparada) noexcept
{
    // An empty BancoNovo means no restore was prepared, so there is nothing to remove.
    if (aPreparada.BancoNovo.isEmpty())
        return;
    try {
        TParametrosBanco novo = FBanco;
        novo.Banco = aPreparada.BancoNovo;
        // An embedded file that is already gone needs no drop; a server database is always asked
        // to drop.
        if (FBanco.Embarcado() && !QFileInfo::exists(novo.Banco))
            return;
        TCriadorBanco::Apagar(novo);
    } catch (...) {
        // Nothing to report: at worst a stray file is left beside the database.
        if (FBanco.Embarcado())
            QFile::remove(aPreparada.BancoNovo);
    }
}

// The attachment is made only to test the lock: the TAnexo constructor throws when another program
// holds the file, and the destructor detaches at once.
void TBackupBanco::VerificarLivre() const
{
    if (!FBanco.Embarcado() || !QFileInfo::exists(FBanco.Banco))
        return;
    PrepararMotorEmbarcado();
    TAnexo anexo(FBanco);
}

void TBackupBanco::RegistrarBackup(QSqlDatabase aBanco)
{
    QSqlQuery q(aBanco);
    // MATCHING on ID_CONTROLE keeps CONTROLE at one row: the first call inserts row 1 and later
    // calls update it.
    if (!q.exec(u"UPDATE OR INSERT INTO CONTROLE (ID_CONTROLE, BACKUP_DATA) VALUES (1, CURRENT_TIMESTAMP) "
                u"MATCHING (ID_CONTROLE)"_s))
        throw EKarvoDataException(
            u"Não foi possível registrar a data do backup:\r\n%1"_s.arg(q.lastError().text()));
}

QDateTime TBackupBanco::DataDoBackup(const QString& aArquivo)
{
    // The header of a backup carries the moment it was made as C text,
    // "Tue Dec 15 12:08:30 2026", in the engine's local time.
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    // Only the first 1024 bytes are searched, decoded as Latin-1 so that any byte maps to a
    // character.
    const QString cabecalho = QString::fromLatin1(arquivo.read(1024));
    static const QRegularExpression data(
        u"(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) +(\\d{1,2}) "
        u"(\\d{2}):(\\d{2}):(\\d{2}) (\\d{4})"_s);
    const auto m = data.match(cabecalho);
    if (!m.hasMatch())
        return {};
    static const QStringList meses = {u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s, u"May"_s, u"Jun"_s,
                                      u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Dec"_s};
    // The month's position in the list gives its number: "Mar" is at index 2, giving month 3.
    const QDate dia(m.captured(6).toInt(), int(meses.indexOf(m.captured(1))) + 1, m.captured(2).toInt());
    const QTime hora(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
    return QDateTime(dia, hora);
}
