// The internet lookups (CNPJ, CEP, IBGE municipalities) against a local
// stand-in that answers with the recorded bodies of the real services.
#include <memory>

#include <QFile>
#include <QTemporaryDir>

#include "ServidorConsultas.h"
#include "companies/TKarvoCEP.h"
#include "companies/TKarvoConsultaCNPJ.h"
#include "companies/TKarvoIBGE.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString cPetrobras = u"33.000.167/0001-01"_s;
// Failures are matched by prefix, so these texts only need to open the exception's message.
const QString cNaoEncontrado =
    u"Não existe no Cadastro de Pessoas Jurídicas o número de CNPJ informado. Verifique se o mesmo foi "
    u"digitado corretamente."_s;
const QString cLimite =
    u"Limite de consultas do serviço de CNPJ atingido. Aguarde alguns minutos e tente novamente."_s;
const QString cTempo =
    u"O serviço de consulta de CNPJ não respondeu a tempo. Tente novamente em alguns instantes."_s;

class Consultas : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The lookups' IBGE cache file lives in the application folder.
        gPasta = std::make_unique<QTemporaryDir>();
        // Set before the server and any lookup object exist, so whatever cache the lookups write
        // lands in the throwaway folder.
        qputenv("KARVO_HOME", QFile::encodeName(gPasta->path()));
        gServidor = std::make_unique<TServidorConsultas>();
    }
    static void TearDownTestSuite()
    {
        gServidor.reset();
        gPasta.reset();
    }
    void SetUp() override
    {
        // A server that never reported a port fails each test here instead of letting requests go
        // to port 0.
        ASSERT_TRUE(gServidor->Ativo()) << "the stand-in server did not start";
        gServidor->Limpar();
    }

    static void Configurar(TKarvoConsultaCNPJ& c)
    {
        c.URLBrasilAPI = gServidor->URL(u"brasilapi"_s);
        c.URLCNPJws = gServidor->URL(u"cnpjws"_s);
        c.URLReceitaWS = gServidor->URL(u"receitaws"_s);
        c.TimeOut = 1500;
        c.PesquisarIBGE = true;
    }
    static void Configurar(TKarvoCEP& c)
    {
        c.URLViaCep = gServidor->URL(u"viacep"_s);
        c.URLCepAberto = gServidor->URL(u"cepaberto"_s);
        c.TimeOut = 1500;
    }

    static std::unique_ptr<TServidorConsultas> gServidor;
    static std::unique_ptr<QTemporaryDir> gPasta;
};
// Static members shared by every test of the fixture, defined out of class.
std::unique_ptr<TServidorConsultas> Consultas::gServidor;
std::unique_ptr<QTemporaryDir> Consultas::gPasta;

// --- CNPJ: one row per combination of the providers' answers ---

struct TCasoCNPJ
{
    const char* Nome;
    TProvedorCNPJ Primario;
    const char* CasoPrimario;
    // pcNenhum here means no fallback provider, and the test then sets no case for it.
    TProvedorCNPJ Alternativo;
    const char* CasoAlternativo;
    TProvedorCNPJ Esperado; // pcNenhum: the lookup fails with Mensagem
    QString Mensagem;
};

QString Servico(TProvedorCNPJ p)
{
    switch (p) {
    case TProvedorCNPJ::pcBrasilAPI:
        return u"brasilapi"_s;
    case TProvedorCNPJ::pcCNPJws:
        return u"cnpjws"_s;
    case TProvedorCNPJ::pcReceitaWS:
        return u"receitaws"_s;
    case TProvedorCNPJ::pcNenhum:
        break;
    }
    return {};
}

class ConsultaCNPJ : public Consultas, public ::testing::WithParamInterface<TCasoCNPJ>
{
};

