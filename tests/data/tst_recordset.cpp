// The cached record sets on the real schema, shaped like the manifest editor:
// a manifest, its drivers and seals, its unloading municipalities with their
// CT-e and transport units, applied as one tree on both engines.
#include <QDateTime>
#include <QSqlQuery>

#include "BancoTeste.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/RecordSetModel.h"
#include "data/TSchemaAdapter.h"
#include "data/TVinculadorCampos.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Key columns that identify a manifest in every table of the tree. They serve both as the filter
// of tabMDFE and as the master link of the first-level details, and deeper levels extend them with
// their parent's own key columns.
const QStringList ChaveMDFE = {u"ID_EMPRESA"_s, u"ID_MDFE"_s, u"ID_SERIE"_s};

// Builds a WHERE body that binds each column to a parameter of the same name, so the detail link
// parameters and the filter line up. For example, {"ID_EMPRESA","ID_MDFE"} becomes "ID_EMPRESA =
// :ID_EMPRESA AND ID_MDFE = :ID_MDFE".
QString Filtro(const QStringList& aColunas)
{
    QStringList partes;
    for (const QString& c : aColunas)
        partes << c + u" = :"_s + c;
    return partes.join(u" AND "_s);
}

} // namespace

class TRecordSet : public TTesteMotor
{
protected:
    // Builds the cached tree: manifest, then drivers, seals and unloading municipalities under it,
    // CT-e under the municipality, and transport units under the CT-e. On a skipped engine it
    // returns before creating anything, so the record set pointers stay null and TearDown's resets
    // do nothing.
    void SetUp() override
    {
        TTesteMotor::SetUp();
        if (IsSkipped())
            return;
        IConexaoBanco* cnx = &B->Dtm();

        // Lookup source for tabDESC's lookCIDADE. It is opened last in SetUp and is not added to
        // the schema adapter, so it is never applied.
        qryCIDADES = std::make_unique<RecordSet>(u"qryCIDADES"_s, cnx);
        qryCIDADES->SetSQL(u"SELECT ID_CIDADES_IBGE, DESCRICAO FROM CIDADES"_s);

        tabMDFE = std::make_unique<RecordSet>(u"tabMDFE"_s, cnx);
        tabMDFE->SetSQL(u"SELECT * FROM MDFE WHERE "_s + Filtro(ChaveMDFE));
        // Each detail filters on its link columns and is attached to its master with the same
        // list, so its parameters come from the master's current row. Each detail also records
        // apply errors prefixed with its own name, which is how a failing apply identifies the
        // offending table.
        auto detalhe = [&](const QString& aNome, const QString& aTabela, RecordSet* aMestre,
                           const QStringList& aLigacao) {
            auto r = std::make_unique<RecordSet>(aNome, cnx);
            r->SetSQL(u"SELECT * FROM %1 WHERE %2"_s.arg(aTabela, Filtro(aLigacao)));
            r->SetMaster(aMestre, aLigacao);
            r->ErroAtualizacao = [this](RecordSet& aRs, const TErroAtualizacao& aErro) {
                Erros << aRs.Nome() + u": "_s + aErro.Erro.databaseText();
                Tipos << TdtmDefault::ClassificarErro(aErro.Erro);
            };
            return r;
        };
        // The master records apply errors without a name prefix. Erros and Tipos grow together, so
        // equal indexes describe the same error.
        tabMDFE->ErroAtualizacao = [this](RecordSet&, const TErroAtualizacao& aErro) {
            Erros << aErro.Erro.databaseText();
            Tipos << TdtmDefault::ClassificarErro(aErro.Erro);
        };
        tabCONDUTORES = detalhe(u"tabMDFE_CONDUTORES"_s, u"MDFE_CONDUTORES"_s, tabMDFE.get(), ChaveMDFE);
        tabLACRE = detalhe(u"tabMDFE_LACRE"_s, u"MDFE_LACRE"_s, tabMDFE.get(), ChaveMDFE);
        // Keeps seal rows sorted by LACRE. Rows inserted as C, A, B are therefore read back at
        // indexes 0..2 as A, B, C.
        tabLACRE->SetOrdem({u"LACRE"_s});
        tabDESC = detalhe(u"tabMDFE_LOCAL_DESCARREGAMENTO"_s, u"MDFE_LOCAL_DESCARREGAMENTO"_s, tabMDFE.get(),
                          ChaveMDFE);
        // Adds a computed column lookCIDADE. It finds the row of qryCIDADES whose ID_CIDADES_IBGE
        // equals this row's value and shows its DESCRICAO, and it is not writable.
        tabDESC->AdicionarLookup(u"lookCIDADE"_s, u"ID_CIDADES_IBGE"_s, qryCIDADES.get(),
                                 u"ID_CIDADES_IBGE"_s, u"DESCRICAO"_s);
        // The CT-e detail hangs on the municipality and not on the manifest. Its link adds UF and
        // IBGE code, so it shows only the documents of the municipality that is current.
        tabCTE = detalhe(u"tabMDFE_CTE"_s, u"MDFE_CTE"_s, tabDESC.get(),
                         ChaveMDFE + QStringList{u"ID_CIDADES_UF"_s, u"ID_CIDADES_IBGE"_s});
        // Runs on each insert, so every new CT-e starts with ID_IND_REENTREGA = 'N' without the
        // helper setting it.
        tabCTE->NovoRegistro = [](RecordSet& r) { r.SetValor(u"ID_IND_REENTREGA"_s, u"N"_s); };
        tabUNID = detalhe(u"tabMDFE_CTE_UNIDTRANS"_s, u"MDFE_CTE_UNIDTRANS"_s, tabCTE.get(),
                          ChaveMDFE + QStringList{u"ID_CHAVE"_s});

        // One adapter applies all six record sets together. The tests show that a failure in any
        // one of them leaves the database untouched.
        schMDFE = std::make_unique<TSchemaAdapter>(cnx);
        for (RecordSet* r :
             {tabMDFE.get(), tabCONDUTORES.get(), tabLACRE.get(), tabDESC.get(), tabCTE.get(), tabUNID.get()})
            schMDFE->Adicionar(r);
        qryCIDADES->Abrir();
    }

