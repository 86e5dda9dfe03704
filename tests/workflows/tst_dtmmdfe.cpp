// The manifest data module on the real schema: the editing family as the
// editor uses it, the new-row defaults and before-store rules, the series
// check, the one-transaction save and the identifier generators.
#include <memory>

#include <QSqlError>

#include "InteracaoTeste.h"
#include "MDFeTeste.h"
#include "companies/TEmitenteClass.h"
#include "data/RecordSet.h"
#include "data/TSchemaAdapter.h"
#include "tests/data/BancoTeste.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TMDFEclass.h"
#include "workflows/TRegrasMDFE.h"
#include "workflows/TdtmMDFE.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

class TDtmMDFE : public TTesteMotor
{
protected:
    void SetUp() override
    {
        TTesteMotor::SetUp();
        if (IsSkipped())
            return;
        // Clearing MDFE makes the first manifest of company 1 and series 1 get number 1, which the
        // saving tests assert.
        B->Exec(u"DELETE FROM MDFE"_s);
        InserirEmpresa(*B, 1, 1);
        Emitente.SetConexao(&B->Dtm());
        Emitente.IniciarEmitente(1);
        ASSERT_EQ(Emitente.ID(), 1);
        // Error boxes of the data module are collected into Erros instead of being shown. The
        // title is ignored; tests count the texts or print them when a save fails.
        B->Dtm().ApresentarErro = [this](const QString&, const QString& aTexto) { Erros << aTexto; };
        // The data module is built last because it takes the connection and the already
        // initialised Emitente. Tests that switch company call IniciarEmitente again on this same
        // Emitente.
        Dtm = std::make_unique<TdtmMDFE>(&B->Dtm(), &Emitente, &B->Protecao(), B->Pasta());
    }

    // Dtm keeps pointers to Emitente and to the connection, so it is released at the end of each
    // test before anything else goes.
    void TearDown() override { Dtm.reset(); }

    // With the default -999 the whole table is counted. Any other value counts the rows of company
    // 1, series 1 and that manifest. That way -1 can count rows still carrying the placeholder
    // number, which is why -1 cannot be the sentinel.
    int Contar(const QString& aTabela, int aID = -999)
    {
        if (aID == -999)
            return B->Contar(u"SELECT COUNT(*) FROM %1"_s.arg(aTabela));
        return B->Contar(
            u"SELECT COUNT(*) FROM %1 WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = ?"_s.arg(aTabela),
            {aID});
    }

    // Opens the editing family on a new manifest with its defaults.
    void NovoManifesto()
    {
        // Closing first lets the new parameter take effect on the next Abrir.
        Dtm->tabMDFE()->Fechar();
        // -1 stands for a manifest not yet saved; the real number is drawn only when the module
        // saves.
        Dtm->tabMDFE()->SetParametro(u"ID_MDFE"_s, -1);
        Dtm->tabMDFE()->Abrir();
        // Inserir fills the company defaults, and Gravar keeps the row in the cache only. Nothing
        // reaches the MDFE table before Salvar.
        Dtm->tabMDFE()->Inserir();
        Dtm->tabMDFE()->Gravar();
    }

    void AbrirManifesto(int aID)
    {
        Dtm->tabMDFE()->Fechar();
        Dtm->tabMDFE()->SetParametro(u"ID_MDFE"_s, aID);
        // Loads the editing family of a stored manifest of the current company and series.
        Dtm->tabMDFE()->Abrir();
    }

    TEmitenteClass Emitente;
    std::unique_ptr<TdtmMDFE> Dtm;
    QStringList Erros;
};

TEST_P(TDtmMDFE, NewManifestTakesTheDefaultsOfTheCompany)
{
    NovoManifesto();
    // The new row carries company 1, series 1, the placeholder number and the defaults checked
    // below.
    RecordSet* m = Dtm->tabMDFE();
    EXPECT_EQ(m->Valor(u"ID_EMPRESA"_s).toInt(), 1);
    EXPECT_EQ(m->Valor(u"ID_MDFE"_s).toInt(), -1);
    EXPECT_EQ(m->Valor(u"ID_SERIE"_s).toInt(), 1);
    EXPECT_EQ(m->Valor(u"ID_UF_INICIAL"_s).toString().trimmed(), u"MG"_s);
    EXPECT_EQ(m->Valor(u"ID_SITUACAO"_s).toString(), u"A"_s);
    EXPECT_EQ(m->Valor(u"EMI_N_PROP"_s).toString(), u"N"_s);
    for (const QString& c : {u"ID_TIPO_EMITENTE"_s, u"ID_MODALIDADE"_s, u"ID_FORMA_EMISSAO"_s,
                             u"LOTACAO_CARREGA_TIPO"_s, u"LOTACAO_DESCARREGA_TIPO"_s})
        EXPECT_EQ(m->Valor(c), QVariant(0)) << qPrintable(c);
    EXPECT_EQ(m->Valor(u"TOTF_COD_UNIDADE"_s), QVariant(1)); // KG
    EXPECT_EQ(m->Valor(u"LOTACAO"_s).toString().trimmed(), u"N"_s);
    EXPECT_EQ(m->Valor(u"IND_CARREGA_POSTERIOR"_s).toString().trimmed(), u"N"_s);
    EXPECT_EQ(m->Valor(u"TOTF_PES_BRUTO"_s).toDouble(), 0.0);
    EXPECT_TRUE(m->Valor(u"DATAHORA_EMISSAO"_s).toDateTime().isValid());
    // The trip start begins equal to the emission date and time.
    EXPECT_EQ(m->Valor(u"DATAHORA_EMISSAO"_s), m->Valor(u"DATAHORA_INICIO_VIAGEM"_s));

    Dtm->tabMDFE_VALEPEDAGIO()->Inserir();
    EXPECT_EQ(Dtm->tabMDFE_VALEPEDAGIO()->Valor(u"VALOR"_s).toDouble(), 0.0);
    // A child row inherits the placeholder number from the manifest through its link columns.
    EXPECT_EQ(Dtm->tabMDFE_VALEPEDAGIO()->Valor(u"ID_MDFE"_s).toInt(), -1)
        << "link columns from the manifest";
    // The voucher is only inspected, so its insert is cancelled.
    Dtm->tabMDFE_VALEPEDAGIO()->Cancelar();
}

