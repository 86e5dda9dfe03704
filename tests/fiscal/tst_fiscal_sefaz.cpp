// The manifest component end to end against the local simulator of the tax
// administration, over mutual TLS with the test PKI's company certificate:
// status, synchronous approval and rejections, the batch flow, consultation,
// events, manifests not closed, faults of the exchange and the checks made
// before any traffic. Saved files are checked with xmllint against the
// official schemas and their signatures with xmlsec1.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ManifestoTeste.h"
#include "fiscal/TArquivosConf.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TGeralConf.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TMDFeWebService.h"
#include "fiscal/TWebServicesConf.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TDFeSSL.h"
#include "security/TProvedoresOpenSSL.h"
#include "tests/security/ApoioPki.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// GoogleTest calls a PrintTo overload for a type when it prints the values of a failed
// expectation. This one prints a QString as quoted UTF-8 text, which is how the messages compared
// in these tests show up when they differ.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {
// The official MDF-e 3.00 schema folder in the source tree. Every component uses it unless a test
// passes another folder, and ValidarComXmllint always uses it, whatever the component was given.
const QString Schemas = QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00"_s;

// Runs a program and returns its exit code, or -1 when it does not start within 10 s or does not
// exit normally. It waits up to 120 s for the program to end. When ASaida is given it receives
// everything the program printed, so callers can attach it to a failed expectation.
int Executar(const QString& APrograma, const QStringList& AArgs, QString* ASaida = nullptr)
{
    QProcess p;
    // Merged channels put stderr into the same buffer as stdout, so the text passed back to the
    // caller also holds the tool's error report.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(APrograma, AArgs);
    if (!p.waitForStarted(10000))
        return -1;
    p.waitForFinished(120000);
    if (ASaida)
        *ASaida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The simulator, started once for the whole run on free loopback ports.
struct TSimulador
{
    // The temporary root holds the PKI, the simulator's state folder and its log. It is removed
    // when the TSimulador is deleted. Senha is the password of the test PKI's files. Porta is the
    // SOAP port and PortaControle the HTTP control port; both stay 0 until the simulator prints
    // them.
    QTemporaryDir Raiz;
    QString Pki;
    QByteArray Senha;
    std::unique_ptr<QProcess> Processo;
    int Porta = 0;
    int PortaControle = 0;
};

// Created in the environment's SetUp before any test runs and deleted in TearDown. Every fixture
// and helper dereferences it without a null check, so it must not be used outside a test.
TSimulador* Sim = nullptr;

// Registered as a global environment, so SetUp runs once before the first test of the binary and
// TearDown once after the last. A single simulator and PKI serve the whole run.
class TAmbienteSimulador : public testing::Environment
{
public:
    void SetUp() override
    {
        Sim = new TSimulador;
        Sim->Pki = Sim->Raiz.filePath(u"pki"_s);
        QString saida;
        // Without the PKI no component can load a certificate. The script's output is printed and
        // the whole process exits instead of failing every test one by one.
        if (GerarPkiTeste(Sim->Pki, {}, &saida) != 0) {
            std::fprintf(stderr, "make-pki.sh falhou:\n%s\n", qPrintable(saida));
            std::exit(1);
        }
        Sim->Senha = SenhaPkiTeste(Sim->Pki);
        // Called here, once and before any component is built in a fixture.
        TProvedoresOpenSSL::Carregar();

        Sim->Processo = std::make_unique<QProcess>();
        // Stdout is kept for reading the two port lines. Stderr goes to simulador.log inside the
        // temporary root, so it never fills a pipe no one reads.
        Sim->Processo->setProcessChannelMode(QProcess::SeparateChannels);
        Sim->Processo->setStandardErrorFile(Sim->Raiz.filePath(u"simulador.log"_s));
        Sim->Processo->start(u"/usr/bin/python3"_s,
                             {QStringLiteral(KARVO_SOURCE_DIR) + u"/tools/sefaz-sim/sefaz_sim.py"_s,
                              u"--state"_s, Sim->Raiz.filePath(u"estado"_s), u"--ca"_s,
                              Sim->Pki + u"/ca.pem"_s, u"--cert"_s, Sim->Pki + u"/servidor.pem"_s, u"--key"_s,
                              Sim->Pki + u"/servidor.key"_s, u"--quiet"_s});
        // The simulator prints two lines in either order: "control <port>" and a bare port number.
        // The inner loop waits, up to 30 s at a time, until a whole line can be read. For example,
        // "control 41234" gives mid(8) = "41234", since "control " is 8 characters. If the wait
        // runs out, readLine yields an empty line, toInt gives 0, and the check below catches it.
        for (int i = 0; i < 2; ++i) {
            while (!Sim->Processo->canReadLine() && Sim->Processo->waitForReadyRead(30000)) {
            }
            const QString linha = QString::fromUtf8(Sim->Processo->readLine()).trimmed();
            if (linha.startsWith(u"control "_s))
                Sim->PortaControle = linha.mid(8).toInt();
            else
                Sim->Porta = linha.toInt();
        }
        // A port still at 0 means one of the two lines never arrived or did not parse. Every test
        // would fail, so the run stops here.
        if (Sim->Porta == 0 || Sim->PortaControle == 0) {
            std::fprintf(stderr, "o simulador não iniciou\n");
            std::exit(1);
        }
    }

    void TearDown() override
    {
        // Stopped by its own PID, as the simulator expects (it saves its state).
        ::kill(static_cast<pid_t>(Sim->Processo->processId()), SIGTERM);
        Sim->Processo->waitForFinished(20000);
        // Exit code 0 is expected after SIGTERM, meaning the simulator ended its own shutdown
        // cleanly.
        EXPECT_EQ(Sim->Processo->exitCode(), 0);
        // Deleting Sim destroys the QProcess and the QTemporaryDir, which removes the PKI, the
        // state and the log.
        delete Sim;
        Sim = nullptr;
    }
};

// Runs at static initialisation, so the environment is in place before main starts the tests.
// GoogleTest owns and deletes the environment object.
const auto* const Registro = testing::AddGlobalTestEnvironment(new TAmbienteSimulador);

QString Controle(const QString& ACaminho)
{
    QString saida;
    Executar(u"curl"_s,
             {u"-s"_s, u"-X"_s, u"POST"_s, u"http://127.0.0.1:%1%2"_s.arg(Sim->PortaControle).arg(ACaminho)},
             &saida);
    return saida;
}

// Runs the action and returns the text of an EKarvoDFeException if one is thrown. It returns the
// sentinel "<nenhum erro>" when the action returns normally, so tests can tell a silent failure
// from a raised one. Other exception types are not caught.
QString Mensagem(const std::function<void()>& AAcao)
{
    try {
        AAcao();
    } catch (const EKarvoDFeException& e) {
        return e.Message();
    }
    return u"<nenhum erro>"_s;
}

// A counter shared by every test in the process and raised once per manifest. NovoManifesto turns
// it into the plate: n = 7 gives "TST7A07", n = 123 gives "TST3A23".
int Placa = 0;

// Each test gets its own temporary folder for saved files and the services file, a simulator reset
// through the control port, and a freshly configured component.
class Sefaz : public testing::Test
{
protected:
    void SetUp() override
    {
        // All paths of the component are built from FDir, so nothing else in the test can work
        // without it.
        ASSERT_TRUE(FDir.isValid());
        // The reset comes before the component is built, so each test starts from the same
        // simulator state. Faults and profiles set within a test stay in force until the next
        // test's reset.
        Controle(u"/reset"_s);
        FComponente = NovoComponente();
    }

    // Builds a component that uses OpenSSL for crypto and HTTP and xmlsec for signing. It uses
    // version 3.00, the company's PKCS#12 from the test PKI, the test CA, UF SP, homologation and
    // a 5 s timeout. A test may call it more than once; the components then share FDir and the
    // same services file. APathSchemas lets a test hand in a reduced schema folder.
    std::unique_ptr<TKarvoMDFe> NovoComponente(const QString& APathSchemas = Schemas)
    {
        auto c = std::make_unique<TKarvoMDFe>();
        TConfiguracoesMDFe& cfg = c->Configuracoes();
        cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        cfg.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec);
        cfg.Geral().SetVersaoDF(TVersaoMDFe::ve300);
        cfg.Certificados().SetArquivoPFX(Sim->Pki + u"/empresa.p12"_s);
        cfg.Certificados().SetSenha(Sim->Senha);
        c->SSL().SetArquivoCA(Sim->Pki + u"/ca.pem"_s);
        cfg.WebServices().SetUF(u"SP"_s);
        cfg.WebServices().SetAmbiente(TpcnTipoAmbiente::taHomologacao);
        cfg.WebServices().SetTimeOut(5000);
        cfg.Arquivos().SetPathSchemas(APathSchemas);
        // Saved documents go under docs, and manifests and events under ARQUIVOS. The separation
        // flags below are why AprovacaoSincrona expects "/11222333000181/MDFe/" in the saved path
        // and events land in folders such as "/Evento/Cancelamento/".
        cfg.Arquivos().SetPathSalvar(FDir.filePath(u"docs"_s));
        cfg.Arquivos().SetPathMDFe(FDir.filePath(u"ARQUIVOS"_s));
        cfg.Arquivos().SetPathEvento(FDir.filePath(u"ARQUIVOS"_s));
        cfg.Arquivos().SetSepararPorCNPJ(true);
        cfg.Arquivos().SetSepararPorModelo(true);
        cfg.Arquivos().SetSepararPorMes(true);
        cfg.Arquivos().SetAdicionarLiteral(true);

        // Every service URL points at the simulator's SOAP port on localhost, using its name
        // "localhost" rather than 127.0.0.1.
        const QString base = u"https://localhost:%1/ws/"_s.arg(Sim->Porta);
        QFile ini(FDir.filePath(u"servicos.ini"_s));
        // Only the first call in a test writes the file. A second component built in the same test
        // reuses it; the port does not change during the run.
        if (!ini.exists()) {
            ini.open(QIODevice::WriteOnly);
            // The MDFe_SP_H and MDFe_RJ_H sections both carry Usar=SIM. The [SIM] section lists
            // one 3.00 URL for each service the tests call: synchronous reception, status,
            // consultation, events, not-closed consultation, batch reception and its return.
            ini.write(
                (u"; simulator, homologation only\n[MDFe_SP_H]\nUsar=SIM\n[MDFe_RJ_H]\nUsar=SIM\n[SIM]\n"
                 "MDFeRecepcaoSinc_3.00="_s +
                 base +
                 u"MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx\n"
                 "MDFeStatusServico_3.00="_s +
                 base +
                 u"mdfestatusservico/MDFeStatusServico.asmx\n"
                 "MDFeConsultaProtocolo_3.00="_s +
                 base +
                 u"mdfeconsulta/MDFeConsulta.asmx\n"
                 "RecepcaoEvento_3.00="_s +
                 base +
                 u"mdferecepcaoevento/MDFeRecepcaoEvento.asmx\n"
                 "MDFeConsNaoEnc_3.00="_s +
                 base +
                 u"mdfeconsnaoenc/MDFeConsNaoEnc.asmx\n"
                 "MDFeRecepcao_3.00="_s +
                 base +
                 u"mdferecepcao/MDFeRecepcao.asmx\n"
                 "MDFeRetRecepcao_3.00="_s +
                 base + u"mdferetrecepcao/MDFeRetRecepcao.asmx\n"_s)
                    .toUtf8());
            ini.close();
        }
        // The component reads its service addresses from this file instead of any built-in list.
        cfg.Arquivos().SetIniServicos(ini.fileName());
        return c;
    }

    // A new manifest in the list with a plate no other test uses.
    Manifesto& NovoManifesto(int AnMDF, TKarvoMDFe* AComponente = nullptr)
    {
        // Falls back to the fixture's component, so a test can fill the list of a component it
        // built with another schema path.
        TKarvoMDFe& c = AComponente ? *AComponente : *FComponente;
        Manifesto& m = c.Manifestos().Add();
        // The counter is raised before use, so the first plate in the run comes from n = 1.
        const int n = ++Placa;
        ManifestoTeste::Preencher(m.MDFe(), AnMDF,
                                  u"TST%1A%2"_s.arg(n % 10).arg(n % 100, 2, 10, QChar(u'0')));
        return m;
    }

    // xmllint exits 0 only when the file is valid against the schema. Any other code fails the
    // expectation and prints xmllint's report. The schema always comes from the source tree, so
    // this checks the saved file independently of what the component was configured with.
    static void ValidarComXmllint(const QString& AArquivo, const QString& ASchema)
    {
        QString saida;
        EXPECT_EQ(Executar(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, Schemas + u"/"_s + ASchema, AArquivo},
                           &saida),
                  0)
            << qPrintable(saida);
    }

    // --id-attr makes xmlsec1 treat the Id attribute of the named element in the MDF-e namespace
    // as an XML ID, which the signature's Reference URI points to. --trusted-pem makes the signing
    // certificate chain to the test CA.
    static void VerificarComXmlsec1(const QString& AArquivo, const QString& AInfElement)
    {
        QString saida;
        EXPECT_EQ(Executar(u"xmlsec1"_s,
                           {u"--verify"_s, u"--id-attr:Id"_s,
                            u"http://www.portalfiscal.inf.br/mdfe:"_s + AInfElement, u"--trusted-pem"_s,
                            Sim->Pki + u"/ca.pem"_s, AArquivo},
                           &saida),
                  0)
            << qPrintable(saida);
    }

    // Approves one manifest through the synchronous reception.
    Manifesto& Aprovar(int AnMDF)
    {
        // The list is emptied first, so the approved manifest is the only one and Consultar or
        // events without a key act on it. EXPECT rather than ASSERT lets the reference come back
        // even on failure, which is why callers check cStat themselves.
        FComponente->Manifestos().Clear();
        Manifesto& m = NovoManifesto(AnMDF);
        EXPECT_TRUE(FComponente->Enviar(AnMDF, false));
        return m;
    }

    // Declared before FComponente, so it is destroyed after it: the component goes away before its
    // save folder is removed.
    QTemporaryDir FDir;
    std::unique_ptr<TKarvoMDFe> FComponente;
};
} // namespace