    // Closing first makes the new parameter values take effect on the reopen. The details reload
    // from the master's current row.
    void AbrirManifesto(int e, int m, int s)
    {
        tabMDFE->Fechar();
        tabMDFE->SetParametro(u"ID_EMPRESA"_s, e);
        tabMDFE->SetParametro(u"ID_MDFE"_s, m);
        tabMDFE->SetParametro(u"ID_SERIE"_s, s);
        tabMDFE->Abrir();
    }

    // Opens with ID_MDFE = -1 so the set starts without stored rows. It then posts a placeholder
    // manifest keyed -1 into the cache, and that key is replaced by the real number before
    // applying. Gravar only posts to the cache; nothing is written until ApplyUpdates.
    void NovoManifesto(int e, int s)
    {
        AbrirManifesto(e, -1, s);
        tabMDFE->Inserir();
        tabMDFE->SetValor(u"ID_EMPRESA"_s, e);
        tabMDFE->SetValor(u"ID_MDFE"_s, -1);
        tabMDFE->SetValor(u"ID_SERIE"_s, s);
        tabMDFE->SetValor(u"DATAHORA_EMISSAO"_s, QDateTime::currentDateTime());
        tabMDFE->SetValor(u"ID_SITUACAO"_s, u"A"_s);
        tabMDFE->Gravar();
    }

    // Key columns are not set here; they come from the master's current row through the link.
    void Condutor(const QString& aCpf, const QString& aNome)
    {
        tabCONDUTORES->Inserir();
        tabCONDUTORES->SetValor(u"ID_CPF"_s, aCpf);
        tabCONDUTORES->SetValor(u"NOME"_s, aNome);
        tabCONDUTORES->Gravar();
    }

    // After Gravar the new municipality is the current row, so a following Cte call attaches to
    // it.
    void Descarga(const QString& aUf, int aIbge)
    {
        tabDESC->Inserir();
        tabDESC->SetValor(u"ID_CIDADES_UF"_s, aUf);
        tabDESC->SetValor(u"ID_CIDADES_IBGE"_s, aIbge);
        tabDESC->Gravar();
    }

    void Cte(const QString& aChave)
    {
        tabCTE->Inserir();
        tabCTE->SetValor(u"ID_CHAVE"_s, aChave);
        tabCTE->Gravar();
    }

