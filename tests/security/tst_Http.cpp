// HTTPS exchange against a local TLS server that requires a client
// certificate from the test CA (tests/security/data/servidor_eco.py).
#include <chrono>
#include <thread>

#include <openssl/crypto.h>

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "ApoioPki.h"
#include "PkiTeste.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TDFeSSL.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// One echo server on a free loopback port, stopped by its own process id.
class TServidorEco
{
public:
    // Starts the Python echo server with the server certificate, its key, the test CA and any
    // extra arguments. The server prints its port as the first output line. If it does not start
    // within 5 s or prints nothing within 10 s, FPorta stays 0, and tests check this with
    // ASSERT_GT before using it.
    explicit TServidorEco(const QStringList& AExtras = {})
    {
        FProcesso.setProcessChannelMode(QProcess::SeparateChannels);
        FProcesso.start(u"/usr/bin/python3"_s,
                        QStringList{PkiTeste::DadosTeste(u"servidor_eco.py"_s), u"--cert"_s,
                                    PkiTeste::Arquivo(u"servidor.pem"_s), u"--key"_s,
                                    PkiTeste::Arquivo(u"servidor.key"_s), u"--ca"_s,
                                    PkiTeste::Arquivo(u"ca.pem"_s), u"--vida"_s, u"300"_s} +
                            AExtras);
        if (FProcesso.waitForStarted(5000) && FProcesso.waitForReadyRead(10000))
            FPorta = FProcesso.readLine().trimmed().toInt();
    }
    // Kills the process and waits up to 5 s, so no server outlives its owner.
    ~TServidorEco()
    {
        FProcesso.kill();
        FProcesso.waitForFinished(5000);
    }
    int Porta() const { return FPorta; }
    QString URL(const QString& ACaminho) const
    {
        return u"https://localhost:%1%2"_s.arg(FPorta).arg(ACaminho);
    }

private:
    QProcess FProcesso;
    int FPorta = 0;
};

// OpenSSL handles both cryptography and HTTP; the client certificate comes from AP12 and the test
// CA is the trust anchor for the server certificate. The failure cases swap the PKCS#12 file or
// clear the CA.
std::unique_ptr<TDFeSSL> Facade(const QString& AP12 = u"empresa.p12"_s)
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    ssl->SetArquivoPFX(PkiTeste::Arquivo(AP12));
    ssl->SetSenha(PkiTeste::Senha());
    ssl->SetArquivoCA(PkiTeste::Arquivo(u"ca.pem"_s));
    return ssl;
}

// SOAP 1.2 envelope with non-ASCII text in its body, so the echo shows whether the body bytes
// arrive unchanged.
const QByteArray cEnvelope = "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
                             "<soap12:Body><teste>ação</teste></soap12:Body></soap12:Envelope>";
} // namespace

class Http : public testing::Test
{
protected:
    // One server serves the whole suite: it is created before the first test and deleted after the
    // last, and the HttpFalhas tests share it through inheritance.
    static void SetUpTestSuite() { FServidor = new TServidorEco(); }
    static void TearDownTestSuite()
    {
        delete FServidor; // NOLINT: suite-wide fixture
        FServidor = nullptr;
    }
    static TServidorEco* FServidor;
};
TServidorEco* Http::FServidor = nullptr;

// The echo reply lists the client certificate subject and the request headers as Name=value lines,
// then the body after "corpo=", so each header the facade sends can be checked as text.
TEST_F(Http, PostComCertificadoDoClienteECabecalhos)
{
    ASSERT_GT(FServidor->Porta(), 0);
    auto ssl = Facade();
    const QByteArray r = ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), u"urn:acao"_s);
    const QString texto = QString::fromUtf8(r);
    EXPECT_TRUE(texto.contains(u"CN=EMPRESA TESTE TRANSPORTES LTDA:11222333000181\n"_s))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Content-Type=application/soap+xml; charset=utf-8\n"_s))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"SOAPAction=\"urn:acao\"\n"_s));
    EXPECT_TRUE(texto.contains(u"Accept-Charset=utf-8\n"_s));
    EXPECT_TRUE(texto.contains(u"Host=localhost:%1\n"_s.arg(FServidor->Porta())));
    EXPECT_TRUE(r.endsWith(QByteArray("corpo=" + cEnvelope)));
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
    EXPECT_EQ(ssl->InternalErrorCode(), 0);

    // A MIME type that carries its charset is used as it comes; no SOAP action, no header.
    const QString outro = QString::fromUtf8(ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), QString(),
                                                        u"application/soap+xml; charset=utf-8; action=x"_s));
    EXPECT_TRUE(outro.contains(u"Content-Type=application/soap+xml; charset=utf-8; action=x\n"_s))
        << outro.toStdString();
    EXPECT_TRUE(outro.contains(u"SOAPAction=\n"_s));
}