TEST_P(TDtmMDFE, SeriesBelowZeroOpensNothing)
{
    // Company 2 gets -1 where company 1 got 1, and is loaded into Emitente in place of company 1.
    InserirEmpresa(*B, 2, -1, u"MG"_s);
    Emitente.IniciarEmitente(2);
    ASSERT_EQ(Emitente.ID(), 2);
    // Opening fails with the series message and leaves the master, a child and a lookup query all
    // closed, so no part of the family stays half open.
    EXPECT_EQ(MensagemDaFalha([&] { AbrirManifesto(-1); }),
              u"Erro com o número de série do MDF-e, favor conferir no cadastro do Emitente."_s);
    EXPECT_FALSE(Dtm->tabMDFE()->Ativo());
    EXPECT_FALSE(Dtm->tabMDFE_CONDUTORES()->Ativo());
    EXPECT_FALSE(Dtm->qryCIDADES()->Ativo());
}

TEST_P(TDtmMDFE, CompanyWithoutStateCannotStartAManifest)
{
    // The state argument is a null QString, so the company has no state to give a new manifest.
    InserirEmpresa(*B, 1, 1, QString());
    Emitente.IniciarEmitente(1);
    // Opening still works; only the insert, which fills the state, is refused.
    AbrirManifesto(-1);
    EXPECT_EQ(MensagemDaFalha([&] { Dtm->tabMDFE()->Inserir(); }),
              u"Erro!!! Não foi possível estabeler a UF do Emissor"_s);
    // Cancelar on the module discards every pending change of the family, as the zero count on the
    // schema adapter shows.
    Dtm->Cancelar();
    EXPECT_EQ(Dtm->schMDFE()->AlteracoesPendentes(), 0);
}