    // Counts straight in the database, past the cache, to see what an apply really wrote.
    int Contar(const QString& aTabela, int e, int m, int s)
    {
        return B->Contar(
            u"SELECT COUNT(*) FROM %1 WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s.arg(aTabela),
            {e, m, s});
    }

    // The adapter goes first because it holds raw pointers to the record sets. After it, details
    // are released before their masters, and the lookup source goes last, after tabDESC, which
    // looks into it.
    void TearDown() override
    {
        schMDFE.reset();
        for (auto* r : {&tabUNID, &tabCTE, &tabDESC, &tabLACRE, &tabCONDUTORES, &tabMDFE, &qryCIDADES})
            r->reset();
    }

    std::unique_ptr<RecordSet> qryCIDADES, tabMDFE, tabCONDUTORES, tabLACRE, tabDESC, tabCTE, tabUNID;
    std::unique_ptr<TSchemaAdapter> schMDFE;
    // Filled by the ErroAtualizacao handlers during ApplyUpdates.
    QStringList Erros;
    QList<TTipoErroBanco> Tipos;
};

// Nullability, key membership, size and long-text flags are read from the table definition. The
// lookup column is flagged as a lookup and not writable, SetObrigatorio overrides the table's
// flag, and an unknown column name throws.
TEST_P(TRecordSet, ColumnMetadataComesFromTheTable)
{
    AbrirManifesto(1, 1, 1);
    const TColuna& cpf = tabCONDUTORES->Coluna(u"ID_CPF"_s);
    EXPECT_TRUE(cpf.Obrigatorio);
    EXPECT_TRUE(cpf.Chave);
    EXPECT_EQ(cpf.Tamanho, 14);
    EXPECT_FALSE(tabMDFE->Coluna(u"VEICULO_PLACA"_s).Obrigatorio);
    EXPECT_EQ(tabMDFE->Coluna(u"VEICULO_PLACA"_s).Tamanho, 10);
    EXPECT_TRUE(tabMDFE->Coluna(u"DATAHORA_EMISSAO"_s).Obrigatorio);
    EXPECT_TRUE(tabMDFE->Coluna(u"XML_STRING"_s).TextoLongo);
    EXPECT_TRUE(tabDESC->Coluna(u"lookCIDADE"_s).Lookup);
    EXPECT_FALSE(tabDESC->Coluna(u"lookCIDADE"_s).Gravavel);
    tabCONDUTORES->SetObrigatorio(u"NOME"_s, false);
    EXPECT_FALSE(tabCONDUTORES->Coluna(u"NOME"_s).Obrigatorio);
    EXPECT_THROW(tabMDFE->Coluna(u"NAO_EXISTE"_s), EKarvoDataException);
}