// The certificate comes from a token: it is chosen by serial number, unlocked with the PIN and
// paired with an empty certificates folder. CertTipo reports A3 after the exchange.
TEST_F(Http, CertificadoA3DoToken)
{
    QTemporaryDir vazio;
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    ssl->SetPathCertificados(vazio.path());
    ssl->SetNumeroSerie(PkiTeste::Dado(u"EMPRESA_SERIE"_s));
    ssl->SetSenha(PkiTeste::Pin());
    ssl->SetArquivoCA(PkiTeste::Arquivo(u"ca.pem"_s));
    const QString texto = QString::fromUtf8(ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), QString()));
    EXPECT_EQ(ssl->CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_TRUE(texto.contains(u"CN=EMPRESA TESTE TRANSPORTES LTDA:11222333000181\n"_s))
        << texto.toStdString();
}

// LT_TLSv1_2 pins the handshake to TLS 1.2, while LT_all lets it reach TLS 1.3. SSLv3 is refused
// with a message naming the OpenSSL version in use.
TEST_F(Http, VersaoTLSFixada)
{
    auto ssl = Facade();
    ssl->SetSSLType(TSSLType::LT_TLSv1_2);
    EXPECT_TRUE(QString::fromUtf8(ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), QString()))
                    .contains(u"TLS=TLSv1.2\n"_s));
    ssl->SetSSLType(TSSLType::LT_all);
    EXPECT_TRUE(QString::fromUtf8(ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), QString()))
                    .contains(u"TLS=TLSv1.3\n"_s));
    // Older versions kept in stored settings never go below TLS 1.2.
    for (TSSLType antigo : {TSSLType::LT_TLSv1, TSSLType::LT_TLSv1_1}) {
        ssl->SetSSLType(antigo);
        EXPECT_TRUE(QString::fromUtf8(ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), QString()))
                        .contains(u"TLS=TLSv1.3\n"_s));
    }
    ssl->SetSSLType(TSSLType::LT_SSLv3);
    EXPECT_EQ(MensagemDe([&] { ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), QString()); }),
              QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)) + u", não suporta SSLv3"_s);
}

// One failure case. Nome selects the facade setup, Caminho is either a path on the echo server or
// a full https address, and the two codes and Texto must appear both in the raised message and in
// the facade's state.
struct TCasoFalhaHttp
{
    const char* Nome;
    QString Caminho;
    int ErroInterno;
    int ErroHTTP;
    QString Texto; // expected in the last line
};

class HttpFalhas : public Http, public testing::WithParamInterface<TCasoFalhaHttp>
{
};

