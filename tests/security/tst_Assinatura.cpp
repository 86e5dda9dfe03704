// XML signature and verification (xmlsec and libxml2 back-ends, file and
// token keys), checked against the xmlsec1 command-line tool, and schema
// validation checked against xmllint.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "ApoioPki.h"
#include "PkiTeste.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TDFeSSL.h"
#include "security/TDFeSSLXmlSignClass.h"
#include "security/TSchemaSemAnotacoes.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString cMDFe = u"mdfe-41190876676436000167580010000500001000437558.xml"_s;
const QString cEvento = u"evento-cancelamento-35110310290739000139550010000000011051128041.xml"_s;
// Folder of the MDFe 3.00 schemas in the source tree, used by both Validar and xmllint.
const QString cSchemas = QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00/"_s;

// Signing façade over OpenSSL with the chosen XML back-end and a .p12 of the PKI, empresa.p12 by
// default.
std::unique_ptr<TDFeSSL> Facade(TSSLXmlSignLib AXml, const QString& AP12 = u"empresa.p12"_s)
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetSSLXmlSignLib(AXml);
    ssl->SetArquivoPFX(PkiTeste::Arquivo(AP12));
    ssl->SetSenha(PkiTeste::Senha());
    return ssl;
}

// Façade for the SoftHSM2 token. The certificate is chosen by the EMPRESA_SERIE serial number from
// dados.env, the password is the token PIN, and the certificate path is the folder the caller
// passes.
std::unique_ptr<TDFeSSL> FacadeToken(TSSLXmlSignLib AXml, const QString& AStoreVazio)
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetSSLXmlSignLib(AXml);
    ssl->SetPathCertificados(AStoreVazio);
    ssl->SetNumeroSerie(PkiTeste::Dado(u"EMPRESA_SERIE"_s));
    ssl->SetSenha(PkiTeste::Pin());
    return ssl;
}

QByteArray Ler(const QString& ANome)
{
    return PkiTeste::LerArquivo(PkiTeste::DadosTeste(ANome));
}

// xmlsec1 --verify of AXml with the Id attribute of infElement declared; the
// embedded certificate must chain to the test CA.
int VerificarComXmlSec1(const QByteArray& AXml, const QString& AInfElement, QString* ASaida)
{
    // The file sits in a folder of its own that is removed when dir goes out of scope.
    QTemporaryDir dir;
    QFile f(dir.filePath(u"assinado.xml"_s));
    f.open(QIODevice::WriteOnly);
    f.write(AXml);
    f.close();
    QStringList args{u"--verify"_s};
    // Declares Id as the ID attribute of the named element in the MDFe namespace, so xmlsec1 can
    // resolve a URI such as #MDFe41...; an empty AInfElement is for signatures over the whole
    // document.
    if (!AInfElement.isEmpty())
        args << u"--id-attr:Id"_s << u"http://www.portalfiscal.inf.br/mdfe:"_s + AInfElement;
    // The embedded certificate must chain to the test CA for xmlsec1 to pass.
    args << u"--trusted-pem"_s << PkiTeste::Arquivo(u"ca.pem"_s) << f.fileName();
    // Returns xmlsec1's exit code, 0 on success and -1 if it did not start.
    return PkiTeste::Executar(u"xmlsec1"_s, args, ASaida);
}
} // namespace

class TAssinaturaPorBackEnd : public testing::TestWithParam<TSSLXmlSignLib>
{
};