// Traces a new manifest: every level is posted under ID_MDFE -1. Company 10, series 1 has no
// stored manifest, so the drawn number is 1. Changing the master key in the cache rewrites it down
// to the transport unit. After the apply nothing stays pending and no -1 row exists in the
// database.
TEST_P(TRecordSet, NewManifestTakesItsNumberAtSavingThroughTheWholeTree)
{
    NovoManifesto(10, 1);
    Condutor(u"12345678909"_s, u"ANA"_s);
    Condutor(u"98765432100"_s, u"RUI"_s);
    Descarga(u"MG"_s, 3106200);
    Cte(u"35190111222333000181570010000000011000000010"_s);
    tabUNID->Inserir();
    tabUNID->SetValor(u"ID_TIPO"_s, 1);
    tabUNID->SetValor(u"ID_IDENTIFICACAO"_s, u"U1"_s);
    tabUNID->SetValor(u"QUANTIDADE"_s, 2.5);
    tabUNID->Gravar();
    EXPECT_EQ(tabCTE->Valor(u"ID_MDFE"_s).toInt(), -1);
    EXPECT_EQ(tabCTE->Valor(u"ID_CIDADES_IBGE"_s).toInt(), 3106200) << "link columns come from the master";
    EXPECT_EQ(tabCTE->Valor(u"ID_IND_REENTREGA"_s).toString(), u"N"_s) << "new-row hook";

    // The editor draws the number just before saving.
    const int numero = B->DB().GetMaximo(u"MDFE"_s, u"ID_MDFE"_s, u"ID_EMPRESA = :E AND ID_SERIE = :S"_s,
                                         {{u"E"_s, 10}, {u"S"_s, 1}});
    // The value is taken from the database, so the cached -1 row does not count.
    EXPECT_EQ(numero, 1);
    tabMDFE->Editar();
    tabMDFE->SetValor(u"ID_MDFE"_s, numero);
    tabMDFE->Gravar();
    EXPECT_EQ(tabUNID->Valor(u"ID_MDFE"_s).toInt(), numero) << "the cache follows the new key";
    EXPECT_EQ(tabCONDUTORES->RecordCount(), 2);

    EXPECT_EQ(schMDFE->ApplyUpdates(), 0) << Erros.join(u"\n"_s).toStdString();
    EXPECT_EQ(schMDFE->AlteracoesPendentes(), 0);
    EXPECT_EQ(Contar(u"MDFE_CONDUTORES"_s, 10, 1, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_CTE"_s, 10, 1, 1), 1);
    EXPECT_EQ(Contar(u"MDFE_CTE_UNIDTRANS"_s, 10, 1, 1), 1);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_CONDUTORES WHERE ID_MDFE = -1"_s), 0);

    // Read back through a fresh open.
    AbrirManifesto(10, 1, 1);
    EXPECT_EQ(tabMDFE->RecordCount(), 1);
    EXPECT_EQ(tabCONDUTORES->RecordCount(), 2);
    EXPECT_EQ(tabDESC->Valor(u"lookCIDADE"_s).toString(), u"Belo Horizonte"_s);
    EXPECT_EQ(tabDESC->Valor(u"ID_CIDADES_UF"_s).toString(), u"MG"_s);
    EXPECT_EQ(tabUNID->Valor(u"QUANTIDADE"_s).toDouble(), 2.5);
}

// One apply mixes a master edit, a seal delete and two inserted drivers with the same CPF. The
// database refuses the second driver, the error count is 1, and the error carries the detail's
// name. The edit and the delete are also absent from the database, so the whole apply is undone
// together.
TEST_P(TRecordSet, RejectedRowRollsTheWholeApplyBack)
{
    B->Exec(u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, VEICULO_PLACA) "
            u"VALUES (20, 1, 1, CURRENT_TIMESTAMP, 'AAA0000')"_s);
    B->Exec(u"INSERT INTO MDFE_LACRE VALUES (20, 1, 1, 'L-ANTIGO')"_s);
    AbrirManifesto(20, 1, 1);
    tabMDFE->Editar();
    tabMDFE->SetValor(u"VEICULO_PLACA"_s, u"BBB1111"_s);
    tabMDFE->Gravar();
    tabLACRE->Excluir();
    Condutor(u"11111111111"_s, u"PRIMEIRO"_s);
    Condutor(u"11111111111"_s, u"REPETIDO"_s); // same key: the database refuses it

    EXPECT_EQ(schMDFE->ApplyUpdates(), 1);
    ASSERT_EQ(Erros.size(), 1);
    EXPECT_TRUE(Erros[0].startsWith(u"tabMDFE_CONDUTORES"_s)) << Erros[0].toStdString();
    EXPECT_EQ(Tipos[0], TTipoErroBanco::ChaveUnica);

    // Nothing of the apply reached the database.
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 20 AND VEICULO_PLACA = 'AAA0000'"_s),
              1);
    EXPECT_EQ(Contar(u"MDFE_LACRE"_s, 20, 1, 1), 1);
    EXPECT_EQ(Contar(u"MDFE_CONDUTORES"_s, 20, 1, 1), 0);
    // After a failed apply the cached changes remain pending; CancelarAtualizacoes then restores
    // the cache to what was read.
    EXPECT_GT(schMDFE->AlteracoesPendentes(), 0) << "the caller decides what to do with the log";

    schMDFE->CancelarAtualizacoes();
    EXPECT_EQ(schMDFE->AlteracoesPendentes(), 0);
    EXPECT_EQ(tabMDFE->Valor(u"VEICULO_PLACA"_s).toString(), u"AAA0000"_s);
    EXPECT_EQ(tabLACRE->RecordCount(), 1);
    EXPECT_EQ(tabCONDUTORES->RecordCount(), 0);
}

