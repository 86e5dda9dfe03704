/*
 * Brings an existing Firebird database up to the schema in TCriadorBanco's creation script. The
 * script's CREATE TABLE and CREATE INDEX commands are parsed and compared with the system tables,
 * giving the statements still missing. A missing table is created whole, missing columns are added
 * in one ALTER TABLE per table, a primary key that differs is dropped and re-added, and missing
 * indexes are created. Atualizar runs these statements only while the stored schema version is
 * below VersaoAtual. They run in one transaction opened through the Firebird client API on the
 * connection's attachment, so a failure leaves the database unchanged.
 */
#include "data/TAtualizadorBanco.h"

#include <ibase.h>

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "data/EKarvoDataException.h"
#include "data/TCriadorBanco.h"
#include "data/TStatusFirebird.h"
#include "data/TdtmDefault.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// One CREATE TABLE of the creation script, taken apart.
struct TTabelaScript
{
    QString Nome;
    QString Comando;
    QStringList Colunas;    // names, in order
    // Parallel to Colunas: index i gives the text that an ADD clause reuses for that column.
    QStringList Definicoes; // "NAME TYPE ..." as written, same order
    QString NomeChave;      // primary key constraint
    QStringList ColunasChave;
    // Reused verbatim when the key has to be re-added.
    QString DefinicaoChave; // "CONSTRAINT PK_... PRIMARY KEY (...)"
};

struct TIndiceScript
{
    QString Nome;
    QString Comando;
};

// Splits at the commas outside parentheses.
QStringList DividirItens(const QString& aCorpo)
{
    QStringList itens;
    // Tracks parenthesis depth so that commas inside a type or a key list stay within one item.
    // For example, "A INTEGER, B NUMERIC(15,2)" gives two items. Each item has its whitespace
    // collapsed, and an empty trailing piece is dropped.
    int nivel = 0;
    QString atual;
    for (const QChar c : aCorpo) {
        if (c == u'(')
            ++nivel;
        else if (c == u')')
            --nivel;
        if (c == u',' && nivel == 0) {
            itens << atual.simplified();
            atual.clear();
            continue;
        }
        atual += c;
    }
    if (!atual.trimmed().isEmpty())
        itens << atual.simplified();
    return itens;
}

QStringList Nomes(const QString& aLista)
{
    QStringList nomes;
    // Upper-cased so the names match those read from the database, which Lista also upper-cases.
    for (const QString& n : aLista.split(u','))
        nomes << n.trimmed().toUpper();
    return nomes;
}