// Signs with the back-end under test, checks the text byte by byte, then cross-checks with xmlsec1
// and with the xmlsec verifier.
TEST_P(TAssinaturaPorBackEnd, ManifestoAssinadoVerificaNoXmlSec1)
{
    auto ssl = Facade(GetParam());
    const QByteArray entrada = Ler(cMDFe);
    const QByteArray assinado = ssl->Assinar(entrada, u"MDFe"_s, u"infMDFe"_s);
    QString saida;
    EXPECT_EQ(VerificarComXmlSec1(assinado, u"infMDFe"_s, &saida), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(u"OK"_s)) << saida.toStdString();

    // Output shape: a lower-case utf-8 declaration, a single line, no DOCTYPE, the Signature as
    // the last child of MDFe, and exactly one certificate, the façade's own.
    EXPECT_TRUE(assinado.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><MDFe"));
    EXPECT_FALSE(assinado.contains('\r'));
    EXPECT_FALSE(assinado.contains('\n'));
    EXPECT_FALSE(assinado.contains("DOCTYPE"));
    EXPECT_EQ(assinado.count("<X509Certificate>"), 1);
    EXPECT_TRUE(assinado.contains("<Reference URI=\"#MDFe41190876676436000167580010000500001000437558\">"));
    EXPECT_TRUE(assinado.endsWith("</Signature></MDFe>"));
    EXPECT_TRUE(assinado.contains(QByteArray(
        "<X509Certificate>" + ssl->DadosCertificado().DERBase64().toLatin1() + "</X509Certificate>")));
    // No blanks inside the Base64 values.
    const QRegularExpression sv(u"<SignatureValue>([^<]*)</SignatureValue>"_s);
    const QString valor = sv.match(QString::fromUtf8(assinado)).captured(1);
    // 344 is the Base64 length of 256 bytes: 86 groups of 4 characters, the last one padded.
    EXPECT_EQ(valor.size(), 344);
    EXPECT_FALSE(valor.contains(u' '));

    QString msg;
    // Verification always goes through xmlsec, so both back-ends' output faces the same verifier.
    EXPECT_TRUE(Facade(TSSLXmlSignLib::xsXmlSec)->VerificarAssinatura(assinado, msg, u"infMDFe"_s))
        << msg.toStdString();
}

TEST_P(TAssinaturaPorBackEnd, EventoAssinadoVerificaNoXmlSec1)
{
    auto ssl = Facade(GetParam());
    const QByteArray assinado = ssl->Assinar(Ler(cEvento), u"eventoMDFe"_s, u"infEvento"_s);
    QString saida;
    EXPECT_EQ(VerificarComXmlSec1(assinado, u"infEvento"_s, &saida), 0) << saida.toStdString();
    EXPECT_TRUE(
        assinado.contains("<Reference URI=\"#ID1101113511031029073900013955001000000001105112804102\">"));
    EXPECT_TRUE(assinado.endsWith("</Signature></eventoMDFe>"));
}

// With the Id removed there is nothing to reference, so the Reference URI is empty, meaning the
// whole document; xmlsec1 is then run without an id attribute.
TEST_P(TAssinaturaPorBackEnd, DocumentoSemIdAssinaODocumentoInteiro)
{
    auto ssl = Facade(GetParam());
    QByteArray entrada = Ler(cEvento);
    entrada.replace(" Id=\"ID1101113511031029073900013955001000000001105112804102\"", "");
    const QByteArray assinado = ssl->Assinar(entrada, u"eventoMDFe"_s, u"infEvento"_s);
    EXPECT_TRUE(assinado.contains("<Reference URI=\"\">"));
    QString saida;
    EXPECT_EQ(VerificarComXmlSec1(assinado, QString(), &saida), 0) << saida.toStdString();
}

TEST_P(TAssinaturaPorBackEnd, SHA256NosIdentificadoresENaAssinatura)
{
    auto ssl = Facade(GetParam());
    // SHA-256 must change both the signature method and the digest method identifiers.
    ssl->SetSSLDgst(TSSLDgst::dgstSHA256);
    const QByteArray assinado = ssl->Assinar(Ler(cMDFe), u"MDFe"_s, u"infMDFe"_s);
    EXPECT_TRUE(assinado.contains("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"));
    EXPECT_TRUE(assinado.contains("http://www.w3.org/2001/04/xmlenc#sha256"));
    QString saida;
    EXPECT_EQ(VerificarComXmlSec1(assinado, u"infMDFe"_s, &saida), 0) << saida.toStdString();
}

// Signing an already signed document with another .p12 must replace the signature and certificate,
// not add a second one.
TEST_P(TAssinaturaPorBackEnd, ReassinarNaoDuplicaEDescartaOQueVemDepois)
{
    auto ssl = Facade(GetParam());
    const QByteArray primeira = ssl->Assinar(Ler(cMDFe), u"MDFe"_s, u"infMDFe"_s);
    auto outra = Facade(GetParam(), u"outra.p12"_s);
    const QByteArray segunda = outra->Assinar(primeira, u"MDFe"_s, u"infMDFe"_s);
    EXPECT_EQ(segunda.count("<Signature "), 1);
    EXPECT_EQ(segunda.count("<X509Certificate>"), 1);
    EXPECT_TRUE(segunda.contains(outra->DadosCertificado().DERBase64().toLatin1()));
    QString saida;
    EXPECT_EQ(VerificarComXmlSec1(segunda, u"infMDFe"_s, &saida), 0) << saida.toStdString();

    // Whatever follows the document's last closing tag is dropped.
    const QByteArray comResto = ssl->Assinar(Ler(cMDFe) + "<!-- resto -->texto", u"MDFe"_s, u"infMDFe"_s);
    EXPECT_TRUE(comResto.endsWith("</Signature></MDFe>"));
    // The same bytes as the first signature show that the trailing comment and text had no effect
    // on the result.
    EXPECT_EQ(comResto, primeira);
}

TEST_P(TAssinaturaPorBackEnd, DeclaracaoDaEntradaPreservada)
{
    auto ssl = Facade(GetParam());
    QByteArray semDeclaracao = Ler(cMDFe);
    // The input now starts at <MDFe, and the output must not gain a declaration.
    semDeclaracao.remove(0, semDeclaracao.indexOf("<MDFe"));
    EXPECT_TRUE(ssl->Assinar(semDeclaracao, u"MDFe"_s, u"infMDFe"_s).startsWith("<MDFe "));

    // A pretty-printed input gives a valid signature: its line breaks are
    // taken out before the digest, not after.
    QByteArray indentado = Ler(cMDFe);
    // Every >< becomes a CRLF and two spaces, e.g. <MDFe><infMDFe turns into <MDFe>, a line break,
    // then <infMDFe.
    indentado.replace("><", ">\r\n  <");
    const QByteArray assinado = ssl->Assinar(indentado, u"MDFe"_s, u"infMDFe"_s);
    EXPECT_FALSE(assinado.contains('\n'));
    QString saida;
    EXPECT_EQ(VerificarComXmlSec1(assinado, u"infMDFe"_s, &saida), 0) << saida.toStdString();
}

TEST_P(TAssinaturaPorBackEnd, AlteracaoDepoisDeAssinarEDetectada)
{
    auto ssl = Facade(GetParam());
    QByteArray assinado = ssl->Assinar(Ler(cMDFe), u"MDFe"_s, u"infMDFe"_s);
    // One cent changed in a signed value must break the digest, for both our verifier and xmlsec1.
    assinado.replace("<vCarga>33.19</vCarga>", "<vCarga>33.18</vCarga>");
    auto verificador = Facade(TSSLXmlSignLib::xsXmlSec);
    QString msg;
    EXPECT_FALSE(verificador->VerificarAssinatura(assinado, msg, u"infMDFe"_s));
    EXPECT_EQ(msg, u"Erro: Assinatura é inválida"_s);
    QString saida;
    EXPECT_NE(VerificarComXmlSec1(assinado, u"infMDFe"_s, &saida), 0);
}

TEST_P(TAssinaturaPorBackEnd, EntradasRuins)
{
    auto ssl = Facade(GetParam());
    // Each bad input fails with its own message: a missing closing tag of the document, malformed
    // XML, an unquoted Id, and a façade with no certificate set.
    EXPECT_EQ(
        MensagemDe([&] { ssl->Assinar("<MDFe><infMDFe Id=\"x\"></infMDFe>", u"MDFe"_s, u"infMDFe"_s); }),
        u"Não encontrei final do elemento: </MDFe>"_s);
    EXPECT_EQ(MensagemDe([&] {
                  ssl->Assinar("<MDFe><infMDFe Id=\"x\"><a></infMDFe></MDFe>", u"MDFe"_s, u"infMDFe"_s);
              }),
              u"Erro: Falha ao interpretar o XML \"xmlParseDoc\""_s);
    EXPECT_EQ(
        MensagemDe([&] { ssl->Assinar("<MDFe><infMDFe Id=x></infMDFe></MDFe>", u"MDFe"_s, u"infMDFe"_s); }),
        u"Não encontrei inicio do URI: aspas inicial"_s);
    auto semCertificado = std::make_unique<TDFeSSL>();
    semCertificado->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    semCertificado->SetSSLXmlSignLib(GetParam());
    EXPECT_EQ(MensagemDe([&] { semCertificado->Assinar(Ler(cMDFe), u"MDFe"_s, u"infMDFe"_s); }),
              u"Certificado não informado.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\""_s);
}

// Runs every TAssinaturaPorBackEnd test once per back-end, named XmlSec and LibXml2.
INSTANTIATE_TEST_SUITE_P(BackEnds, TAssinaturaPorBackEnd,
                         testing::Values(TSSLXmlSignLib::xsXmlSec, TSSLXmlSignLib::xsLibXml2),
                         [](const testing::TestParamInfo<TSSLXmlSignLib>& i) {
                             return i.param == TSSLXmlSignLib::xsXmlSec ? std::string("XmlSec")
                                                                        : std::string("LibXml2");
                         });

TEST(Assinatura, LibXml2EXmlSecProduzemOMesmoTexto)
{
    // For both sample files the two back-ends must give the very same bytes, not merely two valid
    // signatures.
    for (const auto& [arquivo, doc, inf] :
         {std::tuple{cMDFe, u"MDFe"_s, u"infMDFe"_s}, std::tuple{cEvento, u"eventoMDFe"_s, u"infEvento"_s}}) {
        const QByteArray comXmlSec = Facade(TSSLXmlSignLib::xsXmlSec)->Assinar(Ler(arquivo), doc, inf);
        const QByteArray comLibXml2 = Facade(TSSLXmlSignLib::xsLibXml2)->Assinar(Ler(arquivo), doc, inf);
        EXPECT_EQ(comXmlSec, comLibXml2) << arquivo.toStdString();
    }
}

TEST(Assinatura, ChaveDoTokenAssinaIgualAoArquivo)
{
    // Handed to FacadeToken as the certificate path and kept empty for the whole test.
    QTemporaryDir vazio;
    const QByteArray doArquivo =
        Facade(TSSLXmlSignLib::xsXmlSec)->Assinar(Ler(cMDFe), u"MDFe"_s, u"infMDFe"_s);
    // xsXmlSec hands a token key to the libxml2 path; xsLibXml2 uses it directly.
    for (TSSLXmlSignLib xs : {TSSLXmlSignLib::xsXmlSec, TSSLXmlSignLib::xsLibXml2}) {
        auto token = FacadeToken(xs, vazio.path());
        const QByteArray doToken = token->Assinar(Ler(cMDFe), u"MDFe"_s, u"infMDFe"_s);
        EXPECT_EQ(token->CertTipo(), TSSLTipoCertificado::tpcA3);
        // Equal bytes are possible only because the token holds the key of empresa.p12 and an RSA
        // PKCS#1 v1.5 signature of the same digest is always the same.
        EXPECT_EQ(doToken, doArquivo);
        QString saida;
        EXPECT_EQ(VerificarComXmlSec1(doToken, u"infMDFe"_s, &saida), 0) << saida.toStdString();
    }
}

TEST(Assinatura, EventoAntesDeAssinar)
{
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    QStringList recebidos;
    // The hook receives the document and group names and may replace the XML; when it does, its
    // text is the result.
    ssl->SetAntesDeAssinar([&](QByteArray& AXml, const QString& ADoc, const QString& AInf, const QString&,
                               const QString&, const QString&) {
        recebidos << ADoc << AInf;
        AXml = "<?xml version=\"1.0\"?><MDFe>assinado por fora</MDFe>";
    });
    const QByteArray r = ssl->Assinar(Ler(cMDFe), u"MDFe"_s, u"infMDFe"_s);
    EXPECT_EQ(recebidos, (QStringList{u"MDFe"_s, u"infMDFe"_s}));
    // The input's UTF-8 declaration replaces the hook's one.
    EXPECT_EQ(r, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><MDFe>assinado por fora</MDFe>"));
    EXPECT_FALSE(ssl->CertificadoLido()); // the back-end was not called

    // A hook that leaves the XML untouched lets the normal signing go ahead.
    ssl->SetAntesDeAssinar(
        [](QByteArray&, const QString&, const QString&, const QString&, const QString&, const QString&) {});
    EXPECT_TRUE(ssl->Assinar(Ler(cMDFe), u"MDFe"_s, u"infMDFe"_s).contains("<SignatureValue>"));
}

TEST(Assinatura, VerificacaoSemCertificadoOuSemAssinatura)
{
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    QString msg;
    // Three failures: an unsigned manifest has no X509Data, a tampered DigestValue, and a
    // certificate element with no signature around it.
    EXPECT_FALSE(ssl->VerificarAssinatura(Ler(cMDFe), msg, u"infMDFe"_s));
    EXPECT_EQ(msg, u"Erro ao ler <X509Data> da Assinatura"_s);
    QByteArray assinado = ssl->Assinar(Ler(cMDFe), u"MDFe"_s, u"infMDFe"_s);
    assinado.replace("<DigestValue>", "<DigestValue>AAAA");
    EXPECT_FALSE(ssl->VerificarAssinatura(assinado, msg, u"infMDFe"_s));
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_FALSE(
        ssl->VerificarAssinatura("<MDFe><X509Certificate>AAAA</X509Certificate>", msg, u"infMDFe"_s));
    EXPECT_FALSE(msg.isEmpty());
}

TEST(ModeloAssinatura, TextoExatoDoModelo)
{
    // The SHA-1 template with a Reference and no X509Data is compared in full, including the space
    // before each />.
    EXPECT_EQ(
        TDFeSSLXmlSignClass::MontarElementoAssinatura(u"ID1"_s, false, QString(), TSSLDgst::dgstSHA1),
        QByteArray("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                   "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
                   "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
                   "<Reference URI=\"#ID1\"><Transforms>"
                   "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
                   "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
                   "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
                   "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
                   "<KeyInfo></KeyInfo></Signature>"));
    // No URI, X509 wanted, an extra Id attribute and SHA-512: the attribute lands in the Signature
    // start tag, and KeyInfo gets an empty X509Data.
    const QByteArray comX509 =
        TDFeSSLXmlSignClass::MontarElementoAssinatura(QString(), true, u" Id=\"S1\""_s, TSSLDgst::dgstSHA512);
    EXPECT_TRUE(comX509.startsWith("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\">"));
    EXPECT_TRUE(comX509.contains("<Reference URI=\"\">"));
    EXPECT_TRUE(comX509.contains("xmldsig-more#rsa-sha512"));
    EXPECT_TRUE(comX509.contains("xmlenc#sha512"));
    EXPECT_TRUE(comX509.endsWith("<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"
                                 "</Signature>"));
}

TEST(ModeloAssinatura, UriEInsercao)
{
    // The first Id in the text wins; a named attribute is searched instead of Id when one is
    // given; no attribute gives an empty result; an Id without its closing quote raises.
    EXPECT_EQ(TDFeSSLXmlSignClass::ExtrairUriReferencia("<a Id=\"X1\"><b Id=\"X2\"/></a>", QString()),
              u"X1"_s);
    EXPECT_EQ(TDFeSSLXmlSignClass::ExtrairUriReferencia("<a Chave=\"C\" Id=\"X1\"/>", u"Chave"_s), u"C"_s);
    EXPECT_TRUE(TDFeSSLXmlSignClass::ExtrairUriReferencia("<a/>", QString()).isEmpty());
    EXPECT_EQ(MensagemDe([] { TDFeSSLXmlSignClass::ExtrairUriReferencia("<a Id=\"X1/>", QString()); }),
              u"Não encontrei inicio do URI: aspas final"_s);
    // The signature is inserted before the last closing tag of the named element, and what follows
    // it, here "resto", is dropped.
    const QByteArray r = TDFeSSLXmlSignClass::InserirModeloAssinatura(
        "<a><b Id=\"K\"/></a></a>resto", u"a"_s, QString(), QString(), false, TSSLDgst::dgstSHA1);
    EXPECT_TRUE(r.startsWith("<a><b Id=\"K\"/></a><Signature"));
    EXPECT_TRUE(r.endsWith("</Signature></a>"));
}

TEST(ModeloAssinatura, Normalizacao)
{
    const QByteArray cert = "MIIBcert";
    // A declaration that is not UTF-8 goes, line breaks go, and the X509Data
    // ends up with exactly the given certificate.
    const QByteArray entrada =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a><Signature><SignatureValue>AB\nCD "
        "EF</SignatureValue><KeyInfo><X509Data><X509Certificate>X\nY</X509Certificate>"
        "<X509Certificate>Z</X509Certificate></X509Data></KeyInfo></Signature></a>";
    // For the first call, the ISO-8859-1 declaration and its CRLF are removed, "AB\nCD EF" becomes
    // ABCDEF, and both certificates give way to MIIBcert.
    EXPECT_EQ(TDFeSSLXmlSignClass::NormalizarXmlAssinado(entrada, QString::fromLatin1(cert)),
              QByteArray("<a><Signature><SignatureValue>ABCDEF</SignatureValue><KeyInfo><X509Data>"
                         "<X509Certificate>MIIBcert</X509Certificate></X509Data></KeyInfo></Signature></a>"));
    // Without a certificate the last one stays.
    EXPECT_EQ(TDFeSSLXmlSignClass::NormalizarXmlAssinado(entrada, QString()),
              QByteArray("<a><Signature><SignatureValue>ABCDEF</SignatureValue><KeyInfo><X509Data>"
                         "<X509Certificate>Z</X509Certificate></X509Data></KeyInfo></Signature></a>"));
    // An empty KeyInfo receives the X509Data.
    EXPECT_EQ(
        TDFeSSLXmlSignClass::NormalizarXmlAssinado(
            "<?xml version=\"1.0\" "
            "encoding=\"UTF-8\"?><a><SignatureValue>A</SignatureValue><KeyInfo></KeyInfo></a>",
            u"C"_s),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><SignatureValue>A</SignatureValue><KeyInfo>"
                   "<X509Data><X509Certificate>C</X509Certificate></X509Data></KeyInfo></a>"));
}

// A TDFeSSL with no libraries chosen: each operation raises the base class's message, which names
// the method and the class.
TEST(BackEndsBase, MensagensDeNaoSuportado)
{
    TDFeSSL ssl;
    EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(QByteArray("a"), TSSLDgst::dgstSHA1); }),
              u"\"CalcHash\" não suportado em: TDFeSSLCryptClass"_s);
    EXPECT_EQ(MensagemDe([&] { ssl.LerCertificadosStore(); }),
              u"\"LerCertificadosStore\" não suportado em: TDFeSSLCryptClass"_s);
    EXPECT_EQ(MensagemDe([&] { ssl.Assinar("<a/>", u"a"_s, QString()); }),
              u"TDFeSSLXmlSignClass.Assinar, não implementado"_s);
    QString msg;
    EXPECT_EQ(MensagemDe([&] { ssl.VerificarAssinatura("<a/>", msg, QString()); }),
              u"\"ValidarAssinatura\" não suportado em: TDFeSSLXmlSignClass"_s);
    EXPECT_EQ(MensagemDe([&] { ssl.Enviar("<a/>", u"https://localhost/"_s, QString()); }),
              u"Método \"Enviar\" não implementado em: TDFeSSLHttpClass"_s);
}