// The stored driver is deleted and re-entered with the same CPF, and the CT-e and its municipality
// are deleted, all in one apply. This succeeds only if deletes reach the database before inserts
// and children before parents.
TEST_P(TRecordSet, DeletesGoDetailFirstAndAKeyMayBeEnteredAgain)
{
    B->Exec(
        u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) VALUES (30, 1, 1, CURRENT_TIMESTAMP)"_s);
    B->Exec(u"INSERT INTO MDFE_CONDUTORES VALUES (30, 1, 1, '22222222222', 'VELHO')"_s);
    B->Exec(u"INSERT INTO MDFE_LOCAL_DESCARREGAMENTO VALUES (30, 1, 1, 'SP', 3550308)"_s);
    B->Exec(u"INSERT INTO MDFE_CTE VALUES (30, 1, 1, 'CH1', 'N', 'SP', 3550308)"_s);
    AbrirManifesto(30, 1, 1);
    ASSERT_EQ(tabCONDUTORES->RecordCount(), 1);
    ASSERT_EQ(tabCTE->RecordCount(), 1);

    tabCONDUTORES->Excluir();
    Condutor(u"22222222222"_s, u"NOVO"_s);
    tabCTE->Excluir();
    tabDESC->Excluir();
    EXPECT_EQ(schMDFE->ApplyUpdates(), 0) << Erros.join(u"\n"_s).toStdString();
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_CONDUTORES WHERE ID_EMPRESA = 30 AND NOME = 'NOVO'"_s),
              1);
    EXPECT_EQ(Contar(u"MDFE_LOCAL_DESCARREGAMENTO"_s, 30, 1, 1), 0);
    EXPECT_EQ(Contar(u"MDFE_CTE"_s, 30, 1, 1), 0);

    // Deleting the manifest itself takes the rest with it.
    tabMDFE->Excluir();
    EXPECT_EQ(tabCONDUTORES->RecordCount(), 0);
    EXPECT_EQ(schMDFE->ApplyUpdates(), 0) << Erros.join(u"\n"_s).toStdString();
    EXPECT_EQ(Contar(u"MDFE"_s, 30, 1, 1), 0);
    EXPECT_EQ(Contar(u"MDFE_CONDUTORES"_s, 30, 1, 1), 0);
}

// With two municipalities, SP with 2 CT-e and RJ with 1, tabCTE shows only the rows of the current
// municipality. All three stay pending in the cache, so moving back to SP shows 2 again.
TEST_P(TRecordSet, DetailFollowsTheMasterRowAndKeepsPendingRowsOfEach)
{
    NovoManifesto(40, 1);
    Descarga(u"SP"_s, 3550308);
    Cte(u"CH-SP-1"_s);
    Cte(u"CH-SP-2"_s);
    Descarga(u"RJ"_s, 3304557);
    Cte(u"CH-RJ-1"_s);
    EXPECT_EQ(tabCTE->RecordCount(), 1);
    EXPECT_EQ(tabCTE->Valor(u"ID_CIDADES_UF"_s).toString(), u"RJ"_s);

    ASSERT_TRUE(tabDESC->Localizar(u"ID_CIDADES_IBGE"_s, 3550308));
    EXPECT_EQ(tabCTE->RecordCount(), 2);
    // Valor(row, column) reads by row index, independent of the current row.
    EXPECT_EQ(tabCTE->Valor(0, u"ID_CIDADES_IBGE"_s).toInt(), 3550308);
    EXPECT_EQ(tabDESC->Valor(u"lookCIDADE"_s).toString(), u"São Paulo"_s);

    // The key change to 5 reaches the CT-e of both municipalities, not only the one shown.
    tabMDFE->Editar();
    tabMDFE->SetValor(u"ID_MDFE"_s, 5);
    tabMDFE->Gravar();
    ASSERT_EQ(schMDFE->ApplyUpdates(), 0) << Erros.join(u"\n"_s).toStdString();
    EXPECT_EQ(
        B->Contar(
            u"SELECT COUNT(*) FROM MDFE_CTE WHERE ID_EMPRESA = 40 AND ID_MDFE = 5 AND ID_CIDADES_UF = 'SP'"_s),
        2);
    EXPECT_EQ(
        B->Contar(
            u"SELECT COUNT(*) FROM MDFE_CTE WHERE ID_EMPRESA = 40 AND ID_MDFE = 5 AND ID_CIDADES_UF = 'RJ'"_s),
        1);

    // Deleting a municipality in the cache takes its documents along.
    ASSERT_TRUE(tabDESC->Localizar(u"ID_CIDADES_UF"_s, u"SP"_s));
    // Deleting SP in the cache takes its 2 CT-e with it, leaving 3 - 2 = 1 in the database.
    tabDESC->Excluir();
    ASSERT_EQ(schMDFE->ApplyUpdates(), 0) << Erros.join(u"\n"_s).toStdString();
    EXPECT_EQ(Contar(u"MDFE_CTE"_s, 40, 5, 1), 1);
}