// Sets each provider's case, then expects either the same company data from whichever provider
// answered, or an exception whose message starts with Mensagem and no data left behind.
TEST_P(ConsultaCNPJ, ProvedoresEAlternativo)
{
    const TCasoCNPJ& caso = GetParam();
    gServidor->Caso(Servico(caso.Primario), QString::fromLatin1(caso.CasoPrimario));
    if (caso.Alternativo != TProvedorCNPJ::pcNenhum)
        gServidor->Caso(Servico(caso.Alternativo), QString::fromLatin1(caso.CasoAlternativo));
    TKarvoConsultaCNPJ c;
    Configurar(c);
    c.Provedor = caso.Primario;
    c.ProvedorAlternativo = caso.Alternativo;
    if (caso.Esperado == TProvedorCNPJ::pcNenhum) {
        try {
            c.Consulta(cPetrobras);
            // Reached only when Consulta returns instead of throwing.
            FAIL() << "the lookup succeeded";
        } catch (const EKarvoConsultaCNPJException& e) {
            EXPECT_TRUE(e.Message().startsWith(caso.Mensagem)) << qPrintable(e.Message());
        }
        // A failed lookup must leave no partial data behind.
        EXPECT_TRUE(c.RazaoSocial().isEmpty());
        return;
    }
    ASSERT_TRUE(c.Consulta(cPetrobras));
    // ProvedorUsado tells which provider supplied the data; in LimiteNoPrimario it is the
    // fallback, pcCNPJws.
    EXPECT_EQ(c.ProvedorUsado(), caso.Esperado);
    // Every provider's answer must map to the same values, so these checks hold for each
    // successful row.
    EXPECT_EQ(c.RazaoSocial(), u"PETROLEO BRASILEIRO S A PETROBRAS"_s);
    EXPECT_EQ(c.Fantasia(), u"PETROBRAS - EDISE"_s);
    EXPECT_EQ(c.CNPJ(), cPetrobras);
    EXPECT_EQ(c.EmpresaTipo(), u"MATRIZ"_s);
    EXPECT_EQ(c.Abertura(), QDate(1966, 9, 28));
    EXPECT_EQ(c.Numero(), u"65"_s);
    EXPECT_EQ(c.CEP(), u"20031-170"_s);
    EXPECT_EQ(c.Bairro(), u"CENTRO"_s);
    EXPECT_EQ(c.Cidade(), u"RIO DE JANEIRO"_s);
    EXPECT_EQ(c.UF(), u"RJ"_s);
    EXPECT_EQ(c.Situacao(), u"ATIVA"_s);
    EXPECT_EQ(c.DataSituacao(), QDate(2005, 11, 3));
    EXPECT_EQ(c.Telefone(), u"(21) 2166-0000"_s);
    EXPECT_TRUE(c.CNAE1().startsWith(u"06.00-0-01 - Extração de petróleo e gás natural"_s))
        << qPrintable(c.CNAE1());
    // CNAE2 holds the secondary activities, five here, in the order the answer lists them.
    EXPECT_EQ(c.CNAE2().size(), 5);
    EXPECT_TRUE(c.CNAE2().value(0).startsWith(u"19.21-7-00 - "_s)) << qPrintable(c.CNAE2().value(0));
    EXPECT_TRUE(c.NaturezaJuridica().startsWith(u"203-8 - Sociedade de Economia Mista"_s));
    // The municipality code comes from the IBGE list.
    EXPECT_EQ(c.IBGE_Municipio(), u"3304557"_s);
    EXPECT_EQ(c.IBGE_UF(), u"33"_s);
    EXPECT_TRUE(c.Endereco().endsWith(u"REPUBLICA DO CHILE"_s)) << qPrintable(c.Endereco());
}