TEST(BackEndsBase, BibliotecasDeOutraPlataformaRecusadas)
{
    TDFeSSL ssl;
    EXPECT_EQ(MensagemDe([&] { ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt); }),
              u"A biblioteca \"cryWinCrypt\" não é suportada nesta plataforma. Utilize \"cryOpenSSL\"."_s);
    // A refused library leaves the earlier choice in place, here cryNone.
    EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryNone);
    EXPECT_FALSE(MensagemDe([&] { ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom); }).isEmpty());
    EXPECT_FALSE(MensagemDe([&] { ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml); }).isEmpty());
    EXPECT_FALSE(MensagemDe([&] { ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom); }).isEmpty());
    for (TSSLHttpLib h : {TSSLHttpLib::httpWinINet, TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpIndy})
        EXPECT_TRUE(
            MensagemDe([&] { ssl.SetSSLHttpLib(h); }).contains(u"não é suportada nesta plataforma"_s));
    EXPECT_EQ(ssl.SSLHttpLib(), TSSLHttpLib::httpNone);
}

// Schema validation: the result and the first error agree with xmllint.
struct TCasoSchema
{
    const char* Nome;
    QByteArray De;   // text replaced in the signed manifest...
    QByteArray Para; // ...by this one
    // Expected verdict, which xmllint must share.
    bool Valido;
};

