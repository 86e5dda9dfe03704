// The current company on a real database: loading, completeness, leaving,
// the next identifier and the state.
#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "tests/data/BancoTeste.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One notice passed to the Avisar callback. The fixture keeps them in the order they were raised,
// so tests can check the title, the text and the kind of each one.
struct TAviso
{
    QString Titulo;
    QString Texto;
    TEmitenteClass::TTipoAviso Tipo;
};

// A complete company: every value the completeness check asks for.
const QStringList cColunas = {u"RAZAOSOCIAL"_s, u"CNPJ"_s,   u"IE_ESTADUAL"_s, u"ENDERECO"_s,
                              u"NUMERO"_s,      u"BAIRRO"_s, u"CEP"_s};

class EmitenteTeste : public ::testing::Test
{
protected:
    // A single embedded database serves every test of the suite. It is built once before the first
    // test and released after the last one.
    static void SetUpTestSuite() { sBanco = std::make_unique<TBancoTeste>(TMotor::Embarcado); }
    static void TearDownTestSuite() { sBanco.reset(); }

    // Googletest builds a new fixture object for each test. Because of that, FEmitente and FAvisos
    // start fresh every time, while the shared database has to be emptied by hand.
    void SetUp() override
    {
        // Clearing EMPRESA first keeps IDs inserted by an earlier test from changing results such
        // as GetNewID or a lookup by ID.
        sBanco->Exec(u"DELETE FROM EMPRESA"_s);
        FEmitente.SetConexao(&sBanco->Dtm());
        // Notices are recorded in FAvisos instead of being shown, so the tests can count them and
        // compare them.
        FEmitente.Avisar = [this](const QString& t, const QString& x, TEmitenteClass::TTipoAviso k) {
            FAvisos.push_back({t, x, k});
        };
    }

    // Inserts company aID with every column of the check filled (padded with
    // spaces, as a fixed-size column would give them), except the column
    // aVazia, which gets aValorVazio.
    void InserirEmpresa(int aID, const QString& aVazia = {}, const QVariant& aValorVazio = {})
    {
        // The ID comes first, followed by the values in cColunas order, which matches the first
        // eight placeholders of the INSERT. For RAZAOSOCIAL the value stored is "  RAZAOSOC "
        // (left(8) cuts the name to eight characters), and the tests expect it to read back
        // trimmed as "RAZAOSOC".
        QVariantList lValores = {aID};
        for (const QString& c : cColunas)
            lValores.append(c == aVazia ? aValorVazio : QVariant(u"  "_s + c.left(8) + u" "_s));
        // City, state, both series and the telephone are fixed values. The loading test expects
        // exactly these back, for example MDFE_ID_SERIE 1 and CTEOS_ID_SERIE 0.
        sBanco->Exec(u"INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, IE_ESTADUAL, ENDERECO, NUMERO, "
                     u"BAIRRO, CEP, "
                     u"ID_CIDADES_IBGE, ID_CIDADES_UF, MDFE_ID_SERIE, CTEOS_ID_SERIE, TELEFONE) "
                     u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, 3550308, 'SP', 1, 0, '1133334444')"_s,
                     lValores);
    }

    // Checks the state with no company loaded. The name is passed in because Clear gives "EMPRESA:
    // Null", while a failed lookup gives an empty name.
    void EsperarVazio(const QString& aRazaoSocial)
    {
        EXPECT_EQ(FEmitente.ID(), -1);
        EXPECT_EQ(FEmitente.RAZAO_SOCIAL(), aRazaoSocial);
        EXPECT_EQ(FEmitente.CNPJ(), QString());
        EXPECT_EQ(FEmitente.ID_UF(), QString());
        EXPECT_EQ(FEmitente.ID_CIDADE_IBGE(), -1);
        EXPECT_EQ(FEmitente.MDFE_ID_SERIE(), -1);
        EXPECT_EQ(FEmitente.CTEOS_ID_SERIE(), -1);
    }

    static std::unique_ptr<TBancoTeste> sBanco;
    TEmitenteClass FEmitente;
    std::vector<TAviso> FAvisos;
};

std::unique_ptr<TBancoTeste> EmitenteTeste::sBanco;

} // namespace

TEST_F(EmitenteTeste, CriadoVazio)
{
    TEmitenteClass lNovo;
    EXPECT_EQ(lNovo.ID(), -1);
    EXPECT_EQ(lNovo.RAZAO_SOCIAL(), u"EMPRESA: Null"_s);
    EXPECT_EQ(lNovo.ID_CIDADE_IBGE(), -1);
    EXPECT_EQ(lNovo.INDICADOR_ATIVIDADE(), -1);
}

