// The database as created by the program, on the embedded engine and on the
// Firebird server: tables and reference data, next identifiers, error
// classification with real violations, and the cascades of the manifest tree.
#include <QSqlError>
#include <QSqlQuery>

#include "BancoTeste.h"
#include "data/EKarvoDataException.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList TabelasArvore = {
    u"MDFE"_s,
    u"MDFE_LOCAL_CARREGAMENTO"_s,
    u"MDFE_UF_PERCURSO"_s,
    u"MDFE_LOCAL_DESCARREGAMENTO"_s,
    u"MDFE_CIOT"_s,
    u"MDFE_CONTRATANTES"_s,
    u"MDFE_VALEPEDAGIO"_s,
    u"MDFE_CONDUTORES"_s,
    u"MDFE_REBOQUE"_s,
    u"MDFE_LACRE"_s,
    u"MDFE_SEGUROS"_s,
    u"MDFE_SEGUROS_AVERBACAO"_s,
    u"MDFE_AUT_DOWNLOAD"_s,
    u"MDFE_CTE"_s,
    u"MDFE_CTE_UNIDTRANS"_s,
    u"MDFE_CTE_UNIDTRANS_LACRE"_s,
    u"MDFE_CTE_CARGTRANS"_s,
    u"MDFE_CTE_CARGTRANS_LACRE"_s,
    u"MDFE_NFE"_s,
    u"MDFE_NFE_UNIDTRANS"_s,
    u"MDFE_NFE_UNIDTRANS_LACRE"_s,
    u"MDFE_NFE_CARGTRANS"_s,
    u"MDFE_NFE_CARGTRANS_LACRE"_s,
    u"MDFE_EVENTO"_s,
    u"MDFE_PAG"_s,
    u"MDFE_PAG_COMP"_s,
    u"MDFE_PAG_PRAZO"_s,
    u"MDFE_EVENTO_DFE"_s,
};

} // namespace