class TValidacaoSchema : public testing::TestWithParam<TCasoSchema>
{
};

// The same document goes to Validar and to xmllint. Both must agree on whether it is valid, and
// our message's text after its first " - " must appear in xmllint's first output line.
TEST_P(TValidacaoSchema, ConcordaComXmllint)
{
    const TCasoSchema& c = GetParam();
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    QByteArray xml = ssl->Assinar(Ler(cMDFe), u"MDFe"_s, u"infMDFe"_s);
    if (!c.De.isEmpty()) {
        // ASSERT makes an out-of-date De fail at once instead of validating the unchanged
        // document.
        ASSERT_TRUE(xml.contains(c.De));
        xml.replace(c.De, c.Para);
    }
    const QString schema = cSchemas + u"mdfe_v3.00.xsd"_s;
    QString msg;
    const bool valido = ssl->Validar(xml, schema, msg);

    QTemporaryDir dir;
    QFile f(dir.filePath(u"doc.xml"_s));
    f.open(QIODevice::WriteOnly);
    f.write(xml);
    f.close();
    QString saida;
    const int rc =
        PkiTeste::Executar(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, f.fileName()}, &saida);
    EXPECT_EQ(valido, c.Valido) << msg.toStdString();
    EXPECT_EQ(rc == 0, valido) << saida.toStdString();
    if (valido) {
        EXPECT_TRUE(msg.isEmpty());
        return;
    }
    // The first error xmllint prints carries our message.
    const QString primeiraLinha = saida.section(u'\n', 0, 0);
    // Keeps everything after the first " - ", e.g. "X - Element tpAmb ..." gives "Element tpAmb
    // ...".
    const QString nossa = msg.section(u" - "_s, 1);
    ASSERT_FALSE(nossa.isEmpty()) << msg.toStdString();
    EXPECT_TRUE(primeiraLinha.contains(nossa)) << primeiraLinha.toStdString() << "\n" << msg.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TValidacaoSchema,
    testing::Values(TCasoSchema{"Valido", {}, {}, true},
                    TCasoSchema{"CNPJComMascara", "<emit><CNPJ>11222333000181</CNPJ>",
                                "<emit><CNPJ>11.222.333/0001-81</CNPJ>", false},
                    TCasoSchema{"ElementoObrigatorioAusente", "<UFIni>PR</UFIni>", "", false},
                    TCasoSchema{"ElementoDesconhecido", "<tpAmb>2</tpAmb>",
                                "<tpAmb>2</tpAmb><extra>1</extra>", false},
                    TCasoSchema{"ValorForaDaEnumeracao", "<tpAmb>2</tpAmb>", "<tpAmb>7</tpAmb>", false}),
    [](const testing::TestParamInfo<TCasoSchema>& i) { return std::string(i.param.Nome); });

