// Upgrade in place of a database made by the release before schema version 2
// (its creation script is kept in data/schema-versao1.sql), on the embedded
// engine and on the Firebird server: every row survives, the new columns
// read their defaults, a second run changes nothing, a failure midway leaves
// the database as it was, and the result has the structure of a database
// created by this release.
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include "BancoTeste.h"
#include "data/EKarvoDataException.h"
#include "data/TAtualizadorBanco.h"
#include "data/TCriadorBanco.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Readable failures.
void PrintTo(const QString& aTexto, std::ostream* aSaida)
{
    *aSaida << '"' << aTexto.toStdString() << '"';
}

namespace {

// Reads the version-1 creation script from the test data folder and splits it into statements with
// the same splitter the database creator uses. A missing or unreadable file throws, which aborts
// SetUp before any database is made.
QStringList ScriptVersao1()
{
    QFile arquivo(QStringLiteral(KARVO_TEST_DATA_DIR "/schema-versao1.sql"));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("schema-versao1.sql");
    return TCriadorBanco::DividirComandos(QString::fromUtf8(arquivo.readAll()));
}

// A connection of its own that does not go through the data module, so that
// nothing upgrades the database behind the test's back.
class TConexaoDireta
{
public:
    // Each instance registers a QIBASE connection under a name made unique by a fresh UUID. This
    // lets two of them be open at once, as the structure tests need for the upgraded and the new
    // database. A failed open throws with the driver's message.
    explicit TConexaoDireta(const TParametrosBanco& aParametros)
        : FNome(u"direta-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase banco = QSqlDatabase::addDatabase(u"QIBASE"_s, FNome);
        aParametros.Aplicar(banco);
        if (!banco.open())
            throw std::runtime_error(banco.lastError().text().toStdString());
    }
    // The inner block lets the local QSqlDatabase handle go out of scope before removeDatabase,
    // because Qt keeps a connection, and warns, while any handle to it is still alive.
    ~TConexaoDireta()
    {
        {
            QSqlDatabase banco = QSqlDatabase::database(FNome, false);
            banco.close();
        }
        QSqlDatabase::removeDatabase(FNome);
    }
    // Passing false fetches the registered connection without trying to open it again.
    QSqlDatabase Banco() const { return QSqlDatabase::database(FNome, false); }

    // Values bind by position, so aValores must follow the order of the question marks after any
    // literal values. A failing ASSERT ends only this helper; the calling test goes on, so later
    // checks may add follow-on failures.
    void Exec(const QString& aSQL, const QVariantList& aValores = {})
    {
        QSqlQuery q(Banco());
        ASSERT_TRUE(q.prepare(aSQL)) << q.lastError().text().toStdString() << " / " << aSQL.toStdString();
        for (int i = 0; i < aValores.size(); ++i)
            q.bindValue(i, aValores[i]);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << " / " << aSQL.toStdString();
    }