void LerScript(QList<TTabelaScript>& aTabelas, QList<TIndiceScript>& aIndices)
{
    static const QRegularExpression tabela(u"^CREATE\\s+TABLE\\s+(\\w+)\\s*\\("_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression indice(u"^CREATE\\s+(?:(?:UNIQUE|ASC|ASCENDING|DESC|DESCENDING)\\s+)*"
                                           u"INDEX\\s+(\\w+)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression chave(u"^CONSTRAINT\\s+(\\w+)\\s+PRIMARY\\s+KEY\\s*\\(([^)]*)\\)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    // Script commands that are neither CREATE TABLE nor CREATE INDEX are skipped.
    for (const QString& comando : TCriadorBanco::ComandosSchema()) {
        if (const auto m = tabela.match(comando); m.hasMatch()) {
            TTabelaScript t;
            t.Nome = m.captured(1).toUpper();
            t.Comando = comando;
            const qsizetype inicio = m.capturedEnd(0);
            // The body runs from just after the opening parenthesis to the command's last closing
            // parenthesis.
            const qsizetype fim = comando.lastIndexOf(u')');
            for (const QString& item : DividirItens(comando.mid(inicio, fim - inicio))) {
                // Constraint items are not columns. Only a PRIMARY KEY constraint is recorded;
                // other constraints are skipped.
                if (item.startsWith(u"CONSTRAINT"_s, Qt::CaseInsensitive)) {
                    if (const auto k = chave.match(item); k.hasMatch()) {
                        t.NomeChave = k.captured(1).toUpper();
                        t.ColunasChave = Nomes(k.captured(2));
                        t.DefinicaoChave = item;
                    }
                    continue;
                }
                // The column name is the first word of its definition.
                t.Colunas << item.section(u' ', 0, 0).toUpper();
                t.Definicoes << item;
            }
            aTabelas << t;
        } else if (const auto i = indice.match(comando); i.hasMatch()) {
            aIndices << TIndiceScript{i.captured(1).toUpper(), comando};
        }
    }
}

QSqlQuery Consultar(QSqlDatabase& aBanco, const QString& aSQL, const QVariantList& aValores = {})
{
    QSqlQuery q(aBanco);
    q.setForwardOnly(true);
    if (!q.prepare(aSQL))
        throw EKarvoDataException(u"Não foi possível ler a estrutura do banco de dados:\r\n"_s +
                                  q.lastError().text());
    // Values bind to the positional ? placeholders in order.
    for (int i = 0; i < aValores.size(); ++i)
        q.bindValue(i, aValores[i]);
    if (!q.exec())
        throw EKarvoDataException(u"Não foi possível ler a estrutura do banco de dados:\r\n"_s +
                                  q.lastError().text());
    return q;
}

QStringList Lista(QSqlDatabase& aBanco, const QString& aSQL, const QVariantList& aValores = {})
{
    QSqlQuery q = Consultar(aBanco, aSQL, aValores);
    QStringList valores;
    // System-table names are space-padded CHAR values; trimming and upper-casing make them
    // comparable with the script's names.
    while (q.next())
        valores << q.value(0).toString().trimmed().toUpper();
    return valores;
}

QStringList TabelasDoBanco(QSqlDatabase& aBanco)
{
    return Lista(aBanco,
                 u"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s);
}

QStringList ColunasDoBanco(QSqlDatabase& aBanco, const QString& aTabela)
{
    return Lista(aBanco, u"SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?"_s,
                 {aTabela});
}

// Name and columns (in order) of the table's primary key; empty when none.
std::pair<QString, QStringList> ChaveDoBanco(QSqlDatabase& aBanco, const QString& aTabela)
{
    QSqlQuery q = Consultar(aBanco,
                            u"SELECT C.RDB$CONSTRAINT_NAME, S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C "
                            u"JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                            u"WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                            u"ORDER BY S.RDB$FIELD_POSITION"_s,
                            {aTabela});
    std::pair<QString, QStringList> chave;
    // There is one row per key column, in position order, and every row carries the same
    // constraint name.
    while (q.next()) {
        chave.first = q.value(0).toString().trimmed().toUpper();
        chave.second << q.value(1).toString().trimmed().toUpper();
    }
    return chave;
}

// The engine's error as the rest of the program presents database errors.
QString TextoErroMotor(const ISC_STATUS* aStatus)
{
    // Element 1 of the status vector holds the engine's error code, which becomes the native error
    // code.
    const QSqlError erro(u"Erro do banco de dados"_s, TextoStatus(aStatus), QSqlError::StatementError,
                         QString::number(aStatus[1]));
    return TdtmDefault::TextoErro(erro);
}

} // namespace

int TAtualizadorBanco::VersaoEsquema(QSqlDatabase& aBanco)
{
    // A database without the CONTROLE.VERSAO_ESQUEMA column, or without CONTROLE at all, counts as
    // version 1.
    if (!ColunasDoBanco(aBanco, u"CONTROLE"_s).contains(u"VERSAO_ESQUEMA"_s))
        return 1;
    QSqlQuery q = Consultar(aBanco, u"SELECT MAX(VERSAO_ESQUEMA) FROM CONTROLE"_s);
    if (q.next() && !q.value(0).isNull())
        return q.value(0).toInt();
    return 2; // the column came with version 2 and defaults to it
}

QStringList TAtualizadorBanco::TabelasCriadasPelaAtualizacao()
{
    // MDFE_RESERVA came with the release before version 2, without an upgrade.
    return {u"MDFE_RESERVA"_s,   u"MDFE_PAG"_s,        u"MDFE_PAG_COMP"_s,
            u"MDFE_PAG_PRAZO"_s, u"MDFE_EVENTO_DFE"_s, u"MDFE_EVENTO_TERCEIRO"_s};
}

QStringList TAtualizadorBanco::ComandosPendentes(QSqlDatabase& aBanco)
{
    QList<TTabelaScript> tabelas;
    QList<TIndiceScript> indices;
    LerScript(tabelas, indices);

    QStringList comandos;
    const QStringList existentes = TabelasDoBanco(aBanco);
    for (const TTabelaScript& t : tabelas) {
        // A table the database lacks is created with the script's full CREATE TABLE.
        if (!existentes.contains(t.Nome)) {
            comandos << t.Comando;
            continue;
        }
        const QStringList colunas = ColunasDoBanco(aBanco, t.Nome);
        QStringList adicionar;
        // Columns are compared by name only, so a column whose definition differs in the database
        // is left as it is.
        for (qsizetype i = 0; i < t.Colunas.size(); ++i)
            if (!colunas.contains(t.Colunas[i]))
                adicionar << u"ADD "_s + t.Definicoes[i];
        if (!adicionar.isEmpty())
            comandos << u"ALTER TABLE %1 %2"_s.arg(t.Nome, adicionar.join(u", "_s));
        if (!t.NomeChave.isEmpty()) {
            const auto [nome, chave] = ChaveDoBanco(aBanco, t.Nome);
            // Order counts: a key (A,B) in the database against (B,A) in the script is rebuilt.
            if (chave != t.ColunasChave) {
                // A table with no primary key has nothing to drop, so only the ADD is issued.
                if (!nome.isEmpty())
                    comandos << u"ALTER TABLE %1 DROP CONSTRAINT %2"_s.arg(t.Nome, nome);
                comandos << u"ALTER TABLE %1 ADD %2"_s.arg(t.Nome, t.DefinicaoChave);
            }
        }
    }
    const QStringList indicesExistentes =
        Lista(aBanco, u"SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s);
    for (const TIndiceScript& i : indices)
        if (!indicesExistentes.contains(i.Nome))
            comandos << i.Comando;
    return comandos;
}

bool TAtualizadorBanco::Atualizar(QSqlDatabase& aBanco, const TProgresso& aProgresso,
                                  const std::function<void(const QString&)>& aAntesDeCadaComando)
{
    // Returns false without touching anything when the database is already at the current version
    // or newer.
    if (VersaoEsquema(aBanco) >= VersaoAtual)
        return false;
    if (aProgresso)
        aProgresso(u"Atualizando o banco de dados para a versão %1..."_s.arg(VersaoAtual));

    auto falha = [](const QString& aDetalhe) {
        return EKarvoDataException(u"Não foi possível atualizar o banco de dados para a versão %1; nada foi "
                                   u"alterado.\r\n\r\n%2"_s.arg(VersaoAtual)
                                       .arg(aDetalhe));
    };
    // The statements run in a transaction of their own on the connection's
    // attachment, through the engine's interface: a commit the engine refuses
    // (the checks of a definition run then) must still be rolled back, and
    // the driver forgets a transaction whose commit failed.
    const QVariant manipulador = aBanco.driver() ? aBanco.driver()->handle() : QVariant();
    // Only a QIBASE connection exposes a native attachment handle that the client API can use.
    if (aBanco.driverName() != u"QIBASE"_s || manipulador.metaType() != QMetaType::fromType<isc_db_handle>())
        throw falha(u"A conexão não é uma conexão Firebird."_s);
    isc_db_handle db = manipulador.value<isc_db_handle>();
    ISC_STATUS_ARRAY st = {};
    isc_tr_handle tr = 0;
    // The transaction covers the single attachment and uses no parameter buffer, so it gets the
    // engine's default options.
    if (isc_start_transaction(st, &tr, 1, &db, 0, nullptr))
        throw falha(TextoErroMotor(st));
    // Rolls back only while tr is non-zero. The client clears the handle after a successful commit
    // or rollback, so a committed transaction is never rolled back.
    const auto desfazer = [&] {
        ISC_STATUS_ARRAY st2 = {};
        if (tr)
            isc_rollback_transaction(st2, &tr);
    };
    try {
        // The list is computed once, from the database as it stood before any command ran.
        for (const QString& comando : ComandosPendentes(aBanco)) {
            if (aAntesDeCadaComando)
                aAntesDeCadaComando(comando);
            const QByteArray sql = comando.toUtf8();
            // Each statement runs as dialect 3. On failure the first 200 characters of the command
            // are added to the message.
            if (isc_dsql_execute_immediate(st, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr))
                throw falha(TextoErroMotor(st) + u"\r\n\r\n"_s + comando.left(200));
        }
        if (isc_commit_transaction(st, &tr))
            throw falha(TextoErroMotor(st));
    } catch (...) {
        desfazer();
        // Another station may have upgraded the same database meanwhile.
        try {
            // If the version now reads as current, the failure counts as nothing to do and returns
            // false. An error while checking falls through, and the original failure is rethrown.
            if (VersaoEsquema(aBanco) >= VersaoAtual)
                return false;
        } catch (const EKarvoDataException&) {
        }
        throw;
    }
    if (aProgresso)
        aProgresso(u"Banco de dados atualizado para a versão %1."_s.arg(VersaoAtual));
    return true;
}