// A stored manifest's key change is copied to its cached driver (1 → 2). CancelarAtualizacoes puts
// both back to 1.
TEST_P(TRecordSet, StoredChildrenFollowAKeyChangeAndACancelBringsThemBack)
{
    B->Exec(
        u"INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) VALUES (70, 1, 1, CURRENT_TIMESTAMP)"_s);
    B->Exec(u"INSERT INTO MDFE_CONDUTORES VALUES (70, 1, 1, '33333333333', 'ANTES')"_s);
    AbrirManifesto(70, 1, 1);
    tabMDFE->Editar();
    tabMDFE->SetValor(u"ID_MDFE"_s, 2);
    tabMDFE->Gravar();
    ASSERT_EQ(tabCONDUTORES->RecordCount(), 1);
    EXPECT_EQ(tabCONDUTORES->Valor(u"ID_MDFE"_s).toInt(), 2);

    schMDFE->CancelarAtualizacoes();
    EXPECT_EQ(tabMDFE->Valor(u"ID_MDFE"_s).toInt(), 1);
    ASSERT_EQ(tabCONDUTORES->RecordCount(), 1);
    EXPECT_EQ(tabCONDUTORES->Valor(u"ID_MDFE"_s).toInt(), 1);

    // Key change plus an edit of the stored child: the child's update is
    // written against the key the database cascaded.
    tabMDFE->Editar();
    tabMDFE->SetValor(u"ID_MDFE"_s, 3);
    tabMDFE->Gravar();
    tabCONDUTORES->Editar();
    tabCONDUTORES->SetValor(u"NOME"_s, u"DEPOIS"_s);
    tabCONDUTORES->Gravar();
    ASSERT_EQ(schMDFE->ApplyUpdates(), 0) << Erros.join(u"\n"_s).toStdString();
    EXPECT_EQ(
        B->Contar(
            u"SELECT COUNT(*) FROM MDFE_CONDUTORES WHERE ID_EMPRESA = 70 AND ID_MDFE = 3 AND NOME = 'DEPOIS'"_s),
        1);
    EXPECT_EQ(Contar(u"MDFE"_s, 70, 1, 1), 0);
}