class TBanco : public TTesteMotor
{
protected:
    // One manifest with one row in every table of its tree.
    void InserirArvore(int e, int m, int s)
    {
        // Composite key (company, number, series) bound as the first three placeholders of every
        // insert, so each call below only has to supply its own literals.
        const QVariantList k = {e, m, s};
        // Appends extra bound values after the key, for inserts that need a fourth placeholder
        // beyond the three key columns.
        auto mais = [&](QVariantList extra) { return k + extra; };
        // The parent row goes in first: a child row whose manifest does not exist is refused as a
        // foreign key violation (see the classification test), so every insert below depends on
        // this one.
        B->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, ID_SITUACAO) "
                u"VALUES (?, ?, ?, CURRENT_TIMESTAMP, 'A')"_s,
                k);
        B->Exec(u"INSERT INTO MDFE_LOCAL_CARREGAMENTO VALUES (?, ?, ?, 'MG', 3106200, CURRENT_TIMESTAMP)"_s,
                k);
        B->Exec(u"INSERT INTO MDFE_UF_PERCURSO VALUES (?, ?, ?, 'SP', CURRENT_TIMESTAMP)"_s, k);
        // The CTE and NFE rows inserted in the loop below repeat this state and municipality, and
        // deleting this row removes them, so they hang under it rather than directly under the
        // manifest.
        B->Exec(u"INSERT INTO MDFE_LOCAL_DESCARREGAMENTO VALUES (?, ?, ?, 'RJ', 3304557)"_s, k);
        B->Exec(u"INSERT INTO MDFE_CIOT VALUES (?, ?, ?, '123456789012', '11222333000181')"_s, k);
        B->Exec(
            u"INSERT INTO MDFE_CONTRATANTES (ID_EMPRESA, ID_MDFE, ID_SERIE, CNPJ) VALUES (?, ?, ?, '11222333000181')"_s,
            k);
        B->Exec(
            u"INSERT INTO MDFE_VALEPEDAGIO (ID_EMPRESA, ID_MDFE, ID_SERIE, CNPJFORN, CNPJPG, NCOMPRA, VALOR) "
            u"VALUES (?, ?, ?, '11222333000181', NULL, '77', 10.5)"_s,
            k);
        B->Exec(u"INSERT INTO MDFE_CONDUTORES VALUES (?, ?, ?, '12345678909', 'JOSE')"_s, k);
        B->Exec(
            u"INSERT INTO MDFE_REBOQUE VALUES (?, ?, ?, NULL, 'ABC1D23', 1, 'MG', 1000, NULL, 500, NULL)"_s,
            k);
        B->Exec(u"INSERT INTO MDFE_LACRE VALUES (?, ?, ?, 'L1')"_s, k);
        B->Exec(
            u"INSERT INTO MDFE_SEGUROS VALUES (?, ?, ?, 0, NULL, 'SEGURADORA', '99888777000166', 'AP1')"_s,
            k);
        B->Exec(u"INSERT INTO MDFE_SEGUROS_AVERBACAO VALUES (?, ?, ?, '99888777000166', 'AP1', 'AV1')"_s, k);
        B->Exec(u"INSERT INTO MDFE_AUT_DOWNLOAD VALUES (?, ?, ?, '12345678909')"_s, k);
        // Builds the same five-table subtree twice, once for CTE and once for NFE, with the
        // document key text 'CH-CTE' or 'CH-NFE' taken from the loop value.
        for (const QString& doc : {u"CTE"_s, u"NFE"_s}) {
            B->Exec(u"INSERT INTO MDFE_%1 VALUES (?, ?, ?, 'CH-%1', 'N', 'RJ', 3304557)"_s.arg(doc), k);
            B->Exec(u"INSERT INTO MDFE_%1_UNIDTRANS VALUES (?, ?, ?, 'CH-%1', 1, 'U1', 2)"_s.arg(doc), k);
            B->Exec(u"INSERT INTO MDFE_%1_UNIDTRANS_LACRE VALUES (?, ?, ?, 'CH-%1', 'U1', 'LU')"_s.arg(doc),
                    k);
            // The sixth bound value is the integer 7 for NFE and the text 'C7' for CTE; the lacre
            // insert below binds the identical value so its row matches this cargo row.
            B->Exec(u"INSERT INTO MDFE_%1_CARGTRANS VALUES (?, ?, ?, 'CH-%1', 'U1', 0, ?, 3)"_s.arg(doc),
                    mais({doc == u"NFE"_s ? QVariant(7) : QVariant(u"C7"_s)}));
            B->Exec(
                u"INSERT INTO MDFE_%1_CARGTRANS_LACRE VALUES (?, ?, ?, 'CH-%1', 'U1', ?, 'LC')"_s.arg(doc),
                mais({doc == u"NFE"_s ? QVariant(7) : QVariant(u"C7"_s)}));
        }
        // Event 1 and payment 1 are fixed identifiers; the component, instalment and
        // event-document rows below repeat 1 in their fourth column to sit under them.
        B->Exec(u"INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO) "
                u"VALUES (?, ?, ?, 1, 'CANC')"_s,
                k);
        B->Exec(u"INSERT INTO MDFE_PAG (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, CNPJCPF, V_CONTRATO) "
                u"VALUES (?, ?, ?, 1, '11222333000181', 100)"_s,
                k);
        // The fourth value is the payment (1) and the fifth the component or instalment number
        // within it; the payment test relies on instalment 1 of a payment being unique.
        B->Exec(u"INSERT INTO MDFE_PAG_COMP VALUES (?, ?, ?, 1, 1, '04', 100, NULL)"_s, k);
        B->Exec(u"INSERT INTO MDFE_PAG_PRAZO VALUES (?, ?, ?, 1, 1, DATE '2026-12-01', 100)"_s, k);
        B->Exec(u"INSERT INTO MDFE_EVENTO_DFE VALUES (?, ?, ?, 1, "
                u"'31261211222333000181550010000000011000000010', "
                u"'RJ', 3304557)"_s,
                k);
    }

    // Rows of each table of the tree under one manifest key.
    QList<int> Contagens(int e, int m, int s)
    {
        // One count per table, in TabelasArvore order, so the result can be compared position by
        // position with a list of all ones or all zeros.
        QList<int> n;
        for (const QString& t : TabelasArvore)
            n << B->Contar(
                u"SELECT COUNT(*) FROM %1 WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s.arg(t),
                {e, m, s});
        return n;
    }

    // Runs a statement that must fail, records a nonfatal failure naming the SQL if it succeeds,
    // and hands back the driver's error so the tests can classify it or read its database text.
    QSqlError ErroDe(const QString& aSQL)
    {
        QSqlQuery q(B->Dtm().Banco());
        EXPECT_FALSE(q.exec(aSQL)) << aSQL.toStdString();
        return q.lastError();
    }
};