TEST(Validacao, EntradasRuins)
{
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    QString msg;
    // A truncated document fails to load and reports line and position; an empty or missing schema
    // path raises instead of returning false.
    EXPECT_FALSE(ssl->Validar("<MDFe><infMDFe>", cSchemas + u"mdfe_v3.00.xsd"_s, msg));
    EXPECT_TRUE(msg.startsWith(u"Não foi possível carregar o arquivo.\r\nErr: "_s)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(u", Lin: 1, Pos: "_s)) << msg.toStdString();
    EXPECT_EQ(MensagemDe([&] { ssl->Validar(Ler(cMDFe), QString(), msg); }),
              u"Arquivo de Schema não especificado"_s);
    EXPECT_EQ(MensagemDe([&] { ssl->Validar(Ler(cMDFe), u"/nao/existe.xsd"_s, msg); }),
              u"Arquivo \r\n/nao/existe.xsd\r\nNão encontrado"_s);

    QTemporaryDir dir;
    QFile corrompido(dir.filePath(u"corrompido.xsd"_s));
    corrompido.open(QIODevice::WriteOnly);
    corrompido.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/></xs:schema>");
    corrompido.close();
    // An unnamed top-level xs:element makes the schema itself invalid, and that is reported
    // instead of a document error.
    EXPECT_FALSE(ssl->Validar(Ler(cMDFe), corrompido.fileName(), msg));
    EXPECT_TRUE(msg.startsWith(u"Error: the schema itself is not valid"_s)) << msg.toStdString();

    // A schema changed on disk is compiled again.
    corrompido.open(QIODevice::WriteOnly | QIODevice::Truncate);
    corrompido.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\"/>"
                     "<!-- corrigido --></xs:schema>");
    corrompido.close();
    // Passing here shows the earlier failed compilation was not kept after the file changed.
    EXPECT_TRUE(ssl->Validar("<a>1</a>", corrompido.fileName(), msg)) << msg.toStdString();
}