TEST_P(TDtmMDFE, WholeManifestIsSavedOnceWithTheNumberDrawnAtSaving)
{
    // Before any save the generator proposes 1 for company 1, series 1.
    EXPECT_EQ(Dtm->MDFEclass().GetNEW_ID_MDFE(), 1) << "first manifest of the company and series";
    // ComporManifesto fills and saves a whole manifest and returns the number drawn at saving.
    const int numero = ComporManifesto(*Dtm);
    ASSERT_EQ(numero, 1) << Erros.join(u"\n"_s).toStdString();
    // Every child below is counted under number 1 and none under -1, so all of them took the drawn
    // number in the same save.
    EXPECT_EQ(Contar(u"MDFE"_s, -1), 0) << "no row keeps the placeholder";
    EXPECT_EQ(Contar(u"MDFE_CONDUTORES"_s, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_CTE"_s, 1), 3);
    EXPECT_EQ(Contar(u"MDFE_CTE_UNIDTRANS"_s, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_CTE_CARGTRANS_LACRE"_s, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_SEGUROS_AVERBACAO"_s, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_LOCAL_CARREGAMENTO"_s, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_AUT_DOWNLOAD"_s, 1), 1);
    // The generator now proposes the next number, and a second composed manifest takes it.
    EXPECT_EQ(Dtm->MDFEclass().GetNEW_ID_MDFE(), 2);
    EXPECT_EQ(ComporManifesto(*Dtm), 2);

    // Reopened for editing: children, orders and lookups.
    AbrirManifesto(1);
    ASSERT_EQ(Dtm->tabMDFE()->RecordCount(), 1);
    EXPECT_EQ(Dtm->tabMDFE_LACRE()->Valor(0, u"LACRE"_s).toString(), u"L1"_s);
    EXPECT_EQ(Dtm->tabMDFE_LOCAL_CARREGAMENTO()->Valor(0, u"ID_MUNICIPIO"_s).toInt(), 3106200);
    EXPECT_EQ(Dtm->tabMDFE_LOCAL_CARREGAMENTO()->Valor(0, u"lookCIDADE"_s).toString(), u"Belo Horizonte"_s);
    EXPECT_EQ(Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->Valor(u"lookCIDADE"_s).toString(), u"Curitiba"_s);
    // Three CT-e rows were saved above, but the detail shows only the two linked to the current
    // unloading municipality.
    EXPECT_EQ(Dtm->tabMDFE_CTE()->RecordCount(), 2) << "documents of the current unloading municipality";
    EXPECT_EQ(Dtm->tabMDFE_CTE()->Valor(u"lookCIDADE"_s).toString(), u"Curitiba"_s);
}

TEST_P(TDtmMDFE, RefusedSaveWritesNothingAndKeepsTheEdits)
{
    NovoManifesto();
    // Both inserts succeed in the cache; the duplicate is refused only by the database during
    // Salvar.
    for (int i = 0; i < 2; ++i) {
        // The same driver twice: the primary key refuses the second row.
        Dtm->tabMDFE_CONDUTORES()->Inserir();
        Dtm->tabMDFE_CONDUTORES()->SetValor(u"ID_CPF"_s, u"12345678909"_s);
        Dtm->tabMDFE_CONDUTORES()->SetValor(u"NOME"_s, u"ANA"_s);
        Dtm->tabMDFE_CONDUTORES()->Gravar();
    }
    // Salvar returns 1 on a refused save and 0 on success.
    EXPECT_EQ(Dtm->Salvar(), 1);
    // Neither the manifest nor the first driver is written, so the whole save is rolled back as
    // one transaction.
    EXPECT_EQ(Contar(u"MDFE"_s), 0);
    EXPECT_EQ(Contar(u"MDFE_CONDUTORES"_s), 0);
    ASSERT_EQ(Erros.size(), 1) << "shown through the data module's error box";
    // The number drawn for the refused attempt is not kept; the row goes back to the placeholder.
    EXPECT_EQ(Dtm->tabMDFE()->Valor(u"ID_MDFE"_s).toInt(), -1) << "a fresh number is drawn next time";

    // The user removes the duplicate and confirms again.
    Dtm->tabMDFE_CONDUTORES()->Last();
    Dtm->tabMDFE_CONDUTORES()->Excluir();
    // With one driver left, the same cached edits save without anything being typed again.
    EXPECT_EQ(Dtm->Salvar(), 0);
    EXPECT_EQ(Contar(u"MDFE_CONDUTORES"_s, 1), 1);
}

TEST_P(TDtmMDFE, RequiredColumnsAreCheckedBeforeStoring)
{
    NovoManifesto();
    RecordSet* c = Dtm->tabMDFE_CONDUTORES();
    c->Inserir();
    c->SetValor(u"ID_CPF"_s, u"12345678909"_s);
    // A name of blanks only counts as empty, so the required-column check trims before testing.
    c->SetValor(u"NOME"_s, u"   "_s);
    EXPECT_EQ(MensagemDaFalha([&] { c->Gravar(); }), u"\r\nO Campo \"NOME\" é obrigatório!"_s);
    // The refused row stays in insert mode for correction.
    EXPECT_EQ(c->Estado(), TEstadoRecordSet::Insercao);
    // Salvar raises the same message for a row still in insert mode rather than saving without it.
    EXPECT_EQ(MensagemDaFalha([&] { Dtm->Salvar(); }), u"\r\nO Campo \"NOME\" é obrigatório!"_s)
        << "a row still being typed stops the save";
    EXPECT_EQ(Contar(u"MDFE"_s), 0);
}

// One CIOT row to store: the code, the responsible's document and the outcome. A nullptr outcome
// means any document validator's message other than the missing-responsible one.
struct TCasoCIOT
{
    const char* Nome;
    const char16_t* CIOT;
    const char16_t* Documento;
    const char16_t* Erro; // empty: accepted
};

TEST_P(TDtmMDFE, CIOTRules)
{
    // A code is accepted at exactly twelve digits after trimming, or when empty. Documents are
    // accepted with or without punctuation, and eleven digits are checked as a CPF.
    const TCasoCIOT casos[] = {
        {"twelve characters and a CNPJ", u"123456789012", u"11.444.777/0001-61", u""},
        {"blanks around are trimmed", u" 123456789012 ", u"11444777000161", u""},
        {"eleven characters", u"12345678901", u"11444777000161", u"Número do CIOT não é válido"},
        {"thirteen characters", u"1234567890123", u"11444777000161", u"Número do CIOT não é válido"},
        {"no responsible", u"123456789012", u"  ", u"Documento do Responsável inválido"},
        {"eleven digits are a CPF", u"123456789012", u"123.456.789-09", u""},
        {"wrong CPF", u"123456789012", u"12345678900", nullptr},
        {"wrong CNPJ", u"123456789012", u"11444777000162", nullptr},
        {"no code, only the responsible", u"", u"11444777000161", u""},
        {"letters in the code", u"12345678901A", u"11444777000161", u"Número do CIOT não é válido"},
    };
    NovoManifesto();
    RecordSet* r = Dtm->tabMDFE_CIOT();
    for (const TCasoCIOT& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        r->Inserir();
        r->SetValor(u"CIOT"_s, QString::fromUtf16(caso.CIOT));
        r->SetValor(u"CNPJ"_s, QString::fromUtf16(caso.Documento));
        // MensagemDaFalha gives the refusal's message, empty when Gravar stores the row.
        const QString erro = MensagemDaFalha([&] { r->Gravar(); });
        if (caso.Erro == nullptr) {
            EXPECT_FALSE(erro.isEmpty()) << "the validator's message";
            // A malformed document must be reported by its validator, not as a missing document.
            EXPECT_NE(erro, u"Documento do Responsável inválido"_s);
        } else {
            EXPECT_EQ(erro, QString::fromUtf16(caso.Erro));
        }
        // Each case leaves the list as it found it: an insert still pending is cancelled and a
        // stored row is deleted, so later cases never meet earlier rows.
        if (r->Estado() == TEstadoRecordSet::Insercao)
            r->Cancelar();
        else
            r->Excluir();
    }
}

TEST_P(TDtmMDFE, NFeTakesTheCurrentUnloadingMunicipality)
{
    NovoManifesto();
    RecordSet* d = Dtm->tabMDFE_LOCAL_DESCARREGAMENTO();
    d->Inserir();
    d->SetValor(u"ID_CIDADES_UF"_s, u"PR"_s);
    d->SetValor(u"ID_CIDADES_IBGE"_s, 4106902);
    // The unloading municipality is stored first, because the NF-e row takes its city from the
    // current one.
    d->Gravar();
    RecordSet* n = Dtm->tabMDFE_NFE();
    n->Inserir();
    n->SetValor(u"ID_CHAVE"_s, ChaveDocumento(u"55"_s, 9));
    // A zero code is replaced on storing by the current unloading municipality's code, 4106902
    // here.
    n->SetValor(u"ID_CIDADES_IBGE"_s, 0);
    n->Gravar();
    EXPECT_EQ(n->Valor(u"ID_CIDADES_IBGE"_s).toInt(), 4106902);
    // The re-delivery flag defaults to N.
    EXPECT_EQ(n->Valor(u"ID_IND_REENTREGA"_s).toString(), u"N"_s);
}

TEST_P(TDtmMDFE, EndorsementPutsItsPolicyInEdit)
{
    // On a stored manifest, deleting or adding an endorsement puts its policy row into edit mode,
    // so the save carries both.
    ASSERT_EQ(ComporManifesto(*Dtm), 1);
    AbrirManifesto(1);
    RecordSet* s = Dtm->tabMDFE_SEGUROS();
    ASSERT_EQ(s->Estado(), TEstadoRecordSet::Navegacao);
    Dtm->tabMDFE_SEGUROS_AVERBACAO()->First();
    Dtm->tabMDFE_SEGUROS_AVERBACAO()->Excluir();
    // The delete alone switched the policy from browse to edit.
    EXPECT_EQ(s->Estado(), TEstadoRecordSet::Edicao);
    // Storing the policy before the insert shows that the insert, too, switches it back to edit.
    s->Gravar();
    Dtm->tabMDFE_SEGUROS_AVERBACAO()->Inserir();
    Dtm->tabMDFE_SEGUROS_AVERBACAO()->SetValor(u"NAVER"_s, u"AV003"_s);
    Dtm->tabMDFE_SEGUROS_AVERBACAO()->Gravar();
    EXPECT_EQ(s->Estado(), TEstadoRecordSet::Edicao);
    EXPECT_EQ(Dtm->Salvar(), 0);
    // After the first endorsement is deleted and AV003 is added, AV002 and AV003 are stored, two
    // in all for the manifest.
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_SEGUROS_AVERBACAO WHERE NAVER IN ('AV002', 'AV003')"_s),
              2);
    EXPECT_EQ(Contar(u"MDFE_SEGUROS_AVERBACAO"_s, 1), 2);
}

TEST_P(TDtmMDFE, DeletingAnUnloadingMunicipalityTakesItsDocumentsAlong)
{
    ASSERT_EQ(ComporManifesto(*Dtm), 1);
    AbrirManifesto(1);
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->First();
    // Deleting the first unloading municipality also removes its documents and their units and
    // seals.
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->Excluir();
    EXPECT_EQ(Dtm->Salvar(), 0);
    EXPECT_EQ(Contar(u"MDFE_LOCAL_DESCARREGAMENTO"_s, 1), 1);
    // Of the three CT-e saved by ComporManifesto one remains, with one unit and one seal of each
    // kind.
    EXPECT_EQ(Contar(u"MDFE_CTE"_s, 1), 1);
    EXPECT_EQ(Contar(u"MDFE_CTE_UNIDTRANS"_s, 1), 1);
    EXPECT_EQ(Contar(u"MDFE_CTE_UNIDTRANS_LACRE"_s, 1), 1);
    EXPECT_EQ(Contar(u"MDFE_CTE_CARGTRANS_LACRE"_s, 1), 1);
}

TEST_P(TDtmMDFE, EventNumbersAndSequencesPerManifestAndKind)
{
    ASSERT_EQ(ComporManifesto(*Dtm), 1);
    TMDFEclass& g = Dtm->MDFEclass();
    // With no events yet, both the event number and the CANC sequence start at 1.
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO(1, 1), 1);
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, u"CANC"_s), 1);
    // One stored ENC event, with event number 1 and sequence 1.
    B->Exec(u"INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO, SEQUENCIA) "
            u"VALUES (1, 1, 1, 1, 'ENC', 1)"_s);
    // Event numbers follow the largest one stored for the manifest, whatever the kind. Sequences
    // count per kind, so ENC goes to 2 while CANC stays at 1.
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO(1, 1), 2);
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, u"ENC"_s), 2);
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, u"CANC"_s), 1);
    // The quote-laden kind matches no row and is treated as a plain value, so its sequence starts
    // at 1.
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, u"X' OR '1'='1"_s), 1)
        << "the kind is a value, not SQL";
    // Manifest 2 has no events, so its numbering starts again at 1.
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO(2, 1), 1);
}

