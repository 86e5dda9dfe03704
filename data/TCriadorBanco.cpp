/*
 * Creates a new Firebird database from the schema script built into the program and fills the
 * state and municipality reference tables from bundled CSV files. The database is created through
 * the client API with CREATE DATABASE and forced writes switched off, then filled over a Qt QIBASE
 * connection, and forced writes are switched back on at the end. Any failure after creation drops
 * the database, so no half-built copy is left behind. Verificar both probes for an existing
 * database and drops one, and it serves the replace policy, the cleanup and Apagar.
 * DividirComandos splits the script into separate statements.
 */
#include "data/TCriadorBanco.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "data/EKarvoDataException.h"
#include "data/TStatusFirebird.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Literal for a statement that cannot take parameters (CREATE DATABASE).
QByteArray Literal(const QString& aTexto)
{
    // Doubles each single quote and wraps the text in quotes: C:\a'b.fdb becomes 'C:\a''b.fdb'.
    QString t = aTexto;
    t.replace(u"'"_s, u"''"_s);
    return u"'"_s.append(t).append(u"'"_s).toUtf8();
}

// Builds the attach block: one-byte lengths, SYSDBA without a password for the embedded engine,
// and the configured credentials for a server.
QByteArray Dpb(const TParametrosBanco& aDestino)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    auto adicionar = [&](char aTag, const QByteArray& aValor) {
        dpb.append(aTag);
        dpb.append(char(aValor.size()));
        dpb.append(aValor);
    };
    adicionar(char(isc_dpb_user_name),
              aDestino.Embarcado() ? QByteArray("SYSDBA") : aDestino.Usuario.toUtf8());
    if (!aDestino.Embarcado())
        adicionar(char(isc_dpb_password), aDestino.Senha.toUtf8());
    return dpb;
}

enum class TExistencia
{
    NaoExiste,
    Existe
};

// Attaches to see whether a database is there; with aApagar drops it.
TExistencia Verificar(const TParametrosBanco& aDestino, bool aApagar)
{
    // Returns NaoExiste only when the engine reports that the file is absent; any other attach
    // failure, such as bad credentials or a server that cannot be reached, throws.
    const QByteArray nome = aDestino.StringConexao().toUtf8();
    const QByteArray dpb = Dpb(aDestino);
    ISC_STATUS_ARRAY st = {};
    isc_db_handle db = 0;
    if (isc_attach_database(st, short(nome.size()), nome.constData(), &db, short(dpb.size()),
                            dpb.constData())) {
        const QString texto = TextoStatus(st);
        if (texto.contains(u"No such file or directory"_s))
            return TExistencia::NaoExiste;
        throw EKarvoConexaoException(MensagemFalhaConexao(texto, aDestino));
    }
    if (!aApagar) {
        isc_detach_database(st, &db);
        return TExistencia::Existe;
    }
    // On a drop failure the handle is still attached, so it is detached before the error is
    // thrown.
    if (isc_drop_database(st, &db)) {
        const QString texto = TextoStatus(st);
        isc_detach_database(st, &db);
        throw EKarvoConexaoException(
            u"Não foi possível substituir o banco de dados \"%1\":\r\n%2"_s.arg(aDestino.Banco, texto));
    }
    return TExistencia::NaoExiste;
}

// Forced writes make the engine sync every commit: right for the user's
// data, but it turns the tens of schema commits into seconds of waiting.
// Creation runs without it and switches it back on at the end.
void DefinirGravacaoForcada(const TParametrosBanco& aDestino, bool aLigada)
{
    const QByteArray nome = aDestino.StringConexao().toUtf8();
    QByteArray dpb = Dpb(aDestino);
    // The force-write option holds a one-byte length of 1 and then 1 or 0; attaching with it
    // stores the setting in the database, and the detach follows at once.
    dpb.append(char(isc_dpb_force_write));
    dpb.append(char(1));
    dpb.append(char(aLigada ? 1 : 0));
    ISC_STATUS_ARRAY st = {};
    isc_db_handle db = 0;
    if (isc_attach_database(st, short(nome.size()), nome.constData(), &db, short(dpb.size()),
                            dpb.constData()))
        throw EKarvoConexaoException(MensagemFalhaConexao(TextoStatus(st), aDestino));
    isc_detach_database(st, &db);
}

void CriarArquivo(const TParametrosBanco& aDestino)
{
    QByteArray sql = "CREATE DATABASE " + Literal(aDestino.StringConexao()) + " USER " +
                     Literal(aDestino.Embarcado() ? u"SYSDBA"_s : aDestino.Usuario);
    if (!aDestino.Embarcado())
        sql += " PASSWORD " + Literal(aDestino.Senha);
    sql += " PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8";
    ISC_STATUS_ARRAY st = {};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // With a null database handle, execute-immediate of CREATE DATABASE creates the database and
    // leaves it attached through db, which is then detached.
    if (isc_dsql_execute_immediate(st, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr)) {
        const QString texto = TextoStatus(st);
        throw EKarvoConexaoException(u"Não foi possível criar o banco de dados \"%1\":\r\n%2"_s.arg(
            aDestino.Banco, MensagemFalhaConexao(texto, aDestino)));
    }
    isc_detach_database(st, &db);
}