TEST_F(EmitenteTeste, IniciarEmitenteCompletoCarregaTudoSemEspacos)
{
    InserirEmpresa(3);
    FEmitente.IniciarEmitente(3);
    EXPECT_EQ(FEmitente.ID(), 3);
    EXPECT_EQ(FEmitente.RAZAO_SOCIAL(), u"RAZAOSOC"_s);
    EXPECT_EQ(FEmitente.CNPJ(), u"CNPJ"_s);
    EXPECT_EQ(FEmitente.CEP(), u"CEP"_s);
    EXPECT_EQ(FEmitente.ID_UF(), u"SP"_s);
    EXPECT_EQ(FEmitente.GetID_UF(), u"SP"_s);
    EXPECT_EQ(FEmitente.ID_CIDADE_IBGE(), 3550308);
    EXPECT_EQ(FEmitente.MDFE_ID_SERIE(), 1);
    EXPECT_EQ(FEmitente.CTEOS_ID_SERIE(), 0);
    EXPECT_EQ(FEmitente.TELEFONE(), u"1133334444"_s);
    ASSERT_EQ(FAvisos.size(), 1u);
    EXPECT_EQ(FAvisos[0].Titulo, u"Aviso!"_s);
    EXPECT_EQ(FAvisos[0].Texto, u"Emitente iniciado com sucesso !\r\n\r\nEMITENTE: RAZAOSOC"_s);
    EXPECT_EQ(FAvisos[0].Tipo, TEmitenteClass::TTipoAviso::Informacao);

    FEmitente.Clear();
    EsperarVazio(u"EMPRESA: Null"_s);
}

// Each value the completeness check needs, missing (null) or blank.
class EmitenteIncompleto : public EmitenteTeste,
                           public ::testing::WithParamInterface<std::tuple<QString, bool>>
{
};

TEST_P(EmitenteIncompleto, RecusadoENenhumaEmpresaAtual)
{
    // lNulo true stores SQL NULL. False stores three spaces, which count as blank, so both a
    // missing value and a blank value must be refused.
    const auto [lColuna, lNulo] = GetParam();
    InserirEmpresa(5, lColuna, lNulo ? QVariant() : QVariant(u"   "_s));
    try {
        FEmitente.IniciarEmitente(5);
        FAIL() << "an incomplete company must be refused";
    } catch (const EKarvoDataException& e) {
        EXPECT_EQ(e.Mensagem(), u"Emitente com os dados imcompletos, favor corrigir."_s);
    }
    // A refused company must not stay half-loaded, and no success notice may be raised.
    EsperarVazio(u"EMPRESA: Null"_s);
    EXPECT_TRUE(FAvisos.empty());
}

// 7 columns × 2 cases give 14 tests. The name generator turns ("CNPJ", true) into "CNPJ_nulo" and
// ("CNPJ", false) into "CNPJ_espacos".
INSTANTIATE_TEST_SUITE_P(Colunas, EmitenteIncompleto,
                         ::testing::Combine(::testing::ValuesIn(cColunas.begin(), cColunas.end()),
                                            ::testing::Bool()),
                         [](const auto& aInfo) {
                             return std::get<0>(aInfo.param).toStdString() +
                                    (std::get<1>(aInfo.param) ? "_nulo" : "_espacos");
                         });

TEST_F(EmitenteTeste, MunicipioVazioPassa)
{
    InserirEmpresa(4);
    // ID_CIDADES_IBGE is not in cColunas, so a NULL city still lets the company load.
    sBanco->Exec(u"UPDATE EMPRESA SET ID_CIDADES_IBGE = NULL WHERE ID_EMPRESA = 4"_s);
    FEmitente.IniciarEmitente(4);
    EXPECT_EQ(FEmitente.ID(), 4);
    EXPECT_EQ(FEmitente.ID_CIDADE_IBGE(), 0); // an empty column reads as 0
}

TEST_F(EmitenteTeste, EmpresaInexistente)
{
    InserirEmpresa(1);
    // A company is loaded first, so the test shows that a failed lookup also drops the company
    // that was current before. Clearing the notices afterwards leaves only the ones raised by the
    // second call.
    FEmitente.IniciarEmitente(1);
    FAvisos.clear();

    FEmitente.IniciarEmitente(99);
    EsperarVazio(QString()); // the name is empty, not "EMPRESA: Null"
    ASSERT_EQ(FAvisos.size(), 2u);
    EXPECT_EQ(FAvisos[0].Titulo, u"Iniciar Empresa"_s);
    EXPECT_EQ(FAvisos[0].Texto,
              u"Empresa não Localizada! Processo \"Iniciar Empresa\", favor informar ao Suporte!"_s);
    EXPECT_EQ(FAvisos[0].Tipo, TEmitenteClass::TTipoAviso::Alerta);
    EXPECT_EQ(FAvisos[1].Titulo, u"Aviso!"_s);
    EXPECT_EQ(FAvisos[1].Texto, u"Emitente não localizado"_s);
    EXPECT_EQ(FAvisos[1].Tipo, TEmitenteClass::TTipoAviso::Informacao);
}

TEST_F(EmitenteTeste, GetID_UFSemEstado)
{
    // This fixture never loaded a company, so there is no state. ID_UF() would return an empty
    // string, but GetID_UF throws.
    try {
        (void)FEmitente.GetID_UF();
        FAIL() << "no state must raise";
    } catch (const EKarvoDataException& e) {
        EXPECT_EQ(e.Mensagem(), u"Erro!!! Não foi possível estabeler a UF do Emissor"_s);
    }
}

TEST_F(EmitenteTeste, GetNewID)
{
    EXPECT_EQ(FEmitente.GetNewID(), 1);
    InserirEmpresa(7);
    InserirEmpresa(2);
    // With IDs 7 and 2 the result is 8, which is the highest ID plus one. A count-based ID would
    // give 3.
    EXPECT_EQ(FEmitente.GetNewID(), 8);
}