// A limit, a slow or a malformed answer, or a not-found from the primary all move on to the
// fallback; the lookup fails only when both fail or no fallback is set, and the message follows
// the kind of failure, e.g. "lento" on both gives cTempo.
INSTANTIATE_TEST_SUITE_P(
    Casos, ConsultaCNPJ,
    ::testing::Values(
        TCasoCNPJ{"BrasilAPI",
                  TProvedorCNPJ::pcBrasilAPI,
                  "sucesso",
                  TProvedorCNPJ::pcCNPJws,
                  "sucesso",
                  TProvedorCNPJ::pcBrasilAPI,
                  {}},
        TCasoCNPJ{"CNPJws",
                  TProvedorCNPJ::pcCNPJws,
                  "sucesso",
                  TProvedorCNPJ::pcNenhum,
                  "",
                  TProvedorCNPJ::pcCNPJws,
                  {}},
        TCasoCNPJ{"ReceitaWS",
                  TProvedorCNPJ::pcReceitaWS,
                  "sucesso",
                  TProvedorCNPJ::pcNenhum,
                  "",
                  TProvedorCNPJ::pcReceitaWS,
                  {}},
        TCasoCNPJ{"LimiteNoPrimario",
                  TProvedorCNPJ::pcBrasilAPI,
                  "limite",
                  TProvedorCNPJ::pcCNPJws,
                  "sucesso",
                  TProvedorCNPJ::pcCNPJws,
                  {}},
        TCasoCNPJ{"PrimarioLento",
                  TProvedorCNPJ::pcBrasilAPI,
                  "lento",
                  TProvedorCNPJ::pcCNPJws,
                  "sucesso",
                  TProvedorCNPJ::pcCNPJws,
                  {}},
        TCasoCNPJ{"PrimarioMalformado",
                  TProvedorCNPJ::pcBrasilAPI,
                  "malformado",
                  TProvedorCNPJ::pcReceitaWS,
                  "sucesso",
                  TProvedorCNPJ::pcReceitaWS,
                  {}},
        TCasoCNPJ{"PrimarioSemCache",
                  TProvedorCNPJ::pcBrasilAPI,
                  "nao-encontrado",
                  TProvedorCNPJ::pcCNPJws,
                  "sucesso",
                  TProvedorCNPJ::pcCNPJws,
                  {}},
        TCasoCNPJ{"LimiteEmAmbos", TProvedorCNPJ::pcBrasilAPI, "limite", TProvedorCNPJ::pcCNPJws, "limite",
                  TProvedorCNPJ::pcNenhum, cLimite},
        TCasoCNPJ{"LimiteSemAlternativo", TProvedorCNPJ::pcReceitaWS, "limite", TProvedorCNPJ::pcNenhum, "",
                  TProvedorCNPJ::pcNenhum, cLimite},
        TCasoCNPJ{"NaoEncontrado", TProvedorCNPJ::pcBrasilAPI, "nao-encontrado", TProvedorCNPJ::pcCNPJws,
                  "nao-encontrado", TProvedorCNPJ::pcNenhum, cNaoEncontrado},
        TCasoCNPJ{"TempoEsgotado", TProvedorCNPJ::pcBrasilAPI, "lento", TProvedorCNPJ::pcCNPJws, "lento",
                  TProvedorCNPJ::pcNenhum, cTempo},
        TCasoCNPJ{"MalformadoEmAmbos", TProvedorCNPJ::pcBrasilAPI, "malformado", TProvedorCNPJ::pcCNPJws,
                  "malformado", TProvedorCNPJ::pcNenhum, u"Não foi possível consultar o CNPJ."_s},
        TCasoCNPJ{
            "ConexaoFechada", TProvedorCNPJ::pcBrasilAPI, "fechado", TProvedorCNPJ::pcNenhum, "",
            TProvedorCNPJ::pcNenhum,
            u"Não foi possível conectar ao serviço de consulta de CNPJ. Verifique a conexão com a internet."_s}),
    [](const ::testing::TestParamInfo<TCasoCNPJ>& i) { return std::string(i.param.Nome); });

TEST_F(Consultas, CNPJInvalidoNaoFazRequisicao)
{
    TKarvoConsultaCNPJ c;
    Configurar(c);
    for (const QString& cnpj : {u"33.000.167/0001-02"_s, u"123"_s, QString()}) {
        try {
            c.Consulta(cnpj);
            FAIL() << qPrintable(cnpj);
        } catch (const EKarvoConsultaCNPJException& e) {
            EXPECT_FALSE(e.Message().isEmpty());
            EXPECT_FALSE(e.Message().contains(u"Erro HTTP"_s)) << qPrintable(e.Message());
        }
    }
    EXPECT_TRUE(gServidor->Registro().isEmpty());
}

TEST_F(Consultas, SemRede)
{
    TKarvoConsultaCNPJ c;
    // Nothing listens on port 1 of the loopback.
    c.URLBrasilAPI = u"http://127.0.0.1:1/"_s;
    // With the fallback off, the unreachable primary alone decides the outcome.
    c.ProvedorAlternativo = TProvedorCNPJ::pcNenhum;
    c.TimeOut = 1500;
    try {
        c.Consulta(cPetrobras);
        FAIL();
    } catch (const EKarvoConsultaCNPJException& e) {
        EXPECT_TRUE(e.Message().startsWith(u"Não foi possível conectar ao serviço de consulta de CNPJ."_s))
            << qPrintable(e.Message());
    }
}

// The formatting is stripped before the request: "33.000.167/0001-01" is asked for as
// /brasilapi/33000167000101.
TEST_F(Consultas, PedeSoOsDigitosDoCNPJ)
{
    TKarvoConsultaCNPJ c;
    Configurar(c);
    c.Consulta(cPetrobras);
    EXPECT_EQ(gServidor->Registro(), QStringList{u"/brasilapi/33000167000101"_s});
}

// --- CEP ---