namespace {

// One row offered to a record set: the columns set on a new row and the
// refusal expected (nullptr: a document validator's message; u"": stored).
struct TCasoRegra
{
    const char* Nome;
    QString Tabela;
    // Only these columns are set on the new row; the rest keep the new-row defaults.
    QVariantMap Valores;
    // nullptr expects any validator's message with the row kept in insert mode; an empty string
    // expects the row stored; any other text must match exactly.
    const char16_t* Erro;
};

// The valid CNPJ used by every case that needs a correct document.
const QString CNPJ = u"11444777000161"_s;

// Keeps the first 43 characters and replaces the last digit d by (d + 1) mod 10, so a final 9
// becomes 0. The check digit of a correct 44-character key therefore always differs from the right
// one.
QString DigitoErrado(const QString& aChave)
{
    return aChave.left(43) + QString::number((aChave.right(1).toInt() + 1) % 10);
}
// The CPF written with its punctuation; the driver and CIOT tests use its digits unformatted.
const QString CPF = u"123.456.789-09"_s;

std::vector<TCasoRegra> CasosRegras()
{
    // A valid bank payment. Cases override single columns of it through com.
    const QVariantMap banco = {{u"CNPJCPF"_s, CNPJ},
                               {u"V_CONTRATO"_s, 100},
                               {u"BANC_TIPO"_s, 0},
                               {u"COD_BANCO"_s, u"001"_s},
                               {u"COD_AGENCIA"_s, u"1234"_s}};
    // aBase is taken by value, so each case gets its own copy with the keys of aMais replaced or
    // added, and the shared base stays unchanged.
    auto com = [](QVariantMap aBase, const QVariantMap& aMais) {
        for (auto it = aMais.cbegin(); it != aMais.cend(); ++it)
            aBase[it.key()] = it.value();
        return aBase;
    };
    // A valid toll voucher: supplier CNPJ, a twenty-digit IDVPO and a value.
    const QVariantMap vale = {
        {u"CNPJFORN"_s, CNPJ}, {u"NCOMPRA"_s, u"12345678901234567890"_s}, {u"VALOR"_s, 10}};
    // Key dates are computed from today, so the six- and seven-month cases keep the same age
    // whenever the test runs.
    const QDate hoje = QDate::currentDate();
    return {
        // contracting parties
        {"contracting party with a CNPJ", u"CONTRATANTES"_s, {{u"CNPJ"_s, CNPJ}}, u""},
        {"contracting party with a CPF and a name",
         u"CONTRATANTES"_s,
         {{u"CNPJ"_s, CPF}, {u"XNOME"_s, u"JOSÉ"_s}},
         u""},
        {"contracting party without document",
         u"CONTRATANTES"_s,
         {{u"CNPJ"_s, u"  "_s}},
         u"Documento do Contratante inválido"},
        {"contracting party with a wrong CPF", u"CONTRATANTES"_s, {{u"CNPJ"_s, u"12345678900"_s}}, nullptr},
        {"foreign contracting party",
         u"CONTRATANTES"_s,
         {{u"CNPJ"_s, u"PASSPORT123"_s}, {u"ESTRANGEIRO"_s, u"S"_s}},
         u""},
        {"foreign identifier of one character",
         u"CONTRATANTES"_s,
         {{u"CNPJ"_s, u"X"_s}, {u"ESTRANGEIRO"_s, u"S"_s}},
         u"A identificação do contratante estrangeiro deve ter de 2 a 20 caracteres, sem espaços."},
        {"foreign identifier with a blank",
         u"CONTRATANTES"_s,
         {{u"CNPJ"_s, u"AB CD"_s}, {u"ESTRANGEIRO"_s, u"S"_s}},
         u"A identificação do contratante estrangeiro deve ter de 2 a 20 caracteres, sem espaços."},
        {"name of one character",
         u"CONTRATANTES"_s,
         {{u"CNPJ"_s, CNPJ}, {u"XNOME"_s, u"A"_s}},
         u"A razão social ou nome do contratante deve ter de 2 a 60 caracteres."},
        {"contract number of one character",
         u"CONTRATANTES"_s,
         {{u"CNPJ"_s, CNPJ}, {u"NRO_CONTRATO"_s, u"1"_s}},
         u"O número do contrato deve ter de 2 a 20 caracteres."},
        {"contract without global value",
         u"CONTRATANTES"_s,
         {{u"CNPJ"_s, CNPJ}, {u"NRO_CONTRATO"_s, u"CT-1"_s}},
         u"Favor informar o valor global do contrato."},
        {"contract with its global value",
         u"CONTRATANTES"_s,
         {{u"CNPJ"_s, CNPJ}, {u"NRO_CONTRATO"_s, u"CT-1"_s}, {u"V_CONTRATO_GLOBAL"_s, 1000}},
         u""},
        // toll vouchers
        {"toll voucher by TAG", u"VALEPEDAGIO"_s, com(vale, {{u"TP_VALE_PED"_s, u"01"_s}}), u""},
        {"toll voucher by plate reading, CPF payer", u"VALEPEDAGIO"_s,
         com(vale, {{u"TP_VALE_PED"_s, u"04"_s}, {u"CNPJPG"_s, CPF}}), u""},
        {"supplier CNPJ wrong", u"VALEPEDAGIO"_s, com(vale, {{u"CNPJFORN"_s, u"11444777000162"_s}}), nullptr},
        {"supplier given as a CPF", u"VALEPEDAGIO"_s, com(vale, {{u"CNPJFORN"_s, u"12345678909"_s}}),
         nullptr},
        {"payer document wrong", u"VALEPEDAGIO"_s, com(vale, {{u"CNPJPG"_s, u"12345678900"_s}}), nullptr},
        {"IDVPO with a letter", u"VALEPEDAGIO"_s, com(vale, {{u"NCOMPRA"_s, u"12A"_s}}),
         u"O IDVPO (número do comprovante de compra) deve ter de 1 a 20 dígitos."},
        {"toll voucher type 02 no longer exists", u"VALEPEDAGIO"_s, com(vale, {{u"TP_VALE_PED"_s, u"02"_s}}),
         u"Tipo de vale-pedágio inválido: use 01 (TAG) ou 04 (Leitura de placa)."},
        // payments
        {"payment to bank and branch", u"PAG"_s, banco, u""},
        {"payment without document", u"PAG"_s, com(banco, {{u"CNPJCPF"_s, u""_s}}),
         u"Documento do Responsável inválido"},
        {"payment with a wrong CNPJ", u"PAG"_s, com(banco, {{u"CNPJCPF"_s, u"11444777000162"_s}}), nullptr},
        {"foreign payer of four characters", u"PAG"_s,
         com(banco, {{u"CNPJCPF"_s, u"ABCD"_s}, {u"ESTRANGEIRO"_s, u"S"_s}}),
         u"A identificação do responsável estrangeiro deve ter de 5 a 20 caracteres, sem espaços."},
        {"foreign payer of five characters", u"PAG"_s,
         com(banco, {{u"CNPJCPF"_s, u"ABCDE"_s}, {u"ESTRANGEIRO"_s, u"S"_s}}), u""},
        {"bank code of two characters", u"PAG"_s, com(banco, {{u"COD_BANCO"_s, u"01"_s}}),
         u"Favor informar o banco (3 a 5 caracteres) e a agência (1 a 10 caracteres)."},
        {"bank without branch", u"PAG"_s, com(banco, {{u"COD_AGENCIA"_s, QVariant()}}),
         u"Favor informar o banco (3 a 5 caracteres) e a agência (1 a 10 caracteres)."},
        {"electronic payment institution with a wrong CNPJ", u"PAG"_s,
         com(banco, {{u"BANC_TIPO"_s, 1}, {u"CNPJ_IPEF"_s, u"11444777000162"_s}}), nullptr},
        {"electronic payment institution", u"PAG"_s,
         com(banco, {{u"BANC_TIPO"_s, 1}, {u"CNPJ_IPEF"_s, CNPJ}}), u""},
        {"PIX key of one character", u"PAG"_s, com(banco, {{u"BANC_TIPO"_s, 2}, {u"PIX"_s, u"x"_s}}),
         u"Favor informar a chave PIX (2 a 60 caracteres)."},
        {"PIX key", u"PAG"_s, com(banco, {{u"BANC_TIPO"_s, 2}, {u"PIX"_s, u"frete@example.com"_s}}), u""},
        {"contract value zero", u"PAG"_s, com(banco, {{u"V_CONTRATO"_s, 0}}),
         u"Favor informar o valor total do contrato."},
        // components and instalments of the stored payment
        {"component", u"PAG_COMP"_s, {{u"V_COMP"_s, 100}}, u""},
        {"component of value zero",
         u"PAG_COMP"_s,
         {{u"V_COMP"_s, 0}},
         u"O valor do componente deve ser maior que zero."},
        {"component Outros without description",
         u"PAG_COMP"_s,
         {{u"TP_COMP"_s, u"99"_s}, {u"V_COMP"_s, 5}},
         u"Favor informar a descrição do componente do tipo Outros."},
        {"component Outros with description",
         u"PAG_COMP"_s,
         {{u"TP_COMP"_s, u"99"_s}, {u"V_COMP"_s, 5}, {u"X_COMP"_s, u"CARGA E DESCARGA"_s}},
         u""},
        {"instalment", u"PAG_PRAZO"_s, {{u"D_VENC"_s, hoje.addDays(30)}, {u"V_PARCELA"_s, 50}}, u""},
        {"instalment without due date",
         u"PAG_PRAZO"_s,
         {{u"V_PARCELA"_s, 50}},
         u"Favor informar o vencimento e o valor da parcela."},
        {"instalment of value zero",
         u"PAG_PRAZO"_s,
         {{u"D_VENC"_s, hoje}, {u"V_PARCELA"_s, 0}},
         u"Favor informar o vencimento e o valor da parcela."},
        // listed documents
        {"CT-e key", u"CTE"_s, {{u"ID_CHAVE"_s, ChaveDocumento(u"57"_s, 11)}}, u""},
        {"CT-e key six months old is stored",
         u"CTE"_s,
         {{u"ID_CHAVE"_s, ChaveDocumento(u"57"_s, 12, hoje.addMonths(-6))}},
         u""},
        {"CT-e key in the NF-e list", u"NFE"_s, {{u"ID_CHAVE"_s, ChaveDocumento(u"57"_s, 13)}}, nullptr},
        {"NF-e key with a wrong check digit",
         u"NFE"_s,
         {{u"ID_CHAVE"_s, DigitoErrado(ChaveDocumento(u"55"_s, 14))}},
         nullptr},
        {"NF-e key seven months old",
         u"NFE"_s,
         {{u"ID_CHAVE"_s, ChaveDocumento(u"55"_s, 15, hoje.addMonths(-7))}},
         nullptr},
    };
}

} // namespace