TEST_P(TBanco, HoldsEveryTableWithReferenceDataAndEmptyControl)
{
    // Counts relations whose system flag is null or zero; 28 tree tables plus the 7 named gives
    // 35, the same number of CREATE TABLE commands the schema script is expected to hold.
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s),
              TabelasArvore.size() + 7); // plus EMPRESA, CERTIFICADO_CONFIG, CIDADES, CIDADES_UF, CONTROLE,
                                         // MDFE_RESERVA, MDFE_EVENTO_TERCEIRO
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM CIDADES_UF"_s), 27);
    // Reference data must be complete on creation: 5570 municipalities, none with another value in
    // ID_PAIS, and exactly one row for DF.
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM CIDADES"_s), 5570);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM CIDADES WHERE ID_PAIS <> 1058"_s), 0);
    // CONTROLE starts empty, which the next test relies on when it expects 1 as the first free
    // identifier.
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM CONTROLE"_s), 0);
    // Contar returns the single value of the query here, not a row count, so the state code itself
    // is compared.
    EXPECT_EQ(B->Contar(u"SELECT CODIBGE FROM CIDADES_UF WHERE ID_CIDADES_UF = 'MG'"_s), 31);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM CIDADES WHERE ID_CIDADES_UF = 'DF'"_s), 1);

    QSqlQuery q(B->Dtm().Banco());
    ASSERT_TRUE(q.exec(u"SELECT DESCRICAO, ID_CIDADES_UF FROM CIDADES WHERE ID_CIDADES_IBGE = 3550308"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"São Paulo"_s);
    // Trimmed, so trailing padding in the stored state code does not affect the comparison.
    EXPECT_EQ(q.value(1).toString().trimmed(), u"SP"_s);
}

TEST_P(TBanco, GetMaximoCountsFromOneAndHonoursTheCondition)
{
    // On an empty table the next identifier is 1.
    EXPECT_EQ(B->DB().GetMaximo(u"CONTROLE"_s, u"ID_CONTROLE"_s, QString()), 1);
    B->Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, MDFE_ID_SERIE) VALUES (901, 1)"_s);
    B->Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, MDFE_ID_SERIE) VALUES (905, 2)"_s);
    // Surrounding spaces in the table name and a blank condition are accepted; with 901 and 905
    // present the result is 905 + 1 = 906.
    EXPECT_EQ(B->DB().GetMaximo(u" EMPRESA "_s, u"ID_EMPRESA"_s, u"  "_s), 906);
    // A condition with a named parameter limits the maximum to matching rows: only 901 has series
    // 1, giving 902.
    EXPECT_EQ(
        B->DB().GetMaximo(u"EMPRESA"_s, u"ID_EMPRESA"_s, u"MDFE_ID_SERIE = :SERIE"_s, {{u"SERIE"_s, 1}}),
        902);
    // No row matches series 9, so the result falls back to 1, as for an empty table.
    EXPECT_EQ(
        B->DB().GetMaximo(u"EMPRESA"_s, u"ID_EMPRESA"_s, u"MDFE_ID_SERIE = :SERIE"_s, {{u"SERIE"_s, 9}}), 1);
}