TEST_F(Consultas, ViaCepEncontra)
{
    TKarvoCEP c;
    Configurar(c);
    c.WebService = TKarvoCEPWebService::wsViaCep;
    // ViaCep gets the CEP as 8 digits in the path, "01.001-000" becoming /viacep/01001000/json/,
    // and the address comes back with both IBGE codes.
    ASSERT_EQ(c.BuscarPorCEP(u"01.001-000"_s), 1);
    EXPECT_EQ(gServidor->Registro(), QStringList{u"/viacep/01001000/json/"_s});
    const TKarvoCEPEndereco& e = c.Enderecos().front();
    EXPECT_EQ(e.Logradouro, u"Praça da Sé"_s);
    EXPECT_EQ(e.Complemento, u"lado ímpar"_s);
    EXPECT_EQ(e.Bairro, u"Sé"_s);
    EXPECT_EQ(e.Municipio, u"São Paulo"_s);
    EXPECT_EQ(e.UF, u"SP"_s);
    EXPECT_EQ(e.IBGE_Municipio(), u"3550308"_s);
    EXPECT_EQ(e.IBGE_UF(), u"35"_s);
    // The street keeps its whole name and Tipo_Logradouro stays empty.
    EXPECT_TRUE(e.Tipo_Logradouro.isEmpty());
}

TEST_F(Consultas, CepAbertoComChave)
{
    TKarvoCEP c;
    Configurar(c);
    c.WebService = TKarvoCEPWebService::wsCepAberto;
    c.ChaveAcesso = u"CHAVE-TESTE"_s;
    // CepAberto takes the CEP as a query parameter and needs ChaveAcesso; besides the address it
    // fills altitude and latitude, held as text.
    ASSERT_EQ(c.BuscarPorCEP(u"01001000"_s), 1);
    EXPECT_EQ(gServidor->Registro(), QStringList{u"/cepaberto/cep?cep=01001000"_s});
    const TKarvoCEPEndereco& e = c.Enderecos().front();
    EXPECT_EQ(e.CEP, u"01001000"_s);
    EXPECT_EQ(e.Logradouro, u"Praça da Sé"_s);
    EXPECT_EQ(e.Complemento, u"- lado ímpar"_s);
    EXPECT_EQ(e.Municipio, u"São Paulo"_s);
    EXPECT_EQ(e.UF, u"SP"_s);
    EXPECT_EQ(e.IBGE_Municipio(), u"3550308"_s);
    EXPECT_EQ(e.Altitude, u"760"_s);
    EXPECT_EQ(e.Latitude, u"-23.5479099981"_s);
    EXPECT_TRUE(e.Tipo_Logradouro.isEmpty());
}

struct TCasoCEP
{
    const char* Nome;
    TKarvoCEPWebService Servico;
    const char* Caso;
    QString Chave;
    QString CEP;
    // 0 means a successful lookup that found nothing; -1 means an exception whose message starts
    // with Mensagem.
    int Encontrados; // -1: fails with Mensagem
    QString Mensagem;
    bool Requisicao;
};

class ConsultaCEP : public Consultas, public ::testing::WithParamInterface<TCasoCEP>
{
};