    // Every row of the statement, each as one line of its values.
    QStringList Linhas(const QString& aSQL)
    {
        QStringList linhas;
        QSqlQuery q(Banco());
        // Forward-only keeps the driver from caching the rows already read.
        q.setForwardOnly(true);
        // A failing query is recorded as a non-fatal failure and yields an empty list, so any
        // comparison that uses it fails rather than the test stopping here.
        if (!q.exec(aSQL)) {
            ADD_FAILURE() << q.lastError().text().toStdString() << " / " << aSQL.toStdString();
            return linhas;
        }
        while (q.next()) {
            QStringList valores;
            for (int i = 0; i < q.record().count(); ++i)
                // CHAR columns come padded to the bytes of their UTF-8 width.
                valores << (q.value(i).isNull() ? u"<null>"_s : q.value(i).toString().trimmed());
            // Values are joined with '|', so the row (1, 'MG', NULL) reads "1|MG|<null>"; the
            // tests compare these strings directly.
            linhas << valores.join(u'|');
        }
        return linhas;
    }

private:
    QString FNome;
};

// The tables of the database with their columns (text blobs read as long
// texts: the driver reads blobs slowly and they hold no more here).
QMap<QString, QStringList> ColunasPorTabela(TConexaoDireta& c)
{
    QMap<QString, QStringList> mapa;
    for (const QString& linha :
         c.Linhas(u"SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE "
                  u"FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  u"WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, RF.RDB$FIELD_POSITION"_s)) {
        // Each row reads "table|column|type". The table keys the map, and the columns keep their
        // catalogue position. A column whose type code reads 261 is wrapped, so a column X appears
        // as "CAST(X AS VARCHAR(8000))" in every select list built from this map.
        const QString coluna = linha.section(u'|', 1, 1);
        mapa[linha.section(u'|', 0, 0)]
            << (linha.section(u'|', 2, 2) == u"261"_s ? u"CAST(%1 AS VARCHAR(8000))"_s.arg(coluna) : coluna);
    }
    return mapa;
}

// Every row of every table, restricted to the columns given (the old ones),
// in a fixed order: what "nothing lost" compares.
QStringList Conteudo(TConexaoDireta& c, const QMap<QString, QStringList>& aColunas)
{
    // The map is walked in key order and each table's rows are sorted, so two snapshots of the
    // same data give identical lists whatever order the engine returns. Each line carries its
    // table, e.g. "EMPRESA: 1|TRANSPORTES LTDA|...".
    QStringList tudo;
    for (auto it = aColunas.cbegin(); it != aColunas.cend(); ++it) {
        if (it.key() == u"CIDADES"_s)
            continue; // 5570 reference rows, never touched; counted below
        // Only the columns in aColunas are selected, so columns added later do not change the
        // result. Tables absent from the map are not read at all.
        QStringList linhas = c.Linhas(u"SELECT %1 FROM %2"_s.arg(it.value().join(u", "_s), it.key()));
        linhas.sort();
        for (const QString& l : linhas)
            tudo << it.key() + u": "_s + l;
    }
    // The reference table becomes one line holding its row count and the sum of its codes; the
    // query gives a single row, so the join adds no separator.
    tudo << u"CIDADES: "_s + c.Linhas(u"SELECT COUNT(*), SUM(ID_CIDADES_IBGE) FROM CIDADES"_s).join(u""_s);
    return tudo;
}

// Structure as the catalogue holds it: columns with type, size, scale,
// nullability and default; primary, unique and foreign keys with their
// columns and rules; indexes with their columns and direction.
QStringList Estrutura(TConexaoDireta& c)
{
    // Three catalogue queries are appended in a fixed order, each with its own ORDER BY, so equal
    // lists mean equal structure. Constraint and index names are part of the rows, so an upgrade
    // must give them the names the creation script gives for the structure comparisons to hold.
    QStringList e;
    e << c.Linhas(u"SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
                  u"F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, "
                  u"COALESCE(RF.RDB$NULL_FLAG, 0), "
                  u"CAST(COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) AS VARCHAR(100)) "
                  u"FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  u"WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2"_s);
    e << c.Linhas(u"SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME), RC.RDB$CONSTRAINT_TYPE, "
                  u"TRIM(S.RDB$FIELD_NAME), S.RDB$FIELD_POSITION, RF.RDB$UPDATE_RULE, RF.RDB$DELETE_RULE "
                  u"FROM RDB$RELATION_CONSTRAINTS RC "
                  u"JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                  u"LEFT JOIN RDB$REF_CONSTRAINTS RF ON RF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                  u"ORDER BY 1, 2, 5"_s);
    e << c.Linhas(
        u"SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0), "
        u"COALESCE(I.RDB$INDEX_TYPE, 0), TRIM(S.RDB$FIELD_NAME), S.RDB$FIELD_POSITION "
        u"FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
        u"WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$' "
        u"ORDER BY 1, 6"_s);
    return e;
}

} // namespace

// Parameterised by engine: each test runs once on the embedded engine and once on the server, per
// the instantiation at the end.
class TAtualizacao : public ::testing::TestWithParam<TMotor>
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP inside SetUp keeps the body from running, so an unconfigured server creates
        // no database at all.
        if (GetParam() == TMotor::Servidor && !ServidorDisponivel())
            GTEST_SKIP() << "KARVO_TEST_FB_* not set: no Firebird server for this run";
        // The database is built from the version-1 script. The direct connection is opened only
        // afterwards, because it needs the parameters the database object provides.
        FBanco = std::make_unique<TBancoTeste>(GetParam(), ScriptVersao1());
        C = std::make_unique<TConexaoDireta>(FBanco->Parametros());
    }
    void TearDown() override
    {
        // The direct connection is released before the database object it was opened on.
        C.reset();
        FBanco.reset();
    }

