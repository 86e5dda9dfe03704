// The manifest data module on the real schema: the editing family as the
// editor uses it, the new-row defaults and before-store rules, the series
// check, the one-transaction save and the identifier generators.
#include <memory>

#include <QSqlError>

#include "MDFeTeste.h"
#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TSchemaAdapter.h"
#include "tests/data/BancoTeste.h"
#include "workflows/TMDFEclass.h"
#include "workflows/TdtmMDFE.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

std::unique_ptr<TBancoTeste> gBancos[2];

class TAmbienteBancos : public ::testing::Environment
{
public:
    void TearDown() override
    {
        gBancos[0].reset();
        gBancos[1].reset();
    }
};
[[maybe_unused]] const auto* const gAmbiente = ::testing::AddGlobalTestEnvironment(new TAmbienteBancos);

QString Mensagem(const std::function<void()>& aAcao)
{
    try {
        aAcao();
    } catch (const EKarvoDataException& e) {
        return e.Mensagem();
    }
    return QString();
}

} // namespace

class TDtmMDFE : public ::testing::TestWithParam<TMotor>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TMotor::Servidor && !ServidorDisponivel())
            GTEST_SKIP() << "KARVO_TEST_FB_* not set: no Firebird server for this run";
        auto& banco = gBancos[GetParam() == TMotor::Servidor ? 1 : 0];
        if (!banco)
            banco = std::make_unique<TBancoTeste>(GetParam());
        B = banco.get();
        B->Exec(u"DELETE FROM MDFE"_s);
        InserirEmpresa(*B, 1, 1);
        Emitente.SetConexao(&B->Dtm());
        Emitente.IniciarEmitente(1);
        ASSERT_EQ(Emitente.ID(), 1);
        B->Dtm().ApresentarErro = [this](const QString&, const QString& aTexto) { Erros << aTexto; };
        Dtm = std::make_unique<TdtmMDFE>(&B->Dtm(), &Emitente, &B->Protecao(), B->Pasta());
    }

    void TearDown() override { Dtm.reset(); }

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
        Dtm->tabMDFE()->Fechar();
        Dtm->tabMDFE()->SetParametro(u"ID_MDFE"_s, -1);
        Dtm->tabMDFE()->Abrir();
        Dtm->tabMDFE()->Inserir();
        Dtm->tabMDFE()->Gravar();
    }

    void AbrirManifesto(int aID)
    {
        Dtm->tabMDFE()->Fechar();
        Dtm->tabMDFE()->SetParametro(u"ID_MDFE"_s, aID);
        Dtm->tabMDFE()->Abrir();
    }

    TBancoTeste* B = nullptr;
    TEmitenteClass Emitente;
    std::unique_ptr<TdtmMDFE> Dtm;
    QStringList Erros;
};

TEST_P(TDtmMDFE, NewManifestTakesTheDefaultsOfTheCompany)
{
    NovoManifesto();
    RecordSet* m = Dtm->tabMDFE();
    EXPECT_EQ(m->Valor(u"ID_EMPRESA"_s).toInt(), 1);
    EXPECT_EQ(m->Valor(u"ID_MDFE"_s).toInt(), -1);
    EXPECT_EQ(m->Valor(u"ID_SERIE"_s).toInt(), 1);
    EXPECT_EQ(m->Valor(u"ID_UF_INICIAL"_s).toString().trimmed(), u"MG"_s);
    EXPECT_EQ(m->Valor(u"ID_SITUACAO"_s).toString(), u"A"_s);
    EXPECT_EQ(m->Valor(u"EMI_N_PROP"_s).toString(), u"N"_s);
    for (const QString& c :
         {u"ID_TIPO_EMITENTE"_s, u"ID_MODALIDADE"_s, u"ID_FORMA_EMISSAO"_s, u"TOTF_COD_UNIDADE"_s})
        EXPECT_EQ(m->Valor(c), QVariant(0)) << qPrintable(c);
    EXPECT_EQ(m->Valor(u"TOTF_PES_BRUTO"_s).toDouble(), 0.0);
    EXPECT_TRUE(m->Valor(u"DATAHORA_EMISSAO"_s).toDateTime().isValid());
    EXPECT_EQ(m->Valor(u"DATAHORA_EMISSAO"_s), m->Valor(u"DATAHORA_INICIO_VIAGEM"_s));

    Dtm->tabMDFE_VALEPEDAGIO()->Inserir();
    EXPECT_EQ(Dtm->tabMDFE_VALEPEDAGIO()->Valor(u"VALOR"_s).toDouble(), 0.0);
    EXPECT_EQ(Dtm->tabMDFE_VALEPEDAGIO()->Valor(u"ID_MDFE"_s).toInt(), -1)
        << "link columns from the manifest";
    Dtm->tabMDFE_VALEPEDAGIO()->Cancelar();
}

