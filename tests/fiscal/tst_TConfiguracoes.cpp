// Component configuration: defaults, clamps, presets, forwarding to the
// security facade and the folders of stored files.
#include <QDir>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include "fiscal/IDonoConfiguracoes.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TDFeSSL.h"
#include "tests/security/ApoioPki.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// A document component as far as the configuration sees it.
class TComponenteTeste : public QObject, public IDonoConfiguracoes
{
public:
    // Exposes its own facade, so tests can read what the configuration forwards to it.
    TDFeSSL& SSL() override { return FSSL; }
    QString GetNomeModeloDFe() const override { return u"MDFe"_s; }

private:
    TDFeSSL FSSL;
};

// Paths relative to the temporary folder, so expectations do not depend on its generated location.
QString Relativo(const QTemporaryDir& ABase, const QString& APath)
{
    return QDir(ABase.path()).relativeFilePath(APath);
}
} // namespace

// The owner must implement IDonoConfiguracoes; a plain QObject makes the constructor throw, while
// a null owner is accepted. MensagemDe yields the thrown message, empty when nothing is thrown.
TEST(TConfiguracoes, DonoPrecisaSerComponente)
{
    QObject qualquer;
    EXPECT_EQ(MensagemDe([&] { TConfiguracoesMDFe c(&qualquer); }),
              u"Owner de TConfiguracoes deve ser do tipo TKarvoDFe"_s);
    EXPECT_TRUE(MensagemDe([] { TConfiguracoesMDFe c(nullptr); }).isEmpty());
    TComponenteTeste componente;
    TConfiguracoesMDFe c(&componente);
    EXPECT_EQ(c.Owner(), static_cast<IDonoConfiguracoes*>(&componente));
}

// Defaults of a configuration without owner. SSL back-ends are unset, the UF is SP (code 35), the
// environment is homologation (code 2), and there are 5 attempts 1000 ms apart. The base
// TConfiguracoes uses a different services resource name from the MDF-e one.
TEST(TConfiguracoes, ValoresIniciais)
{
    TConfiguracoesMDFe c;
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libNone);
    EXPECT_EQ(c.Geral().SSLCryptLib(), TSSLCryptLib::cryNone);
    EXPECT_EQ(c.Geral().FormaEmissao(), TpcnTipoEmissao::teNormal);
    EXPECT_EQ(c.Geral().FormaEmissaoCodigo(), 1);
    EXPECT_TRUE(c.Geral().Salvar());
    EXPECT_TRUE(c.Geral().RetirarAcentos());
    EXPECT_FALSE(c.Geral().IdentarXML());
    EXPECT_TRUE(c.Geral().ValidarDigest());
    EXPECT_EQ(c.Geral().VersaoDF(), TVersaoMDFe::ve100);
    EXPECT_EQ(c.Geral().FormatoAlerta(), u"TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."_s);
    EXPECT_EQ(c.WebServices().UF(), u"SP"_s);
    EXPECT_EQ(c.WebServices().UFCodigo(), 35);
    EXPECT_EQ(c.WebServices().Ambiente(), TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.WebServices().AmbienteCodigo(), 2);
    EXPECT_EQ(c.WebServices().TimeOut(), 5000);
    EXPECT_EQ(c.WebServices().Tentativas(), 5);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000);
    EXPECT_EQ(c.WebServices().QuebradeLinha(), u"|"_s);
    EXPECT_EQ(c.WebServices().ResourceName(), u"KarvoMDFeServicos"_s);
    EXPECT_EQ(c.WebServices().SSLType(), TSSLType::LT_all);
    EXPECT_TRUE(c.Certificados().VerificarValidade());
    EXPECT_TRUE(c.Arquivos().Salvar());
    // Without an owner there are no default folders.
    EXPECT_TRUE(c.Arquivos().PathSalvar().isEmpty());
    EXPECT_TRUE(c.Arquivos().IniServicos().isEmpty());
    TConfiguracoes raiz;
    EXPECT_EQ(raiz.WebServices().ResourceName(), u"KarvoServicos"_s);
}

// SetUF takes only exact upper-case codes. Lower case, unknown, empty and one-letter values are
// ignored and the previous UF is kept, which is why "rs" leaves SP in place.
TEST(TConfiguracoes, UFExataComCodigo)
{
    TConfiguracoesMDFe c;
    c.WebServices().SetUF(u"rs"_s);
    EXPECT_EQ(c.WebServices().UF(), u"SP"_s);
    c.WebServices().SetUF(u"RS"_s);
    EXPECT_EQ(c.WebServices().UFCodigo(), 43);
    for (const QString& invalida : {u"EX"_s, u"XX"_s, QString(), u"R"_s})
        c.WebServices().SetUF(invalida);
    EXPECT_EQ(c.WebServices().UF(), u"RS"_s);
    c.WebServices().SetUF(u"TO"_s);
    EXPECT_EQ(c.WebServices().UFCodigo(), 17);
}