TEST_F(Sefaz, StatusDoServico)
{
    // The status service is expected to answer 107, report the homologation environment and name
    // its application version.
    TMDFeStatusServico& s = FComponente->WebServices().StatusServico();
    ASSERT_TRUE(s.Executar()) << qPrintable(s.Msg);
    EXPECT_EQ(s.cStat, 107);
    EXPECT_EQ(s.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_FALSE(s.verAplic.isEmpty());
}

// The default flow: signed, validated, compressed, approved, processed
// manifest built and saved; the saved file passes the schema and its
// signature verifies.
TEST_F(Sefaz, AprovacaoSincrona)
{
    // Every status change is recorded. The full send must pass through exactly reception and back
    // to idle, with no other state in between.
    std::vector<TStatusKarvoMDFe> status;
    FComponente->OnStatusChange = [&](TKarvoMDFe& c) { status.push_back(c.Status()); };
    Manifesto& m = Aprovar(1);
    EXPECT_EQ(m.cStat(), 100) << qPrintable(m.Msg());
    EXPECT_TRUE(m.Confirmado());
    // The protocol has 15 characters, and its digest value equals the manifest's own signature
    // digest. After approval the signed and original texts are the same processed mdfeProc
    // document.
    EXPECT_EQ(m.MDFe().procMDFe.nProt.size(), 15);
    EXPECT_EQ(m.MDFe().procMDFe.digVal, m.MDFe().signature.DigestValue);
    EXPECT_EQ(FComponente->WebServices().EnviarSinc().Protocolo, m.MDFe().procMDFe.nProt);
    EXPECT_TRUE(m.XMLOriginal().contains("<mdfeProc"));
    EXPECT_EQ(m.XMLAssinado(), m.XMLOriginal());
    ASSERT_TRUE(QFile::exists(m.NomeArq())) << qPrintable(m.NomeArq());
    // The saved name ends with the access key and "-mdfe.xml". The folder includes the emitter's
    // CNPJ and the model, as set by SetSepararPorCNPJ and SetSepararPorModelo.
    EXPECT_TRUE(m.NomeArq().endsWith(m.NumID() + u"-mdfe.xml"_s));
    EXPECT_TRUE(m.NomeArq().contains(u"/11222333000181/MDFe/"_s)) << qPrintable(m.NomeArq());
    ValidarComXmllint(m.NomeArq(), u"procMDFe_v3.00.xsd"_s);
    VerificarComXmlsec1(m.NomeArq(), u"infMDFe"_s);
    EXPECT_EQ(status, (std::vector<TStatusKarvoMDFe>{TStatusKarvoMDFe::stMDFeRecepcao,
                                                     TStatusKarvoMDFe::stMDFeIdle}));
}

// A carrier's full-load road manifest: refused by the authorizer without the
// groups of the ANTT (predominant product first), approved with them.
TEST_F(Sefaz, TransportadoraSemGruposDaANTTRecusadaEComElesAprovada)
{
    // First half: a carrier manifest without the ANTT groups. Enviar throws, the test expects 725
    // and that exact text, and no protocol is filled in.
    FComponente->Manifestos().Clear();
    Manifesto& sem = NovoManifesto(85);
    ManifestoTeste::TornarTransportadora(sem.MDFe(), false);
    const QString msg = Mensagem([&] { FComponente->Enviar(85, false); });
    EXPECT_EQ(FComponente->WebServices().EnviarSinc().cStat, 725) << qPrintable(msg);
    EXPECT_EQ(msg, u"Rejeição: Grupo produto predominante deve ser informado para modal rodoviário"_s);
    EXPECT_TRUE(sem.MDFe().procMDFe.nProt.isEmpty());

    // Second half: a new number with the groups present. The approved XML must now carry prodPred
    // and infPag.
    FComponente->Manifestos().Clear();
    Manifesto& com = NovoManifesto(86);
    ManifestoTeste::TornarTransportadora(com.MDFe(), true);
    ASSERT_TRUE(FComponente->Enviar(86, false)) << qPrintable(com.Msg());
    EXPECT_EQ(com.cStat(), 100) << qPrintable(com.Msg());
    EXPECT_EQ(com.MDFe().procMDFe.nProt.size(), 15);
    EXPECT_TRUE(com.XMLOriginal().contains("<prodPred>"));
    EXPECT_TRUE(com.XMLOriginal().contains("<infPag>"));
}

// Nome becomes the test name suffix, cStat is the rejection the reception must answer, and Alterar
// rewrites the signed XML bytes before they are sent.
struct TCasoRejeicao
{
    const char* Nome;
    int cStat;
    std::function<QByteArray(QByteArray)> Alterar;
};

class Rejeicao : public Sefaz, public testing::WithParamInterface<TCasoRejeicao>
{
};

// A signed manifest changed on its way: the reception answers the rejection,
// without protocol, and the component raises the reply's text.
TEST_P(Rejeicao, SemProtocolo)
{
    // The manifest is signed first and then altered, so the text that goes out no longer matches
    // what was signed.
    Manifesto& m = NovoManifesto(10);
    m.Assinar();
    m.SetXMLOriginal(GetParam().Alterar(m.XMLOriginal()));
    // The web service layer is called directly with the number as text. The expectations below
    // show that the altered XML reached the service and that the thrown text equals the reply's
    // xMotivo.
    const QString msg = Mensagem([&] { FComponente->WebServices().EnviaSincrono(u"10"_s); });
    const TMDFeRecepcaoSinc& s = FComponente->WebServices().EnviarSinc();
    EXPECT_EQ(s.cStat, GetParam().cStat) << qPrintable(msg);
    EXPECT_TRUE(s.xMotivo.startsWith(u"Rejeição"_s)) << qPrintable(s.xMotivo);
    EXPECT_EQ(msg, s.xMotivo);
    EXPECT_EQ(m.cStat(), GetParam().cStat);
    EXPECT_TRUE(m.MDFe().procMDFe.nProt.isEmpty());
    EXPECT_FALSE(m.XMLOriginal().contains("<mdfeProc"));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Rejeicao,
    testing::Values(TCasoRejeicao{"Schema", 215,
                                  [](QByteArray x) { return x.replace("<ide>", "<ide><desconhecido/>"); }},
                    TCasoRejeicao{"Digest", 297,
                                  [](QByteArray x) {
                                      // Changes one character inside the signed data, leaving the
                                      // signature block untouched, so the digest no longer
                                      // matches.
                                      return x.replace("<xMunCarrega>SAO PAULO", "<xMunCarrega>SAO PAULX");
                                  }},
                    TCasoRejeicao{"SemQRCode", 480,
                                  [](QByteArray x) {
                                      const qsizetype i = x.indexOf("<infMDFeSupl>");
                                      const qsizetype f = x.indexOf("</infMDFeSupl>");
                                      // Cuts the whole supplement with the QR code. 14 is the
                                      // length of "</infMDFeSupl>", so the cut ends right after
                                      // the closing tag: with i = 1000 and f = 1200, 214 bytes go.
                                      return x.remove(i, f + 14 - i);
                                  }}),
    [](const testing::TestParamInfo<TCasoRejeicao>& i) { return std::string(i.param.Nome); });

// Approves number 20, resends the same signed manifest, then sends a new manifest with the same
// number and another key.
TEST_F(Sefaz, DuplicidadeEOutraChave)
{
    Manifesto& m = Aprovar(20);
    ASSERT_EQ(m.cStat(), 100);
    // The same manifest again: 204 with the earlier protocol in the text.
    m.MDFe().procMDFe = TProcMDFe();
    m.SetXMLOriginal(m.XMLAssinado().left(m.XMLAssinado().indexOf("<protMDFe")).replace("<mdfeProc", "<x"));
    const QString dup = Mensagem([&] { FComponente->WebServices().EnviaSincrono(u"20"_s); });
    EXPECT_EQ(FComponente->WebServices().EnviarSinc().cStat, 204) << qPrintable(dup);
    EXPECT_TRUE(dup.startsWith(u"Rejeição: Duplicidade de MDF-e"_s)) << qPrintable(dup);

    // The same number and series with another key: 539.
    FComponente->Manifestos().Clear();
    // The list was cleared, so this manifest, with its own plate, is the one Enviar(20) finds.
    NovoManifesto(20);
    const QString outra = Mensagem([&] { FComponente->Enviar(20, false); });
    EXPECT_EQ(FComponente->WebServices().EnviarSinc().cStat, 539) << qPrintable(outra);
    EXPECT_TRUE(outra.contains(u"[chMDFe:"_s)) << qPrintable(outra);
}

// Every exchange keeps its own files, named by the key and a suffix of its
// own: two sendings with one batch number and two consultations of one key,
// as stations working at the same second make them, leave a pair each, and
// the duplicate's reply does not replace the approval's.
TEST_F(Sefaz, ArquivosDeTrocaNaoSeSobrescrevem)
{
    // Approves 21, resends it to get a duplicate, then consults the key twice. That makes two
    // exchanges of each kind for one key.
    Manifesto& m = Aprovar(21);
    ASSERT_EQ(m.cStat(), 100);
    const QString chave = m.NumID();
    m.MDFe().procMDFe = TProcMDFe();
    m.SetXMLOriginal(m.XMLAssinado().left(m.XMLAssinado().indexOf("<protMDFe")).replace("<mdfeProc", "<x"));
    Mensagem([&] { FComponente->WebServices().EnviaSincrono(u"21"_s); });
    ASSERT_EQ(FComponente->WebServices().EnviarSinc().cStat, 204);
    ASSERT_TRUE(FComponente->Consultar());
    ASSERT_TRUE(FComponente->Consultar());

    // Lists files matching a pattern anywhere under the test folder, through all its subfolders.
    const auto arquivos = [&](const QString& aFiltro) {
        QStringList r;
        QDirIterator it(FDir.path(), {aFiltro}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            r << it.next();
        return r;
    };
    // The "*" between the key and the kind covers each exchange's own suffix. "-*-sit.xml" also
    // matches the "-ped-sit.xml" requests, so two consultations give 4 files.
    EXPECT_EQ(arquivos(chave + u"-*-env-sinc.xml"_s).size(), 2);
    EXPECT_EQ(arquivos(chave + u"-*-ped-sit.xml"_s).size(), 2);
    EXPECT_EQ(arquivos(chave + u"-*-sit.xml"_s).size(), 4); // requests and replies
    const QStringList respostas = arquivos(chave + u"-*-rec-sinc.xml"_s);
    ASSERT_EQ(respostas.size(), 2);
    int aprovacoes = 0;
    int duplicidades = 0;
    // Each reply must contain exactly one of the two results, and between them one approval and
    // one duplicate. This shows the second reply did not overwrite the first.
    for (const QString& r : respostas) {
        QFile f(r);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray conteudo = f.readAll();
        aprovacoes += conteudo.contains("<cStat>100</cStat>") ? 1 : 0;
        duplicidades += conteudo.contains("<cStat>204</cStat>") ? 1 : 0;
        // The request and the reply of one exchange pair up by name.
        const QString pedido = QString(r).replace(u"-rec-sinc.xml"_s, u"-env-sinc.xml"_s);
        EXPECT_TRUE(QFile::exists(pedido)) << qPrintable(pedido);
    }
    EXPECT_EQ(aprovacoes, 1);
    EXPECT_EQ(duplicidades, 1);
}

// The older batch flow on request: 105 answered three times, then 104 with
// the protocol; and a receipt still processing after the last attempt.
TEST_F(Sefaz, FluxoEmLote)
{
    // The batch profile answers 105 three times before the result. Five attempts 500 ms apart
    // outlast those three answers.
    Controle(u"/profile?name=batch&polls=3"_s);
    FComponente->SetEnvioSincrono(false);
    FComponente->Configuracoes().WebServices().SetTentativas(5);
    FComponente->Configuracoes().WebServices().SetIntervaloTentativas(500);
    Manifesto& m = NovoManifesto(30);
    ASSERT_TRUE(FComponente->Enviar(30, false));
    EXPECT_EQ(m.cStat(), 100) << qPrintable(m.Msg());
    EXPECT_TRUE(QFile::exists(m.NomeArq()));
    ValidarComXmllint(m.NomeArq(), u"procMDFe_v3.00.xsd"_s);
    const TMDFeRetRecepcao& r = FComponente->WebServices().Retorno();
    // r is a reference to the component's return service. It is read again after the second send
    // and then shows that send's result.
    EXPECT_EQ(r.cStat, 100);
    EXPECT_EQ(r.Protocolo, m.MDFe().procMDFe.nProt);
    EXPECT_EQ(FComponente->Status(), TStatusKarvoMDFe::stMDFeIdle);

    FComponente->Manifestos().Clear();
    NovoManifesto(31);
    // The profile is still in force, since resets happen only in SetUp. With one attempt the first
    // poll still answers 105, and the component raises that reply's text.
    FComponente->Configuracoes().WebServices().SetTentativas(1);
    const QString msg = Mensagem([&] { FComponente->Enviar(31, false); });
    EXPECT_EQ(r.cStat, 105);
    EXPECT_FALSE(r.xMotivo.isEmpty());
    EXPECT_EQ(msg, r.xMotivo);
}

// The batch flow right after the reset, with no profile set: the batch reception itself is
// expected to answer 996, and the raised text is that reply's xMotivo.
TEST_F(Sefaz, LoteRecusadoHoje)
{
    FComponente->SetEnvioSincrono(false);
    NovoManifesto(32);
    const QString msg = Mensagem([&] { FComponente->Enviar(32, false); });
    EXPECT_EQ(FComponente->WebServices().Enviar().cStat, 996) << qPrintable(msg);
    EXPECT_EQ(msg, FComponente->WebServices().Enviar().xMotivo);
}

// Cancellation of an approved manifest, its processed event, and the
// consultation that then answers cancelled with the event's protocol.
TEST_F(Sefaz, CancelamentoEConsulta)
{
    // Only the type, time and justification are set. The test checks that the component fills the
    // key and the manifest's protocol from the single manifest in its list.
    Manifesto& m = Aprovar(40);
    ASSERT_EQ(m.cStat(), 100);
    const QString chave = m.NumID();
    const QString nProt = m.MDFe().procMDFe.nProt;

    TInfEvento& ev = FComponente->EventoMDFe().Evento.Add().InfEvento;
    ev.tpEvento = TpcnTpEvento::teCancelamento;
    ev.dhEvento = QDateTime::currentDateTime();
    ev.detEvento.xJust = u"Erro na digitacao dos dados do manifesto"_s;
    ASSERT_TRUE(FComponente->EnviarEvento(1));
    const TInfEventoCollectionItem& item = FComponente->EventoMDFe().Evento[0];
    EXPECT_EQ(item.InfEvento.chMDFe, chave);
    EXPECT_EQ(item.InfEvento.detEvento.nProt, nProt);
    // The Id is "ID", then 110111, then the 44-character key, then "01": 54 characters. The same
    // 110111 begins the saved file name.
    EXPECT_EQ(item.InfEvento.Id, u"ID110111"_s + chave + u"01"_s);
    EXPECT_EQ(item.RetInfEvento.cStat, 135) << qPrintable(item.RetInfEvento.xMotivo);
    EXPECT_EQ(item.RetInfEvento.nProt.size(), 15);
    const QString arquivo = item.RetInfEvento.NomeArquivo;
    ASSERT_TRUE(QFile::exists(arquivo)) << qPrintable(arquivo);
    EXPECT_TRUE(arquivo.endsWith(u"/Evento/Cancelamento/110111"_s + chave + u"01-procEventoMDFe.xml"_s))
        << qPrintable(arquivo);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A byte-level prefix check: the declaration is directly followed by procEventoMDFe and
    // eventoMDFe, both with version 3.00, with no whitespace in between.
    EXPECT_TRUE(f.readAll().startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoMDFe versao=\"3.00\" "
        "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><eventoMDFe versao=\"3.00\"><infEvento Id="));
    ValidarComXmllint(arquivo, u"procEventoMDFe_v3.00.xsd"_s);
    VerificarComXmlsec1(arquivo, u"infEvento"_s);

    // A fresh component with an empty list consults by key alone. It must see 101, the event's
    // protocol and exactly one attached event.
    auto outro = NovoComponente();
    ASSERT_TRUE(outro->Consultar(chave));
    const TMDFeConsulta& c = outro->WebServices().Consulta();
    EXPECT_EQ(c.cStat, 101);
    EXPECT_EQ(c.Protocolo, item.RetInfEvento.nProt);
    EXPECT_EQ(c.procEventoMDFe.Count(), 1);
}

// Driver inclusion and closing; the consultation answers closed and the
// manifest leaves the list of those not closed.
TEST_F(Sefaz, InclusaoDeCondutorEncerramento)
{
    // The reset in SetUp leaves this approval as the emitter's only manifest, so the not-closed
    // list must answer 111 with exactly this key.
    Manifesto& m = Aprovar(50);
    ASSERT_EQ(m.cStat(), 100);
    const QString chave = m.NumID();

    ASSERT_TRUE(FComponente->ConsultarMDFeNaoEnc(QString::fromUtf16(ManifestoTeste::CNPJEmitente)));
    const TMDFeConsultaMDFeNaoEnc& ne = FComponente->WebServices().ConsMDFeNaoEnc();
    EXPECT_EQ(ne.cStat, 111);
    ASSERT_EQ(ne.InfMDFe.Count(), 1);
    EXPECT_EQ(ne.InfMDFe[0].chMDFe, chave);

    // Including a driver: the test expects the event's file under InclusaoCondutor with 110114 in
    // its name, valid and with a verifiable signature.
    TInfEvento& inc = FComponente->EventoMDFe().Evento.Add().InfEvento;
    inc.tpEvento = TpcnTpEvento::teInclusaoCondutor;
    inc.chMDFe = chave;
    inc.dhEvento = QDateTime::currentDateTime();
    inc.detEvento.xNome = u"OUTRO CONDUTOR"_s;
    inc.detEvento.CPF = u"52998224725"_s;
    ASSERT_TRUE(FComponente->EnviarEvento(2));
    const QString arqInc = FComponente->EventoMDFe().Evento[0].RetInfEvento.NomeArquivo;
    EXPECT_TRUE(arqInc.contains(u"/Evento/InclusaoCondutor/110114"_s)) << qPrintable(arqInc);
    ValidarComXmllint(arqInc, u"procEventoMDFe_v3.00.xsd"_s);
    VerificarComXmlsec1(arqInc, u"infEvento"_s);

    // The list is cleared so the closing is Evento[0] and the path read below is its own.
    FComponente->EventoMDFe().Evento.Clear();
    TInfEvento& enc = FComponente->EventoMDFe().Evento.Add().InfEvento;
    enc.tpEvento = TpcnTpEvento::teEncerramento;
    enc.chMDFe = chave;
    enc.dhEvento = QDateTime::currentDateTime();
    // Closing carries the manifest's protocol, the closing date and the UF and municipality codes
    // given here.
    enc.detEvento.nProt = m.MDFe().procMDFe.nProt;
    enc.detEvento.dtEnc = QDate::currentDate();
    enc.detEvento.cUF = 33;
    enc.detEvento.cMun = 3304557;
    ASSERT_TRUE(FComponente->EnviarEvento(3));
    const QString arqEnc = FComponente->EventoMDFe().Evento[0].RetInfEvento.NomeArquivo;
    EXPECT_TRUE(arqEnc.contains(u"/Evento/Encerramento/110112"_s)) << qPrintable(arqEnc);
    ValidarComXmllint(arqEnc, u"procEventoMDFe_v3.00.xsd"_s);
    VerificarComXmlsec1(arqEnc, u"infEvento"_s);
    // The exchange files carry the manifest's key.
    const QDir pastaEnc = QFileInfo(arqEnc).dir();
    // The closing's folder holds one request named by the key. "-*-eve.xml" also matches that
    // "-ped-eve.xml", hence the count of 2 for the request and its reply.
    EXPECT_EQ(pastaEnc.entryList({chave + u"-*-ped-eve.xml"_s}, QDir::Files).size(), 1);
    EXPECT_EQ(pastaEnc.entryList({chave + u"-*-eve.xml"_s}, QDir::Files).size(), 2); // with ped-eve

    // With no key given, the consultation uses the manifest in the list. It must answer 132 with
    // both events attached, and the not-closed query must then answer 112.
    ASSERT_TRUE(FComponente->Consultar());
    EXPECT_EQ(FComponente->WebServices().Consulta().cStat, 132);
    EXPECT_EQ(FComponente->WebServices().Consulta().procEventoMDFe.Count(), 2);
    ASSERT_TRUE(FComponente->ConsultarMDFeNaoEnc(QString::fromUtf16(ManifestoTeste::CNPJEmitente)));
    EXPECT_EQ(FComponente->WebServices().ConsMDFeNaoEnc().cStat, 112);
}

TEST_F(Sefaz, ConsultaDeAprovadoAnexaOProtocolo)
{
    // Approves 60 and keeps only the signed MDF-e text, with the protocol cut off as in the
    // duplicate test.
    Manifesto& m = Aprovar(60);
    ASSERT_EQ(m.cStat(), 100);
    const QString chave = m.NumID();
    const QByteArray assinado =
        m.XMLAssinado().left(m.XMLAssinado().indexOf("<protMDFe")).replace("<mdfeProc", "<x");

    // A component that knows only the signed manifest gets the protocol back.
    auto outro = NovoComponente();
    // The second component knows only this text. Consulting must attach the protocol, build
    // mdfeProc and save a file that passes the proc schema.
    ASSERT_TRUE(outro->Manifestos().LoadFromString(assinado));
    ASSERT_TRUE(outro->Consultar());
    Manifesto& lido = outro->Manifestos()[0];
    EXPECT_EQ(outro->WebServices().Consulta().cStat, 100);
    EXPECT_EQ(lido.MDFe().procMDFe.nProt, m.MDFe().procMDFe.nProt);
    EXPECT_TRUE(lido.XMLOriginal().contains("<mdfeProc"));
    ASSERT_TRUE(QFile::exists(lido.NomeArq())) << qPrintable(lido.NomeArq());
    ValidarComXmllint(lido.NomeArq(), u"procMDFe_v3.00.xsd"_s);
    Q_UNUSED(chave);
}

// Nome selects the test name and the special case below. Parametros is appended to the fault
// query, e.g. "/fault?service=MDFeStatusServico&kind=drop".
struct TCasoFalha
{
    const char* Nome;
    const char16_t* Parametros;
};

class Falha : public Sefaz, public testing::WithParamInterface<TCasoFalha>
{
};

// A failed exchange ends in the service's error text followed by the cause,
// the status back to idle, and a component that keeps working.
TEST_P(Falha, StatusDoServico)
{
    // The timeout drops to 2 s so the 6 s delay case goes past it.
    FComponente->Configuracoes().WebServices().SetTimeOut(2000);
    Controle(u"/fault?service=MDFeStatusServico&"_s + QString::fromUtf16(GetParam().Parametros));
    TMDFeStatusServico& s = FComponente->WebServices().StatusServico();
    bool resultado = true;
    const QString msg = Mensagem([&] { resultado = s.Executar(); });
    // For the malformed case no exception is thrown: Executar returns false with cStat still 0.
    if (QByteArray(GetParam().Nome) == "Malformada") {
        // The reply arrives but holds no result: the call fails without cause.
        EXPECT_EQ(msg, u"<nenhum erro>"_s);
        EXPECT_FALSE(resultado);
        EXPECT_EQ(s.cStat, 0);
    } else {
        // The fixed prefix is 79 characters, so a message over 80 must carry text after it.
        EXPECT_TRUE(msg.startsWith(
            u"WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n"_s))
            << qPrintable(msg);
        EXPECT_GT(msg.size(), 80) << qPrintable(msg);
    }
    // Whatever the fault, the status is back to idle. After the faults are cleared, the same
    // service object succeeds again.
    EXPECT_EQ(FComponente->Status(), TStatusKarvoMDFe::stMDFeIdle);
    Controle(u"/faults/clear"_s);
    EXPECT_TRUE(s.Executar());
}

INSTANTIATE_TEST_SUITE_P(Casos, Falha,
                         testing::Values(TCasoFalha{"TempoEsgotado", u"kind=delay&seconds=6"},
                                         TCasoFalha{"ConexaoCaida", u"kind=drop"},
                                         TCasoFalha{"Http500", u"kind=http500"},
                                         TCasoFalha{"Malformada", u"kind=malformed"}),
                         [](const testing::TestParamInfo<TCasoFalha>& i) {
                             return std::string(i.param.Nome);
                         });

TEST_F(Sefaz, ConexaoCaidaNaRecepcao)
{
    // The dropped connection happens on the synchronous reception. The raised text must begin with
    // a line break and have text after it, and the status returns to idle.
    Controle(u"/fault?service=MDFeRecepcaoSinc&kind=drop"_s);
    NovoManifesto(70);
    const QString msg = Mensagem([&] { FComponente->Enviar(70, false); });
    EXPECT_TRUE(msg.startsWith(u"\r\n"_s)) << qPrintable(msg);
    EXPECT_GT(msg.size(), 2);
    EXPECT_EQ(FComponente->Status(), TStatusKarvoMDFe::stMDFeIdle);
}

TEST_F(Sefaz, RecusasAntesDoEnvio)
{
    // OnTransmit is replaced by a hook that counts calls and returns an empty reply. The count is
    // checked once, at the end, after all four refusals.
    int trocas = 0;
    FComponente->OnTransmit = [&](const QByteArray&, const QString&, const QString&, const QString&, int&,
                                  int&) {
        ++trocas;
        return QByteArray();
    };
    Manifesto& m = NovoManifesto(80);
    // The manifest says production while the component is configured for homologation. Saving is
    // off for the rest of the test.
    m.MDFe().Ide.tpAmb = TpcnTipoAmbiente::taProducao;
    FComponente->Configuracoes().Arquivos().SetSalvar(false);
    // Production data fails the test-environment QR code check only in the
    // service, so the mismatch is caught by the component first.
    m.Assinar();
    EXPECT_EQ(
        Mensagem([&] { FComponente->WebServices().EnviaSincrono(u"80"_s); }),
        u"Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)"_s);

    // A batch text over 1 MB.
    m.MDFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    // 1100 KiB of spaces go before "</infMDFe>". Whether counted in 1000 or 1024 bytes, a manifest
    // of a few kilobytes then lands in the 1100s, hence the "11" the message must show.
    QByteArray grande = m.XMLAssinado();
    grande.insert(grande.indexOf("</infMDFe>"), QByteArray(1100 * 1024, ' '));
    m.SetXMLOriginal(grande);
    const QString tamanho = Mensagem([&] { FComponente->WebServices().Envia(u"81"_s); });
    EXPECT_TRUE(tamanho.startsWith(u"Tamanho do XML de Dados superior a 1024 Kbytes. Tamanho atual: 11"_s))
        << qPrintable(tamanho);
    EXPECT_TRUE(tamanho.endsWith(u" Kbytes"_s));

    // An event for a key that is not in the list.
    TInfEvento& ev = FComponente->EventoMDFe().Evento.Add().InfEvento;
    ev.tpEvento = TpcnTpEvento::teCancelamento;
    ev.chMDFe = u"35190311222333000181580010000000011000000017"_s;
    EXPECT_EQ(Mensagem([&] { FComponente->EnviarEvento(1); }),
              u"Não existe MDFe com a chave [35190311222333000181580010000000011000000017] carregado"_s);

    // An event whose detail its own schema refuses is never sent.
    FComponente->EventoMDFe().Evento.Clear();
    // An inclusion of a DFe whose xMunCarrega is a single character. The validation message must
    // start with the fixed text and name the field.
    TInfEvento& inc = FComponente->EventoMDFe().Evento.Add().InfEvento;
    inc.tpEvento = TpcnTpEvento::teInclusaoDFe;
    inc.chMDFe = m.NumID();
    inc.dhEvento = QDateTime::currentDateTime();
    inc.detEvento.nProt = u"935190000000001"_s;
    inc.detEvento.cMunCarrega = 3550308;
    inc.detEvento.xMunCarrega = u"S"_s; // at least two characters
    auto& doc = inc.detEvento.infDoc.Add();
    doc.cMunDescarga = 3304557;
    doc.xMunDescarga = u"RIO DE JANEIRO"_s;
    doc.chNFe = MontarChaveAcesso(35, QDateTime::currentDateTime(), u"11222333000181"_s, 1, 5, 1, 1234, 55);
    const QString detalhe = Mensagem([&] { FComponente->EnviarEvento(2); });
    EXPECT_TRUE(detalhe.startsWith(u"Falha na validação dos dados do Evento: "_s)) << qPrintable(detalhe);
    EXPECT_TRUE(detalhe.contains(u"xMunCarrega"_s)) << qPrintable(detalhe);
    EXPECT_EQ(trocas, 0);
}

TEST_F(Sefaz, ArquivoDeSchemaAusente)
{
    // Builds a schema folder in the test directory holding every 3.00 schema except the road
    // modal's.
    QDir d(FDir.path());
    d.mkdir(u"xsd"_s);
    // Every schema but the road modal's.
    for (const QString& n : QDir(Schemas).entryList({u"*.xsd"_s}, QDir::Files))
        if (n != u"mdfeModalRodoviario_v3.00.xsd"_s)
            QFile::copy(Schemas + u"/"_s + n, d.filePath(u"xsd/"_s + n));
    auto c = NovoComponente(d.filePath(u"xsd"_s));
    NovoManifesto(90, c.get());
    const QString msg = Mensagem([&] { c->Enviar(90, false); });
    // The message names the missing file by its full path inside the folder the component was
    // given.
    EXPECT_EQ(msg, u"Arquivo \r\n"_s + d.filePath(u"xsd/mdfeModalRodoviario_v3.00.xsd"_s) +
                       u"\r\nNão encontrado"_s);
}

TEST_F(Sefaz, CertificadoVencidoParaAntesDoEnvio)
{
    // Only the PFX changes; the password stays the one NovoComponente set from the test PKI.
    FComponente->Configuracoes().Certificados().SetArquivoPFX(Sim->Pki + u"/expirado.p12"_s);
    int trocas = 0;
    FComponente->OnTransmit = [&](const QByteArray&, const QString&, const QString&, const QString&, int&,
                                  int&) {
        ++trocas;
        return QByteArray();
    };
    const QString msg = Mensagem([&] { FComponente->WebServices().StatusServico().Executar(); });
    // The status call fails on the certificate's expiry, with a message whose date ends in
    // "/2021", and OnTransmit is never reached.
    EXPECT_TRUE(msg.contains(u"\r\nData de Validade do Certificado já expirou: "_s)) << qPrintable(msg);
    EXPECT_TRUE(msg.endsWith(u"/2021"_s)) << qPrintable(msg);
    EXPECT_EQ(trocas, 0);
}

// Issue form and age of a manifest sent to the authorizer.
struct TCasoFormaEmissao
{
    // HorasAtras sets how many hours before now the emission time falls; cStat is what the
    // synchronous reception must answer.
    const char* Nome;
    TpcnTipoEmissao tpEmis;
    int HorasAtras;
    int cStat;
};

class FormaEmissao : public Sefaz, public testing::WithParamInterface<TCasoFormaEmissao>
{
};

// A contingency manifest carries in its QR code the RSA-SHA1 signature of its
// key, plain Base64 after "&sign=", that openssl verifies with the public key
// of the signing certificate; the signed manifest passes the official schema
// and the authorizer approves it even after the 24 hours a normal one has
// (the 168 hours are not its business). A normal manifest has no "sign".
TEST_P(FormaEmissao, QRCodeAssinadoEAprovacao)
{
    const TCasoFormaEmissao& caso = GetParam();
    // Each case gets its own number: Normal gives 300 and NormalAtrasado 300 + 170 % 7 = 302.
    // Contingencia gives 310 and the 170-hour contingency gives 312.
    const int nMDF =
        300 + static_cast<int>(caso.tpEmis == TpcnTipoEmissao::teContingencia) * 10 + caso.HorasAtras % 7;
    FComponente->Manifestos().Clear();
    Manifesto& m = NovoManifesto(nMDF);
    m.MDFe().Ide.tpEmis = caso.tpEmis;
    // The extra 60 s keeps the emission time in the past even for the 0-hour cases. For 170 hours
    // it is 612060 s before now.
    m.MDFe().Ide.dhEmi = QDateTime::currentDateTime().addSecs(-60 - 3600LL * caso.HorasAtras);
    m.Assinar();

    const QString chave = m.NumID();
    ASSERT_EQ(chave.size(), 44);
    // The key holds 44 characters, and the character at index 34 must be "2" for contingency and
    // "1" for normal.
    EXPECT_EQ(chave.mid(34, 1), caso.tpEmis == TpcnTipoEmissao::teContingencia ? u"2"_s : u"1"_s);
    const QString qr = m.MDFe().infMDFeSupl.qrCodMDFe;
    const QString inicio = u"?chMDFe="_s + chave + u"&tpAmb=2"_s;
    ASSERT_TRUE(qr.contains(inicio)) << qPrintable(qr);
    const QString resto = qr.mid(qr.indexOf(inicio) + inicio.size());
    // The text in the signed XML, with only the "&" escaped.
    QString escapado = qr;
    EXPECT_TRUE(QString::fromUtf8(m.XMLAssinado()).contains(escapado.replace(u"&"_s, u"&amp;"_s)));

    QTemporaryDir dir;
    // Writes a file into this test's own temporary folder and returns its path for the tools.
    const auto gravar = [&](const QString& ANome, const QByteArray& AConteudo) {
        QFile f(dir.filePath(ANome));
        f.open(QIODevice::WriteOnly);
        f.write(AConteudo);
        return f.fileName();
    };
    // The signed manifest, before any protocol, must pass the plain mdfe schema.
    ValidarComXmllint(gravar(u"mdfe.xml"_s, m.XMLAssinado()), u"mdfe_v3.00.xsd"_s);

    if (caso.tpEmis == TpcnTipoEmissao::teContingencia) {
        ASSERT_TRUE(resto.startsWith(u"&sign="_s)) << qPrintable(qr);
        const QString sign = resto.mid(6);
        // 256 bytes in Base64 take 86 groups of 4 characters, so 344, and the strict decode must
        // give back exactly 256. A "%" would mean the value was URL-encoded instead.
        EXPECT_EQ(sign.size(), 344) << qPrintable(sign);
        EXPECT_FALSE(sign.contains(u'%'));
        const QByteArray assinatura =
            QByteArray::fromBase64(sign.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_EQ(assinatura.size(), 256);
        QString saida;
        ASSERT_EQ(Executar(u"openssl"_s,
                           {u"x509"_s, u"-in"_s, Sim->Pki + u"/empresa.pem"_s, u"-pubkey"_s, u"-noout"_s,
                            u"-out"_s, dir.filePath(u"pub.pem"_s)},
                           &saida),
                  0)
            << qPrintable(saida);
        // openssl checks the SHA-1 RSA signature over the 44 key characters exactly, with no
        // trailing newline.
        EXPECT_EQ(Executar(u"openssl"_s,
                           {u"dgst"_s, u"-sha1"_s, u"-verify"_s, dir.filePath(u"pub.pem"_s), u"-signature"_s,
                            gravar(u"sig.bin"_s, assinatura), gravar(u"chave.txt"_s, chave.toLatin1())},
                           &saida),
                  0)
            << qPrintable(saida);
        // Not the signature of anything else: the same key with another last character.
        const QByteArray outra = chave.left(43).toLatin1() + (chave.endsWith(u'0') ? "1" : "0");
        EXPECT_NE(Executar(u"openssl"_s,
                           {u"dgst"_s, u"-sha1"_s, u"-verify"_s, dir.filePath(u"pub.pem"_s), u"-signature"_s,
                            dir.filePath(u"sig.bin"_s), gravar(u"outra.txt"_s, outra)}),
                  0);
    } else {
        // A normal manifest's QR code ends right after "&tpAmb=2".
        EXPECT_TRUE(resto.isEmpty()) << qPrintable(qr);
    }

    const QString msg = Mensagem([&] { FComponente->Enviar(nMDF, false); });
    // Only the expected code is checked for every case. The manifest's own cStat is checked only
    // when approval is expected.
    EXPECT_EQ(FComponente->WebServices().EnviarSinc().cStat, caso.cStat) << qPrintable(msg);
    if (caso.cStat == 100) {
        EXPECT_EQ(m.cStat(), 100) << qPrintable(m.Msg());
    }
}

// The late normal manifest expects 228. The contingency one of the same age still expects 100.
INSTANTIATE_TEST_SUITE_P(
    Casos, FormaEmissao,
    testing::Values(TCasoFormaEmissao{"Normal", TpcnTipoEmissao::teNormal, 0, 100},
                    TCasoFormaEmissao{"NormalAtrasado", TpcnTipoEmissao::teNormal, 170, 228},
                    TCasoFormaEmissao{"Contingencia", TpcnTipoEmissao::teContingencia, 0, 100},
                    TCasoFormaEmissao{"ContingenciaDepoisDe170Horas", TpcnTipoEmissao::teContingencia, 170,
                                      100}),
    [](const testing::TestParamInfo<TCasoFormaEmissao>& i) { return std::string(i.param.Nome); });