TEST_P(TBanco, GetMaximoErrorsCarryTheirMessages)
{
    // The expected text is compared character for character with the exception message.
    const QString parametros = u"Erro com a função Máximo, paramentros informados."_s;
    // Empty table name, blank field name and a table name carrying a semicolon and extra words are
    // each rejected with the parameter message.
    for (const auto& [tabela, campo] : {std::pair{u""_s, u"ID"_s}, std::pair{u"EMPRESA"_s, u"  "_s},
                                        std::pair{u"EMPRESA; DROP TABLE X"_s, u"ID_EMPRESA"_s}}) {
        try {
            B->DB().GetMaximo(tabela, campo, QString());
            ADD_FAILURE() << "no error for " << tabela.toStdString();
        } catch (const EKarvoDataException& e) {
            EXPECT_EQ(e.Mensagem(), parametros);
        }
    }
    // Names that pass the parameter check but refer to an unknown column fail only on execution;
    // that message has a fixed prefix ending in CRLF, followed by database text that names the
    // column.
    try {
        B->DB().GetMaximo(u"EMPRESA"_s, u"NAO_EXISTE"_s, QString());
        ADD_FAILURE() << "no error for an unknown column";
    } catch (const EKarvoDataException& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(u"Erro com a função Máximo, erro na execução :\r\n"_s));
        EXPECT_TRUE(e.Mensagem().contains(u"NAO_EXISTE"_s));
    }
}

TEST_P(TBanco, TratarErroClassifiesRealViolations)
{
    // Seeds key 950 so that repeating the same insert violates the primary key.
    B->Exec(u"INSERT INTO EMPRESA (ID_EMPRESA) VALUES (950)"_s);
    const QSqlError unica = ErroDe(u"INSERT INTO EMPRESA (ID_EMPRESA) VALUES (950)"_s);
    // Company 950 has no manifest 1 series 1, so this lacre row breaks the reference to its
    // manifest.
    const QSqlError estrangeira = ErroDe(u"INSERT INTO MDFE_LACRE VALUES (950, 1, 1, 'SEM MDFE')"_s);
    // A NULL primary key is a real database error but neither a key nor a reference violation, so
    // it falls into Desconhecido.
    const QSqlError nulo = ErroDe(u"INSERT INTO EMPRESA (ID_EMPRESA) VALUES (NULL)"_s);

    EXPECT_EQ(TdtmDefault::ClassificarErro(unica), TTipoErroBanco::ChaveUnica);
    EXPECT_EQ(TdtmDefault::ClassificarErro(estrangeira), TTipoErroBanco::ChaveEstrangeira);
    EXPECT_EQ(TdtmDefault::ClassificarErro(nulo), TTipoErroBanco::Desconhecido);
    // An error built outside the database with UnknownError type is classified as NaoBanco.
    EXPECT_EQ(TdtmDefault::ClassificarErro(QSqlError(u"x"_s, QString(), QSqlError::UnknownError)),
              TTipoErroBanco::NaoBanco);

    QStringList mostrados;
    // Replacing the presenter with a capturing lambda keeps the errors off screen and lets the
    // test check every title and text.
    B->Dtm().ApresentarErro = [&](const QString& aTitulo, const QString& aTexto) {
        EXPECT_EQ(aTitulo, u"Atenção!"_s);
        mostrados << aTexto;
    };
    B->Dtm().TratarErro(unica);
    B->Dtm().TratarErro(estrangeira);
    B->Dtm().TratarErro(nulo);
    B->Dtm().TratarErro(QSqlError(u"x"_s, QString(), QSqlError::UnknownError));
    // Four errors are handled but only three are shown: the NaoBanco error produces no message.
    ASSERT_EQ(mostrados.size(), 3);
    // Message layout: fixed sentence, two CRLF pairs, then the database text of the error
    // unchanged.
    EXPECT_EQ(mostrados[0],
              u"Atenção, ocorreu erro de violação de chave primária, detalhe do erro abaixo, favor "
              u"repetir todo procedimento.\r\n\r\n"_s +
                  unica.databaseText());
    EXPECT_EQ(mostrados[1],
              u"Atenção, ocorreu erro de violação de chave estrangeira, detalhe do erro abaixo, favor "
              u"repetir todo procedimento.\r\n\r\n"_s +
                  estrangeira.databaseText());
    EXPECT_TRUE(mostrados[2].startsWith(u"Atenção, ocorreu erro desconhecido, detalhe do erro abaixo"_s));
    // Confirms the engine's own text for the duplicate speaks of a primary or unique key, so the
    // case above is a genuine violation.
    EXPECT_TRUE(unica.databaseText().contains(u"PRIMARY or UNIQUE KEY"_s));
}