// AntesDeGravar runs inside Gravar; throwing from it refuses the post and leaves the row in insert
// state for correction. Cancelar drops a pending insert or edit. Outside insert or edit state,
// SetValor throws.
TEST_P(TRecordSet, HooksStatesOrderAndCancel)
{
    NovoManifesto(50, 1);
    tabLACRE->AntesDeGravar = [](RecordSet& r) {
        if (r.Valor(u"LACRE"_s).toString().trimmed().isEmpty())
            throw EKarvoDataException(u"O Campo \"LACRE\" é obrigatório!"_s);
    };
    tabLACRE->Inserir();
    EXPECT_EQ(tabLACRE->Estado(), TEstadoRecordSet::Insercao);
    EXPECT_THROW(tabLACRE->Gravar(), EKarvoDataException);
    EXPECT_EQ(tabLACRE->Estado(), TEstadoRecordSet::Insercao) << "a refused row stays in insert state";
    tabLACRE->SetValor(u"LACRE"_s, u"C"_s);
    tabLACRE->Gravar();
    // Inserted after C; with the LACRE order, A and B sort ahead of it.
    for (const QString& l : {u"A"_s, u"B"_s}) {
        tabLACRE->Inserir();
        tabLACRE->SetValor(u"LACRE"_s, l);
        tabLACRE->Gravar();
    }
    EXPECT_EQ(tabLACRE->Valor(0, u"LACRE"_s).toString(), u"A"_s);
    EXPECT_EQ(tabLACRE->Valor(2, u"LACRE"_s).toString(), u"C"_s);
    EXPECT_EQ(tabLACRE->Valor(u"LACRE"_s).toString(), u"B"_s) << "the stored row stays current";

    tabLACRE->Editar();
    tabLACRE->SetValor(u"LACRE"_s, u"Z"_s);
    tabLACRE->Cancelar();
    EXPECT_EQ(tabLACRE->Valor(u"LACRE"_s).toString(), u"B"_s);
    EXPECT_THROW(tabLACRE->SetValor(u"LACRE"_s, u"Y"_s), EKarvoDataException) << "browse state";

    // Cancelling an insert removes the unsaved row, so the count stays at the three posted seals.
    tabLACRE->Inserir();
    tabLACRE->Cancelar();
    EXPECT_EQ(tabLACRE->RecordCount(), 3);

    // The transformation runs on SetValor and keeps only digits, so "11.222.333/0001-81" is stored
    // as "11222333000181".
    tabMDFE->SetTransformacao(u"EMI_N_PROP_CPF_CNPJ"_s, [](const QVariant& v) {
        QString digitos;
        for (const QChar c : v.toString())
            if (c.isDigit())
                digitos += c;
        return QVariant(digitos);
    });
    tabMDFE->Editar();
    tabMDFE->SetValor(u"EMI_N_PROP_CPF_CNPJ"_s, u"11.222.333/0001-81"_s);
    EXPECT_EQ(tabMDFE->Valor(u"EMI_N_PROP_CPF_CNPJ"_s).toString(), u"11222333000181"_s);
    // A non-numeric text for ID_TIPO_EMITENTE is refused when set, not when applied.
    EXPECT_THROW(tabMDFE->SetValor(u"ID_TIPO_EMITENTE"_s, u"abc"_s), EKarvoDataException);
    tabMDFE->SetValor(u"ID_TIPO_TRANSPORTADOR"_s, u""_s);
    EXPECT_TRUE(tabMDFE->Valor(u"ID_TIPO_TRANSPORTADOR"_s).isNull()) << "an empty carrier type stays empty";
    tabMDFE->Gravar();
    // The manifest was never applied, so cancelling drops it entirely and the set is left empty.
    schMDFE->CancelarAtualizacoes();
    EXPECT_EQ(tabMDFE->RecordCount(), 0);
}

// The model mirrors tabDESC row by row, including the lookup column. The binder shows the current
// row's value and writes its edits back. Closing the master empties the detail, and the model with
// it.
TEST_P(TRecordSet, TableModelAndFieldBinderFollowTheRecordSet)
{
    NovoManifesto(60, 1);
    RecordSetModel modelo(tabDESC.get());
    EXPECT_EQ(modelo.rowCount(), 0);
    Descarga(u"MG"_s, 3106200);
    Descarga(u"SP"_s, 3550308);
    ASSERT_EQ(modelo.rowCount(), 2);
    const int colLook = tabDESC->IndiceColuna(u"lookCIDADE"_s);
    EXPECT_EQ(modelo.columnCount(), int(tabDESC->Colunas().size()));
    // Header text is the column name in capitals.
    EXPECT_EQ(modelo.headerData(colLook, Qt::Horizontal).toString(), u"LOOKCIDADE"_s);
    EXPECT_EQ(modelo.data(modelo.index(0, colLook)).toString(), u"Belo Horizonte"_s);
    EXPECT_EQ(modelo.data(modelo.index(1, colLook)).toString(), u"São Paulo"_s);

    // A minimal binding to a QString. Exibir copies the record set's value into it, and Ler hands
    // it back when the binder saves.
    class TVinculoTexto : public IVinculoCampo
    {
    public:
        TVinculoTexto(QString* aTexto) : FTexto(aTexto) {}
        QString Coluna() const override { return u"ID_CIDADES_UF"_s; }
        void Exibir(const QVariant& aValor) override { *FTexto = aValor.toString(); }
        QVariant Ler() const override { return *FTexto; }
        void SetEditavel(bool) override {}

    private:
        QString* FTexto;
    };
    QString texto;
    TVinculadorCampos vinculador(tabDESC.get());
    vinculador.Adicionar(std::make_unique<TVinculoTexto>(&texto));
    // SP, the last posted municipality, is current when the binding is added.
    EXPECT_EQ(texto, u"SP"_s);
    tabDESC->First();
    EXPECT_EQ(texto, u"MG"_s);
    texto = u"ES"_s;
    // The binder's Gravar copies Ler into the column and leaves the row in edit state; posting is
    // a separate tabDESC->Gravar.
    vinculador.Gravar();
    EXPECT_EQ(tabDESC->Estado(), TEstadoRecordSet::Edicao);
    tabDESC->Gravar();
    EXPECT_EQ(
        modelo.data(modelo.index(tabDESC->RecNo(), tabDESC->IndiceColuna(u"ID_CIDADES_UF"_s))).toString(),
        u"ES"_s);
    tabMDFE->Fechar();
    EXPECT_EQ(modelo.rowCount(), 0);
}