TEST_P(HttpFalhas, MensagemComCodigos)
{
    const TCasoFalhaHttp& c = GetParam();
    // Only the cases named here change the setup; the others use the default facade and differ
    // only by address.
    auto ssl = Facade(c.Nome == std::string("CertificadoExpirado") ? u"expirado.p12"_s : u"empresa.p12"_s);
    if (c.Nome == std::string("ServidorNaoConfiavel"))
        ssl->SetArquivoCA(QString());
    if (c.Nome == std::string("SemCertificadoDoCliente"))
        ssl->SetUseCertificateHTTP(false);
    // With TLS 1.2, as the tax administration's servers speak, a refused client
    // certificate shows in the handshake itself.
    if (c.Nome == std::string("SemCertificadoDoCliente") || c.Nome == std::string("CertificadoExpirado"))
        ssl->SetSSLType(TSSLType::LT_TLSv1_2);
    if (c.Nome == std::string("ArquivoCAInvalido"))
        ssl->SetArquivoCA(PkiTeste::DadosTeste(u"servidor_eco.py"_s));
    if (c.Nome == std::string("TimeOut")) {
        ssl->SetTimeOut(500);
    }
    // Full https addresses are used as given, such as the .invalid host, which never resolves.
    const QString url = c.Caminho.startsWith(u"https:"_s) ? c.Caminho : FServidor->URL(c.Caminho);
    const QString msg = MensagemDe([&] { ssl->Enviar(cEnvelope, url, QString()); });
    // The message starts with three CR LF lines: internal code, HTTP code and URL. For Status500
    // that is "Erro Interno: 0", "Erro HTTP: 500" and the /erro500 address.
    EXPECT_TRUE(msg.startsWith(
        u"Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3\r\n"_s.arg(c.ErroInterno).arg(c.ErroHTTP).arg(url)))
        << msg.toStdString();
    // section(..., 3) returns everything from the fourth CR LF-separated field on. An empty Texto,
    // as in Status500, always matches.
    EXPECT_TRUE(msg.section(u"\r\n"_s, 3).contains(c.Texto)) << msg.toStdString();
    EXPECT_EQ(ssl->HTTPResultCode(), c.ErroHTTP);
    EXPECT_EQ(ssl->InternalErrorCode(), c.ErroInterno);
}

// Each case appears in the test output under its Nome.
INSTANTIATE_TEST_SUITE_P(
    Casos, HttpFalhas,
    testing::Values(
        TCasoFalhaHttp{"Status500", u"/erro500"_s, 0, 500, QString()},
        TCasoFalhaHttp{"ServidorNaoConfiavel", u"/eco"_s, 60, 0,
                       u"Erro: 60 - Certificado raiz não é confiável pelo provedor de confiança"_s},
        TCasoFalhaHttp{
            "SemCertificadoDoCliente", u"/eco"_s, 35, 0,
            u"O servidor recusou a conexão segura: o Certificado Digital do cliente não foi aceito"_s},
        TCasoFalhaHttp{
            "CertificadoExpirado", u"/eco"_s, 60, 0,
            u"O servidor recusou a conexão segura: o Certificado Digital do cliente não foi aceito"_s},
        TCasoFalhaHttp{"ArquivoCAInvalido", u"/eco"_s, 77, 0,
                       u"Arquivo de Certificados de Autoridades (CA) inválido"_s},
        TCasoFalhaHttp{"TimeOut", u"/lento?ms=3000"_s, 28, 0, u"Erro: 28 - TimeOut de Requisição"_s},
        TCasoFalhaHttp{"HostInexistente", u"https://servidor.invalid/ws"_s, 6, 0,
                       u"O nome do servidor não pode ser resolvido"_s}),
    [](const testing::TestParamInfo<TCasoFalhaHttp>& i) { return std::string(i.param.Nome); });

// A port is obtained from the system and closed again, so nothing listens there and the proxy
// connection fails with internal code 7. Clearing the proxy host afterwards lets the same facade
// reach the server directly.
TEST_F(Http, ProxyConfiguradoEUsado)
{
    // A proxy that does not answer: the exchange must fail there, which shows
    // that the proxy is used at all.
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    const quint16 porta = livre.serverPort();
    livre.close();
    auto ssl = Facade();
    ssl->SetProxyHost(u"127.0.0.1"_s);
    ssl->SetProxyPort(QString::number(porta));
    ssl->SetProxyUser(u"usuario"_s);
    ssl->SetProxyPass(u"segredo"_s);
    const QString msg = MensagemDe([&] { ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), QString()); });
    EXPECT_EQ(ssl->InternalErrorCode(), 7) << msg.toStdString();
    // The proxy password must not appear in the error text.
    EXPECT_FALSE(msg.contains(u"segredo"_s));
    ssl->SetProxyHost(QString());
    EXPECT_FALSE(ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), QString()).isEmpty());
}

