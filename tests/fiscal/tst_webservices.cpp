// The web-service framework, the events and the manifest component without
// network: address resource and redirections, schema lookup, SOAP envelope,
// result extraction, event identifiers and XML, the processed event, status
// sets and schema names. Exchanges go through the component's OnTransmit hook.

#include <functional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "fiscal/TArquivosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TDFeWebService.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TGeralConf.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TMDFeWebService.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TTimeZoneConf.h"
#include "security/TDFeSSL.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {
// A 44-digit manifest key shared by the event and exchange tests; the event identifiers, file
// names and protocols below are all built around it.
const QString Chave = u"35190311222333000181580010000000011000000017"_s;

// Runs AAcao and returns the text of the first EKarvoDFeException it throws, or "<nenhum erro>"
// when it throws nothing. Any other exception type is not caught and escapes to the test, so
// comparisons on the returned text cover only this exception family.
QString Mensagem(const std::function<void()>& AAcao)
{
    try {
        AAcao();
    } catch (const EKarvoDFeException& e) {
        return e.Message();
    }
    return u"<nenhum erro>"_s;
}

// Each test gets its own component in a fresh temporary directory, at layout version 3.00, with
// schemas from the source tree and RS as the state.
class Componente : public testing::Test
{
protected:
    // Gtest runs SetUp before every test of this class and of the classes derived from it.
    // Respostas calls it first and then overrides the state and the saving flags.
    void SetUp() override
    {
        // When the temporary directory cannot be created, the test stops here, before any path
        // built from it reaches the component.
        ASSERT_TRUE(FDir.isValid());
        auto& cfg = FMDFe.Configuracoes();
        cfg.Geral().SetVersaoDF(TVersaoMDFe::ve300);
        cfg.Arquivos().SetPathSchemas(QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00"_s);
        cfg.Arquivos().SetPathSalvar(FDir.path());
        // Names a services file that no test in this class creates under the temporary directory.
        cfg.Arquivos().SetIniServicos(FDir.filePath(u"nao-existe.ini"_s));
        cfg.WebServices().SetUF(u"RS"_s);
    }

    // Replaces the address resource by ATexto.
    void UsarServicos(const QString& ATexto)
    {
        // The text is split on line feeds into the parameter list, one ini line per entry, and
        // then reread. Entries left from an earlier load are replaced, not merged, so each call
        // must carry every section the test needs.
        FMDFe.Configuracoes().WebServices().Params() = ATexto.split(u'\n');
        FMDFe.LerParamsIni(true);
    }

    // Receives the files saved by the component and the schema folders built by the tests; it is
    // removed with the fixture.
    QTemporaryDir FDir;
    TKarvoMDFe FMDFe;
};
} // namespace