// Reads 1000 rows per page out of 5570. The grid's fetchMore, Localizar, Last and MoverPara each
// read further pages as they need them. The rowsInserted handler checks that each page is appended
// at the end and counts the new rows.
TEST_P(TRecordSet, ReadInPagesShowsTheFirstRowsAndReadsOnAsNeeded)
{
    // 5570 municipalities, 1000 at a time, in the statement's order.
    RecordSet cidades(u"cidades"_s, &B->Dtm());
    cidades.SetSQL(u"SELECT ID_CIDADES_IBGE, DESCRICAO FROM CIDADES ORDER BY ID_CIDADES_IBGE"_s);
    cidades.SetLinhasPorPagina(1000);
    RecordSetModel modelo(&cidades);
    int acrescentadas = 0;
    QObject::connect(&modelo, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int aPrimeira, int aUltima) {
                         // Appended at the end of what the grid had.
                         EXPECT_EQ(aUltima + 1, modelo.rowCount());
                         acrescentadas += aUltima - aPrimeira + 1;
                     });
    cidades.Abrir();
    EXPECT_EQ(cidades.RecordCount(), 1000);
    EXPECT_EQ(modelo.rowCount(), 1000);
    // More pages remain while the read count is below the statement's total.
    EXPECT_TRUE(modelo.canFetchMore(QModelIndex()));
    const int primeira = cidades.Valor(0, u"ID_CIDADES_IBGE"_s).toInt();

    // The grid reaching its end reads the next page; no row twice.
    modelo.fetchMore(QModelIndex());
    EXPECT_EQ(modelo.rowCount(), 2000);
    EXPECT_EQ(acrescentadas, 1000);
    EXPECT_LT(cidades.Valor(999, u"ID_CIDADES_IBGE"_s).toInt(),
              cidades.Valor(1000, u"ID_CIDADES_IBGE"_s).toInt());

    // Looking for a row further on reads on until it is found.
    EXPECT_TRUE(cidades.Localizar(u"DESCRICAO"_s, u"Zortéa"_s));
    EXPECT_EQ(cidades.Valor(u"DESCRICAO"_s).toString(), u"Zortéa"_s);
    EXPECT_GE(cidades.RecordCount(), 3000);
    EXPECT_FALSE(cidades.Localizar(u"DESCRICAO"_s, u"Cidade Que Não Existe"_s));
    EXPECT_EQ(cidades.RecordCount(), 5570);
    EXPECT_FALSE(modelo.canFetchMore(QModelIndex()));
    EXPECT_EQ(modelo.rowCount(), 5570);

    // Opened again: the first page again; Last reads to the end.
    cidades.Fechar();
    cidades.Abrir();
    EXPECT_EQ(cidades.RecordCount(), 1000);
    EXPECT_EQ(cidades.Valor(0, u"ID_CIDADES_IBGE"_s).toInt(), primeira);
    cidades.Last();
    EXPECT_EQ(cidades.RecordCount(), 5570);
    // RecNo is zero-based, so the last of 5570 rows is 5569.
    EXPECT_EQ(cidades.RecNo(), 5569);
    EXPECT_TRUE(cidades.Eof());
    // Moving down past the page read reads the next one.
    cidades.Fechar();
    cidades.Abrir();
    // Row 1000 is the first of the second page; moving onto it reads that page, giving 2000.
    cidades.MoverPara(1000);
    EXPECT_EQ(cidades.RecNo(), 1000);
    EXPECT_EQ(cidades.RecordCount(), 2000);
}

// Each test runs once on the embedded engine and once on the server engine, named by NomeMotor.
INSTANTIATE_TEST_SUITE_P(Motores, TRecordSet, ::testing::Values(TMotor::Embarcado, TMotor::Servidor),
                         NomeMotor);