// Out-of-range values are ignored, not clamped. Zero and negative attempts keep 5, and an interval
// of 500 keeps 1000, while 1 attempt and 1500 ms are accepted.
TEST(TConfiguracoes, LimitesDeTentativasEIntervalo)
{
    TConfiguracoesMDFe c;
    c.WebServices().SetTentativas(0);
    EXPECT_EQ(c.WebServices().Tentativas(), 5);
    c.WebServices().SetTentativas(-3);
    EXPECT_EQ(c.WebServices().Tentativas(), 5);
    c.WebServices().SetTentativas(1);
    EXPECT_EQ(c.WebServices().Tentativas(), 1);
    c.WebServices().SetIntervaloTentativas(500);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1000);
    c.WebServices().SetIntervaloTentativas(1500);
    EXPECT_EQ(c.WebServices().IntervaloTentativas(), 1500);
}

// A format without any %...% marker is replaced by the default; one marker alone is enough.
TEST(TConfiguracoes, FormatoAlertaSemMarcadorLeOPadrao)
{
    TConfiguracoesMDFe c;
    c.Geral().SetFormatoAlerta(u"texto sem marcador"_s);
    EXPECT_EQ(c.Geral().FormatoAlerta(), TGeralConf::FormatoAlertaPadrao());
    c.Geral().SetFormatoAlerta(u"%MSG%"_s);
    EXPECT_EQ(c.Geral().FormatoAlerta(), u"%MSG%"_s);
}

// One preset and the crypt, HTTP and XML-signing back-ends it stands for.
struct TCasoPreset
{
    TSSLLib Lib;
    TSSLCryptLib Crypt;
    TSSLHttpLib Http;
    TSSLXmlSignLib Xml;
};

class TPresets : public testing::TestWithParam<TCasoPreset>
{
};

// Works both ways. Choosing a preset sets the three back-ends, and setting the three one by one,
// starting from custom, makes SSLLib read as the matching preset.
TEST_P(TPresets, PresetDefineOsTresERecalcula)
{
    const TCasoPreset& p = GetParam();
    TConfiguracoesMDFe c;
    c.Geral().SetSSLLib(p.Lib);
    EXPECT_EQ(c.Geral().SSLLib(), p.Lib);
    EXPECT_EQ(c.Geral().SSLCryptLib(), p.Crypt);
    EXPECT_EQ(c.Geral().SSLHttpLib(), p.Http);
    EXPECT_EQ(c.Geral().SSLXmlSignLib(), p.Xml);
    // Setting the three one by one finds the same preset.
    TConfiguracoesMDFe d;
    d.Geral().SetSSLLib(TSSLLib::libCustom);
    d.Geral().SetSSLCryptLib(p.Crypt);
    d.Geral().SetSSLHttpLib(p.Http);
    d.Geral().SetSSLXmlSignLib(p.Xml);
    EXPECT_EQ(d.Geral().SSLLib(), p.Lib);
}

INSTANTIATE_TEST_SUITE_P(Tabela, TPresets,
                         testing::Values(TCasoPreset{TSSLLib::libNone, TSSLCryptLib::cryNone,
                                                     TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
                                         TCasoPreset{TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL,
                                                     TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsXmlSec},
                                         TCasoPreset{TSSLLib::libCapicom, TSSLCryptLib::cryCapicom,
                                                     TSSLHttpLib::httpWinINet,
                                                     TSSLXmlSignLib::xsMsXmlCapicom},
                                         TCasoPreset{TSSLLib::libCapicomSoap, TSSLCryptLib::cryCapicom,
                                                     TSSLHttpLib::httpIndy, TSSLXmlSignLib::xsMsXmlCapicom},
                                         TCasoPreset{TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt,
                                                     TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2}));

// A combination that matches no preset reads as custom.
TEST(TConfiguracoes, WinCryptComMsXmlLeCustom)
{
    TConfiguracoesMDFe c;
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    c.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libCustom);
}