TEST_P(TBanco, SameDocumentKeyTwiceInOneManifestIsRefusedWhateverTheMunicipality)
{
    InserirArvore(960, 1, 1);
    // A second unloading municipality, SP 3550308, under the same manifest.
    B->Exec(u"INSERT INTO MDFE_LOCAL_DESCARREGAMENTO VALUES (960, 1, 1, 'SP', 3550308)"_s);
    // Same document key 'CH-CTE' as the CTE already under RJ; it is refused as a unique violation
    // even though the municipality differs, so the key is unique per manifest.
    const QSqlError e = ErroDe(u"INSERT INTO MDFE_CTE VALUES (960, 1, 1, 'CH-CTE', 'N', 'SP', 3550308)"_s);
    EXPECT_EQ(TdtmDefault::ClassificarErro(e), TTipoErroBanco::ChaveUnica);
}

TEST_P(TBanco, KeyUpdateCarriesTheWholeTreeAndNothingElse)
{
    InserirArvore(970, 1, 1);
    // The sibling trees share number 1 but differ in series or company, so the cascade is checked
    // against all three key columns and not just ID_MDFE.
    InserirArvore(970, 1, 2); // same number, other series
    InserirArvore(971, 1, 1); // same number, other company
    const QList<int> um(TabelasArvore.size(), 1);
    const QList<int> zero(TabelasArvore.size(), 0);
    ASSERT_EQ(Contagens(970, 1, 1), um);

    // Only the parent's number changes; every one of the 28 tables must follow to (970, 8, 1)
    // while the other two trees stay put.
    B->Exec(u"UPDATE MDFE SET ID_MDFE = 8 WHERE ID_EMPRESA = 970 AND ID_MDFE = 1 AND ID_SERIE = 1"_s);
    EXPECT_EQ(Contagens(970, 8, 1), um);
    EXPECT_EQ(Contagens(970, 1, 1), zero);
    EXPECT_EQ(Contagens(970, 1, 2), um);
    EXPECT_EQ(Contagens(971, 1, 1), um);

    // A key change in the middle of the tree moves the rows below it.
    B->Exec(
        u"UPDATE MDFE_CTE SET ID_CHAVE = 'CH-NOVA' WHERE ID_EMPRESA = 970 AND ID_MDFE = 8 AND ID_SERIE = 1"_s);
    // Changing ID_CHAVE on the CTE row reaches the lacre two levels below it, through the cargo
    // row.
    EXPECT_EQ(
        B->Contar(
            u"SELECT COUNT(*) FROM MDFE_CTE_CARGTRANS_LACRE WHERE ID_EMPRESA = 970 AND ID_CHAVE = 'CH-NOVA'"_s),
        1);
}