// Schemas are compiled without their annotations and comments: what is cut
// is exactly those, every other byte and every line number stays, and a
// text the scan cannot read safely is left alone.
struct TCasoAnotacao
{
    const char* Nome;
    const char* Entrada;
    const char* Esperado;
};

class SchemaSemAnotacoesCasos : public testing::TestWithParam<TCasoAnotacao>
{
};

TEST_P(SchemaSemAnotacoesCasos, CutsOnlyDocumentation)
{
    // Compares the whole output with the expected text, byte for byte.
    EXPECT_EQ(SchemaSemAnotacoes(GetParam().Entrada), QByteArray(GetParam().Esperado));
}

// Each cut character except a newline is removed, so line numbers stay. A comment inside an
// annotation goes with it, and a look-alike name such as annotationX is kept. Any CDATA, or an
// annotation or comment left open, leaves the text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Casos, SchemaSemAnotacoesCasos,
    testing::Values(
        TCasoAnotacao{"Anotacao",
                      "<xs:element name=\"a\">\n<xs:annotation>\n<xs:documentation>Doc\n</xs:documentation>\n"
                      "</xs:annotation>\n<xs:simpleType/></xs:element>",
                      "<xs:element name=\"a\">\n\n\n\n\n<xs:simpleType/></xs:element>"},
        TCasoAnotacao{"AnotacaoVazia", "<a><xs:annotation/><xs:annotation id=\"x\" /></a>", "<a></a>"},
        TCasoAnotacao{"Comentario", "<a><!-- <xs:element name=\"b\"/>\n --><b/></a>", "<a>\n<b/></a>"},
        TCasoAnotacao{"ComentarioDentroDaAnotacao",
                      "<a><xs:annotation><!-- </xs:annotation> --></xs:annotation><b/></a>", "<a><b/></a>"},
        TCasoAnotacao{"OutroNomeNaoE", "<a><xs:annotationX/><xs:appinfo/></a>",
                      "<a><xs:annotationX/><xs:appinfo/></a>"},
        TCasoAnotacao{"CDATAIntocado", "<a><![CDATA[x]]><xs:annotation/></a>",
                      "<a><![CDATA[x]]><xs:annotation/></a>"},
        TCasoAnotacao{"AnotacaoAbertaIntocada", "<a><xs:annotation><b/></a>", "<a><xs:annotation><b/></a>"},
        TCasoAnotacao{"ComentarioAbertoIntocado", "<a><!-- <b/></a>", "<a><!-- <b/></a>"}),
    [](const testing::TestParamInfo<TCasoAnotacao>& i) { return std::string(i.param.Nome); });