// Splits plainly on commas, with no quoting, so a field cannot contain a comma. Trimming removes a
// trailing \r from lines that end in CRLF.
QList<QStringList> LerCsv(const QString& aRecurso, int aColunas)
{
    QFile arquivo(aRecurso);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKarvoDataException(u"Dados de referência \"%1\" ausentes no programa."_s.arg(aRecurso));
    QString texto = QString::fromUtf8(arquivo.readAll());
    // A UTF-8 byte-order mark would otherwise stick to the first header field.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    QList<QStringList> linhas;
    const auto todas = texto.split(u'\n');
    for (qsizetype i = 1; i < todas.size(); ++i) { // line 0 is the header
        const QString linha = todas[i].trimmed();
        if (linha.isEmpty())
            continue;
        const QStringList campos = linha.split(u',');
        if (campos.size() != aColunas)
            throw EKarvoDataException(u"Linha %1 de \"%2\" com %3 colunas; esperadas %4."_s.arg(i + 1)
                                          .arg(aRecurso)
                                          .arg(campos.size())
                                          .arg(aColunas));
        linhas << campos;
    }
    return linhas;
}

void Executar(QSqlQuery& q, const QString& aContexto)
{
    if (!q.exec())
        throw EKarvoDataException(
            u"Erro ao criar o banco de dados (%1):\r\n%2"_s.arg(aContexto, q.lastError().text()));
}

// The schema statements run one by one with no explicit transaction, so each commits on its own;
// the reference data then goes in as one transaction.
void PreencherBanco(const TParametrosBanco& aDestino, const QStringList& aComandos,
                    const TCriadorBanco::TProgresso& aProgresso)
{
    const QString nomeConexao = u"karvo-criacao-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase banco = QSqlDatabase::addDatabase(u"QIBASE"_s, nomeConexao);
        aDestino.Aplicar(banco);
        if (!banco.open())
            throw EKarvoConexaoException(MensagemFalhaConexao(banco.lastError().databaseText(), aDestino));
        try {
            if (aProgresso)
                aProgresso(u"Criando as tabelas..."_s);
            for (const QString& comando : aComandos) {
                QSqlQuery q(banco);
                // A statement that fails to prepare is reported with its first 120 characters, so
                // the failing part of the script can be found.
                if (!q.prepare(comando))
                    throw EKarvoDataException(u"Erro ao criar o banco de dados:\r\n%1\r\n%2"_s.arg(
                        q.lastError().text(), comando.left(120)));
                Executar(q, comando.left(60));
            }

            if (aProgresso)
                aProgresso(u"Gravando estados e municípios..."_s);
            const auto estados = LerCsv(u":/db/data/estados.csv"_s, 6);
            const auto municipios = LerCsv(u":/db/data/municipios.csv"_s, 9);
            if (!banco.transaction())
                throw EKarvoDataException(banco.lastError().text());
            QHash<QString, QString> ufPorCodigo;
            {
                QSqlQuery q(banco);
                q.prepare(u"INSERT INTO CIDADES_UF (ID_CIDADES_UF, CODIBGE, DESCRICAO) VALUES (?, ?, ?)"_s);
                for (const auto& e : estados) {
                    // Maps the IBGE state code in column 0 to the state's key in column 1, which
                    // the municipalities refer to by code.
                    ufPorCodigo.insert(e[0], e[1]);
                    q.bindValue(0, e[1]);
                    q.bindValue(1, e[0].toInt());
                    q.bindValue(2, e[2]);
                    Executar(q, u"CIDADES_UF"_s);
                }
            }
            {
                // Every municipality of the IBGE list is Brazilian: country 1058.
                QSqlQuery q(banco);
                q.prepare(u"INSERT INTO CIDADES (ID_CIDADES_IBGE, ID_CIDADES_UF, ID_PAIS, DESCRICAO) "
                          u"VALUES (?, ?, 1058, ?)"_s);
                for (const auto& m : municipios) {
                    // Column 5 of a municipality holds its state's IBGE code; a code with no state
                    // in estados.csv stops the whole load.
                    const QString uf = ufPorCodigo.value(m[5]);
                    if (uf.isEmpty())
                        throw EKarvoDataException(
                            u"Município %1 de estado desconhecido %2."_s.arg(m[0], m[5]));
                    q.bindValue(0, m[0].toInt());
                    q.bindValue(1, uf);
                    q.bindValue(2, m[1]);
                    Executar(q, u"CIDADES"_s);
                }
            }
            if (!banco.commit())
                throw EKarvoDataException(banco.lastError().text());
        } catch (...) {
            // Rolls back the reference data, closes the connection and passes the error on;
            // CriarComScript then drops the database.
            banco.rollback();
            banco.close();
            throw;
        }
        banco.close();
    }
    QSqlDatabase::removeDatabase(nomeConexao);
}

} // namespace