TEST_P(ConsultaCEP, Respostas)
{
    const TCasoCEP& caso = GetParam();
    const QString servico = caso.Servico == TKarvoCEPWebService::wsViaCep ? u"viacep"_s : u"cepaberto"_s;
    gServidor->Caso(servico, QString::fromLatin1(caso.Caso));
    TKarvoCEP c;
    Configurar(c);
    c.WebService = caso.Servico;
    c.ChaveAcesso = caso.Chave;
    if (caso.Encontrados >= 0) {
        EXPECT_EQ(c.BuscarPorCEP(caso.CEP), caso.Encontrados);
        EXPECT_EQ(int(c.Enderecos().size()), caso.Encontrados);
    } else {
        try {
            c.BuscarPorCEP(caso.CEP);
            FAIL() << "the lookup succeeded";
        } catch (const EKarvoCEPException& e) {
            EXPECT_TRUE(e.Message().startsWith(caso.Mensagem)) << qPrintable(e.Message());
        }
        // A failed search leaves the address list empty.
        EXPECT_TRUE(c.Enderecos().empty());
    }
    // Compares whether any request was made, not which one.
    EXPECT_EQ(!gServidor->Registro().isEmpty(), caso.Requisicao);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ConsultaCEP,
    ::testing::Values(TCasoCEP{"ViaCepNaoEncontrado",
                               TKarvoCEPWebService::wsViaCep,
                               "nao-encontrado",
                               {},
                               u"99999-999"_s,
                               0,
                               {},
                               true},
                      TCasoCEP{"CepAbertoNaoEncontrado",
                               TKarvoCEPWebService::wsCepAberto,
                               "nao-encontrado",
                               u"CHAVE-TESTE"_s,
                               u"99999999"_s,
                               0,
                               {},
                               true},
                      TCasoCEP{"SemDigitos",
                               TKarvoCEPWebService::wsViaCep,
                               "sucesso",
                               {},
                               u" .- "_s,
                               -1,
                               u"CEP deve ser informado"_s,
                               false},
                      TCasoCEP{"DigitosDeMenos",
                               TKarvoCEPWebService::wsViaCep,
                               "sucesso",
                               {},
                               u"0100100"_s,
                               -1,
                               u"CEP inválido: \"0100100\". O CEP deve ter 8 dígitos."_s,
                               false},
                      TCasoCEP{"RecusadoPeloServico",
                               TKarvoCEPWebService::wsViaCep,
                               "invalido",
                               {},
                               u"01001000"_s,
                               -1,
                               u"CEP inválido: o serviço de consulta recusou o número informado."_s,
                               true},
                      TCasoCEP{"ViaCepLento",
                               TKarvoCEPWebService::wsViaCep,
                               "lento",
                               {},
                               u"01001000"_s,
                               -1,
                               u"O serviço de consulta de CEP não respondeu a tempo."_s,
                               true},
                      TCasoCEP{"ViaCepMalformado",
                               TKarvoCEPWebService::wsViaCep,
                               "malformado",
                               {},
                               u"01001000"_s,
                               -1,
                               u"Resposta inválida do serviço de consulta de CEP."_s,
                               true},
                      TCasoCEP{"CepAbertoSemChave",
                               TKarvoCEPWebService::wsCepAberto,
                               "sucesso",
                               {},
                               u"01001000"_s,
                               -1,
                               u"O WebService CepAberto necessita de uma Chave de Acesso.\rAcesse o site, "
                               u"crie uma conta e pegue "
                               u"sua Chave de Acesso em APIKey!"_s,
                               false},
                      TCasoCEP{"CepAbertoChaveErrada", TKarvoCEPWebService::wsCepAberto, "sucesso",
                               u"OUTRA"_s, u"01001000"_s, -1,
                               u"A Chave de Acesso do WebService CepAberto foi recusada."_s, true},
                      TCasoCEP{"NenhumServico",
                               TKarvoCEPWebService::wsNenhum,
                               "sucesso",
                               {},
                               u"01001000"_s,
                               -1,
                               u"Nenhum WebService selecionado"_s,
                               false}),
    [](const ::testing::TestParamInfo<TCasoCEP>& i) { return std::string(i.param.Nome); });

// --- IBGE ---

TEST(IBGE, BuscaPorNomeSemAcentos)
{
    TKarvoIBGE ibge;
    // An empty CacheArquivo keeps these searches away from any cache file.
    ibge.CacheArquivo.clear();
    ibge.IgnorarCaixaEAcentos = true;
    // The last argument false lets "sao jose" match longer names such as "São José dos Campos";
    // true, below, asks for the whole name, so "SÃO PAULO" finds exactly one, and the lowercase
    // "sp" UF is accepted too.
    const int n = ibge.BuscarPorNome(u"sao jose"_s, u"SP"_s, false);
    ASSERT_GT(n, 3);
    QStringList nomes;
    for (const TKarvoIBGECidade& c : ibge.CidadesEncontradas()) {
        EXPECT_EQ(c.UF, u"SP"_s);
        EXPECT_EQ(c.CodUF, 35);
        nomes << c.Municipio;
    }
    EXPECT_TRUE(nomes.contains(u"São José dos Campos"_s)) << qPrintable(nomes.join(u", "_s));
    EXPECT_TRUE(nomes.contains(u"São José do Rio Preto"_s));

    ASSERT_EQ(ibge.BuscarPorNome(u"SÃO PAULO"_s, u"sp"_s, true), 1);
    EXPECT_EQ(ibge.CidadesEncontradas().front().CodMunicipio, 3550308);
    // Any state: the name exists in more than one.
    EXPECT_GT(ibge.BuscarPorNome(u"bom jesus"_s, {}, true), 0);
    // A name found nowhere gives 0, not an exception.
    EXPECT_EQ(ibge.BuscarPorNome(u"xyzzy"_s, u"SP"_s, false), 0);
}