TEST(SchemaSemAnotacoes, OfficialSchemasKeepTheirLinesAndStayWellFormed)
{
    const QStringList arquivos = QDir(cSchemas).entryList({u"*.xsd"_s}, QDir::Files);
    // The lower bound keeps an empty or wrong folder from passing with nothing checked.
    ASSERT_GE(arquivos.size(), 30);
    for (const QString& nome : arquivos) {
        const QByteArray original = PkiTeste::LerArquivo(cSchemas + nome);
        const QByteArray cortado = SchemaSemAnotacoes(original);
        EXPECT_FALSE(cortado.contains("xs:annotation") || cortado.contains("<!--")) << nome.toStdString();
        // Equal newline counts mean every line number in the schema still points to the same
        // content.
        EXPECT_EQ(cortado.count('\n'), original.count('\n')) << nome.toStdString();
        // A streaming read is enough to prove the cut text is still well-formed XML with at least
        // one element.
        QXmlStreamReader leitor(cortado);
        int elementos = 0;
        while (!leitor.atEnd())
            if (leitor.readNext() == QXmlStreamReader::StartElement)
                ++elementos;
        EXPECT_FALSE(leitor.hasError()) << nome.toStdString() << ": " << leitor.errorString().toStdString();
        EXPECT_GT(elementos, 0) << nome.toStdString();
    }
}