// With TimeOutPorThread set, the exchange runs on a worker thread while the caller waits up to
// TimeOut.
TEST_F(Http, EnvioPorThread)
{
    auto ssl = Facade();
    ssl->SetTimeOutPorThread(true);
    ssl->SetTimeOut(5000);
    EXPECT_TRUE(QString::fromUtf8(ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), u"urn:a"_s))
                    .contains(u"SOAPAction=\"urn:a\""_s));
    EXPECT_EQ(ssl->HTTPResultCode(), 200);

    // The caller watches the time and gives up at TimeOut.
    ssl->SetTimeOut(700);
    // The server delays its reply 4000 ms and the timeout is 700 ms. Returning in under 3000 ms
    // shows the caller stopped waiting rather than waiting for the reply.
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(MensagemDe([&] { ssl->Enviar(cEnvelope, FServidor->URL(u"/lento?ms=4000"_s), QString()); }),
              u"Timeout - Não foi possível obter a resposta do servidor"_s);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(3000));

    // An error of the exchange is reported as it is, not as a time-out.
    ssl->SetTimeOut(5000);
    // Without the CA the server certificate is not trusted, and the worker's error comes through
    // with its own code, 60.
    ssl->SetArquivoCA(QString());
    EXPECT_TRUE(MensagemDe([&] {
                    ssl->Enviar(cEnvelope, FServidor->URL(u"/eco"_s), QString());
                }).startsWith(u"Erro Interno: 60\r\n"_s));
}

// Three facades post at once to a fresh server that delays each reply 300 ms and counts requests
// in progress. Every reply reporting one at a time shows that exchanges are serialised across
// facades, including the one on a worker thread.
TEST(HttpTrava, TrocasNuncaSimultaneas)
{
    TServidorEco servidor; // its own counter of simultaneous requests
    ASSERT_GT(servidor.Porta(), 0);
    // Each thread writes only its own element, and join makes those writes visible before the
    // checks.
    QByteArray respostas[3];
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            auto ssl = Facade();
            ssl->SetTimeOutPorThread(i == 2); // the worker thread takes the same lock
            ssl->SetTimeOut(20000);
            respostas[i] = ssl->Enviar(cEnvelope, servidor.URL(u"/lento?ms=300"_s), QString());
        });
    for (auto& t : threads)
        t.join();
    for (const QByteArray& r : respostas)
        EXPECT_TRUE(r.contains("simultaneas=1\n")) << r.constData();
}

// With the wrong password the certificate fails to load, so the error is about the certificate
// rather than the connection and the internal code stays 0.
TEST(HttpSemCertificado, CertificadoNaoCarregadoParaAntesDoEnvio)
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    ssl->SetArquivoPFX(PkiTeste::Arquivo(u"empresa.p12"_s));
    ssl->SetSenha("errada");
    EXPECT_EQ(MensagemDe([&] { ssl->Enviar(cEnvelope, u"https://127.0.0.1:9/ws"_s, QString()); }),
              u"Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"_s);
    EXPECT_EQ(ssl->InternalErrorCode(), 0);
}

// An address that is not HTTPS is refused before any connection is made: the
// request would carry the signed documents in clear, without the client
// certificate. A plain listener on loopback sees no connection.
class HttpSemTLS : public testing::TestWithParam<const char16_t*>
{
};

// Each address points at a local listener. Both direct and worker-thread sends must fail with the
// HTTPS message, and the listener must see no connection within 300 ms.
TEST_P(HttpSemTLS, EnderecoRecusadoSemConectar)
{
    QTcpServer servidor;
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost));
    // The parameter holds %1, which is replaced by the listener's port.
    const QString url = QString::fromUtf16(GetParam()).arg(servidor.serverPort());
    for (const bool porThread : {false, true}) {
        auto ssl = Facade();
        ssl->SetTimeOut(1500);
        ssl->SetTimeOutPorThread(porThread);
        const QString msg = MensagemDe([&] { ssl->Enviar(cEnvelope, url, QString()); });
        EXPECT_EQ(
            msg,
            u"O endereço do serviço não usa HTTPS: %1. A comunicação com a SEFAZ exige HTTPS."_s.arg(url));
        EXPECT_FALSE(servidor.waitForNewConnection(300)) << url.toStdString();
    }
}

// Covers plain http, an upper-case scheme, a leading space, no scheme and another scheme.
INSTANTIATE_TEST_SUITE_P(Enderecos, HttpSemTLS,
                         testing::Values(u"http://127.0.0.1:%1/ws/MDFeRecepcaoSinc.asmx",
                                         u"HTTP://127.0.0.1:%1/ws", u" http://127.0.0.1:%1/ws",
                                         u"127.0.0.1:%1/ws", u"ftp://127.0.0.1:%1/ws"));