TEST(IBGE, CaixaEAcentosContamQuandoPedido)
{
    TKarvoIBGE ibge;
    ibge.CacheArquivo.clear();
    // Without IgnorarCaixaEAcentos the case and the accents must match exactly.
    EXPECT_EQ(ibge.BuscarPorNome(u"sao paulo"_s, u"SP"_s, true), 0);
    EXPECT_EQ(ibge.BuscarPorNome(u"São Paulo"_s, u"SP"_s, true), 1);
}

TEST(IBGE, ErrosDeEntrada)
{
    TKarvoIBGE ibge;
    ibge.CacheArquivo.clear();
    EXPECT_EQ(ibge.UFToCodUF(u"MG"_s), 31);
    // An unknown UF gives 0 here, whereas BuscarPorNome with it throws.
    EXPECT_EQ(ibge.UFToCodUF(u"XX"_s), 0);
    try {
        ibge.BuscarPorNome(u"Belo Horizonte"_s, u"XX"_s);
        FAIL();
    } catch (const EKarvoIBGEException& e) {
        EXPECT_EQ(e.Message(), u"UF XX não encontrada"_s);
    }
    try {
        // A name of spaces only counts as not given.
        ibge.BuscarPorNome(u"  "_s);
        FAIL();
    } catch (const EKarvoIBGEException& e) {
        EXPECT_EQ(e.Message(), u"Nome do Município deve ser informado"_s);
    }
    try {
        ibge.BuscarPorCodigo(0);
        FAIL();
    } catch (const EKarvoIBGEException& e) {
        EXPECT_EQ(e.Message(), u"Código do Município deve ser informado"_s);
    }
    ASSERT_EQ(ibge.BuscarPorCodigo(3106200), 1);
    EXPECT_EQ(ibge.CidadesEncontradas().front().Municipio, u"Belo Horizonte"_s);
    EXPECT_EQ(ibge.CidadesEncontradas().front().UF, u"MG"_s);
}

TEST_F(Consultas, IBGEAtualizadoPeloServicoFicaNoCache)
{
    QTemporaryDir pasta;
    const QString cache = pasta.filePath(u"KarvoIBGE.txt"_s);
    {
        TKarvoIBGE ibge;
        ibge.CacheArquivo = cache;
        ibge.URLBase = u"http://127.0.0.1:%1/ibge"_s.arg(gServidor->Porta());
        ibge.IgnorarCaixaEAcentos = true;
        // Not in the list the program carries: only the service knows it.
        EXPECT_EQ(ibge.BuscarPorCodigo(5101837), 0);
        ibge.Atualizar();
        ASSERT_EQ(ibge.BuscarPorCodigo(5101837), 1);
        EXPECT_EQ(ibge.CidadesEncontradas().front().UF, u"MT"_s);
    }
    // The cache file outlives the object that filled it.
    ASSERT_TRUE(QFile::exists(cache));
    // Empties the log, so any request from here on would show up.
    gServidor->Limpar();
    // A new search reads the cache: no request, the new municipality is there.
    TKarvoIBGE ibge;
    ibge.CacheArquivo = cache;
    // Port 1 has no listener, so a search that needed the network could not succeed.
    ibge.URLBase = u"http://127.0.0.1:1"_s;
    ibge.IgnorarCaixaEAcentos = true;
    ASSERT_EQ(ibge.BuscarPorNome(u"boa esperanca do norte"_s, u"MT"_s, true), 1);
    EXPECT_EQ(ibge.CidadesEncontradas().front().CodMunicipio, 5101837);
    EXPECT_EQ(ibge.CidadesEncontradas().front().Municipio, u"Boa Esperança do Norte"_s);
    // An older municipality is still found: the cache holds the whole list, not only the new
    // entry.
    EXPECT_EQ(ibge.BuscarPorNome(u"belo horizonte"_s, u"MG"_s, true), 1);
    EXPECT_TRUE(gServidor->Registro().isEmpty());
}

TEST_F(Consultas, IBGESemRedeMantemALista)
{
    TKarvoIBGE ibge;
    ibge.CacheArquivo.clear();
    ibge.URLBase = u"http://127.0.0.1:1"_s;
    ibge.TimeOut = 1500;
    // A failed update throws EKarvoHTTPException and leaves the list already held usable, as the
    // search for 3550308 shows.
    EXPECT_THROW(ibge.Atualizar(), EKarvoHTTPException);
    EXPECT_EQ(ibge.BuscarPorCodigo(3550308), 1);
}

} // namespace