    // One manifest with rows in every table of its tree and the columns its
    // state fills.
    void InserirManifesto(int m, const QString& aSituacao)
    {
        // k holds company 1, manifest m and series 1, the three leading columns every child table
        // starts with; mais appends the remaining bound values after them.
        const QVariantList k = {1, m, 1};
        auto mais = [&](QVariantList extra) { return k + extra; };
        // Only state "A" leaves the transmission columns null. For m = 3 in state "C", the unit
        // code is 1 (odd m), the key gets m padded to "003", the status is 100 and both
        // cancellation columns are filled. State "D" gets status 110 instead, and the
        // 5000-character XML gives the text column a long value.
        const bool transmitido = aSituacao != u"A"_s;
        C->Exec(
            u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, DATAHORA_INICIO_VIAGEM, "
            u"ID_UF_INICIAL, ID_UF_FINAL, ID_TIPO_EMITENTE, ID_MODALIDADE, ID_FORMA_EMISSAO, VEICULO_PLACA, "
            u"VEICULO_TARA, TOTF_VLR_TOT_MERCADORIA, TOTF_COD_UNIDADE, TOTF_PES_BRUTO, INF_ADIC_FISCO, "
            u"ID_SITUACAO, XML_CHAVE, XML_PROTOCOLO, XML_STATUS_CODIGO, XML_XMOTIVO, XML_STRING, "
            u"XML_STRING_PROTOCOLO, XML_CANC_PROTOCOLO, XML_CANC_STRING) "
            u"VALUES (?, ?, ?, TIMESTAMP '2026-03-04 10:11:12', TIMESTAMP '2026-03-04 11:00:00', 'MG', 'RJ', "
            u"0, 0, 0, 'ABC1D23', 1234.56, 98765.43, ?, 1500.25, 'obs áé', ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            mais({m % 2 == 0 ? 0 : 1, aSituacao,
                  transmitido
                      ? QVariant(u"3126031122233300018158001000000%1123456780"_s.arg(m, 3, 10, QChar(u'0')))
                      : QVariant(),
                  transmitido ? QVariant(u"93126000000%1"_s.arg(m)) : QVariant(),
                  transmitido ? QVariant(aSituacao == u"D"_s ? 110 : 100) : QVariant(),
                  transmitido ? QVariant(u"Autorizado o uso do MDF-e"_s) : QVariant(),
                  transmitido ? QVariant(u"<MDFe>"_s + QString(5000, u'x') + u"</MDFe>"_s) : QVariant(),
                  transmitido ? QVariant(u"<mdfeProc/>"_s) : QVariant(),
                  aSituacao == u"C"_s ? QVariant(u"931260000009999"_s) : QVariant(),
                  aSituacao == u"C"_s ? QVariant(u"<procEventoMDFe/>"_s) : QVariant()}));
        C->Exec(u"INSERT INTO MDFE_LOCAL_CARREGAMENTO VALUES (?, ?, ?, 'MG', 3106200, CURRENT_TIMESTAMP)"_s,
                k);
        C->Exec(u"INSERT INTO MDFE_UF_PERCURSO VALUES (?, ?, ?, 'SP', CURRENT_TIMESTAMP)"_s, k);
        C->Exec(u"INSERT INTO MDFE_LOCAL_DESCARREGAMENTO VALUES (?, ?, ?, 'RJ', 3304557)"_s, k);
        C->Exec(u"INSERT INTO MDFE_CIOT VALUES (?, ?, ?, '123456789012', '11222333000181')"_s, k);
        C->Exec(u"INSERT INTO MDFE_CONTRATANTES VALUES (?, ?, ?, '11222333000181')"_s, k);
        C->Exec(u"INSERT INTO MDFE_CONTRATANTES VALUES (?, ?, ?, '123.456.789-09')"_s, k);
        C->Exec(u"INSERT INTO MDFE_VALEPEDAGIO VALUES (?, ?, ?, '11222333000181', NULL, '77', 10.5)"_s, k);
        C->Exec(u"INSERT INTO MDFE_CONDUTORES VALUES (?, ?, ?, '12345678909', 'JOSÉ')"_s, k);
        C->Exec(
            u"INSERT INTO MDFE_REBOQUE VALUES (?, ?, ?, NULL, 'XYZ1A23', 1, 'MG', 1000, NULL, 500, NULL)"_s,
            k);
        C->Exec(u"INSERT INTO MDFE_LACRE VALUES (?, ?, ?, 'L1')"_s, k);
        C->Exec(
            u"INSERT INTO MDFE_SEGUROS VALUES (?, ?, ?, 0, NULL, 'SEGURADORA', '99888777000166', 'AP1')"_s,
            k);
        C->Exec(u"INSERT INTO MDFE_SEGUROS_AVERBACAO VALUES (?, ?, ?, '99888777000166', 'AP1', 'AV1')"_s, k);
        C->Exec(u"INSERT INTO MDFE_AUT_DOWNLOAD VALUES (?, ?, ?, '12345678909')"_s, k);
        // Both document kinds fill the same five tables. The value bound in the cargo tables is
        // the integer 7 for NFE and the text "C7" for CTE.
        for (const QString& doc : {u"CTE"_s, u"NFE"_s}) {
            const QVariant identificador = doc == u"NFE"_s ? QVariant(7) : QVariant(u"C7"_s);
            C->Exec(u"INSERT INTO MDFE_%1 VALUES (?, ?, ?, 'CH-%1', 'N', 'RJ', 3304557)"_s.arg(doc), k);
            C->Exec(u"INSERT INTO MDFE_%1_UNIDTRANS VALUES (?, ?, ?, 'CH-%1', 1, 'U1', 2)"_s.arg(doc), k);
            C->Exec(u"INSERT INTO MDFE_%1_UNIDTRANS_LACRE VALUES (?, ?, ?, 'CH-%1', 'U1', 'LU')"_s.arg(doc),
                    k);
            C->Exec(u"INSERT INTO MDFE_%1_CARGTRANS VALUES (?, ?, ?, 'CH-%1', 'U1', 0, ?, 3)"_s.arg(doc),
                    mais({identificador}));
            C->Exec(
                u"INSERT INTO MDFE_%1_CARGTRANS_LACRE VALUES (?, ?, ?, 'CH-%1', 'U1', ?, 'LC')"_s.arg(doc),
                mais({identificador}));
        }
        // Only states C and F get an event row, CANC and ENC respectively, so a full fill leaves
        // two events.
        if (aSituacao == u"C"_s || aSituacao == u"F"_s)
            C->Exec(u"INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO, STATUS, "
                    u"XML, SEQUENCIA) VALUES (?, ?, ?, 1, ?, 135, '<retEvento/>', 1)"_s,
                    mais({aSituacao == u"C"_s ? u"CANC"_s : u"ENC"_s}));
    }

    // A company, its configuration and one manifest in every state.
    void PreencherVersao1(bool aComReserva = true)
    {
        // Every row of the fill goes in one transaction, committed at the end.
        ASSERT_TRUE(C->Banco().transaction());
        C->Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, ID_CIDADES_UF, MDFE_ID_SERIE) "
                u"VALUES (1, 'TRANSPORTES LTDA', '11222333000181', 'MG', 1)"_s);
        C->Exec(u"INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, "
                u"CERTIFICADO_NUMERO, WS_UF_DESTINO) VALUES (1, 58, 1, 'ABC', 'MG')"_s);
        C->Exec(
            u"INSERT INTO CONTROLE (ID_CONTROLE, BACKUP_DATA) VALUES (1, TIMESTAMP '2026-01-02 03:04:05')"_s);
        // Callers that dropped the reservation table pass false so this insert is not attempted.
        if (aComReserva)
            C->Exec(u"INSERT INTO MDFE_RESERVA (ID_EMPRESA, ID_MDFE, ID_SERIE, CONEXAO, ESTACAO) "
                    u"VALUES (1, 1, 1, 12345, 'CAIXA')"_s);
        int m = 0;
        // Six manifests, numbered 1 to 6, in states A, E, C, F, D, A. State A appears twice, which
        // is why the grouped count later expects "A|2".
        for (const QString& s : {u"A"_s, u"E"_s, u"C"_s, u"F"_s, u"D"_s, u"A"_s})
            InserirManifesto(++m, s);
        ASSERT_TRUE(C->Banco().commit());
    }

    std::unique_ptr<TBancoTeste> FBanco;
    std::unique_ptr<TConexaoDireta> C;
};