TEST_P(TDtmMDFE, BeforeStoreRulesOfTheNewGroups)
{
    NovoManifesto();
    // An unloading municipality is stored first, so the CT-e and NF-e cases have one to take.
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->Inserir();
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->SetValor(u"ID_CIDADES_UF"_s, u"PR"_s);
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->SetValor(u"ID_CIDADES_IBGE"_s, 4106902);
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->Gravar();
    // A valid stored payment is the parent of the component and instalment cases.
    RecordSet* pag = Dtm->tabMDFE_PAG();
    pag->Inserir();
    for (const auto& [c, v] : {std::pair{u"CNPJCPF"_s, QVariant(CNPJ)},
                               {u"V_CONTRATO"_s, QVariant(100)},
                               {u"COD_BANCO"_s, QVariant(u"237"_s)},
                               {u"COD_AGENCIA"_s, QVariant(u"1"_s)}})
        pag->SetValor(c, v);
    pag->Gravar();

    const QMap<QString, RecordSet*> tabelas = {{u"CONTRATANTES"_s, Dtm->tabMDFE_CONTRATANTES()},
                                               {u"VALEPEDAGIO"_s, Dtm->tabMDFE_VALEPEDAGIO()},
                                               {u"PAG"_s, Dtm->tabMDFE_PAG()},
                                               {u"PAG_COMP"_s, Dtm->tabMDFE_PAG_COMP()},
                                               {u"PAG_PRAZO"_s, Dtm->tabMDFE_PAG_PRAZO()},
                                               {u"CTE"_s, Dtm->tabMDFE_CTE()},
                                               {u"NFE"_s, Dtm->tabMDFE_NFE()}};
    for (const TCasoRegra& caso : CasosRegras()) {
        SCOPED_TRACE(caso.Nome);
        // Case table names map to the family's record sets; an unknown name gives nullptr and
        // stops the test.
        RecordSet* r = tabelas.value(caso.Tabela);
        ASSERT_NE(r, nullptr);
        // A new payment goes after the stored one, while component and instalment rows attach to
        // the stored payment at the top.
        if (caso.Tabela == u"PAG"_s)
            pag->Last(); // the new row goes after the stored one
        else if (caso.Tabela.startsWith(u"PAG_"_s))
            pag->First();
        r->Inserir();
        for (auto it = caso.Valores.cbegin(); it != caso.Valores.cend(); ++it)
            r->SetValor(it.key(), it.value());
        const QString erro = MensagemDaFalha([&] { r->Gravar(); });
        if (caso.Erro == nullptr) {
            EXPECT_FALSE(erro.isEmpty()) << "the validator's message";
            // A validator's refusal keeps the row in insert mode, like the required-column
            // refusal.
            EXPECT_EQ(r->Estado(), TEstadoRecordSet::Insercao) << "kept for correction";
        } else {
            EXPECT_EQ(erro, QString::fromUtf16(caso.Erro));
        }
        // Same cleanup as in CIOTRules, so each case starts from the one stored payment.
        if (r->Estado() == TEstadoRecordSet::Insercao)
            r->Cancelar();
        else
            r->Excluir();
    }
}