// With an owner, every setting is passed on to the owner's facade. A back-end of the other
// platform is refused and leaves both sides unchanged. The serial number loses its spaces and is
// upper-cased: " 01 a2 b3 " becomes "01A2B3".
TEST(TConfiguracoes, RepasseAoFacadeDoComponente)
{
    TComponenteTeste comp;
    TConfiguracoesMDFe c(&comp);
    c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    EXPECT_EQ(comp.SSL().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(comp.SSL().SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(comp.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsXmlSec);
    c.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(comp.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(c.Geral().SSLLib(), TSSLLib::libCustom);

    // The back-ends of the other platform are refused while a component owns it.
    EXPECT_TRUE(MensagemDe([&] {
                    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
                }).contains(u"não é suportada nesta plataforma"_s));
    EXPECT_EQ(comp.SSL().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(c.Geral().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);

    c.Certificados().SetNumeroSerie(u" 01 a2 b3 "_s);
    EXPECT_EQ(c.Certificados().NumeroSerie(), u"01A2B3"_s);
    EXPECT_EQ(comp.SSL().NumeroSerie(), u"01A2B3"_s);
    c.Certificados().SetSenha("pin-1234");
    EXPECT_EQ(c.Certificados().Senha(), QByteArray("pin-1234"));
    EXPECT_EQ(comp.SSL().Senha(), QByteArray("pin-1234"));
    c.Certificados().SetArquivoPFX(u"/tmp/x.p12"_s);
    EXPECT_EQ(comp.SSL().ArquivoPFX(), u"/tmp/x.p12"_s);
    c.Certificados().SetDadosPFX("dados");
    EXPECT_EQ(comp.SSL().DadosPFX(), QByteArray("dados"));

    c.WebServices().SetTimeOut(12000);
    c.WebServices().SetTimeOutPorThread(true);
    c.WebServices().SetProxyHost(u"proxy.local"_s);
    c.WebServices().SetProxyPort(u"3128"_s);
    c.WebServices().SetProxyUser(u"u"_s);
    c.WebServices().SetProxyPass(u"p"_s);
    c.WebServices().SetSSLType(TSSLType::LT_TLSv1_2);
    EXPECT_EQ(comp.SSL().TimeOut(), 12000);
    EXPECT_TRUE(comp.SSL().TimeOutPorThread());
    EXPECT_EQ(comp.SSL().ProxyHost(), u"proxy.local"_s);
    EXPECT_EQ(comp.SSL().ProxyPort(), u"3128"_s);
    EXPECT_EQ(comp.SSL().ProxyUser(), u"u"_s);
    EXPECT_EQ(comp.SSL().ProxyPass(), u"p"_s);
    EXPECT_EQ(comp.SSL().SSLType(), TSSLType::LT_TLSv1_2);

    // Assign copies into another component's configuration, which follows.
    TComponenteTeste outro;
    TConfiguracoesMDFe d(&outro);
    c.Geral().SetVersaoDF(TVersaoMDFe::ve300);
    c.Arquivos().SetPathMDFe(u"/x/ARQUIVOS"_s);
    c.WebServices().SetUF(u"PR"_s);
    // Assign copies every section. The path gains a trailing slash and PR gives code 41, and the
    // copied SSL and certificate values reach the other owner's facade.
    d.Assign(c);
    EXPECT_EQ(d.Geral().VersaoDF(), TVersaoMDFe::ve300);
    EXPECT_EQ(d.Arquivos().PathMDFe(), u"/x/ARQUIVOS/"_s);
    EXPECT_EQ(d.WebServices().UFCodigo(), 41);
    EXPECT_EQ(outro.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(outro.SSL().NumeroSerie(), u"01A2B3"_s);
    EXPECT_EQ(outro.SSL().Senha(), QByteArray("pin-1234"));
    EXPECT_EQ(outro.SSL().SSLType(), TSSLType::LT_TLSv1_2);
}

// Separating by day turns month on, and turning month off turns day off, so day never stands
// without month.
TEST(TArquivosConf, DiaLigaMesEMesDesligaDia)
{
    TConfiguracoesMDFe c;
    c.Arquivos().SetSepararPorDia(true);
    EXPECT_TRUE(c.Arquivos().SepararPorMes());
    c.Arquivos().SetSepararPorMes(false);
    EXPECT_FALSE(c.Arquivos().SepararPorDia());
}

// KARVO_HOME sets the application folder that the default paths are built on. Set paths are
// trimmed and end in "/". The variable is unset at the end so later tests see no home folder.
TEST(TArquivosConf, PastasPadraoNaPastaDaAplicacao)
{
    QTemporaryDir home;
    qputenv("KARVO_HOME", QFile::encodeName(home.path()));
    TComponenteTeste comp;
    TConfiguracoesMDFe c(&comp);
    EXPECT_EQ(c.Arquivos().PathSalvar(), home.path() + u"/Docs/"_s);
    EXPECT_EQ(c.Arquivos().PathSchemas(), home.path() + u"/Schemas/"_s);
    EXPECT_EQ(c.Arquivos().IniServicos(), home.path() + u"/KarvoMDFeServicos.ini"_s);
    c.Arquivos().SetPathSchemas(u"  /opt/schemas  "_s);
    EXPECT_EQ(c.Arquivos().PathSchemas(), u"/opt/schemas/"_s);
    // A file without a folder goes to PathSalvar.
    c.Arquivos().SetSepararPorCNPJ(false);
    // The returned folder has no trailing slash and is created on disk.
    EXPECT_EQ(c.Arquivos().GetPath(QString(), u"MDFe"_s), home.path() + u"/Docs"_s);
    EXPECT_TRUE(QDir(home.path() + u"/Docs"_s).exists());
    qunsetenv("KARVO_HOME");
}

// One folder case: Nome becomes the test name, the flags are the separation options, and CNPJDoc
// is the document's CNPJ.
struct TCasoPasta
{
    const char* Nome;
    bool CNPJ, Modelo, Ano, Mes, Dia, Literal;
    QString CNPJDoc;
    QString Esperado; // relative to ARQUIVOS
};

class TPastaMDFe : public testing::TestWithParam<TCasoPasta>
{
};

// Every case uses 5 March 2019. The folder must be created and returned without a trailing slash.
TEST_P(TPastaMDFe, NiveisNaOrdem)
{
    const TCasoPasta& p = GetParam();
    QTemporaryDir base;
    TComponenteTeste comp; // no certificate configured
    TConfiguracoesMDFe c(&comp);
    TArquivosConfMDFe& a = c.Arquivos();
    a.SetPathMDFe(base.filePath(u"ARQUIVOS"_s));
    a.SetSepararPorCNPJ(p.CNPJ);
    a.SetSepararPorModelo(p.Modelo);
    a.SetSepararPorAno(p.Ano);
    a.SetSepararPorMes(p.Mes);
    a.SetSepararPorDia(p.Dia);
    a.SetAdicionarLiteral(p.Literal);
    const QString pasta = a.GetPathMDFe(p.CNPJDoc, QDateTime(QDate(2019, 3, 5), QTime(10, 0)));
    EXPECT_EQ(Relativo(base, pasta), p.Esperado);
    EXPECT_TRUE(QDir(pasta).exists());
    EXPECT_FALSE(pasta.endsWith(u'/'));
}

// Worked levels: CNPJ with punctuation removed, then the model, then month without year as
// "201903", then the literal. Year and month give "2019/03", adding day gives "2019/03/05", and
// year alone gives "2019". An empty CNPJ with no certificate skips that level, and with no flags
// the base is returned even when a CNPJ is given.
INSTANTIATE_TEST_SUITE_P(
    Casos, TPastaMDFe,
    testing::Values(
        TCasoPasta{"ConfiguracaoDoSistema", true, true, false, true, false, true, u"11.222.333/0001-81"_s,
                   u"ARQUIVOS/11222333000181/MDFe/201903/MDFe"_s},
        TCasoPasta{"AnoEMes", false, false, true, true, false, false, {}, u"ARQUIVOS/2019/03"_s},
        TCasoPasta{"AnoMesDia", false, false, true, true, true, false, {}, u"ARQUIVOS/2019/03/05"_s},
        TCasoPasta{"SoAno", false, false, true, false, false, false, {}, u"ARQUIVOS/2019"_s},
        TCasoPasta{
            "CNPJVazioSemCertificado", true, true, false, true, false, false, {}, u"ARQUIVOS/MDFe/201903"_s},
        TCasoPasta{"Nenhum", false, false, false, false, false, false, u"11222333000181"_s, u"ARQUIVOS"_s}),
    [](const testing::TestParamInfo<TCasoPasta>& i) { return std::string(i.param.Nome); });

// The literal is not appended when the base already ends in a folder of that name.
TEST(TArquivosConf, LiteralIgualAUltimaPastaNaoSeRepete)
{
    QTemporaryDir base;
    TConfiguracoesMDFe c;
    c.Arquivos().SetAdicionarLiteral(true);
    c.Arquivos().SetPathMDFe(base.filePath(u"DOCS/MDFe"_s));
    EXPECT_EQ(Relativo(base, c.Arquivos().GetPathMDFe()), u"DOCS/MDFe"_s);
}

// The first GetPath fills OrdenacaoPath from the flags then set, with CNPJ ahead of the date even
// though year was set first. Flags set afterwards add no level. An order assigned directly is used
// as given, and a CNPJ with letters is upper-cased and stripped of punctuation.
TEST(TArquivosConf, OrdemPreenchidaUmaVezPermanece)
{
    QTemporaryDir base;
    TConfiguracoesMDFe c;
    TArquivosConfMDFe& a = c.Arquivos();
    a.SetSepararPorAno(true);
    a.SetSepararPorCNPJ(true);
    a.GetPath(base.path(), u"MDFe"_s, u"11222333000181"_s, QDateTime(QDate(2019, 3, 5), QTime()));
    ASSERT_EQ(a.OrdenacaoPath().size(), 2u);
    a.SetSepararPorModelo(true); // too late: the order is already filled
    EXPECT_EQ(Relativo(base, a.GetPath(base.path(), u"MDFe"_s, u"11222333000181"_s,
                                       QDateTime(QDate(2019, 3, 5), QTime()), u"MDFe"_s)),
              u"11222333000181/2019"_s);
    // An order given explicitly is followed as it is.
    a.OrdenacaoPath() = {
        {TTagOrdenacaoPath::opData}, {TTagOrdenacaoPath::opModelo}, {TTagOrdenacaoPath::opCNPJ}};
    EXPECT_EQ(Relativo(base, a.GetPath(base.path(), u"MDFe"_s, u"11222333000181"_s,
                                       QDateTime(QDate(2019, 3, 5), QTime()), u"MDFe"_s)),
              u"2019/MDFe/11222333000181"_s);
    // A CNPJ with letters names its folder in capitals, without punctuation.
    EXPECT_EQ(Relativo(base, a.GetPath(base.path(), u"MDFe"_s, u"12.abc.345/01de-35"_s,
                                       QDateTime(QDate(2026, 12, 5), QTime()), u"MDFe"_s)),
              u"2026/MDFe/12ABC34501DE35"_s);
    EXPECT_EQ(TagOrdenacaoPathParaStr(TTagOrdenacaoPath::opNenhum), u"(nenhum)"_s);
    EXPECT_EQ(TagOrdenacaoPathParaStr(TTagOrdenacaoPath::opLiteral), u"Literal"_s);
}

// Event folders take the usual levels, then "Evento" and the event type.
TEST(TArquivosConf, PastaDoEventoComTipo)
{
    QTemporaryDir base;
    TComponenteTeste comp;
    TConfiguracoesMDFe c(&comp);
    TArquivosConfMDFe& a = c.Arquivos();
    a.SetPathEvento(base.filePath(u"ARQUIVOS"_s));
    a.SetSepararPorCNPJ(true);
    a.SetSepararPorModelo(true);
    a.SetSepararPorMes(true);
    a.SetAdicionarLiteral(true);
    const QString pasta =
        a.GetPathEvento(u"Cancelamento"_s, u"11222333000181"_s, QDateTime(QDate(2019, 3, 20), QTime(8, 0)));
    EXPECT_EQ(Relativo(base, pasta), u"ARQUIVOS/11222333000181/MDFe/201903/Evento/Cancelamento"_s);
    EXPECT_TRUE(QDir(pasta).exists());
}

// Generates a test PKI, and GerarPkiTeste returns 0 on success with its output in saida. The
// certificate file and password come from that PKI, and the CNPJ level is taken from the
// certificate when the document gives none.
TEST(TArquivosConf, CNPJDoCertificadoQuandoODocumentoNaoTraz)
{
    // The CNPJ level falls back on the configured certificate's CNPJ.
    QTemporaryDir pki;
    QString saida;
    ASSERT_EQ(GerarPkiTeste(pki.path(), {}, &saida), 0) << saida.toStdString();
    const QByteArray senha = SenhaPkiTeste(pki.path());
    ASSERT_FALSE(senha.isEmpty());

    TComponenteTeste comp;
    TConfiguracoesMDFe c(&comp);
    c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    c.Certificados().SetArquivoPFX(pki.filePath(u"outra.p12"_s));
    c.Certificados().SetSenha(senha);
    c.Arquivos().SetSepararPorCNPJ(true);
    QTemporaryDir base;
    EXPECT_EQ(Relativo(base, c.Arquivos().GetPath(base.path(), QString())), u"11444777000161"_s);

    // A configured certificate that does not open is an error, not a skipped level.
    c.Certificados().SetSenha("errada");
    // A wrong password makes the folder lookup throw instead of leaving the CNPJ level out.
    EXPECT_EQ(MensagemDe([&] { c.Arquivos().GetPath(base.path(), QString()); }),
              u"Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"_s);
}