TEST_P(TBanco, DeletingAManifestOrAMunicipalityRemovesOnlyItsTree)
{
    InserirArvore(980, 1, 1);
    InserirArvore(980, 1, 2);
    InserirArvore(981, 1, 1);
    const QList<int> um(TabelasArvore.size(), 1);
    const QList<int> zero(TabelasArvore.size(), 0);

    // Removes the series 2 unloading municipality only; its CTE and NFE subtrees go with it, while
    // MDFE_LACRE, which hangs directly under the manifest, keeps its row.
    B->Exec(
        u"DELETE FROM MDFE_LOCAL_DESCARREGAMENTO WHERE ID_EMPRESA = 980 AND ID_MDFE = 1 AND ID_SERIE = 2"_s);
    EXPECT_EQ(
        B->Contar(u"SELECT COUNT(*) FROM MDFE_NFE_CARGTRANS_LACRE WHERE ID_EMPRESA = 980 AND ID_SERIE = 2"_s),
        0);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_CTE WHERE ID_EMPRESA = 980 AND ID_SERIE = 2"_s), 0);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_LACRE WHERE ID_EMPRESA = 980 AND ID_SERIE = 2"_s), 1);

    // Deleting the series 1 manifest empties its whole tree; the other company's tree and the
    // series 2 event are left alone.
    B->Exec(u"DELETE FROM MDFE WHERE ID_EMPRESA = 980 AND ID_MDFE = 1 AND ID_SERIE = 1"_s);
    EXPECT_EQ(Contagens(980, 1, 1), zero);
    EXPECT_EQ(Contagens(981, 1, 1), um);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_EVENTO WHERE ID_EMPRESA = 980 AND ID_SERIE = 2"_s), 1);
}

TEST_P(TBanco, DeletingAPaymentRemovesItsComponentsAndInstalmentsOnly)
{
    InserirArvore(990, 1, 1);
    // A second payment with its own component and instalment, so the delete below can show it
    // removes only payment 1's children.
    B->Exec(u"INSERT INTO MDFE_PAG (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, CNPJCPF, V_CONTRATO) "
            u"VALUES (990, 1, 1, 2, '12345678909', 50)"_s);
    B->Exec(u"INSERT INTO MDFE_PAG_COMP VALUES (990, 1, 1, 2, 1, '99', 50, 'OUTROS')"_s);
    B->Exec(u"INSERT INTO MDFE_PAG_PRAZO VALUES (990, 1, 1, 2, 1, DATE '2026-12-01', 50)"_s);
    // New rows take the defaults of their indicators.
    EXPECT_EQ(
        B->Contar(u"SELECT COUNT(*) FROM MDFE_PAG WHERE ID_EMPRESA = 990 AND ESTRANGEIRO = 'N' AND "
                  u"IND_ALTO_DESEMP = 'N' AND IND_PAG = 0 AND IND_ANTECIPA_ADIANT = 'N' AND BANC_TIPO = 0"_s),
        2);

    B->Exec(u"DELETE FROM MDFE_PAG WHERE ID_EMPRESA = 990 AND ID_PAG = 1"_s);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_PAG_COMP WHERE ID_EMPRESA = 990 AND ID_PAG = 1"_s), 0);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_PAG_PRAZO WHERE ID_EMPRESA = 990 AND ID_PAG = 1"_s), 0);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_PAG_COMP WHERE ID_EMPRESA = 990 AND ID_PAG = 2"_s), 1);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_PAG_PRAZO WHERE ID_EMPRESA = 990 AND ID_PAG = 2"_s), 1);

    // An instalment number is unique within its payment.
    const QSqlError e =
        ErroDe(u"INSERT INTO MDFE_PAG_PRAZO VALUES (990, 1, 1, 2, 1, DATE '2026-12-02', 1)"_s);
    EXPECT_EQ(TdtmDefault::ClassificarErro(e), TTipoErroBanco::ChaveUnica);
}

// Runs every TBanco test twice, once on each engine, with NomeMotor naming the instances.
INSTANTIATE_TEST_SUITE_P(Motores, TBanco, ::testing::Values(TMotor::Embarcado, TMotor::Servidor), NomeMotor);