TEST_P(TDtmMDFE, PaymentKeepsOnlyTheChosenBankFormAndKeysAreStoredTrimmed)
{
    NovoManifesto();
    RecordSet* pag = Dtm->tabMDFE_PAG();
    pag->Inserir();
    // BANC_TIPO 2 is the PIX form used by the PIX cases. The bank and institution columns are
    // filled as well, to show that storing drops them.
    for (const auto& [c, v] : {std::pair{u"CNPJCPF"_s, QVariant(CNPJ)},
                               {u"V_CONTRATO"_s, QVariant(100)},
                               {u"BANC_TIPO"_s, QVariant(2)},
                               {u"PIX"_s, QVariant(u"+5531999990000"_s)},
                               {u"COD_BANCO"_s, QVariant(u"237"_s)},
                               {u"COD_AGENCIA"_s, QVariant(u"1"_s)},
                               {u"CNPJ_IPEF"_s, QVariant(CNPJ)}})
        pag->SetValor(c, v);
    pag->Gravar();
    // Storing nulls the columns of the forms not chosen and keeps the PIX key as typed.
    EXPECT_TRUE(pag->Valor(u"COD_BANCO"_s).isNull());
    EXPECT_TRUE(pag->Valor(u"COD_AGENCIA"_s).isNull());
    EXPECT_TRUE(pag->Valor(u"CNPJ_IPEF"_s).isNull());
    EXPECT_EQ(pag->Valor(u"PIX"_s).toString(), u"+5531999990000"_s);

    Dtm->tabMDFE_CIOT()->Inserir();
    Dtm->tabMDFE_CIOT()->SetValor(u"CIOT"_s, u"   "_s);
    Dtm->tabMDFE_CIOT()->SetValor(u"CNPJ"_s, CNPJ);
    Dtm->tabMDFE_CIOT()->Gravar();
    // A CIOT of blanks is stored empty and accepted, since the responsible's CNPJ is valid.
    EXPECT_EQ(Dtm->tabMDFE_CIOT()->Valor(u"CIOT"_s).toString(), QString());

    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->Inserir();
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->SetValor(u"ID_CIDADES_UF"_s, u"PR"_s);
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->SetValor(u"ID_CIDADES_IBGE"_s, 4106902);
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->Gravar();
    const QString chave = ChaveDocumento(u"55"_s, 31);
    Dtm->tabMDFE_NFE()->Inserir();
    Dtm->tabMDFE_NFE()->SetValor(u"ID_CHAVE"_s,
                                 QString(u" "_s + chave.left(22) + u" "_s + chave.mid(22) + u" "_s));
    Dtm->tabMDFE_NFE()->Gravar();
    // The stored key is the plain key with every blank removed.
    EXPECT_EQ(Dtm->tabMDFE_NFE()->Valor(u"ID_CHAVE"_s).toString(), chave);
}

// Payments, components and instalments are numbered in the cache, saved
// with the manifest's number, and go with their payment.
TEST_P(TDtmMDFE, PaymentsComponentsAndInstalmentsAreNumberedSavedAndDeletedTogether)
{
    const int numero = ComporManifesto(*Dtm);
    ASSERT_GT(numero, 0) << Erros.join(u"\n"_s).toStdString();
    AbrirManifesto(numero);
    // The master is put in edit before its children change and stored again before Salvar.
    Dtm->tabMDFE()->Editar();
    RecordSet* pag = Dtm->tabMDFE_PAG();
    RecordSet* comp = Dtm->tabMDFE_PAG_COMP();
    RecordSet* prazo = Dtm->tabMDFE_PAG_PRAZO();
    for (int p = 0; p < 2; ++p) {
        pag->Inserir();
        pag->SetValor(u"CNPJCPF"_s, CNPJ);
        pag->SetValor(u"V_CONTRATO"_s, 300);
        pag->SetValor(u"BANC_TIPO"_s, 2);
        pag->SetValor(u"PIX"_s, u"frete@example.com"_s);
        pag->Gravar();
        comp->Inserir();
        // A new component starts with TP_COMP 04.
        EXPECT_EQ(comp->Valor(u"TP_COMP"_s).toString(), u"04"_s);
        comp->SetValor(u"V_COMP"_s, 300);
        comp->Gravar();
        // The first payment gets one instalment and the second three, due 10, 20 and 30 days
        // ahead.
        for (int i = 0; i < (p == 0 ? 1 : 3); ++i) {
            prazo->Inserir();
            prazo->SetValor(u"D_VENC"_s, QDate::currentDate().addDays(10 * (i + 1)));
            prazo->SetValor(u"V_PARCELA"_s, 100);
            prazo->Gravar();
        }
    }
    pag->Last();
    // Payments are numbered in the cache, 1 and 2, before any saving.
    EXPECT_EQ(pag->Valor(u"ID_PAG"_s).toInt(), 2);
    // With the second payment current, the instalment detail shows only its three rows, numbered 1
    // to 3 within that payment.
    ASSERT_EQ(prazo->RecordCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(prazo->Valor(i, u"N_PARCELA"_s).toInt(), i + 1);
    Dtm->tabMDFE()->Gravar();
    ASSERT_EQ(Dtm->Salvar(), 0) << Erros.join(u"\n"_s).toStdString();
    // The composed manifest has no payments of its own, so these counts are exactly the rows added
    // here: 2 payments, 2 components and 1 + 3 instalments.
    EXPECT_EQ(Contar(u"MDFE_PAG"_s, numero), 2);
    EXPECT_EQ(Contar(u"MDFE_PAG_COMP"_s, numero), 2);
    EXPECT_EQ(Contar(u"MDFE_PAG_PRAZO"_s, numero), 4);
    // The three instalments keep the payment number given in the cache.
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_PAG_PRAZO WHERE ID_MDFE = ? AND ID_PAG = 2"_s, {numero}),
              3);

    AbrirManifesto(numero);
    ASSERT_EQ(Dtm->tabMDFE_PAG()->RecordCount(), 2);
    Dtm->tabMDFE_PAG()->First();
    Dtm->tabMDFE()->Editar();
    // Deleting the first payment takes along its component and its single instalment.
    Dtm->tabMDFE_PAG()->Excluir();
    Dtm->tabMDFE()->Gravar();
    ASSERT_EQ(Dtm->Salvar(), 0) << Erros.join(u"\n"_s).toStdString();
    EXPECT_EQ(Contar(u"MDFE_PAG"_s, numero), 1);
    EXPECT_EQ(Contar(u"MDFE_PAG_COMP"_s, numero), 1);
    // 4 - 1 = 3 instalments remain, all of the second payment.
    EXPECT_EQ(Contar(u"MDFE_PAG_PRAZO"_s, numero), 3);
}