TEST_P(TAtualizacao, KeepsEveryRowAndGivesTheNewColumnsTheirDefaults)
{
    PreencherVersao1();
    QSqlDatabase banco = C->Banco();
    // The filled database must still report version 1, so nothing has upgraded it before the
    // upgrader is called.
    ASSERT_EQ(TAtualizadorBanco::VersaoEsquema(banco), 1);
    const auto colunasAntes = ColunasPorTabela(*C);
    const QStringList antes = Conteudo(*C, colunasAntes);
    // Each manifest writes 24 rows: the manifest, 13 child rows and 10 document rows. Six
    // manifests give 144 lines before events and company rows, above the 120 floor that guards
    // against an empty snapshot.
    ASSERT_GT(antes.size(), 6 * 20);

    QStringList progresso;
    // The callback collects every progress message the upgrader reports; this upgrade is expected
    // to report exactly two.
    EXPECT_TRUE(TAtualizadorBanco::Atualizar(banco, [&](const QString& m) { progresso << m; }));
    EXPECT_EQ(progresso.size(), 2);
    EXPECT_EQ(TAtualizadorBanco::VersaoEsquema(banco), 2);

    // The snapshot uses colunasAntes, so only version-1 columns are compared; the added ones are
    // checked below.
    EXPECT_EQ(Conteudo(*C, colunasAntes), antes);
    EXPECT_EQ(C->Linhas(u"SELECT ID_SITUACAO, COUNT(*) FROM MDFE GROUP BY 1 ORDER BY 1"_s),
              QStringList({u"A|2"_s, u"C|1"_s, u"D|1"_s, u"E|1"_s, u"F|1"_s}));
    // Defaults in the old rows; the other new columns empty.
    EXPECT_EQ(
        C->Linhas(u"SELECT DISTINCT LOTACAO, IND_CARREGA_POSTERIOR, LOTACAO_CARREGA_TIPO, "
                  u"LOTACAO_DESCARREGA_TIPO, PROD_PRED_TP_CARGA, PROD_PRED_NCM, VALEPED_CATEG_COMB_VEIC, "
                  u"LOTACAO_CARREGA_LATITUDE, XML_CHAVE_ANTERIOR FROM MDFE"_s),
        QStringList({u"N|N|0|0|<null>|<null>|<null>|<null>|<null>"_s}));
    EXPECT_EQ(C->Linhas(u"SELECT DISTINCT ESTRANGEIRO, XNOME, NRO_CONTRATO, V_CONTRATO_GLOBAL "
                        u"FROM MDFE_CONTRATANTES"_s),
              QStringList({u"N|<null>|<null>|<null>"_s}));
    EXPECT_EQ(C->Linhas(u"SELECT DISTINCT TP_VALE_PED FROM MDFE_VALEPEDAGIO"_s), QStringList({u"<null>"_s}));
    EXPECT_EQ(C->Linhas(u"SELECT ID_CONTROLE, VERSAO_ESQUEMA FROM CONTROLE"_s), QStringList({u"1|2"_s}));
    // Each table created by the upgrade must exist and be empty. A missing table makes Linhas
    // record a failure, and the comparison then fails as well.
    for (const QString& t : {u"MDFE_PAG"_s, u"MDFE_PAG_COMP"_s, u"MDFE_PAG_PRAZO"_s, u"MDFE_EVENTO_DFE"_s,
                             u"MDFE_EVENTO_TERCEIRO"_s})
        EXPECT_EQ(C->Linhas(u"SELECT COUNT(*) FROM "_s + t), QStringList({u"0"_s})) << t.toStdString();

    // A row written afterwards without the new columns takes their defaults too.
    C->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) VALUES (1, 99, 1, "
            u"CURRENT_TIMESTAMP)"_s);
    EXPECT_EQ(C->Linhas(u"SELECT LOTACAO, IND_CARREGA_POSTERIOR FROM MDFE WHERE ID_MDFE = 99"_s),
              QStringList({u"N|N"_s}));
}