QStringList TCriadorBanco::DividirComandos(const QString& aScript)
{
    QStringList comandos;
    QString atual;
    bool aspas = false;
    for (qsizetype i = 0; i < aScript.size(); ++i) {
        const QChar c = aScript.at(i);
        if (!aspas && c == u'/' && i + 1 < aScript.size() && aScript.at(i + 1) == u'*') {
            const qsizetype fim = aScript.indexOf(u"*/"_s, i + 2);
            i = fim < 0 ? aScript.size() : fim + 1;
            continue;
        }
        if (!aspas && c == u'-' && i + 1 < aScript.size() && aScript.at(i + 1) == u'-') {
            const qsizetype fim = aScript.indexOf(u'\n', i);
            // Stops on the newline, and the loop's ++ skips it, so the newline is not copied into
            // the statement.
            i = fim < 0 ? aScript.size() : fim;
            continue;
        }
        if (c == u'\'')
            aspas = !aspas;
        if (c == u';' && !aspas) {
            if (!atual.trimmed().isEmpty())
                comandos << atual.trimmed();
            atual.clear();
            continue;
        }
        atual += c;
    }
    // A last statement without a closing semicolon is still returned.
    if (!atual.trimmed().isEmpty())
        comandos << atual.trimmed();
    return comandos;
}

QStringList TCriadorBanco::ComandosSchema()
{
    QFile arquivo(u":/db/schema.sql"_s);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKarvoDataException(u"O script do banco de dados não está disponível no programa."_s);
    return DividirComandos(QString::fromUtf8(arquivo.readAll()));
}

void TCriadorBanco::Apagar(const TParametrosBanco& aDestino)
{
    // Verificar drops the database; one that does not exist is returned as NaoExiste, not an
    // error.
    if (aDestino.Embarcado())
        PrepararMotorEmbarcado();
    Verificar(aDestino, true);
}

void TCriadorBanco::Criar(const TParametrosBanco& aDestino, bool aSubstituir, const TProgresso& aProgresso)
{
    CriarComScript(aDestino, aSubstituir, ComandosSchema(), aProgresso);
}

void TCriadorBanco::CriarComScript(const TParametrosBanco& aDestino, bool aSubstituir,
                                   const QStringList& aComandos, const TProgresso& aProgresso)
{
    if (aDestino.Banco.trimmed().isEmpty())
        throw EKarvoDataException(u"O caminho do banco de dados não foi informado."_s);
    // For the embedded engine, the folder and the file are checked through the local file system
    // before the engine is involved.
    if (aDestino.Embarcado()) {
        PrepararMotorEmbarcado();
        const QFileInfo info(aDestino.Banco);
        if (!info.absoluteDir().exists())
            throw EKarvoDataException(u"A pasta \"%1\" não existe."_s.arg(info.absolutePath()));
        if (info.exists() && !aSubstituir)
            throw EKarvoOperacaoRecusada(
                u"O banco de dados \"%1\" já existe e não foi alterado. Use --substituir "
                u"para apagá-lo e criá-lo de novo."_s.arg(aDestino.Banco));
        if (info.exists())
            Verificar(aDestino, true);
    } else {
        // Verificar is asked to drop the database only when aSubstituir is set; a database that
        // survives the call means it exists and replacement was not allowed.
        const bool existe = Verificar(aDestino, aSubstituir) == TExistencia::Existe;
        if (existe)
            throw EKarvoOperacaoRecusada(u"O banco de dados \"%1\" já existe no servidor \"%2\" e não foi "
                                         u"alterado. Use --substituir para apagá-lo e criá-lo de novo."_s.arg(
                                             aDestino.Banco, aDestino.Servidor));
    }

    if (aProgresso)
        aProgresso(u"Criando o banco de dados %1..."_s.arg(aDestino.StringConexao()));
    CriarArquivo(aDestino);
    try {
        // Forced writes stay off only while the schema and data are written; the last call turns
        // them on for normal use.
        DefinirGravacaoForcada(aDestino, false);
        PreencherBanco(aDestino, aComandos, aProgresso);
        DefinirGravacaoForcada(aDestino, true);
    } catch (...) {
        // Leave no half-built database behind.
        try {
            // An error from the drop is swallowed, so that the original failure is the one
            // reported.
            Verificar(aDestino, true);
        } catch (...) {
        }
        throw;
    }
}