// A key that aged while the manifest waited is caught before the sending:
// above six months refused, at six asked.
TEST_P(TDtmMDFE, RoadRulesBeforeSendingCheckTheAgeOfTheStoredKeys)
{
    const int numero = ComporManifesto(*Dtm);
    ASSERT_GT(numero, 0) << Erros.join(u"\n"_s).toStdString();
    // TInteracaoTeste records each question asked and answers it with Resposta.
    TInteracaoTeste perguntas;
    Dtm->SetInteracao(&perguntas);
    // A freshly composed manifest passes without any question.
    EXPECT_TRUE(Dtm->ConferirRegrasRodoviario(numero, 1));
    EXPECT_TRUE(perguntas.Perguntas.isEmpty());

    const QDate hoje = QDate::currentDate();
    // A CT-e key dated exactly six months back replaces one stored key through SQL, outside the
    // editor.
    const QString limite = ChaveDocumento(u"57"_s, 41, hoje.addMonths(-6));
    B->Exec(u"UPDATE MDFE_CTE SET ID_CHAVE = ? WHERE ID_MDFE = ? AND ID_CHAVE = ?"_s,
            {limite, numero, ChaveDocumento(u"57"_s, 3)});
    perguntas.Resposta = false;
    EXPECT_FALSE(Dtm->ConferirRegrasRodoviario(numero, 1));
    ASSERT_EQ(perguntas.Perguntas.size(), 1);
    // The question is the rule's own message prefixed with "Atenção: ".
    EXPECT_EQ(perguntas.Perguntas[0], u"Atenção: "_s + RegrasMDFE::ConferirIdadeChave(limite, hoje).Mensagem);
    perguntas.Resposta = true;
    // Answering yes lets the sending go on with the same key.
    EXPECT_TRUE(Dtm->ConferirRegrasRodoviario(numero, 1));

    // A second key, seven months back, replaces another one; the six-month key is still stored.
    const QString antiga = ChaveDocumento(u"57"_s, 42, hoje.addMonths(-7));
    B->Exec(u"UPDATE MDFE_CTE SET ID_CHAVE = ? WHERE ID_MDFE = ? AND ID_CHAVE = ?"_s,
            {antiga, numero, ChaveDocumento(u"57"_s, 1)});
    perguntas.Perguntas.clear();
    // The seven-month key is refused with the rule's message as an exception, not as a question.
    EXPECT_EQ(MensagemDaFalha([&] { Dtm->ConferirRegrasRodoviario(numero, 1); }),
              RegrasMDFE::ConferirIdadeChave(antiga, hoje).Mensagem);
    // Even with the six-month key present, the refusal comes without anything being asked.
    EXPECT_TRUE(perguntas.Perguntas.isEmpty()) << "a refusal asks nothing";
    // The interaction object lives on this function's stack, so it is detached before it goes
    // away.
    Dtm->SetInteracao(nullptr);
}