TEST_P(TAtualizacao, SecondRunChangesNothing)
{
    PreencherVersao1();
    QSqlDatabase banco = C->Banco();
    ASSERT_TRUE(TAtualizadorBanco::Atualizar(banco));
    const QStringList estrutura = Estrutura(*C);
    const QStringList conteudo = Conteudo(*C, ColunasPorTabela(*C));

    // After one upgrade nothing is pending, and Atualizar returns false when it has nothing to
    // run. Structure and rows must stay exactly as they were.
    EXPECT_TRUE(TAtualizadorBanco::ComandosPendentes(banco).isEmpty());
    EXPECT_FALSE(TAtualizadorBanco::Atualizar(banco));
    EXPECT_EQ(Estrutura(*C), estrutura);
    EXPECT_EQ(Conteudo(*C, ColunasPorTabela(*C)), conteudo);
}

TEST_P(TAtualizacao, UpgradedDatabaseHasTheStructureOfANewOne)
{
    PreencherVersao1();
    QSqlDatabase banco = C->Banco();
    ASSERT_TRUE(TAtualizadorBanco::Atualizar(banco));

    // A database created fresh by the current creator. Its structure must equal the upgraded one
    // row for row, names and defaults included.
    TBancoTeste novo(GetParam());
    TConexaoDireta n(novo.Parametros());
    QSqlDatabase bancoNovo = n.Banco();
    EXPECT_EQ(TAtualizadorBanco::VersaoEsquema(bancoNovo), 2);
    EXPECT_TRUE(TAtualizadorBanco::ComandosPendentes(bancoNovo).isEmpty());
    EXPECT_EQ(Estrutura(*C), Estrutura(n));
}