TEST_P(TDtmMDFE, SeriesBelowZeroOpensNothing)
{
    InserirEmpresa(*B, 2, -1, u"MG"_s);
    Emitente.IniciarEmitente(2);
    ASSERT_EQ(Emitente.ID(), 2);
    EXPECT_EQ(Mensagem([&] { AbrirManifesto(-1); }),
              u"Erro com o número de série do MDF-e, favor conferir no cadastro do Emitente."_s);
    EXPECT_FALSE(Dtm->tabMDFE()->Ativo());
    EXPECT_FALSE(Dtm->tabMDFE_CONDUTORES()->Ativo());
    EXPECT_FALSE(Dtm->qryCIDADES()->Ativo());
}

TEST_P(TDtmMDFE, CompanyWithoutStateCannotStartAManifest)
{
    InserirEmpresa(*B, 1, 1, QString());
    Emitente.IniciarEmitente(1);
    AbrirManifesto(-1);
    EXPECT_EQ(Mensagem([&] { Dtm->tabMDFE()->Inserir(); }),
              u"Erro!!! Não foi possível estabeler a UF do Emissor"_s);
    Dtm->Cancelar();
    EXPECT_EQ(Dtm->schMDFE()->AlteracoesPendentes(), 0);
}

TEST_P(TDtmMDFE, WholeManifestIsSavedOnceWithTheNumberDrawnAtSaving)
{
    EXPECT_EQ(Dtm->MDFEclass().GetNEW_ID_MDFE(), 1) << "first manifest of the company and series";
    const int numero = ComporManifesto(*Dtm);
    ASSERT_EQ(numero, 1) << Erros.join(u"\n"_s).toStdString();
    EXPECT_EQ(Contar(u"MDFE"_s, -1), 0) << "no row keeps the placeholder";
    EXPECT_EQ(Contar(u"MDFE_CONDUTORES"_s, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_CTE"_s, 1), 3);
    EXPECT_EQ(Contar(u"MDFE_CTE_UNIDTRANS"_s, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_CTE_CARGTRANS_LACRE"_s, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_SEGUROS_AVERBACAO"_s, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_LOCAL_CARREGAMENTO"_s, 1), 2);
    EXPECT_EQ(Contar(u"MDFE_AUT_DOWNLOAD"_s, 1), 1);
    EXPECT_EQ(Dtm->MDFEclass().GetNEW_ID_MDFE(), 2);
    EXPECT_EQ(ComporManifesto(*Dtm), 2);

    // Reopened for editing: children, orders and lookups.
    AbrirManifesto(1);
    ASSERT_EQ(Dtm->tabMDFE()->RecordCount(), 1);
    EXPECT_EQ(Dtm->tabMDFE_LACRE()->Valor(0, u"LACRE"_s).toString(), u"L1"_s);
    EXPECT_EQ(Dtm->tabMDFE_LOCAL_CARREGAMENTO()->Valor(0, u"ID_MUNICIPIO"_s).toInt(), 3106200);
    EXPECT_EQ(Dtm->tabMDFE_LOCAL_CARREGAMENTO()->Valor(0, u"lookCIDADE"_s).toString(), u"Belo Horizonte"_s);
    EXPECT_EQ(Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->Valor(u"lookCIDADE"_s).toString(), u"Curitiba"_s);
    EXPECT_EQ(Dtm->tabMDFE_CTE()->RecordCount(), 2) << "documents of the current unloading municipality";
    EXPECT_EQ(Dtm->tabMDFE_CTE()->Valor(u"lookCIDADE"_s).toString(), u"Curitiba"_s);
}

TEST_P(TDtmMDFE, RefusedSaveWritesNothingAndKeepsTheEdits)
{
    NovoManifesto();
    for (int i = 0; i < 2; ++i) {
        // The same driver twice: the primary key refuses the second row.
        Dtm->tabMDFE_CONDUTORES()->Inserir();
        Dtm->tabMDFE_CONDUTORES()->SetValor(u"ID_CPF"_s, u"12345678909"_s);
        Dtm->tabMDFE_CONDUTORES()->SetValor(u"NOME"_s, u"ANA"_s);
        Dtm->tabMDFE_CONDUTORES()->Gravar();
    }
    EXPECT_EQ(Dtm->Salvar(), 1);
    EXPECT_EQ(Contar(u"MDFE"_s), 0);
    EXPECT_EQ(Contar(u"MDFE_CONDUTORES"_s), 0);
    ASSERT_EQ(Erros.size(), 1) << "shown through the data module's error box";
    EXPECT_EQ(Dtm->tabMDFE()->Valor(u"ID_MDFE"_s).toInt(), -1) << "a fresh number is drawn next time";

    // The user removes the duplicate and confirms again.
    Dtm->tabMDFE_CONDUTORES()->Last();
    Dtm->tabMDFE_CONDUTORES()->Excluir();
    EXPECT_EQ(Dtm->Salvar(), 0);
    EXPECT_EQ(Contar(u"MDFE_CONDUTORES"_s, 1), 1);
}

TEST_P(TDtmMDFE, RequiredColumnsAreCheckedBeforeStoring)
{
    NovoManifesto();
    RecordSet* c = Dtm->tabMDFE_CONDUTORES();
    c->Inserir();
    c->SetValor(u"ID_CPF"_s, u"12345678909"_s);
    c->SetValor(u"NOME"_s, u"   "_s);
    EXPECT_EQ(Mensagem([&] { c->Gravar(); }), u"\r\nO Campo \"NOME\" é obrigatório!"_s);
    EXPECT_EQ(c->Estado(), TEstadoRecordSet::Insercao);
    EXPECT_EQ(Mensagem([&] { Dtm->Salvar(); }), u"\r\nO Campo \"NOME\" é obrigatório!"_s)
        << "a row still being typed stops the save";
    EXPECT_EQ(Contar(u"MDFE"_s), 0);
}

struct TCasoCIOT
{
    const char* Nome;
    const char16_t* CIOT;
    const char16_t* Documento;
    const char16_t* Erro; // empty: accepted
};

TEST_P(TDtmMDFE, CIOTRules)
{
    const TCasoCIOT casos[] = {
        {"twelve characters and a CNPJ", u"123456789012", u"11.444.777/0001-61", u""},
        {"blanks around are trimmed", u" 123456789012 ", u"11444777000161", u""},
        {"eleven characters", u"12345678901", u"11444777000161", u"Número do CIOT não é válido"},
        {"thirteen characters", u"1234567890123", u"11444777000161", u"Número do CIOT não é válido"},
        {"no responsible", u"123456789012", u"  ", u"Documento do Responsável inválido"},
        {"eleven digits are a CPF", u"123456789012", u"123.456.789-09", u""},
        {"wrong CPF", u"123456789012", u"12345678900", nullptr},
        {"wrong CNPJ", u"123456789012", u"11444777000162", nullptr},
    };
    NovoManifesto();
    RecordSet* r = Dtm->tabMDFE_CIOT();
    for (const TCasoCIOT& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        r->Inserir();
        r->SetValor(u"CIOT"_s, QString::fromUtf16(caso.CIOT));
        r->SetValor(u"CNPJ"_s, QString::fromUtf16(caso.Documento));
        const QString erro = Mensagem([&] { r->Gravar(); });
        if (caso.Erro == nullptr) {
            EXPECT_FALSE(erro.isEmpty()) << "the validator's message";
            EXPECT_NE(erro, u"Documento do Responsável inválido"_s);
        } else {
            EXPECT_EQ(erro, QString::fromUtf16(caso.Erro));
        }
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
    d->Gravar();
    RecordSet* n = Dtm->tabMDFE_NFE();
    n->Inserir();
    n->SetValor(u"ID_CHAVE"_s, ChaveDocumento(u"55"_s, 9));
    n->SetValor(u"ID_CIDADES_IBGE"_s, 0);
    n->Gravar();
    EXPECT_EQ(n->Valor(u"ID_CIDADES_IBGE"_s).toInt(), 4106902);
    EXPECT_EQ(n->Valor(u"ID_IND_REENTREGA"_s).toString(), u"N"_s);
}

TEST_P(TDtmMDFE, EndorsementPutsItsPolicyInEdit)
{
    ASSERT_EQ(ComporManifesto(*Dtm), 1);
    AbrirManifesto(1);
    RecordSet* s = Dtm->tabMDFE_SEGUROS();
    ASSERT_EQ(s->Estado(), TEstadoRecordSet::Navegacao);
    Dtm->tabMDFE_SEGUROS_AVERBACAO()->First();
    Dtm->tabMDFE_SEGUROS_AVERBACAO()->Excluir();
    EXPECT_EQ(s->Estado(), TEstadoRecordSet::Edicao);
    s->Gravar();
    Dtm->tabMDFE_SEGUROS_AVERBACAO()->Inserir();
    Dtm->tabMDFE_SEGUROS_AVERBACAO()->SetValor(u"NAVER"_s, u"AV003"_s);
    Dtm->tabMDFE_SEGUROS_AVERBACAO()->Gravar();
    EXPECT_EQ(s->Estado(), TEstadoRecordSet::Edicao);
    EXPECT_EQ(Dtm->Salvar(), 0);
    EXPECT_EQ(B->Contar(u"SELECT COUNT(*) FROM MDFE_SEGUROS_AVERBACAO WHERE NAVER IN ('AV002', 'AV003')"_s),
              2);
    EXPECT_EQ(Contar(u"MDFE_SEGUROS_AVERBACAO"_s, 1), 2);
}

TEST_P(TDtmMDFE, DeletingAnUnloadingMunicipalityTakesItsDocumentsAlong)
{
    ASSERT_EQ(ComporManifesto(*Dtm), 1);
    AbrirManifesto(1);
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->First();
    Dtm->tabMDFE_LOCAL_DESCARREGAMENTO()->Excluir();
    EXPECT_EQ(Dtm->Salvar(), 0);
    EXPECT_EQ(Contar(u"MDFE_LOCAL_DESCARREGAMENTO"_s, 1), 1);
    EXPECT_EQ(Contar(u"MDFE_CTE"_s, 1), 1);
    EXPECT_EQ(Contar(u"MDFE_CTE_UNIDTRANS"_s, 1), 1);
    EXPECT_EQ(Contar(u"MDFE_CTE_UNIDTRANS_LACRE"_s, 1), 1);
    EXPECT_EQ(Contar(u"MDFE_CTE_CARGTRANS_LACRE"_s, 1), 1);
}

TEST_P(TDtmMDFE, EventNumbersAndSequencesPerManifestAndKind)
{
    ASSERT_EQ(ComporManifesto(*Dtm), 1);
    TMDFEclass& g = Dtm->MDFEclass();
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO(1, 1), 1);
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, u"CANC"_s), 1);
    B->Exec(u"INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO, SEQUENCIA) "
            u"VALUES (1, 1, 1, 1, 'ENC', 1)"_s);
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO(1, 1), 2);
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, u"ENC"_s), 2);
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, u"CANC"_s), 1);
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, u"X' OR '1'='1"_s), 1)
        << "the kind is a value, not SQL";
    EXPECT_EQ(g.GetNEW_ID_MDFE_EVENTO(2, 1), 1);
}

INSTANTIATE_TEST_SUITE_P(Motores, TDtmMDFE, ::testing::Values(TMotor::Embarcado, TMotor::Servidor),
                         [](const auto& aInfo) {
                             return aInfo.param == TMotor::Embarcado ? std::string("Embarcado")
                                                                     : std::string("Servidor");
                         });