// The checks of today's groups run again on the stored manifest before a
// sending: a manifest stored without them (or changed outside the editor) is
// refused with the editor's message, and nothing is asked.
TEST_P(TDtmMDFE, RoadRulesBeforeSendingCheckTheStoredGroups)
{
    // Templates of rows written straight to the database. :ID becomes the manifest's number and
    // the %n placeholders take each case's values. The payment is a PIX payment of 1000, with
    // IND_PAG and V_ADIANT given per case.
    const QString pagamento =
        u"INSERT INTO MDFE_PAG (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, ESTRANGEIRO, CNPJCPF, V_CONTRATO, "
        u"IND_ALTO_DESEMP, IND_PAG, V_ADIANT, IND_ANTECIPA_ADIANT, BANC_TIPO, PIX) VALUES "
        u"(1, :ID, 1, 1, 'N', '11444777000161', 1000, 'N', %1, %2, 'N', 2, 'chave@pix.com')"_s;
    const QString componente = u"INSERT INTO MDFE_PAG_COMP (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, ID_COMP, "
                               u"TP_COMP, V_COMP) VALUES (1, :ID, 1, 1, 1, '04', %1)"_s;
    const QString parcela = u"INSERT INTO MDFE_PAG_PRAZO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_PAG, N_PARCELA, "
                            u"D_VENC, V_PARCELA) VALUES (1, :ID, 1, 1, %1, CURRENT_DATE + %2, %3)"_s;
    struct TCaso
    {
        const char* Nome;
        QStringList Comandos; // :ID is the manifest's number
        QString Mensagem;
    };
    const TCaso casos[] = {
        {"stored before the predominant product existed",
         {u"UPDATE MDFE SET PROD_PRED_TP_CARGA = NULL, PROD_PRED_XPROD = NULL WHERE ID_MDFE = :ID"_s},
         u"Favor informar o produto predominante da carga (tipo de carga e descrição)."_s},
        {"unit of the weight M3",
         {u"UPDATE MDFE SET TOTF_COD_UNIDADE = 0 WHERE ID_MDFE = :ID"_s},
         u"Favor informar a unidade de medida do peso bruto (KG ou TON)."_s},
        {"owner of the vehicle is the emitter",
         {u"UPDATE MDFE SET EMI_N_PROP = 'S', EMI_N_PROP_CPF_CNPJ = '11.222.333/0001-81', EMI_N_PROP_TIPO = "
          u"2, "
          u"ID_TIPO_TRANSPORTADOR = 0 WHERE ID_MDFE = :ID"_s},
         u"O proprietário do veículo deve ser diferente do emitente do MDF-e."_s},
        {"trailer plate with a hyphen",
         {u"UPDATE MDFE_REBOQUE SET PLACA = 'ABC-1234' WHERE ID_MDFE = :ID"_s},
         u"Placa ABC-1234 inválida: informe 7 letras e números, sem hífen."_s},
        {"cash payment with an advance",
         {pagamento.arg(0).arg(100), componente.arg(1000)},
         u"Valor do adiantamento só pode ser informado para pagamento a prazo."_s},
        {"components short of the contract",
         {pagamento.arg(0).arg(u"NULL"_s), componente.arg(999.99)},
         u"A soma dos componentes do pagamento (999,99) deve ser igual ao valor total do contrato (1.000,00)."_s},
        {"instalments out of order",
         {pagamento.arg(1).arg(u"NULL"_s), componente.arg(1000), parcela.arg(1).arg(30).arg(500),
          parcela.arg(2).arg(10).arg(500)},
         u"A parcela 2 vence antes da parcela anterior."_s},
        {"instalments short of the contract",
         {pagamento.arg(1).arg(100), componente.arg(1000), parcela.arg(1).arg(10).arg(400),
          parcela.arg(2).arg(40).arg(400)},
         u"A soma das parcelas mais o adiantamento (900,00) deve ser igual ao valor total do contrato "
         u"(1.000,00)."_s},
    };
    // Each case composes a fresh manifest, checks that it passes, then breaks one rule directly in
    // the database.
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Nome);
        const int numero = ComporManifesto(*Dtm);
        ASSERT_GT(numero, 0) << Erros.join(u"\n"_s).toStdString();
        EXPECT_TRUE(Dtm->ConferirRegrasRodoviario(numero, 1)) << "the composed manifest meets every rule";
        // comando is a copy, so replace edits it and not the case.
        for (QString comando : c.Comandos)
            B->Exec(comando.replace(u":ID"_s, QString::number(numero)));
        TInteracaoTeste perguntas;
        Dtm->SetInteracao(&perguntas);
        // Each broken rule is refused with the editor's message, amounts in Brazilian format. For
        // example, instalments of 400 + 400 plus an advance of 100 give 900,00 against a contract
        // of 1.000,00.
        EXPECT_EQ(MensagemDaFalha([&] { Dtm->ConferirRegrasRodoviario(numero, 1); }), c.Mensagem);
        EXPECT_TRUE(perguntas.Perguntas.isEmpty());
        Dtm->SetInteracao(nullptr);
    }
}

// Key age against the date of the sending, whole calendar months.
TEST(IdadeChave, RefusesAboveSixMonthsAndAsksAtSix)
{
    struct TCaso
    {
        const char* Nome;
        QString Modelo;
        QString AnoMes; // YYMM of the key
        QDate Referencia;
        RegrasMDFE::TIdadeChave::TSituacao Situacao;
        int Codigo;
    };
    using I = RegrasMDFE::TIdadeChave;
    // Only year and month count. Key month 2605 is seven months before December 2026 and refused;
    // 2606 is six and asked. 2512 is six months before June 5, 2026, and already seven on July 1.
    // A future month is accepted.
    const TCaso casos[] = {
        {"NF-e seven months", u"55"_s, u"2605"_s, QDate(2026, 12, 5), I::Antiga, 519},
        {"NF-e six months", u"55"_s, u"2606"_s, QDate(2026, 12, 5), I::NoLimite, 519},
        {"NF-e five months", u"55"_s, u"2607"_s, QDate(2026, 12, 5), I::Aceita, 519},
        {"CT-e across the year, six months", u"57"_s, u"2512"_s, QDate(2026, 6, 5), I::NoLimite, 518},
        {"CT-e across the year, seven months", u"57"_s, u"2512"_s, QDate(2026, 7, 1), I::Antiga, 518},
        {"MDF-e seven months", u"58"_s, u"2601"_s, QDate(2026, 8, 31), I::Antiga, 520},
        {"key dated in the future", u"55"_s, u"2701"_s, QDate(2026, 12, 5), I::Aceita, 519},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Nome);
        // 2 + 4 + 14 + 2 + 22 characters make a 44-character key, with the year and month at
        // positions 3 to 6 and the model at positions 21 and 22.
        const QString chave =
            u"31"_s + c.AnoMes + u"11222333000181"_s + c.Modelo + u"0010000000011000000010"_s;
        const I r = RegrasMDFE::ConferirIdadeChave(chave, c.Referencia);
        EXPECT_EQ(r.Situacao, c.Situacao);
        if (c.Situacao == I::Aceita) {
            EXPECT_TRUE(r.Mensagem.isEmpty());
            continue;
        }
        // Each model carries its own code in the messages, as listed in the cases.
        EXPECT_EQ(r.Codigo, c.Codigo);
        // MM/20YY from the key's YYMM, so 2605 gives 05/2026.
        const QString mes = u"%1/20%2"_s.arg(c.AnoMes.mid(2, 2), c.AnoMes.left(2));
        // Antiga states the refusal; NoLimite asks whether to send anyway. Both name the key, the
        // month and the code.
        if (c.Situacao == I::Antiga)
            EXPECT_EQ(r.Mensagem,
                      u"A chave %1 é de %2, mais de 6 meses antes do envio; a SEFAZ rejeita o MDF-e (%3)."_s
                          .arg(chave, mes)
                          .arg(c.Codigo));
        else
            EXPECT_EQ(r.Mensagem,
                      u"A chave %1 é de %2, no limite de 6 meses; a SEFAZ pode rejeitar o MDF-e (%3). "
                      u"Deseja enviar mesmo assim ?"_s.arg(chave, mes)
                          .arg(c.Codigo));
    }
}

// Every TDtmMDFE test runs once on the embedded engine and once on the server, named by NomeMotor.
INSTANTIATE_TEST_SUITE_P(Motores, TDtmMDFE, ::testing::Values(TMotor::Embarcado, TMotor::Servidor),
                         NomeMotor);