// A database of an even earlier release lacks the reservation table and the
// index of the manifest list, which came without an upgrade.
TEST_P(TAtualizacao, AddsTheReservationTableAndTheListIndexWhenMissing)
{
    // The drops run on the version-1 database before filling, so the fill is told to skip the
    // reservation row.
    C->Exec(u"DROP TABLE MDFE_RESERVA"_s);
    C->Exec(u"DROP INDEX IX_MDFE_EMISSAO"_s);
    PreencherVersao1(false);
    QSqlDatabase banco = C->Banco();
    const QStringList pendentes = TAtualizadorBanco::ComandosPendentes(banco);
    // The pending list must create the reservation table exactly once; on failure the whole list
    // is printed.
    EXPECT_TRUE(pendentes.filter(u"CREATE TABLE MDFE_RESERVA"_s).size() == 1)
        << pendentes.join(u'\n').toStdString();
    ASSERT_TRUE(TAtualizadorBanco::Atualizar(banco));

    TBancoTeste novo(GetParam());
    TConexaoDireta n(novo.Parametros());
    EXPECT_EQ(Estrutura(*C), Estrutura(n));
    // The final insert leaves ESTACAO out, showing the recreated table takes a row with only these
    // columns.
    C->Exec(u"INSERT INTO MDFE_RESERVA (ID_EMPRESA, ID_MDFE, ID_SERIE, CONEXAO) VALUES (1, 1, 1, 1)"_s);
}

TEST_P(TAtualizacao, FailureMidwayLeavesTheDatabaseAsItWas)
{
    PreencherVersao1();
    QSqlDatabase banco = C->Banco();
    const QStringList estrutura = Estrutura(*C);
    const QStringList conteudo = Conteudo(*C, ColunasPorTabela(*C));
    const QStringList pendentes = TAtualizadorBanco::ComandosPendentes(banco);
    // More than six pending statements are needed so that the sixth can fail with others still
    // after it.
    ASSERT_GT(pendentes.size(), 6);

    // The statement after the payment tables' creation fails as the engine would.
    int executados = 0;
    QStringList vistos;
    // Passed as Atualizar's third argument, the lambda receives each command the upgrader runs and
    // records it. The sixth call throws, so vistos must end with exactly six entries and nothing
    // later is reached.
    auto falhar = [&](const QString& aComando) {
        vistos << aComando;
        if (++executados == 6)
            throw EKarvoDataException(u"falha simulada"_s);
    };
    try {
        TAtualizadorBanco::Atualizar(banco, {}, falhar);
        FAIL() << "the upgrade should have failed";
    } catch (const EKarvoDataException& e) {
        EXPECT_TRUE(e.Mensagem().contains(u"falha simulada"_s));
    }
    ASSERT_EQ(vistos.size(), 6);
    // Version, structure and rows must all match the snapshots taken before the upgrade, so the
    // five statements before the failure left no trace.
    EXPECT_EQ(TAtualizadorBanco::VersaoEsquema(banco), 1);
    EXPECT_EQ(Estrutura(*C), estrutura);
    EXPECT_EQ(Conteudo(*C, ColunasPorTabela(*C)), conteudo);

    // The same database upgrades afterwards.
    EXPECT_TRUE(TAtualizadorBanco::Atualizar(banco));
    EXPECT_EQ(TAtualizadorBanco::VersaoEsquema(banco), 2);
}