// Every state, in both environments, reaches the national authorizer's hosts
// through the built-in resource, at version 3.00.
TEST_F(Componente, RecursoEmbutidoAtendeTodosOsEstados)
{
    // The 27 state abbreviations, split on single spaces; the assertion below guards against a
    // typo that would drop or merge one.
    const QStringList ufs =
        u"AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR SC SP SE TO"_s.split(u' ');
    ASSERT_EQ(ufs.size(), 27);
    for (const QString& uf : ufs) {
        // LerServicoDeParams takes the version by reference and may lower it to the version of the
        // key it found, so v is reset before each lookup.
        double v = 3.00;
        EXPECT_EQ(
            FMDFe.LerServicoDeParams(u"MDFe"_s, uf, TpcnTipoAmbiente::taProducao, u"MDFeStatusServico"_s, v),
            u"https://mdfe.svrs.rs.gov.br/ws/mdfestatusservico/MDFeStatusServico.asmx"_s)
            << qPrintable(uf);
        EXPECT_DOUBLE_EQ(v, 3.00);
        v = 3.00;
        EXPECT_EQ(
            FMDFe.LerServicoDeParams(u"MDFe"_s, uf, TpcnTipoAmbiente::taHomologacao, u"RecepcaoEvento"_s, v),
            u"https://mdfe-homologacao.svrs.rs.gov.br/ws/mdferecepcaoevento/MDFeRecepcaoEvento.asmx"_s);
        v = 3.00;
        EXPECT_EQ(FMDFe.LerServicoDeParams(u"MDFe"_s, uf, TpcnTipoAmbiente::taHomologacao,
                                           u"MDFeRecepcaoSinc"_s, v),
                  u"https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx"_s);
    }
    // The distribution service is looked up once, for SP only. Its path differs in letter case
    // from the status service's path, and the comparison is exact.
    double v = 3.00;
    EXPECT_EQ(
        FMDFe.LerServicoDeParams(u"MDFe"_s, u"SP"_s, TpcnTipoAmbiente::taProducao, u"MDFeDistDFeInt"_s, v),
        u"https://mdfe.svrs.rs.gov.br/WS/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx"_s);
    EXPECT_EQ(FMDFe.URLQRCode(), u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode"_s);
}

// A services file on disk with a section for RS in homologation that redirects through Usar to
// LOCAL; its single key must win over the built-in address.
TEST_F(Componente, ArquivoDeServicosSubstituiORecurso)
{
    QFile f(FDir.filePath(u"servicos.ini"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The section name joins model, state and environment. H matches the homologation environment
    // set below, and RS comes from SetUp.
    f.write("[MDFe_RS_H]\nUsar=LOCAL\n[LOCAL]\nMDFeStatusServico_3.00=https://localhost:1/sta\n");
    f.close();
    FMDFe.Configuracoes().Arquivos().SetIniServicos(f.fileName());
    FMDFe.Configuracoes().WebServices().SetAmbiente(TpcnTipoAmbiente::taHomologacao);
    // Requested version 0, through the overload that takes a layout and fills url.
    double v = 0;
    QString url;
    FMDFe.LerServicoDeParams(TLayOutMDFe::LayMDFeStatusServico, v, url);
    EXPECT_EQ(url, u"https://localhost:1/sta"_s);
}

// One lookup case: Nome is the service key, Secao the state, Pedida the version asked for, URL the
// expected answer and Achada the version expected back in the by-reference argument.
struct TCasoServico
{
    const char* Nome;
    const char16_t* Secao;
    double Pedida;
    const char16_t* URL;
    double Achada;
};

// Runs the ChaveVersionada case once for each TCasoServico value listed below.
class Redirecionamento : public Componente, public testing::WithParamInterface<TCasoServico>
{
};

// A resource with a state served directly, a versioned fallback, a bare key
// and a redirection; versions settle on the key found (no schema for "Xyz").
TEST_P(Redirecionamento, ChaveVersionada)
{
    // RS has its own section, written in lower case. SC redirects to Nacional, which holds two
    // versioned keys and one key without a version. The line starting with ";" is a comment in the
    // resource.
    UsarServicos(u"; comentario\n[mdfe_rs_p]\nXyz_3.00=direto\n[MDFe_SC_P]\nusar=Nacional\n[Nacional]\n"
                 "Xyz_1.00=um\nXyz_2.50=dois-e-meio\nSemVersao=bare\n"_s);
    // Each case resolves the key, then checks both the returned text and the version written back
    // through v.
    const TCasoServico& c = GetParam();
    double v = c.Pedida;
    EXPECT_EQ(FMDFe.LerServicoDeParams(u"MDFe"_s, QString::fromUtf16(c.Secao), TpcnTipoAmbiente::taProducao,
                                       QString::fromLatin1(c.Nome), v),
              QString::fromUtf16(c.URL));
    // When the key found carries no version, the requested version comes back unchanged, as in the
    // SemVersao case.
    EXPECT_DOUBLE_EQ(v, c.Achada);
}

// Worked case: SC asks for Xyz at 3.00; Nacional holds 1.00 and 2.50, so the highest version not
// above 3.00 wins, returning "dois-e-meio" with v = 2.50. At 2.00 only 1.00 qualifies. The last
// case shows that key and state match whatever their letter case.
INSTANTIATE_TEST_SUITE_P(
    Casos, Redirecionamento,
    testing::Values(TCasoServico{"Xyz", u"RS", 3.00, u"direto", 3.00},      // own address, no Usar followed
                    TCasoServico{"Xyz", u"SC", 3.00, u"dois-e-meio", 2.50}, // highest version not above 3.00
                    TCasoServico{"Xyz", u"SC", 2.00, u"um", 1.00},
                    TCasoServico{"SemVersao", u"SC", 3.00, u"bare", 3.00}, // bare key; the request stays
                    TCasoServico{"xyz", u"sc", 1.00, u"um", 1.00}));       // names without case

// Each call provokes one failure of the resource lookup and checks the exact message text,
// including the resource name reported for the built-in text.
TEST_F(Componente, MensagensDoRecurso)
{
    // RS redirects A to B and B to "a". Since section names match regardless of case, "a" leads
    // back to A and closes the loop. SC points to a section that does not exist. PR exists but
    // lacks key S.
    UsarServicos(
        u"[MDFe_RS_P]\nUsar=A\n[A]\nUsar=B\n[B]\nUsar=a\n[MDFe_SC_P]\nUsar=Falta\n[MDFe_PR_P]\nOutro_3.00=x\n"_s);
    double v = 3.00;
    // The loop is reported by the section name as written in the last Usar, "a", not by the A it
    // matches.
    EXPECT_EQ(Mensagem([&] {
                  FMDFe.LerServicoDeParams(u"MDFe"_s, u"RS"_s, TpcnTipoAmbiente::taProducao, u"S"_s, v);
              }),
              u"Redirecionamento circular detectado: Sessão \"a\" no arquivo \"KarvoMDFeServicos\""_s);
    EXPECT_EQ(Mensagem([&] {
                  FMDFe.LerServicoDeParams(u"MDFe"_s, u"SC"_s, TpcnTipoAmbiente::taProducao, u"S"_s, v);
              }),
              u"Sessão \"Falta\", não encontrada no arquivo \"KarvoMDFeServicos\""_s);
    EXPECT_EQ(
        Mensagem(
            [&] { FMDFe.LerServicoDeParams(u"MDFe"_s, u"PR"_s, TpcnTipoAmbiente::taProducao, u"S"_s, v); }),
        u"URL para o serviço \"S\" não encontrada na sessão \"MDFe_PR_P\" no arquivo \"KarvoMDFeServicos\""_s);
    // An empty model is rejected before the state or the service is examined.
    EXPECT_EQ(
        Mensagem([&] { FMDFe.LerServicoDeParams(u""_s, u"PR"_s, TpcnTipoAmbiente::taProducao, u"S"_s, v); }),
        u"ModeloDFe não pode ser vazio"_s);
    EXPECT_EQ(Mensagem([&] {
                  FMDFe.LerServicoDeParams(u"MDFe"_s, u""_s, TpcnTipoAmbiente::taProducao, u"S"_s, v);
              }),
              u"UF não pode ser vazia"_s);
}

// Schema lookup by prefix and version, over empty files: only the names matter to
// LocalizarArquivoSchema.
TEST_F(Componente, ArquivoDeSchemaCaiParaAVersaoAnterior)
{
    QDir d(FDir.path());
    d.mkdir(u"xsd"_s);
    // Two lower-case versions, one upper-case name and one file that does not follow the
    // prefix_vN.NN pattern.
    for (const QString& n : {u"abc_v1.00.xsd"_s, u"abc_v2.00.xsd"_s, u"ABC_v4.00.xsd"_s, u"outro.xsd"_s}) {
        QFile f(d.filePath(u"xsd/"_s + n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FMDFe.Configuracoes().Arquivos().SetPathSchemas(d.filePath(u"xsd"_s));
    // Asked for 3.00 with 1.00, 2.00 and 4.00 present, the lookup takes 2.00, the highest not
    // above the request, and writes 2.00 back into v.
    double v = 3.00;
    EXPECT_TRUE(FMDFe.LocalizarArquivoSchema(u"abc"_s, v).endsWith(u"/abc_v2.00.xsd"_s));
    EXPECT_DOUBLE_EQ(v, 2.00);
    // 4.00 matches the upper-case ABC file, so the prefix is compared without regard to case.
    v = 4.00;
    EXPECT_TRUE(FMDFe.LocalizarArquivoSchema(u"abc"_s, v).endsWith(u"/ABC_v4.00.xsd"_s));
    // Below every version present there is no fallback: the result is empty and v is set to 0.
    v = 0.5;
    EXPECT_TRUE(FMDFe.LocalizarArquivoSchema(u"abc"_s, v).isEmpty());
    EXPECT_DOUBLE_EQ(v, 0.0);

    d.mkdir(u"vazia"_s);
    FMDFe.Configuracoes().Arquivos().SetPathSchemas(d.filePath(u"vazia"_s));
    // A folder without any schema file raises an error instead of returning empty. The message
    // ends with CRLF and the folder path with a trailing slash.
    v = 3.00;
    EXPECT_EQ(Mensagem([&] { FMDFe.LocalizarArquivoSchema(u"abc"_s, v); }),
              u"Nenhum arquivo de Schema encontrado na pasta: \r\n"_s + d.filePath(u"vazia/"_s));
}

// One status call for RS: the envelope as it travels, the extraction of a
// prefixed result with entities, and the four files named by the time prefix.
TEST_F(Componente, StatusServicoEnvelopeRespostaEArquivos)
{
    // Production plus saving: the RS status address comes from the built-in resource, and every
    // exchange is written to the temporary directory.
    FMDFe.Configuracoes().WebServices().SetAmbiente(TpcnTipoAmbiente::taProducao);
    FMDFe.Configuracoes().WebServices().SetSalvar(true);
    QByteArray enviado;
    QString url, acao;
    // The hook stands in for the network. It records the envelope, URL and SOAP action, reports
    // HTTP 200 with internal code 0, and returns a reply whose result element carries a namespace
    // prefix and HTML entities.
    FMDFe.OnTransmit = [&](const QByteArray& env, const QString& u, const QString&, const QString& a,
                           int& http, int& interno) {
        enviado = env;
        url = u;
        acao = a;
        http = 200;
        interno = 0;
        return QByteArray(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope><soap:Body>"
            "<ns2:mdfeStatusServicoMDFResult xmlns:ns2=\"x\"><retConsStatServMDFe versao=\"3.00\">"
            "<tpAmb>1</tpAmb><verAplic>RS1</verAplic><cStat>107</cStat><xMotivo>Servi&ccedil;o em "
            "Opera&ccedil;&atilde;o</xMotivo><cUF>43</cUF><dhRecbto>2024-07-10T10:11:12-03:00</dhRecbto>"
            "<tMed>2</tMed><xObs>A &amp; B</xObs></retConsStatServMDFe></ns2:mdfeStatusServicoMDFResult>"
            "</soap:Body></soap:Envelope>");
    };
    // One status call goes through envelope building, the hook, result extraction and decoding.
    // Its success is asserted before any field is checked.
    TMDFeStatusServico& s = FMDFe.WebServices().StatusServico();
    ASSERT_TRUE(s.Executar());
    const QString ns = u"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico"_s;
    // cUF 43 in the header follows from the RS state. versaoDados and versao come from the 3.00
    // layout, and tpAmb 1 from production.
    EXPECT_EQ(
        QString::fromUtf8(enviado),
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/"
        "XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:soap12=\"http://www.w3.org/"
        "2003/05/soap-envelope\"><soap12:Header><mdfeCabecMsg xmlns=\""_s +
            ns +
            u"\"><cUF>43</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg></soap12:Header><soap12:Body>"
            "<mdfeDadosMsg xmlns=\""_s +
            ns +
            u"\"><consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>1"
            "</tpAmb><xServ>STATUS</xServ></consStatServMDFe></mdfeDadosMsg></soap12:Body></soap12:Envelope>"_s);
    EXPECT_EQ(url, u"https://mdfe.svrs.rs.gov.br/ws/mdfestatusservico/MDFeStatusServico.asmx"_s);
    // The SOAP action is the service namespace followed by "/mdfeStatusServicoMDF".
    EXPECT_EQ(acao, ns + u"/mdfeStatusServicoMDF"_s);
    EXPECT_EQ(s.cStat, 107);
    // The entities in xMotivo are decoded to accented letters. Msg joins xMotivo and xObs with
    // CRLF, and xObs has its "&amp;" decoded to "&".
    EXPECT_EQ(s.xMotivo, u"Serviço em Operação"_s);
    EXPECT_EQ(s.Msg, u"Serviço em Operação\r\nA & B"_s);
    EXPECT_EQ(s.TMed, 2);
    EXPECT_TRUE(s.RetWS.startsWith("<retConsStatServMDFe"));
    // After the call the component's status returns to idle.
    EXPECT_EQ(FMDFe.Status(), TStatusKarvoMDFe::stMDFeIdle);

    // Saving produced exactly four XML files: the request and the reply, each as data and as full
    // SOAP envelope.
    QStringList arquivos = QDir(FDir.path()).entryList({u"*.xml"_s}, QDir::Files);
    ASSERT_EQ(arquivos.size(), 4) << qPrintable(arquivos.join(u' '));
    // Request and reply of one exchange share their name up to the file's kind.
    const QStringList pedidos = arquivos.filter(QRegularExpression(u"-ped-sta\\.xml$"_s));
    ASSERT_EQ(pedidos.size(), 1) << qPrintable(arquivos.join(u' '));
    // The common prefix is recovered by removing "-ped-sta.xml" from the request's name. For
    // example, a request file "X-ped-sta.xml" gives prefix "X", and all four names must start with
    // it.
    const QString prefixo = pedidos.first().chopped(QStringLiteral("-ped-sta.xml").size());
    for (const QString& sufixo :
         {u"-ped-sta.xml"_s, u"-ped-sta-soap.xml"_s, u"-sta.xml"_s, u"-sta-soap.xml"_s})
        EXPECT_TRUE(arquivos.contains(prefixo + sufixo)) << qPrintable(sufixo);
}

// A transport failure: the hook returns an empty reply with internal code 7. The service's
// description leads the raised message.
TEST_F(Componente, FalhaDeTransmissaoLevaOTextoDoServico)
{
    FMDFe.OnTransmit = [](const QByteArray&, const QString&, const QString&, const QString&, int&,
                          int& interno) {
        interno = 7;
        return QByteArray();
    };
    // General saving is switched off for this test.
    FMDFe.Configuracoes().Geral().SetSalvar(false);
    EXPECT_EQ(
        Mensagem([&] { FMDFe.WebServices().StatusServico().Executar(); }),
        u"WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\nErro ao Transmitir"_s);
    EXPECT_EQ(FMDFe.Status(), TStatusKarvoMDFe::stMDFeIdle);

    int tentativas = 0;
    // The error hook asks for a retry while ++tentativas < 3: true after the first and second
    // failures, false after the third. The call still ends in an exception, and the hook has run
    // exactly three times.
    FMDFe.OnTransmitError = [&](int, int, const QString&, const QByteArray&, const QString&, bool&,
                                bool& retentar) { retentar = ++tentativas < 3; };
    EXPECT_NE(Mensagem([&] { FMDFe.WebServices().StatusServico().Executar(); }), u"<nenhum erro>"_s);
    EXPECT_EQ(tentativas, 3);
}

TEST(DFeWebService, ExtracaoEDecodificacao)
{
    // The result tag is found regardless of prefix and letter case, attributes included. Its inner
    // text, markup and all, is returned without decoding.
    EXPECT_EQ(TDFeWebService::SepararDados("<a><NS2:Res attr=\"1\">x<b/>y</ns2:res></a>", u"Res"_s),
              "x<b/>y");
    // "ResX" does not count as a Res element, so the search moves past it to the real "<Res>".
    EXPECT_EQ(TDFeWebService::SepararDados("<ResX>n</ResX><Res>s</Res>", u"Res"_s), "s");
    // An opening tag without its closing one yields an empty result, not the text up to the end.
    EXPECT_TRUE(TDFeWebService::SepararDados("<Res>aberto", u"Res"_s).isEmpty());
    // Named and numeric entities are both decoded; "&#39;" and "&apos;" each become an apostrophe.
    EXPECT_EQ(
        TDFeWebService::DecodificarRetorno("&lt;x&gt; &quot;&#39;&apos; &Aacute;&ccedil;&otilde;&Uuml;"),
        u"<x> \"'' ÁçõÜ"_s);
}

// A bare TDFeWebService, without a header element, shows the envelope's default shape and the lack
// of a URL for the base class.
TEST(DFeWebService, EnvelopeSemCabecalhoEAcaoAsterisco)
{
    TKarvoMDFe mdfe;
    TDFeWebService ws(mdfe);
    // With HeaderElement empty, the envelope has no soap12:Header at all. The data wrapper is
    // nfeDadosMsg in the Servico namespace, and no XML declaration comes first.
    ws.HeaderElement.clear();
    ws.Servico = u"urn:s"_s;
    ws.DadosMsg = "<d/>";
    EXPECT_EQ(ws.MontarEnvelope(),
              u"<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/"
              "2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"urn:s\"><d/></nfeDadosMsg>"
              "</soap12:Body></soap12:Envelope>"_s);
    // Executar on the base class fails because it has no URL to define and names the class in the
    // message.
    EXPECT_EQ(Mensagem([&] { ws.Executar(); }), u"DefinirURL não implementado para: TDFeWebService"_s);
}

// Gravar writes under the configured save path.
TEST_F(Componente, GravarAcrescentaDeclaracaoERetiraMarcador)
{
    // The "<->" marker is removed wherever it occurs: "x<-><->y" loses both and becomes "xy", and
    // the declaration is added in front.
    ASSERT_TRUE(FMDFe.Gravar(u"a.xml"_s, "<a>x<-><->y</a>"));
    QFile f(FDir.filePath(u"a.xml"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>xy</a>");
    // With no file name and no log handler, Gravar raises the error.
    EXPECT_EQ(Mensagem([&] { FMDFe.Gravar(QString(), "<a/>"); }),
              u"Erro ao salvar.\r\nNome de arquivo não informado"_s);
    bool tratado = false;
    // Once OnGerarLog marks the message as handled, Gravar returns false instead of throwing, and
    // the message passed to the handler starts with "ERRO: ".
    FMDFe.OnGerarLog = [&](const QString& m, bool& t) {
        tratado = m.startsWith(u"ERRO: "_s);
        t = true;
    };
    EXPECT_FALSE(FMDFe.Gravar(QString(), "<a/>"));
    EXPECT_TRUE(tratado);
}

// Conversions between event types, their six-digit codes, folder names and descriptions, in both
// directions.
TEST(TpcnTpEvento, CodigosEPastas)
{
    // The unmapped type writes as "-99999", and an unknown code reads back as teNaoMapeado.
    EXPECT_EQ(TpEventoToStr(TpcnTpEvento::teNaoMapeado), u"-99999"_s);
    EXPECT_EQ(TpEventoToStr(TpcnTpEvento::teCancelamento), u"110111"_s);
    EXPECT_EQ(TpEventoToStr(TpcnTpEvento::teautorizadoServMultimodal), u"440160"_s);
    EXPECT_EQ(StrToTpEvento(u"110112"_s), TpcnTpEvento::teEncerramento);
    EXPECT_EQ(StrToTpEvento(u"999999"_s), TpcnTpEvento::teNaoMapeado);
    EXPECT_EQ(TpEventoToDescPasta(TpcnTpEvento::teInclusaoCondutor), u"InclusaoCondutor"_s);
    EXPECT_EQ(TpEventoToDescPasta(TpcnTpEvento::teautorizadoRedespIntermed), u"AutorizadoRedespIntermed"_s);
    // Every code converts back to its own value (codes are unique).
    for (int i = 0; i < QuantidadeTpEvento; ++i) {
        const auto t = static_cast<TpcnTpEvento>(i);
        if (t == TpcnTpEvento::teNaoEmbarque) // its code is the manifest's DF-e inclusion
            continue;
        EXPECT_EQ(StrToTpEvento(TpEventoToStr(t)), t) << i;
    }
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(TpcnTpEvento::teCancelamento), u"CANCELAMENTO DO MDF-e"_s);
    // teGTV has no description of its own and falls back to "Não Definido".
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(TpcnTpEvento::teGTV), u"Não Definido"_s);
}

// A cancellation event in homologation, used as the base for the single-event tests; each test
// alters only the fields it needs.
class Evento : public testing::Test
{
protected:
    void SetUp() override
    {
        // TTimeZoneConf is reached through Instancia(), shared by every test. TearDown puts system
        // detection back so later tests are not left in PCN mode.
        TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
        FEvento.Versao = u"3.00"_s;
        TInfEvento& e = FEvento.Evento.Add().InfEvento;
        e.chMDFe = Chave;
        // The CNPJ is given formatted; the writer must strip it to its 14 digits.
        e.CNPJCPF = u"11.222.333/0001-81"_s;
        e.tpAmb = TpcnTipoAmbiente::taHomologacao;
        e.dhEvento = QDateTime(QDate(2019, 1, 15), QTime(10, 0));
        e.tpEvento = TpcnTpEvento::teCancelamento;
        e.nSeqEvento = 1;
        e.detEvento.nProt = u"935190000000001"_s;
        e.detEvento.xJust = u"Erro na digitacao dos dados"_s;
    }
    void TearDown() override { TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzSistema); }
    TInfEvento& Ev() { return FEvento.Evento[0].InfEvento; }
    // Gerador() is called through a const_cast, so a const accessor can read the generated text.
    QString Xml() const { return const_cast<TEventoMDFe&>(FEvento).Gerador().ArquivoFormatoXML; }
    TEventoMDFe FEvento;
};

// The full cancellation document, checked character by character.
TEST_F(Evento, CancelamentoCompleto)
{
    EXPECT_TRUE(FEvento.GerarXML()) << qPrintable(FEvento.Gerador().ListaDeAlertas.join(u'\n'));
    // Id = "ID" + event code 110111 + the 44-digit key + the sequence 1 padded to two digits,
    // "01".
    EXPECT_EQ(Ev().Id, u"ID110111"_s + Chave + u"01"_s);
    // cOrgao 35 appears although the fixture never sets it, and the offset -02:00 comes out of PCN
    // time zone detection for the event's time.
    EXPECT_EQ(
        Xml(),
        u"<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><infEvento Id=\"ID110111"_s +
            Chave + u"01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chMDFe>"_s + Chave +
            u"</chMDFe><dhEvento>2019-01-15T10:00:00-02:00</dhEvento><tpEvento>110111</tpEvento>"
            "<nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\"><evCancMDFe><descEvento>"
            "Cancelamento</descEvento><nProt>935190000000001</nProt><xJust>Erro na digitacao dos dados"
            "</xJust></evCancMDFe></detEvento></infEvento></eventoMDFe>"_s);
    // At event version 1.00 the same time is written without any offset.
    FEvento.Versao = u"1.00"_s;
    FEvento.GerarXML();
    EXPECT_TRUE(Xml().contains(u"<dhEvento>2019-01-15T10:00:00</dhEvento>"_s));
}

// Closing and then driver inclusion, on the same event object, in sequence.
TEST_F(Evento, EncerramentoCpfEInclusao)
{
    Ev().tpEvento = TpcnTpEvento::teEncerramento;
    Ev().nSeqEvento = 2;
    // An explicit cOrgao of 43 replaces the value the cancellation received without setting it.
    Ev().setcOrgao(43);
    Ev().detEvento.dtEnc = QDate(2019, 1, 16);
    Ev().detEvento.cUF = 33;
    Ev().detEvento.cMun = 3304557;
    // A CPF is written under the CPF tag once its dots and dash are removed.
    Ev().CNPJCPF = u"123.456.789-09"_s;
    EXPECT_TRUE(FEvento.GerarXML()) << qPrintable(FEvento.Gerador().ListaDeAlertas.join(u'\n'));
    EXPECT_EQ(Ev().Id, u"ID110112"_s + Chave + u"02"_s);
    EXPECT_TRUE(Xml().contains(u"<cOrgao>43</cOrgao>"_s));
    EXPECT_TRUE(Xml().contains(u"<CPF>12345678909</CPF>"_s));
    EXPECT_TRUE(
        Xml().contains(u"<evEncMDFe><descEvento>Encerramento</descEvento><nProt>935190000000001</nProt>"
                       "<dtEnc>2019-01-16</dtEnc><cUF>33</cUF><cMun>3304557</cMun></evEncMDFe>"_s));

    // With the document cleared, neither CNPJ nor CPF is written for the issuer. The check for
    // "<CPF>1" targets the former issuer CPF, 12345678909, because the driver's CPF starts with 5.
    Ev().CNPJCPF.clear();
    Ev().tpEvento = TpcnTpEvento::teInclusaoCondutor;
    Ev().detEvento.xNome = u"OUTRO CONDUTOR"_s;
    Ev().detEvento.CPF = u"52998224725"_s;
    // "Inclusao Condutor" fits the description's 5 to 60 characters.
    EXPECT_TRUE(FEvento.GerarXML()) << qPrintable(FEvento.Gerador().ListaDeAlertas.join(u'\n'));
    EXPECT_FALSE(Xml().contains(u"<CPF>1"_s));
    EXPECT_FALSE(Xml().contains(u"<CNPJ>"_s));
    EXPECT_TRUE(
        Xml().contains(u"<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor><xNome>"
                       "OUTRO CONDUTOR</xNome><CPF>52998224725</CPF></condutor></evIncCondutorMDFe>"_s));
}

// Three local checks in one generation. The key has 43 digits, one short, and the CNPJ differs
// from the fixture's only in its last digit.
TEST_F(Evento, AlertasDeChaveDocumentoEId)
{
    // A short key breaks the event Id as well as the key check, so the alert list holds the Id
    // alert and the key alert.
    Ev().chMDFe = u"3519031122233300018158001000000001100000001"_s; // 43 digits
    Ev().CNPJCPF = u"11222333000182"_s;
    // Generation fails when any alert is raised, and the alerts are collected rather than thrown.
    EXPECT_FALSE(FEvento.GerarXML());
    const QString alertas = FEvento.Gerador().ListaDeAlertas.join(u'\n');
    EXPECT_TRUE(alertas.contains(u"ID de Evento inválido"_s)) << qPrintable(alertas);
    EXPECT_TRUE(alertas.contains(u"Chave de MDFe inválida"_s));
    EXPECT_TRUE(alertas.contains(u"Conteúdo inválido"_s));
}

TEST_F(Evento, LeituraDoEventoProcessadoEDeDoisResultados)
{
    ASSERT_TRUE(FEvento.GerarXML());
    const QString evento = Xml();
    // Cuts the infEvento element out of the generated event. 12 is the length of "</infEvento>",
    // so the cut ends just after the closing tag.
    const QString infEvento =
        evento.mid(evento.indexOf(u"<infEvento"_s),
                   evento.indexOf(u"</infEvento>"_s) + 12 - evento.indexOf(u"<infEvento"_s));
    // A registration result for the event with cStat 135 and protocol 935190000000002.
    const QString ret1 =
        u"<infEvento Id=\"ID1\"><tpAmb>2</tpAmb><verAplic>RS1</verAplic><cOrgao>35</cOrgao>"
        "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chMDFe>"_s +
        Chave +
        u"</chMDFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>"
        "2019-01-15T10:05:00-03:00</dhRegEvento><nProt>935190000000002</nProt></infEvento>"_s;
    // Wraps the signed event and its result as procEventoMDFe. The three signature parts are
    // placed inside a Signature element in the xmldsig namespace.
    const QByteArray proc = TMDFeEnvEvento::MontarProcEvento(
        u"3.00"_s, u"http://www.portalfiscal.inf.br/mdfe"_s, infEvento, u"<SignedInfo>s</SignedInfo>"_s,
        u"<SignatureValue>v</SignatureValue>"_s, u"<KeyInfo>k</KeyInfo>"_s, ret1);
    EXPECT_EQ(
        proc,
        (u"<procEventoMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><eventoMDFe "
         "versao=\"3.00\">"_s +
         infEvento +
         u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>s</SignedInfo>"
         "<SignatureValue>v</SignatureValue><KeyInfo>k</KeyInfo></Signature></eventoMDFe><retEventoMDFe "
         "versao=\"3.00\">"_s +
         ret1 + u"</retEventoMDFe></procEventoMDFe>"_s)
            .toUtf8());

    TEventoMDFe lido;
    // Reading the processed event fills the event, its signature value and its result into a
    // single collection item.
    ASSERT_TRUE(lido.LerXMLFromString(QString::fromUtf8(proc)));
    ASSERT_EQ(lido.Evento.Count(), 1);
    const TInfEventoCollectionItem& item = lido.Evento[0];
    EXPECT_EQ(item.InfEvento.Id, Ev().Id);
    EXPECT_EQ(item.InfEvento.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(item.InfEvento.detEvento.xJust, u"Erro na digitacao dos dados"_s);
    EXPECT_EQ(item.InfEvento.versaoEvento, u"3.00"_s);
    EXPECT_EQ(item.signature.SignatureValue, u"v"_s);
    EXPECT_EQ(item.RetInfEvento.nProt, u"935190000000002"_s);
    EXPECT_EQ(item.RetInfEvento.cStat, 135);

    TRetEventoMDFe r;
    // Two results under one retEnvEvento; the second is the first with 135 replaced by 136 and its
    // reason replaced.
    r.Leitor().setArquivo(
        u"<retEnvEvento versao=\"3.00\">"_s + ret1 +
        QString(ret1).replace(u"135"_s, u"136"_s).replace(u"Evento registrado"_s, u"Segundo"_s) +
        u"</retEnvEvento>"_s);
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.retEvento.Count(), 2);
    // Both results are kept in retEvento, but the top-level cStat and xMotivo hold the last one
    // read, 136 and "Segundo".
    EXPECT_EQ(r.cStat, 136);
    EXPECT_EQ(r.xMotivo, u"Segundo"_s);
    EXPECT_EQ(r.versao, u"3.00"_s);
}

TEST_F(Evento, NomeDoArquivoEIni)
{
    // The closing event's file name is the key plus "-ped-eve.xml".
    EXPECT_EQ(FEvento.ObterNomeArquivo(TpcnTpEvento::teEncerramento), Chave + u"-ped-eve.xml"_s);
    // Correction letters have no file name here and raise an error instead.
    EXPECT_EQ(Mensagem([&] { FEvento.ObterNomeArquivo(TpcnTpEvento::teCCe); }),
              u"Obter nome do arquivo de Evento não Implementado!"_s);
    // The section EVENTO002 has chMDFe "FIM", and after reading only one event remains, from
    // EVENTO001.
    ASSERT_TRUE(FEvento.LerFromIni(u"[EVENTO]\nidLote=7\n[EVENTO001]\nchMDFe="_s + Chave +
                                   u"\ntpEvento=110112\ncMun=3304557\n[EVENTO002]\nchMDFe=FIM\n"_s));
    EXPECT_EQ(FEvento.idLote, 7);
    ASSERT_EQ(FEvento.Evento.Count(), 1);
    // nSeqEvento is absent from the ini and is read back as 1.
    EXPECT_EQ(FEvento.Evento[0].InfEvento.nSeqEvento, 1);
    EXPECT_EQ(FEvento.Evento[0].InfEvento.detEvento.cMun, 3304557);
}

// Today's manifest events: codes, texts, identifiers, details written,
// checked against their own schema files and read back.
TEST(TpcnTpEvento, EventosDoManifestoAntesDaListaToda)
{
    // The enumeration has 58 event types; a new type changes this count, and the round-trip loop
    // above then covers it as well.
    EXPECT_EQ(QuantidadeTpEvento, 58);
    // For each event: its code, folder name, short description (written as descEvento) and long
    // description.
    const struct
    {
        TpcnTpEvento Tipo;
        const char16_t* Codigo;
        const char16_t* Pasta;
        const char16_t* Desc;
        const char16_t* Descricao;
    } casos[] = {
        {TpcnTpEvento::teInclusaoDFe, u"110115", u"InclusaoDFe", u"Inclusao DF-e", u"INCLUSÃO DE DF-e"},
        {TpcnTpEvento::tePagamentoOperacao, u"110116", u"PagamentoOperacao", u"Pagamento Operacao MDF-e",
         u"PAGAMENTO DA OPERAÇÃO DE TRANSPORTE"},
        {TpcnTpEvento::teConfirmaServMDFe, u"110117", u"ConfirmaServMDFe", u"Confirmacao Servico Transporte",
         u"CONFIRMAÇÃO DO SERVIÇO DE TRANSPORTE"},
        {TpcnTpEvento::teAlteracaoPagtoServMDFe, u"110118", u"AlteracaoPagtoServMDFe",
         u"Alteracao Pagamento Servico MDFe", u"ALTERAÇÃO DO PAGAMENTO DO SERVIÇO DE TRANSPORTE"},
        {TpcnTpEvento::teEncerramentoFisco, u"310112", u"EncerramentoFisco", u"", u"ENCERRAMENTO PELO FISCO"},
    };
    for (const auto& c : casos) {
        const QString codigo = QString::fromUtf16(c.Codigo);
        EXPECT_EQ(TpEventoToStr(c.Tipo), codigo);
        EXPECT_EQ(StrToTpEvento(codigo), c.Tipo) << qPrintable(codigo);
        EXPECT_EQ(TpEventoToDescPasta(c.Tipo), QString::fromUtf16(c.Pasta));
        TInfEvento ev;
        ev.tpEvento = c.Tipo;
        EXPECT_EQ(ev.DescEvento(), QString::fromUtf16(c.Desc));
        EXPECT_EQ(TInfEvento::DescricaoTipoEvento(c.Tipo), QString::fromUtf16(c.Descricao));
    }
    // 110115 read from a stored event is the DF-e inclusion, not the other kind's event.
    EXPECT_EQ(StrToTpEvento(u"110115"_s), TpcnTpEvento::teInclusaoDFe);
    // The schema is chosen from the tpEvento found in the text; a fragment is enough, without a
    // closing tag.
    EXPECT_EQ(TKarvoMDFe::IdentificaSchema(u"<infEvento><tpEvento>110115</tpEvento>"_s),
              TSchemaMDFe::schevInclusaoDFeMDFe);
}

TEST(KarvoMDFe, SchemaDoDetalhePorTipoDeEvento)
{
    // Codes outside the seven with a detail schema, known or not, map to schErro.
    const std::pair<const char16_t*, TSchemaMDFe> casos[] = {
        {u"110111", TSchemaMDFe::schevCancMDFe},
        {u"110112", TSchemaMDFe::schevEncMDFe},
        {u"110114", TSchemaMDFe::schevIncCondutorMDFe},
        {u"110115", TSchemaMDFe::schevInclusaoDFeMDFe},
        {u"110116", TSchemaMDFe::schevPagtoOperMDFe},
        {u"110117", TSchemaMDFe::schevConfirmaServMDFe},
        {u"110118", TSchemaMDFe::schevAlteracaoPagtoServMDFe},
        {u"310620", TSchemaMDFe::schErro},
        {u"999999", TSchemaMDFe::schErro},
    };
    TKarvoMDFe mdfe;
    mdfe.Configuracoes().Arquivos().SetPathSchemas(QStringLiteral(KARVO_SOURCE_DIR) +
                                                   u"/schemas/MDFe/3.00"_s);
    for (const auto& [codigo, schema] : casos) {
        EXPECT_EQ(TKarvoMDFe::IdentificaSchema(u"<infEvento><tpEvento>"_s + QString::fromUtf16(codigo) +
                                               u"</tpEvento>"_s),
                  schema)
            << qPrintable(QString::fromUtf16(codigo));
        // Only the cases with a detail schema are checked for a file in the 3.00 package.
        if (schema != TSchemaMDFe::schErro) { // every detail schema is a file of the package
            EXPECT_TRUE(QFile::exists(mdfe.GerarNomeArqSchemaEvento(schema, 3.0)))
                << qPrintable(mdfe.GerarNomeArqSchemaEvento(schema, 3.0));
        }
    }
}

namespace {
// A valid NF-e key built by MontarChaveAcesso, for the inclusion events and for the spoiled key in
// AlertasDosDetalhesDeHoje.
const QString ChaveNFe1 = MontarChaveAcesso(35, QDateTime(QDate(2026, 11, 30), QTime(8, 0)),
                                            u"11222333000181"_s, 1, 123, 1, 1000123, 55);

// Fills one payment group consistently. The single freight component equals vContrato, 1500.5, and
// the advance of 100 plus the single installment of 1400.5 also adds up to 1500.5.
void PreencherPagamento(TinfPagCollectionItem& p)
{
    p.xNome = u"CONTRATANTE DO FRETE LTDA"_s;
    p.CNPJCPF = u"11222333000181"_s;
    auto& comp = p.Comp.Add();
    comp.tpComp = TTipoCompMDFe::tcpFrete;
    comp.vComp = 1500.5;
    p.vContrato = 1500.5;
    p.indAltoDesemp = TIndicador::tiSim; // never written in an event
    p.indPag = TIndPagMDFe::ipPrazo;
    p.vAdiant = 100;
    auto& parcela = p.infPrazo.Add();
    parcela.nParcela = 1;
    parcela.dVenc = QDate(2026, 12, 30);
    parcela.vParcela = 1400.5;
    // The only banking detail is a PIX key; the round-trip test compares it after reading.
    p.infBanc.PIX = u"financeiro@contratante.com.br"_s;
}

// One event of each of today's types, ready to be written.
class EventoDeHoje : public testing::TestWithParam<TpcnTpEvento>
{
protected:
    // The event type comes from the test parameter, and the switch fills only the details that
    // type requires. Confirmation of service adds nothing beyond nProt.
    void SetUp() override
    {
        FEvento.Versao = u"3.00"_s;
        TInfEvento& e = FEvento.Evento.Add().InfEvento;
        e.setcOrgao(35);
        e.tpAmb = TpcnTipoAmbiente::taHomologacao;
        e.CNPJCPF = u"11222333000181"_s;
        e.chMDFe = Chave;
        e.dhEvento = QDateTime(QDate(2026, 12, 5), QTime(10, 0));
        e.tpEvento = GetParam();
        e.nSeqEvento = 1;
        TDetEvento& d = e.detEvento;
        d.nProt = u"935190000000001"_s;
        switch (GetParam()) {
        case TpcnTpEvento::teEncerramento:
            d.dtEnc = QDate(2026, 12, 5);
            // State 99 with municipality 9999999 is the combination that
            // EncerramentoPorTerceiroNoExteriorEProprioSemIndicador names as abroad.
            d.cUF = 99;
            d.cMun = 9999999;
            d.indEncPorTerceiro = TIndicador::tiSim;
            break;
        // Two documents, each with its unloading municipality; the second key is built for another
        // state and number.
        case TpcnTpEvento::teInclusaoDFe: {
            d.cMunCarrega = 3550308;
            d.xMunCarrega = u"SAO PAULO"_s;
            auto& a = d.infDoc.Add();
            a.cMunDescarga = 3304557;
            a.xMunDescarga = u"RIO DE JANEIRO"_s;
            a.chNFe = ChaveNFe1;
            auto& b = d.infDoc.Add();
            b.cMunDescarga = 3106200;
            b.xMunDescarga = u"BELO HORIZONTE"_s;
            b.chNFe = MontarChaveAcesso(31, QDateTime(QDate(2026, 12, 1), QTime(8, 0)), u"11222333000181"_s,
                                        1, 77, 1, 12345678, 55);
            break;
        }
        case TpcnTpEvento::tePagamentoOperacao:
            d.infViagens.qtdViagens = 12;
            d.infViagens.nroViagem = 3;
            PreencherPagamento(d.infPag.Add());
            break;
        case TpcnTpEvento::teAlteracaoPagtoServMDFe:
            PreencherPagamento(d.infPag.Add());
            break;
        default:
            break;
        }
    }

    // The single event added in SetUp.
    TInfEvento& Ev() { return FEvento.Evento[0].InfEvento; }
    QString Xml() { return FEvento.Gerador().ArquivoFormatoXML; }

    // The detail inside detEvento as a document of its own, in the namespace it inherits.
    QByteArray Detalhe()
    {
        const QString x = Xml();
        // abre points just after the '>' that closes the detEvento start tag, so its versaoEvento
        // attribute is left out of the detail.
        const qsizetype abre = x.indexOf(u'>', x.indexOf(u"<detEvento"_s)) + 1;
        QString detalhe = x.mid(abre, x.indexOf(u"</detEvento>"_s) - abre);
        // The namespace is inserted before the first '>' of the detail's root element. For
        // example, "<evEncMDFe>" becomes "<evEncMDFe xmlns=...>", so the detail validates against
        // its schema as a document of its own.
        detalhe.insert(detalhe.indexOf(u'>'), u" xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s);
        return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s + detalhe).toUtf8();
    }

    TEventoMDFe FEvento;
};
} // namespace

// Validation of each detail against its own schema, then a round trip through the reader.
TEST_P(EventoDeHoje, DetalhePassaNoSchemaDoTipoEVoltaNaLeitura)
{
    ASSERT_TRUE(FEvento.GerarXML()) << qPrintable(FEvento.Gerador().ListaDeAlertas.join(u'\n'));
    TKarvoMDFe mdfe;
    mdfe.Configuracoes().Arquivos().SetPathSchemas(QStringLiteral(KARVO_SOURCE_DIR) +
                                                   u"/schemas/MDFe/3.00"_s);
    // Validation runs through the libxml2 library selected here.
    mdfe.Configuracoes().Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    const TSchemaMDFe schema = TKarvoMDFe::IdentificaSchema(Xml());
    QString erro;
    // On failure, the validation error and the detail text are both printed.
    EXPECT_TRUE(mdfe.SSL().Validar(Detalhe(), mdfe.GerarNomeArqSchemaEvento(schema, 3.0), erro))
        << qPrintable(erro) << "\n"
        << Detalhe().constData();

    TEventoMDFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(Xml()));
    const TInfEvento& l = lido.Evento[0].InfEvento;
    const TDetEvento& d = l.detEvento;
    const TDetEvento& o = Ev().detEvento;
    EXPECT_EQ(l.tpEvento, GetParam());
    EXPECT_EQ(d.nProt, o.nProt);
    // Fields that a given type does not fill are compared too: they must stay at their defaults
    // after reading.
    EXPECT_EQ(d.indEncPorTerceiro, o.indEncPorTerceiro);
    EXPECT_EQ(d.cMun, o.cMun);
    EXPECT_EQ(d.cMunCarrega, o.cMunCarrega);
    EXPECT_EQ(d.xMunCarrega, o.xMunCarrega);
    ASSERT_EQ(d.infDoc.Count(), o.infDoc.Count());
    for (int i = 0; i < d.infDoc.Count(); ++i) {
        EXPECT_EQ(d.infDoc[i].chNFe, o.infDoc[i].chNFe);
        EXPECT_EQ(d.infDoc[i].cMunDescarga, o.infDoc[i].cMunDescarga);
        EXPECT_EQ(d.infDoc[i].xMunDescarga, o.infDoc[i].xMunDescarga);
    }
    EXPECT_EQ(d.infViagens.qtdViagens, o.infViagens.qtdViagens);
    EXPECT_EQ(d.infViagens.nroViagem, o.infViagens.nroViagem);
    ASSERT_EQ(d.infPag.Count(), o.infPag.Count());
    for (int i = 0; i < d.infPag.Count(); ++i) {
        EXPECT_EQ(d.infPag[i].xNome, o.infPag[i].xNome);
        EXPECT_EQ(d.infPag[i].CNPJCPF, o.infPag[i].CNPJCPF);
        EXPECT_EQ(d.infPag[i].vContrato, o.infPag[i].vContrato);
        ASSERT_EQ(d.infPag[i].infPrazo.Count(), 1);
        EXPECT_EQ(d.infPag[i].infPrazo[0].dVenc, QDate(2026, 12, 30));
        EXPECT_EQ(d.infPag[i].infBanc.PIX, o.infPag[i].infBanc.PIX);
    }
    // The payer's name and CPF are never taken for a driver's.
    EXPECT_TRUE(d.xNome.isEmpty());
    EXPECT_TRUE(d.CPF.isEmpty());

    // A copy of the event list keeps every detail.
    TEventoMDFe copia;
    // AssignEventos copies the event list into another TEventoMDFe, and both collections of the
    // detail survive.
    copia.AssignEventos(lido.Evento);
    EXPECT_EQ(copia.Evento[0].InfEvento.detEvento.infPag.Count(), o.infPag.Count());
    EXPECT_EQ(copia.Evento[0].InfEvento.detEvento.infDoc.Count(), o.infDoc.Count());
}

// One instance per event type of today.
INSTANTIATE_TEST_SUITE_P(Tipos, EventoDeHoje,
                         testing::Values(TpcnTpEvento::teEncerramento, TpcnTpEvento::teInclusaoDFe,
                                         TpcnTpEvento::tePagamentoOperacao, TpcnTpEvento::teConfirmaServMDFe,
                                         TpcnTpEvento::teAlteracaoPagtoServMDFe),
                         [](const testing::TestParamInfo<TpcnTpEvento>& i) {
                             // The test name is TpEventoNome with its first two characters
                             // dropped.
                             return TpEventoNome(i.param).mid(2).toStdString();
                         });

using EventoDeHojeEscrito = EventoDeHoje;

// The event Id grows with the sequence number. 2 letters + 6-digit code + 44-digit key + 2-digit
// sequence = 54. A sequence of 100 needs 3 digits, giving 55, and 1000 would need 56, which fails
// as an invalid Id.
TEST_P(EventoDeHojeEscrito, IdentificadorDe54Ou55Caracteres)
{
    ASSERT_TRUE(FEvento.GerarXML());
    EXPECT_EQ(Ev().Id, u"ID"_s + TpEventoToStr(GetParam()) + Chave + u"01"_s);
    EXPECT_EQ(Ev().Id.size(), 54);
    Ev().nSeqEvento = 100;
    ASSERT_TRUE(FEvento.GerarXML()) << qPrintable(FEvento.Gerador().ListaDeAlertas.join(u'\n'));
    EXPECT_EQ(Ev().Id.size(), 55);
    EXPECT_TRUE(Ev().Id.endsWith(Chave + u"100"_s));
    EXPECT_TRUE(Xml().contains(u"<nSeqEvento>100</nSeqEvento>"_s));
    Ev().nSeqEvento = 1000;
    EXPECT_FALSE(FEvento.GerarXML());
    EXPECT_TRUE(FEvento.Gerador().ListaDeAlertas.join(u'\n').contains(u"ID de Evento inválido"_s));
}

// Runs the Id length checks for inclusion of DF-e and for confirmation of service only.
INSTANTIATE_TEST_SUITE_P(Tipos, EventoDeHojeEscrito,
                         testing::Values(TpcnTpEvento::teInclusaoDFe, TpcnTpEvento::teConfirmaServMDFe));

// The indicator is written as 1 after cMun when the closing is by a third party. tiNao leaves the
// element out entirely.
TEST_F(Evento, EncerramentoPorTerceiroNoExteriorEProprioSemIndicador)
{
    Ev().tpEvento = TpcnTpEvento::teEncerramento;
    Ev().detEvento.dtEnc = QDate(2026, 12, 5);
    Ev().detEvento.cUF = 99;
    Ev().detEvento.cMun = 9999999;
    Ev().detEvento.indEncPorTerceiro = TIndicador::tiSim;
    ASSERT_TRUE(FEvento.GerarXML()) << qPrintable(FEvento.Gerador().ListaDeAlertas.join(u'\n'));
    EXPECT_TRUE(Xml().contains(u"<dtEnc>2026-12-05</dtEnc><cUF>99</cUF><cMun>9999999</cMun>"
                               "<indEncPorTerceiro>1</indEncPorTerceiro></evEncMDFe>"_s));
    Ev().detEvento.indEncPorTerceiro = TIndicador::tiNao;
    ASSERT_TRUE(FEvento.GerarXML());
    EXPECT_FALSE(Xml().contains(u"indEncPorTerceiro"_s));
}

// Trip counts are padded to five digits: 12 becomes 00012 and 3 becomes 00003. indAltoDesemp,
// though set to yes by PreencherPagamento, stays out of the event.
TEST_F(Evento, PagamentoEscreveViagensComCincoDigitosESemAltoDesempenho)
{
    Ev().tpEvento = TpcnTpEvento::tePagamentoOperacao;
    // The two numbers are qtdViagens and nroViagem, in that order.
    Ev().detEvento.infViagens = {12, 3};
    PreencherPagamento(Ev().detEvento.infPag.Add());
    ASSERT_TRUE(FEvento.GerarXML()) << qPrintable(FEvento.Gerador().ListaDeAlertas.join(u'\n'));
    EXPECT_TRUE(Xml().contains(
        u"<infViagens><qtdViagens>00012</qtdViagens><nroViagem>00003</nroViagem></infViagens><infPag>"_s));
    EXPECT_FALSE(Xml().contains(u"indAltoDesemp"_s));
    EXPECT_TRUE(Xml().contains(u"<descEvento>Pagamento Operacao MDF-e</descEvento>"_s));
}

// Local checks of the details: each case spoils one field and expects its alert.
TEST_F(Evento, AlertasDosDetalhesDeHoje)
{
    // Caso names the failure, Tipo the event type, Estragar applies the spoiling and Alerta is
    // text the alert list must contain.
    const struct
    {
        const char* Caso;
        TpcnTpEvento Tipo;
        std::function<void(TDetEvento&)> Estragar;
        const char16_t* Alerta;
    } casos[] = {
        {"inclusão sem NF-e", TpcnTpEvento::teInclusaoDFe, [](TDetEvento&) {},
         u"infDoc(Documentos incluídos) - Nenhum valor informado"},
        {"chave de CT-e na inclusão", TpcnTpEvento::teInclusaoDFe,
         [](TDetEvento& d) {
             // A complete document whose key has characters 20 and 21 replaced by "57". The case
             // calls this a CT-e key, and the alert names the NF-e key field.
             auto& doc = d.infDoc.Add();
             doc.cMunDescarga = 3304557;
             doc.xMunDescarga = u"RIO DE JANEIRO"_s;
             doc.chNFe = QString(ChaveNFe1).replace(20, 2, u"57"_s);
         },
         u"Chave de acesso da NF-e"},
        {"pagamento sem infPag", TpcnTpEvento::tePagamentoOperacao,
         [](TDetEvento& d) {
             d.infViagens = {1, 1};
         },
         u"Informações do pagamento"},
        {"viagem zero", TpcnTpEvento::tePagamentoOperacao,
         [](TDetEvento& d) {
             // Trip number 0 raises the trip reference alert even with a complete payment group.
             d.infViagens = {1, 0};
             PreencherPagamento(d.infPag.Add());
         },
         u"Número de referência da viagem"},
        {"100000 viagens", TpcnTpEvento::tePagamentoOperacao,
         [](TDetEvento& d) {
             // 100000 trips does not fit the five digits of the written count.
             d.infViagens = {100000, 1};
             PreencherPagamento(d.infPag.Add());
         },
         u"Quantidade total de viagens"},
        {"alteração sem infPag", TpcnTpEvento::teAlteracaoPagtoServMDFe, [](TDetEvento&) {},
         u"Informações do pagamento"},
    };
    for (const auto& c : casos) {
        Ev().tpEvento = c.Tipo;
        // Each case starts from an empty detail plus protocol and loading municipality, so no
        // spoiling carries over from the previous case.
        Ev().detEvento = TDetEvento();
        Ev().detEvento.nProt = u"935190000000001"_s;
        Ev().detEvento.cMunCarrega = 3550308;
        Ev().detEvento.xMunCarrega = u"SAO PAULO"_s;
        c.Estragar(Ev().detEvento);
        // Every case must make generation fail and raise its named alert.
        EXPECT_FALSE(FEvento.GerarXML()) << c.Caso;
        const QString alertas = FEvento.Gerador().ListaDeAlertas.join(u'\n');
        EXPECT_TRUE(alertas.contains(QString::fromUtf16(c.Alerta))) << c.Caso << ": " << qPrintable(alertas);
    }
}

TEST_F(Evento, NomesDosArquivosDosEventosDeHoje)
{
    // Each of today's events has its own file suffix after the key.
    const std::pair<TpcnTpEvento, const char16_t*> casos[] = {
        {TpcnTpEvento::teInclusaoDFe, u"-incdfe-eve.xml"},
        {TpcnTpEvento::tePagamentoOperacao, u"-pagto-eve.xml"},
        {TpcnTpEvento::teConfirmaServMDFe, u"-confserv-eve.xml"},
        {TpcnTpEvento::teAlteracaoPagtoServMDFe, u"-altpagto-eve.xml"},
    };
    for (const auto& [tipo, sufixo] : casos)
        EXPECT_EQ(FEvento.ObterNomeArquivo(tipo), Chave + QString::fromUtf16(sufixo));
}

TEST(KarvoMDFe, ConjuntosDeStatusESchemas)
{
    // 110 counts as processed but not as confirmed; 150 is confirmed, and 155, unlike 100, is
    // cancelled.
    EXPECT_TRUE(TKarvoMDFe::cStatProcessado(110));
    EXPECT_FALSE(TKarvoMDFe::cStatConfirmado(110));
    EXPECT_TRUE(TKarvoMDFe::cStatConfirmado(150));
    EXPECT_TRUE(TKarvoMDFe::cStatCancelado(155));
    EXPECT_FALSE(TKarvoMDFe::cStatCancelado(100));
    EXPECT_EQ(SchemaMDFeToStr(TSchemaMDFe::schmdfeModalRodoviario), u"mdfeModalRodoviario"_s);
    EXPECT_EQ(SchemaMDFeToStr(TSchemaMDFe::schMDFe), u"MDFe"_s);
    EXPECT_EQ(SchemaMDFeToStr(TSchemaMDFe::schevCancMDFe), u"evCancMDFe"_s);
    // The modal is found by its element inside infModal, with the whitespace before it ignored.
    EXPECT_EQ(
        TKarvoMDFe::IdentificaSchemaModal(u"<infModal versaoModal=\"3.00\"> <aquav>x</aquav></infModal>"_s),
        TSchemaMDFe::schmdfeModalAquaviario);
    EXPECT_EQ(TKarvoMDFe::IdentificaSchema(u"<infEvento><tpEvento>110112</tpEvento>"_s),
              TSchemaMDFe::schevEncMDFe);
    EXPECT_EQ(TKarvoMDFe::IdentificaSchema(u"<infEvento><tpEvento>110114</tpEvento>"_s),
              TSchemaMDFe::schevIncCondutorMDFe);
    // A fragment opening MDFe and infMDFe identifies the manifest's main schema.
    EXPECT_EQ(TKarvoMDFe::IdentificaSchema(u"<MDFe><infMDFe>"_s), TSchemaMDFe::schMDFe);

    TKarvoMDFe mdfe;
    mdfe.Configuracoes().Arquivos().SetPathSchemas(QStringLiteral(KARVO_SOURCE_DIR) +
                                                   u"/schemas/MDFe/3.00"_s);
    // The modal schema name is built from the modal found plus the version; with version 0 the
    // result is empty.
    EXPECT_TRUE(mdfe.GerarNomeArqSchemaModal(u"<infModal><rodo></rodo></infModal>"_s, 3.0)
                    .endsWith(u"/mdfeModalRodoviario_v3.00.xsd"_s));
    EXPECT_TRUE(mdfe.GerarNomeArqSchemaModal(u"<infModal><rodo>"_s, 0).isEmpty());
    EXPECT_TRUE(
        mdfe.GerarNomeArqSchemaEvento(TSchemaMDFe::schevCancMDFe, 3.0).endsWith(u"/evCancMDFe_v3.00.xsd"_s));
    EXPECT_TRUE(
        mdfe.GerarNomeArqSchema(TLayOutMDFe::LayMDFeEvento, 3.0).endsWith(u"/eventoMDFe_v3.00.xsd"_s));
    // The reception layout maps to the manifest's main schema file.
    EXPECT_TRUE(mdfe.GerarNomeArqSchema(TLayOutMDFe::LayMDFeRecepcao, 3.0).endsWith(u"/mdfe_v3.00.xsd"_s));
}

// Setting the same status twice notifies OnStatusChange only once.
TEST(KarvoMDFe, StatusNotificaUmaVez)
{
    TKarvoMDFe mdfe;
    int avisos = 0;
    mdfe.OnStatusChange = [&](TKarvoMDFe&) { ++avisos; };
    mdfe.SetStatus(TStatusKarvoMDFe::stMDFeConsulta);
    mdfe.SetStatus(TStatusKarvoMDFe::stMDFeConsulta);
    EXPECT_EQ(avisos, 1);
}

// Manifest list behaviour and error texts, with no exchange.
TEST(KarvoMDFe, ListaETextos)
{
    TKarvoMDFe mdfe;
    Manifesto& m = mdfe.Manifestos().Add();
    // A new manifest gets model 58.
    EXPECT_EQ(m.MDFe().Ide.modelo, u"58"_s);
    // Without an Id there is no default name, and computing one raises an error.
    EXPECT_EQ(Mensagem([&] { m.CalcularNomeArquivoCompleto(); }), u"ID Inválido. Impossível Salvar XML"_s);
    // An absolute file name keeps its own folder; a relative one is placed under the folder given.
    EXPECT_EQ(m.CalcularNomeArquivoCompleto(u"/x/y.xml"_s, u"/outra"_s), u"/x/y.xml"_s);
    EXPECT_EQ(m.CalcularNomeArquivoCompleto(u"y.xml"_s, u"/outra"_s), u"/outra/y.xml"_s);

    // A text that starts with a declaration is kept as it is, even with ENCODING in upper case.
    m.SetXMLOriginal("<?xml version=\"1.0\" ENCODING=\"UTF-8\"?><MDFe/>");
    EXPECT_TRUE(m.XMLOriginal().startsWith("<?xml version=\"1.0\" ENCODING"));
    // Without a declaration, one is added. A manifest carrying a Signature has XMLAssinado equal
    // to XMLOriginal.
    m.SetXMLOriginal("<MDFe><Signature/></MDFe>");
    EXPECT_EQ(m.XMLOriginal(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MDFe><Signature/></MDFe>");
    EXPECT_EQ(m.XMLAssinado(), m.XMLOriginal());

    EXPECT_EQ(Mensagem([&] { m.Imprimir(); }), u"Componente DAMDFE não associado."_s);
    // Two manifests against a limit of 1: the message reports the limit and the current count of
    // 2.
    mdfe.Manifestos().Add();
    EXPECT_EQ(Mensagem([&] { mdfe.Enviar(1); }),
              u"ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: 2"_s);
    mdfe.Manifestos().Clear();
    EXPECT_EQ(Mensagem([&] { mdfe.Enviar(1); }), u"ERRO: Nenhum MDF-e adicionado ao Lote"_s);
    EXPECT_EQ(Mensagem([&] { mdfe.Consultar(); }), u"ERRO: Nenhum MDF-e ou Chave Informada!"_s);
    // A 3-digit text is rejected as a key before any exchange.
    EXPECT_EQ(Mensagem([&] { mdfe.Consultar(u"123"_s); }), u"Chave \"123\" inválida."_s);
    EXPECT_EQ(Mensagem([&] { mdfe.EnviarEvento(1); }), u"ERRO: Nenhum Evento adicionado ao Lote"_s);
    // Two empty events against a limit of 1 fail on the count, before any event content is
    // checked.
    mdfe.EventoMDFe().Evento.Add();
    mdfe.EventoMDFe().Evento.Add();
    EXPECT_EQ(Mensagem([&] { mdfe.EnviarEvento(1); }),
              u"ERRO: Conjunto de Eventos transmitidos (máximo de 1) excedido. Quantidade atual: 2"_s);
}

// An emitter whose own CNPJ holds letters cannot issue while the installed
// package's manifest identifier admits digits only: refused before anything
// is written or signed. A package whose pattern takes letters lets it through.
TEST(KarvoMDFe, EmitenteAlfanumericoRecusadoPeloPacoteDeSchemasNumerico)
{
    // The official 3.00 package, whose manifest Id pattern accepts only digits.
    const QString oficial = QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00/"_s;
    const QString recusa = u"O pacote de schemas do MDF-e instalado ainda não aceita emitente com CNPJ "
                           u"alfanumérico (atributo Id do infMDFe). Atualize os schemas do MDF-e."_s;
    // Numeric CNPJ and CPF pass, formatted or not; a CNPJ with letters fails in either letter
    // case.
    EXPECT_TRUE(EmitenteAceitoPeloPacoteDeSchemas(oficial, u"11.222.333/0001-81"_s));
    EXPECT_TRUE(EmitenteAceitoPeloPacoteDeSchemas(oficial, u"123.456.789-09"_s));
    EXPECT_FALSE(EmitenteAceitoPeloPacoteDeSchemas(oficial, u"12.ABC.345/01DE-35"_s));
    EXPECT_FALSE(EmitenteAceitoPeloPacoteDeSchemas(oficial, u"12abc34501de35"_s));

    // The same package with the identifier's pattern of the alphanumeric keys.
    QTemporaryDir novo;
    QFile original(oficial + u"mdfeTiposBasico_v3.00.xsd"_s);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray xsd = original.readAll();
    // The test depends on this exact pattern text being in the official base types file.
    ASSERT_TRUE(xsd.contains("<xs:pattern value=\"MDFe[0-9]{44}\"/>"));
    // The replacement pattern allows letters and digits in the 12 positions after the first 6
    // digits of the key.
    xsd.replace("<xs:pattern value=\"MDFe[0-9]{44}\"/>",
                "<xs:pattern value=\"MDFe[0-9]{6}[A-Z0-9]{12}[0-9]{26}\"/>");
    QFile copia(novo.filePath(u"mdfeTiposBasico_v3.00.xsd"_s));
    ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
    copia.write(xsd);
    copia.close();
    // A folder holding only the changed base types file is enough for the letters to be accepted.
    EXPECT_TRUE(EmitenteAceitoPeloPacoteDeSchemas(novo.path() + u'/', u"12.ABC.345/01DE-35"_s));
    // No package at all: nothing proves the emitter is admitted.
    EXPECT_FALSE(EmitenteAceitoPeloPacoteDeSchemas(novo.filePath(u"nada/"_s), u"12ABC34501DE35"_s));

    TKarvoMDFe mdfe;
    mdfe.Configuracoes().Arquivos().SetPathSchemas(oficial);
    Manifesto& m = mdfe.Manifestos().Add();
    m.MDFe().emit.CNPJCPF = u"12.ABC.345/01DE-35"_s;
    // Sending is refused with the package message before any XML is generated or signed. Signing
    // directly fails the same way.
    EXPECT_EQ(Mensagem([&] { mdfe.Enviar(1); }), recusa);
    EXPECT_TRUE(m.XMLOriginal().isEmpty()) << "nothing generated";
    EXPECT_TRUE(m.MDFe().signature.SignatureValue.isEmpty());
    EXPECT_EQ(Mensagem([&] { m.Assinar(); }), recusa);
}

TEST(KarvoMDFe, CarregarDoisManifestosEUmProcessado)
{
    TKarvoMDFe mdfe;
    // A minimal unsigned manifest with Id "MDFe" plus the key; it is loaded twice, separated by a
    // line feed.
    const QByteArray um =
        "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"3.00\" Id=\"MDFe"_ba +
        Chave.toUtf8() + "\"><ide><nMDF>1</nMDF></ide></infMDFe></MDFe>";
    // Two documents in one string load as two manifests.
    ASSERT_TRUE(mdfe.Manifestos().LoadFromString(um + "\n" + um));
    EXPECT_EQ(mdfe.Manifestos().Count(), 2);
    mdfe.Manifestos().Clear();
    const QByteArray proc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\">" + um +
        "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><chMDFe>" + Chave.toUtf8() +
        "</chMDFe><nProt>935190000000001</nProt><cStat>100</cStat><xMotivo>ok</xMotivo></infProt>"
        "</protMDFe></mdfeProc>";
    // A processed manifest loads as a single manifest that carries the protocol number. It counts
    // as confirmed, with cStat 100, and its NumID is the key.
    ASSERT_TRUE(mdfe.Manifestos().LoadFromString(proc));
    ASSERT_EQ(mdfe.Manifestos().Count(), 1);
    EXPECT_EQ(mdfe.Manifestos()[0].MDFe().procMDFe.nProt, u"935190000000001"_s);
    EXPECT_EQ(mdfe.Manifestos()[0].NumID(), Chave);
    EXPECT_TRUE(mdfe.Manifestos()[0].Confirmado());
}

TEST(RecepcaoSinc, GzipEBase64)
{
    // The accented letters check that the bytes survive compression unchanged.
    const QByteArray xml = "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">çã</MDFe>";
    // CompactarDados returns Base64 text, decoded here to the raw gzip stream.
    const QByteArray gz = QByteArray::fromBase64(TMDFeRecepcaoSinc::CompactarDados(xml));
    // 18 bytes is the smallest gzip stream: a 10-byte header and an 8-byte trailer.
    ASSERT_GE(gz.size(), 18);
    // 0x1f 0x8b are the gzip magic bytes.
    EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8b);
    z_stream z{};
    // windowBits 16 + 15 makes zlib accept only a gzip wrapper around a 32 KiB window.
    ASSERT_EQ(inflateInit2(&z, 16 + 15), Z_OK);
    // 1024 bytes is far more than the short document needs, so a single Z_FINISH call must reach
    // the stream end.
    QByteArray saida(1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.constData()));
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    saida.resize(static_cast<qsizetype>(z.total_out));
    inflateEnd(&z);
    EXPECT_EQ(saida, xml);
}

namespace {
// A component whose exchanges are answered by a table of replies, one per
// SOAP action suffix; it counts the calls of each.
class Respostas : public Componente
{
protected:
    // Exchanges go to SP with saving off. Replies are built from FRespostas, and FChamadas counts
    // every call.
    void SetUp() override
    {
        Componente::SetUp();
        FMDFe.Configuracoes().WebServices().SetUF(u"SP"_s);
        FMDFe.Configuracoes().Arquivos().SetSalvar(false);
        FMDFe.Configuracoes().Geral().SetSalvar(false);
        FMDFe.OnTransmit = [this](const QByteArray&, const QString&, const QString&, const QString& acao,
                                  int&, int&) {
            // The operation is the part of the SOAP action after the last slash; for example
            // ".../MDFeStatusServico/mdfeStatusServicoMDF" gives "mdfeStatusServicoMDF". An
            // operation with no entry in FRespostas gets an empty result element.
            const QString op = acao.section(u'/', -1);
            ++FChamadas[op];
            return (u"<soap:Envelope><soap:Body><"_s + op + u"Result>"_s + FRespostas.value(op) + u"</"_s +
                    op + u"Result></soap:Body></soap:Envelope>"_s)
                .toUtf8();
        };
    }

    // A signed-looking manifest of key Chave in the list.
    Manifesto& ManifestoAssinado(const QString& ADigest)
    {
        // The manifest holds the Id, version, state, number and environment. Its original XML
        // carries the same digest that is set in the signature.
        Manifesto& m = FMDFe.Manifestos().Add();
        m.MDFe().infMDFe.Id = u"MDFe"_s + Chave;
        m.MDFe().infMDFe.versao = 3.00;
        m.MDFe().Ide.cUF = 35;
        m.MDFe().Ide.nMDF = 1;
        m.MDFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        m.MDFe().signature.DigestValue = ADigest;
        m.SetXMLOriginal(
            ("<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"3.00\" Id=\"MDFe"_ba +
             Chave.toUtf8() + "\"/><Signature><DigestValue>" + ADigest.toUtf8() +
             "</DigestValue></Signature></MDFe>"));
        return m;
    }

    // A protocol for the fixed key with the given status, digest and reason. Its number is always
    // 935190000000001.
    static QString Protocolo(int cStat, const QString& ADigVal, const QString& AxMotivo)
    {
        return u"<protMDFe versao=\"3.00\"><infProt "
               u"Id=\"MDFe935190000000001\"><tpAmb>2</tpAmb><verAplic>RS1</verAplic>"
               "<chMDFe>"_s +
               Chave +
               u"</chMDFe><dhRecbto>2019-03-05T10:00:00-03:00</dhRecbto><nProt>935190000000001</nProt><digVal>"_s +
               ADigVal + u"</digVal><cStat>"_s + QString::number(cStat) + u"</cStat><xMotivo>"_s + AxMotivo +
               u"</xMotivo></infProt></protMDFe>"_s;
    }

    QMap<QString, QString> FRespostas;
    QMap<QString, int> FChamadas;
};
} // namespace

// The digest of the protocol must be the signed manifest's: a different one
// stops the processing even after an approval, unless the check is off.
TEST_F(Respostas, DigestDoProtocoloConfere)
{
    // The manifest is signed with digest AAAA while the approval protocol carries BBBB.
    Manifesto& m = ManifestoAssinado(u"AAAA"_s);
    FRespostas[u"mdfeRecepcao"_s] =
        u"<retMDFe versao=\"3.00\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>RS1</verAplic>"
        "<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo>"_s +
        Protocolo(100, u"BBBB"_s, u"Autorizado o uso do MDF-e"_s) + u"</retMDFe>"_s;
    const QString msg = Mensagem([&] { FMDFe.WebServices().EnviaSincrono(u"1"_s); });
    // The mismatch is raised even though cStat is 100, and no mdfeProc is attached to the
    // manifest.
    EXPECT_EQ(msg, u"\r\nDigestValue do documento "_s + Chave + u" não confere."_s);
    EXPECT_FALSE(m.XMLOriginal().contains("<mdfeProc"));

    // With digest validation off, the same reply is accepted: the protocol is stored and the
    // original XML becomes the manifest followed by protMDFe inside mdfeProc.
    FMDFe.Configuracoes().Geral().SetValidarDigest(false);
    EXPECT_TRUE(FMDFe.WebServices().EnviaSincrono(u"1"_s));
    EXPECT_EQ(m.cStat(), 100);
    EXPECT_EQ(m.MDFe().procMDFe.nProt, u"935190000000001"_s);
    EXPECT_TRUE(m.XMLOriginal().contains("<mdfeProc versao=\"3.00\""));
    EXPECT_TRUE(m.XMLOriginal().contains("</MDFe><protMDFe versao=\"3.00\">"));

    // Without a header, compressed: the synchronous reception's request.
    const TMDFeRecepcaoSinc& s = FMDFe.WebServices().EnviarSinc();
    EXPECT_FALSE(s.EnvelopeSoap.contains("Header"));
    // "H4sI" is the Base64 form of the gzip magic bytes followed by the deflate method byte, so
    // the data message is compressed.
    EXPECT_TRUE(s.DadosMsg.startsWith("H4sI"));
}

// Batch flow: 103 with a receipt, then 104 with a rejected protocol: the
// manifest stays unconfirmed and the message lists it.
TEST_F(Respostas, LoteComProtocoloDeRejeicao)
{
    // Batch flow: reception answers 103 with a receipt, and the receipt query answers 104 with a
    // protocol rejected with 218.
    ManifestoAssinado(u"AAAA"_s);
    FRespostas[u"mdfeRecepcaoLote"_s] =
        u"<retEnviMDFe "
        u"versao=\"3.00\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>RS1</verAplic><cStat>103</cStat>"
        "<xMotivo>Lote recebido com sucesso</xMotivo><infRec><nRec>359000000000001</nRec><dhRecbto>"
        "2019-03-05T10:00:00-03:00</dhRecbto><tMed>1</tMed></infRec></retEnviMDFe>"_s;
    FRespostas[u"mdfeRetRecepcao"_s] =
        u"<retConsReciMDFe "
        u"versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>RS1</verAplic><nRec>359000000000001</nRec>"
        "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"_s +
        Protocolo(218, QString(), u"Rejeição: MDF-e já está cancelado"_s) + u"</retConsReciMDFe>"_s;
    // The message lists each unconfirmed manifest as number, status and reason, each line ending
    // in CRLF.
    EXPECT_EQ(Mensagem([&] { FMDFe.WebServices().Envia(u"5"_s); }),
              u"Manifesto(s) não confirmado(s):\r\n1->218-Rejeição: MDF-e já está cancelado\r\n"_s);
    // The receipt is kept and queried exactly once, and the rejection status reaches the manifest.
    EXPECT_EQ(FMDFe.WebServices().Retorno().Recibo, u"359000000000001"_s);
    EXPECT_EQ(FChamadas.value(u"mdfeRetRecepcao"_s), 1);
    EXPECT_EQ(FMDFe.Manifestos()[0].cStat(), 218);
}

// A receipt still processing is queried Tentativas + 1 times, never faster
// than once a second, and the last reply's text is raised.
TEST_F(Respostas, LimiteDeTentativas)
{
    ManifestoAssinado(u"AAAA"_s);
    // Two retries plus the first query give 3 queries. The 500 ms interval is raised to a full
    // second between queries, so the three take at least 2000 ms.
    FMDFe.Configuracoes().WebServices().SetTentativas(2);
    FMDFe.Configuracoes().WebServices().SetIntervaloTentativas(500);
    FRespostas[u"mdfeRecepcaoLote"_s] =
        u"<retEnviMDFe versao=\"3.00\"><cStat>103</cStat><infRec><nRec>1</nRec>"
        "</infRec></retEnviMDFe>"_s;
    FRespostas[u"mdfeRetRecepcao"_s] = u"<retConsReciMDFe versao=\"3.00\"><cStat>105</cStat><xMotivo>Lote em "
                                       "processamento</xMotivo></retConsReciMDFe>"_s;
    QElapsedTimer t;
    t.start();
    // When the retries run out, the reason from the last 105 reply is raised, and the status
    // returns to idle.
    EXPECT_EQ(Mensagem([&] { FMDFe.WebServices().Envia(u"6"_s); }), u"Lote em processamento"_s);
    EXPECT_EQ(FChamadas.value(u"mdfeRetRecepcao"_s), 3);
    EXPECT_GE(t.elapsed(), 2000);
    EXPECT_EQ(FMDFe.Status(), TStatusKarvoMDFe::stMDFeIdle);
}

// A cancelled manifest's consultation succeeds, takes the protocol from the
// cancellation event and attaches no approval protocol.
TEST_F(Respostas, ConsultaDeCancelado)
{
    // The consultation reply has 101 together with a cancellation event, although it also carries
    // an approval protocol whose digest matches.
    Manifesto& m = ManifestoAssinado(u"AAAA"_s);
    FRespostas[u"mdfeConsultaMDF"_s] =
        u"<retConsSitMDFe versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>RS1</verAplic><cStat>101</cStat><xMotivo>"
        "Cancelamento de MDF-e homologado</xMotivo><cUF>35</cUF>"_s +
        Protocolo(100, u"AAAA"_s, u"Autorizado o uso do MDF-e"_s) +
        u"<procEventoMDFe versao=\"3.00\"><eventoMDFe versao=\"3.00\"><infEvento Id=\"ID110111"_s + Chave +
        u"01\"><tpEvento>110111</tpEvento></infEvento></eventoMDFe><retEventoMDFe versao=\"3.00\"><infEvento>"
        "<tpAmb>2</tpAmb><cStat>135</cStat><xMotivo>Evento registrado e vinculado a MDF-e</xMotivo><chMDFe>"_s +
        Chave +
        u"</chMDFe><tpEvento>110111</tpEvento><dhRegEvento>2019-03-05T11:00:00-03:00</dhRegEvento><nProt>"
        "935190000000009</nProt></infEvento></retEventoMDFe></procEventoMDFe></retConsSitMDFe>"_s;
    ASSERT_TRUE(FMDFe.Consultar());
    const TMDFeConsulta& c = FMDFe.WebServices().Consulta();
    EXPECT_EQ(c.cStat, 101);
    // The protocol and the message come from the event's result, not from the approval protocol.
    EXPECT_EQ(c.Protocolo, u"935190000000009"_s);
    EXPECT_EQ(c.Msg, u"Evento registrado e vinculado a MDF-e"_s);
    EXPECT_EQ(m.cStat(), 101);
    // No approval protocol is attached, so the manifest XML stays without mdfeProc.
    EXPECT_TRUE(m.MDFe().procMDFe.nProt.isEmpty());
    EXPECT_FALSE(m.XMLOriginal().contains("<mdfeProc"));
    // RetMDFeDFe wraps what follows cStat in MDFeDFe, from the protocol to the end of the
    // processed event.
    EXPECT_TRUE(c.RetMDFeDFe.startsWith(u"<MDFeDFe><procMDFe versao=\"3.00\">"_s));
    EXPECT_TRUE(c.RetMDFeDFe.endsWith(u"</procEventoMDFe></procEventoMDFe></MDFeDFe>"_s));
}

// The authorizer's form: each wrapper of the consultation holds the whole
// processed event (a procEventoMDFe of its own); every event is read once.
TEST_F(Respostas, ConsultaComEventosProcessadosEmbrulhados)
{
    ManifestoAssinado(u"AAAA"_s);
    // Each processed event is nested inside an outer procEventoMDFe of the same name. The result
    // gives nSeqEvento as "001".
    const auto evento = [](const QString& aTipo, const QString& aProtocolo) -> QString {
        return u"<procEventoMDFe versao=\"3.00\"><procEventoMDFe versao=\"3.00\" "
               "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><eventoMDFe versao=\"3.00\"><infEvento Id=\"ID"_s +
               aTipo + Chave + u"001\"><tpEvento>"_s + aTipo +
               u"</tpEvento><nSeqEvento>1</nSeqEvento></infEvento></eventoMDFe><retEventoMDFe "
               u"versao=\"3.00\">"
               "<infEvento><tpAmb>2</tpAmb><cStat>135</cStat><xMotivo>Evento registrado e vinculado a MDF-e"
               "</xMotivo><chMDFe>"_s +
               Chave + u"</chMDFe><tpEvento>"_s + aTipo +
               u"</tpEvento><nSeqEvento>001</nSeqEvento><dhRegEvento>2019-03-05T11:00:00-03:00</dhRegEvento>"
               "<nProt>"_s +
               aProtocolo + u"</nProt></infEvento></retEventoMDFe></procEventoMDFe></procEventoMDFe>"_s;
    };
    // Driver inclusion first, then closing, with protocols ending in 8 and 9.
    FRespostas[u"mdfeConsultaMDF"_s] =
        u"<retConsSitMDFe versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>RS1</verAplic><cStat>132</cStat><xMotivo>"
        "Encerramento de MDF-e homologado</xMotivo><cUF>35</cUF>"_s +
        Protocolo(100, u"AAAA"_s, u"Autorizado o uso do MDF-e"_s) +
        evento(u"110114"_s, u"935190000000008"_s) + evento(u"110112"_s, u"935190000000009"_s) +
        u"</retConsSitMDFe>"_s;
    ASSERT_TRUE(FMDFe.Consultar());
    const TMDFeConsulta& c = FMDFe.WebServices().Consulta();
    EXPECT_EQ(c.cStat, 132);
    // Two wrappers give two events, so the inner procEventoMDFe is not read as a second event.
    ASSERT_EQ(c.procEventoMDFe.Count(), 2);
    const QList<std::pair<TpcnTpEvento, QString>> esperados = {
        {TpcnTpEvento::teInclusaoCondutor, u"935190000000008"_s},
        {TpcnTpEvento::teEncerramento, u"935190000000009"_s}};
    for (int i = 0; i < 2; ++i) {
        // Each event holds its result through a pointer, dereferenced here. Type, protocol and
        // sequence come from the inner processed event, and "001" reads as 1.
        const TRetEventoMDFe& ev = *c.procEventoMDFe[i].RetEventoMDFe;
        EXPECT_EQ(ev.InfEvento.tpEvento, esperados[i].first) << i;
        ASSERT_EQ(ev.retEvento.Count(), 1) << i;
        EXPECT_EQ(ev.retEvento[0].RetInfEvento.nProt, esperados[i].second) << i;
        EXPECT_EQ(ev.retEvento[0].RetInfEvento.nSeqEvento, 1) << i;
    }
}