// A statement the engine itself refuses (a table of that name already there
// with rows the new definition cannot take) rolls back what ran before it.
TEST_P(TAtualizacao, EngineErrorRollsBackAndIsReportedWithTheDatabaseMessage)
{
    PreencherVersao1();
    // Creating the table the upgrade wants to create, with a row the new definition cannot take,
    // makes the engine refuse that step.
    C->Exec(u"CREATE TABLE MDFE_PAG_PRAZO (OBS VARCHAR(10))"_s);
    C->Exec(u"INSERT INTO MDFE_PAG_PRAZO VALUES ('X')"_s);
    QSqlDatabase banco = C->Banco();
    const QStringList estrutura = Estrutura(*C);
    const QStringList conteudo = Conteudo(*C, ColunasPorTabela(*C));
    try {
        TAtualizadorBanco::Atualizar(banco);
        FAIL() << "the upgrade should have failed";
    } catch (const EKarvoDataException& e) {
        // The message must begin with the fixed text saying nothing was changed; e.what() is
        // printed on mismatch.
        EXPECT_TRUE(
            e.Mensagem().startsWith(u"Não foi possível atualizar o banco de dados para a versão 2; nada "
                                    u"foi alterado."_s))
            << e.what();
    }
    EXPECT_EQ(TAtualizadorBanco::VersaoEsquema(banco), 1);
    EXPECT_EQ(Estrutura(*C), estrutura);
    EXPECT_EQ(Conteudo(*C, ColunasPorTabela(*C)), conteudo);
}

// Every connection of the program upgrades: the data module does it when it
// connects, and the new key of MDFE_CIOT then holds.
TEST_P(TAtualizacao, DataModuleUpgradesOnConnectAndCiotKeyTakesTheParty)
{
    PreencherVersao1();
    // The direct connection confirms version 1 first. Asking the data module for its connection is
    // what upgrades, so the version read through it is 2.
    QSqlDatabase direta = C->Banco();
    ASSERT_EQ(TAtualizadorBanco::VersaoEsquema(direta), 1);
    QSqlDatabase banco = FBanco->Dtm().Banco();
    EXPECT_EQ(TAtualizadorBanco::VersaoEsquema(banco), 2);

    // Manifest 1 already has one CIOT row from the fill. Two rows with an empty first value and
    // different second values are accepted, and repeating the second row is rejected, so the count
    // is 3.
    FBanco->Exec(u"INSERT INTO MDFE_CIOT VALUES (1, 1, 1, '', '11222333000181')"_s);
    FBanco->Exec(u"INSERT INTO MDFE_CIOT VALUES (1, 1, 1, '', '12345678909')"_s);
    QSqlQuery q(banco);
    EXPECT_FALSE(q.exec(u"INSERT INTO MDFE_CIOT VALUES (1, 1, 1, '', '12345678909')"_s));
    // ClassificarErro must map the engine's refusal to a unique-key violation.
    EXPECT_EQ(TdtmDefault::ClassificarErro(q.lastError()), TTipoErroBanco::ChaveUnica);
    EXPECT_EQ(FBanco->Contar(u"SELECT COUNT(*) FROM MDFE_CIOT WHERE ID_MDFE = 1"_s), 3);
}

// NomeMotor names each instance after its engine.
INSTANTIATE_TEST_SUITE_P(Motores, TAtualizacao, ::testing::Values(TMotor::Embarcado, TMotor::Servidor),
                         NomeMotor);
