// Who signed and what was signed: a verified signature must cover the group
// the readers read (no second, forged group beside it), its certificate must
// chain to a trusted root, be valid when the document was issued and belong
// to the emitter; and a document is never signed with a certificate that is
// out of its validity or of another company.
#include <functional>

#include <QDateTime>
#include <QRegularExpression>

#include "ApoioPki.h"
#include "PkiTeste.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TConferenciaAssinante.h"
#include "security/TDFeSSL.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// Sample files from the test-data folder; Manifesto and Evento rewrite the manifest's emitter and
// the event's author for each case.
const QString cMDFe = u"mdfe-41190876676436000167580010000500001000437558.xml"_s;
const QString cEvento = u"evento-cancelamento-35110310290739000139550010000000011051128041.xml"_s;
// The numbers that empresa.p12 and pessoa.p12 are expected to match, as the passing cases below
// show.
const QString cEmpresa = u"11222333000181"_s;
const QString cCPF = u"12345678909"_s;

// A certificate made at home by anyone, claiming the test company's name and
// CNPJ, in the PKI folder with the PKI's password.
QString Caseiro()
{
    // The lambda runs once per process; later calls reuse the name, so the two openssl runs happen
    // at most once.
    static const QString nome = [] {
        const QString pasta = PkiTeste::Pasta();
        QString saida;
        // The certificate is self-signed and lives 30 days, so its dates hold now and only its
        // chain can fail; the FeitoEmCasa case expects exactly that.
        int rc = PkiTeste::Executar(
            u"openssl"_s,
            {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"30"_s, u"-subj"_s,
             u"/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE TRANSPORTES LTDA:11222333000181"_s, u"-keyout"_s,
             pasta + u"/caseiro.key"_s, u"-out"_s, pasta + u"/caseiro.pem"_s},
            &saida);
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used inside a lambda that
        // returns a value.
        EXPECT_EQ(rc, 0) << saida.toStdString();
        // Packs the key and the certificate into caseiro.p12 under the PKI's password, so Facade
        // can open it like any other .p12 of the PKI.
        rc = PkiTeste::Executar(u"openssl"_s,
                                {u"pkcs12"_s, u"-export"_s, u"-in"_s, pasta + u"/caseiro.pem"_s, u"-inkey"_s,
                                 pasta + u"/caseiro.key"_s, u"-passout"_s,
                                 u"pass:"_s + QString::fromUtf8(PkiTeste::Senha()), u"-out"_s,
                                 pasta + u"/caseiro.p12"_s},
                                &saida);
        EXPECT_EQ(rc, 0) << saida.toStdString();
        return u"caseiro.p12"_s;
    }();
    return nome;
}

std::unique_ptr<TDFeSSL> Facade(const QString& AP12)
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec);
    ssl->SetArquivoPFX(PkiTeste::Arquivo(AP12 == u"caseiro.p12"_s ? Caseiro() : AP12));
    ssl->SetSenha(PkiTeste::Senha());
    return ssl;
}

QString Agora()
{
    // The current time at UTC-3 in ISO form with its offset, the same shape as the fixed dhEmi
    // values of the cases, e.g. 2024-01-15T08:30:00-03:00.
    return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

// The sample manifest with the given emitter (14 digits a CNPJ, 11 a CPF)
// and time of issue.
QByteArray Manifesto(const QString& AEmitente, const QString& ADhEmi)
{
    QString xml = QString::fromUtf8(PkiTeste::LerArquivo(PkiTeste::DadosTeste(cMDFe)));
    // Only the tag in the emitter's opening is swapped: for 12345678909 the text
    // <emit><CNPJ>11222333000181</CNPJ> becomes <emit><CPF>12345678909</CPF>.
    const QString tag = AEmitente.size() == 11 ? u"CPF"_s : u"CNPJ"_s;
    xml.replace(u"<emit><CNPJ>11222333000181</CNPJ>"_s, u"<emit><%1>%2</%1>"_s.arg(tag, AEmitente));
    // Every dhEmi in the file gets the given time; the signer checks judge the certificate's
    // validity against this value.
    xml.replace(QRegularExpression(u"<dhEmi>[^<]*</dhEmi>"_s), u"<dhEmi>%1</dhEmi>"_s.arg(ADhEmi));
    return xml.toUtf8();
}

// The sample cancellation with the given author.
QByteArray Evento(const QString& AAutor)
{
    QByteArray xml = PkiTeste::LerArquivo(PkiTeste::DadosTeste(cEvento));
    // Every CNPJ equal to the sample author's number is rewritten, not only the first one.
    xml.replace("<CNPJ>10290739000139</CNPJ>", QByteArray("<CNPJ>" + AAutor.toUtf8() + "</CNPJ>"));
    return xml;
}

QByteArray SemDeclaracao(const QByteArray& AXml)
{
    // Drops everything up to and including the first ?>, so the signed document can be nested
    // inside a processed wrapper that carries its own declaration.
    return AXml.startsWith("<?") ? AXml.mid(AXml.indexOf("?>") + 2) : AXml;
}

QByteArray Trecho(const QByteArray& AXml, const QByteArray& AInicio, const QByteArray& AFim)
{
    const qsizetype ini = AXml.indexOf(AInicio);
    // Runs from the first AInicio to the end of the first AFim after it, both included; with
    // "<infMDFe" and "</infMDFe>" that is the whole signed group with its attributes.
    return AXml.mid(ini, AXml.indexOf(AFim, ini) + AFim.size() - ini);
}
} // namespace

// ---------------------------------------------------------------- wrapping

struct TCasoEmbrulho
{
    const char* Nome;
    // True signs the cancellation event against infEvento; false signs the manifest against
    // infMDFe.
    bool Evento;
    std::function<QByteArray(const QByteArray&)> Forjar; // from the signed document
    QString Mensagem;                                    // empty: the forgery is the original
};

// Lets gtest print a failing case by its name instead of the struct's raw bytes.
void PrintTo(const TCasoEmbrulho& c, std::ostream* os)
{
    *os << c.Nome;
}

class Embrulho : public testing::TestWithParam<TCasoEmbrulho>
{
};

// Each case signs a fresh document, lets Forjar rewrite it and verifies it for the named group.
// The intact wrappings must pass, and each forgery must fail with a message that contains its own
// text.
TEST_P(Embrulho, SoOGrupoAssinadoPassa)
{
    const TCasoEmbrulho& c = GetParam();
    auto ssl = Facade(u"empresa.p12"_s);
    const QByteArray assinado = c.Evento
                                    ? ssl->Assinar(Evento(cEmpresa), u"eventoMDFe"_s, u"infEvento"_s)
                                    : ssl->Assinar(Manifesto(cEmpresa, Agora()), u"MDFe"_s, u"infMDFe"_s);
    const QString inf = c.Evento ? u"infEvento"_s : u"infMDFe"_s;
    QString msg;
    const bool ok = ssl->VerificarAssinatura(c.Forjar(assinado), msg, inf);
    if (c.Mensagem.isEmpty()) {
        EXPECT_TRUE(ok) << msg.toStdString();
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(msg.contains(c.Mensagem)) << msg.toStdString();
}

// Wraps the signed manifest in a processed envelope with a protocol after it; the signed bytes are
// unchanged, so verification must still succeed.
const auto cProcessado = [](const QByteArray& AAssinado) -> QByteArray {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/mdfe\">" +
           SemDeclaracao(AAssinado) +
           "<protMDFe "
           "versao=\"3.00\"><infProt><nProt>941190000000001</nProt></infProt></protMDFe></mdfeProc>";
};

// The envelope's retEventoMDFe holds an infEvento of its own outside the signed event, and the
// intact case expects verification to pay it no heed.
const auto cEventoProcessado = [](const QByteArray& AAssinado) -> QByteArray {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoMDFe versao=\"3.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/mdfe\">" +
           SemDeclaracao(AAssinado) +
           "<retEventoMDFe versao=\"3.00\"><infEvento Id=\"ID941190000000001\"><cStat>135</cStat>"
           "</infEvento></retEventoMDFe></procEventoMDFe>";
};

INSTANTIATE_TEST_SUITE_P(
    Casos, Embrulho,
    testing::Values(
        TCasoEmbrulho{"ManifestoIntacto", false, [](const QByteArray& x) { return x; }, {}},
        TCasoEmbrulho{"ProcessadoIntacto", false, cProcessado, {}},
        TCasoEmbrulho{"EventoProcessadoIntacto", true, cEventoProcessado, {}},
        TCasoEmbrulho{"OutroIdAntesDoAssinado", false,
                      [](const QByteArray& x) {
                          // A copy of the signed group with another Id and an altered name, placed
                          // before the real group, so a reader that takes the first infMDFe would
                          // read forged data.
                          QByteArray falso = Trecho(x, "<infMDFe", "</infMDFe>");
                          falso.replace("Id=\"MDFe41", "Id=\"MDFe42");
                          falso.replace("<xNome>", "<xNome>FORJADO ");
                          return QByteArray(x).replace("<infMDFe", QByteArray(falso + "<infMDFe"));
                      },
                      u"O elemento MDFe tem 2 grupos infMDFe"_s},
        TCasoEmbrulho{"MesmoIdDepoisDoAssinado", false,
                      [](const QByteArray& x) {
                          // This copy keeps the original Id and sits after the signed group, so
                          // only the count of groups tells them apart.
                          QByteArray falso = Trecho(x, "<infMDFe", "</infMDFe>");
                          falso.replace("<xNome>", "<xNome>FORJADO ");
                          return QByteArray(x).replace("</infMDFe>", QByteArray("</infMDFe>" + falso));
                      },
                      u"O elemento MDFe tem 2 grupos infMDFe"_s},
        TCasoEmbrulho{"SegundoMDFeNoProcessado", false,
                      [](const QByteArray& x) {
                          // Two whole MDFe elements in one processed document, the forged one
                          // first.
                          const QByteArray p = cProcessado(x);
                          QByteArray falso = Trecho(p, "<MDFe", "</MDFe>");
                          falso.replace("<xNome>", "<xNome>FORJADO ");
                          return QByteArray(p).replace("<MDFe", QByteArray(falso + "<MDFe"));
                      },
                      u"O documento tem 2 elementos MDFe"_s},
        TCasoEmbrulho{"InfEventoAntesDoEvento", true,
                      [](const QByteArray& x) {
                          // An unsigned infEvento with a new Id placed before the event; the
                          // expected failure is that the signature node cannot be located.
                          const QByteArray p = cEventoProcessado(x);
                          QByteArray falso = Trecho(p, "<infEvento", "</infEvento>");
                          falso.replace("Id=\"ID110111", "Id=\"ID110112");
                          return QByteArray(p).replace("<eventoMDFe", QByteArray(falso + "<eventoMDFe"));
                      },
                      u"Falha ao localizar o nó de Assinatura"_s},
        TCasoEmbrulho{"InfEventoComAssinaturaCopiadaAntesDoEvento", true,
                      [](const QByteArray& x) {
                          // The forged group travels with a copy of the real Signature inside its
                          // own wrapper, so the check must tie the signature to the element that
                          // holds the signed group.
                          const QByteArray p = cEventoProcessado(x);
                          QByteArray falso = Trecho(p, "<infEvento", "</infEvento>");
                          falso.replace("Id=\"ID110111", "Id=\"ID110112");
                          falso.replace("<xJust>", "<xJust>FORJADO ");
                          const QByteArray copia = "<eventoFalso>" + falso +
                                                   Trecho(p, "<Signature", "</Signature>") + "</eventoFalso>";
                          return QByteArray(p).replace("<eventoMDFe", QByteArray(copia + "<eventoMDFe"));
                      },
                      u"A assinatura não está no elemento que contém o grupo infEvento assinado."_s},
        TCasoEmbrulho{"SegundoInfEventoNoEvento", true,
                      [](const QByteArray& x) {
                          // A second, altered infEvento inside the signed event itself, right
                          // after the real one.
                          QByteArray falso = Trecho(x, "<infEvento", "</infEvento>");
                          falso.replace("<xJust>", "<xJust>FORJADO ");
                          return QByteArray(x).replace("</infEvento>", QByteArray("</infEvento>" + falso));
                      },
                      u"O elemento eventoMDFe tem 2 grupos infEvento"_s},
        TCasoEmbrulho{"DuasReferencias", false,
                      [](const QByteArray& x) {
                          // Doubling the Reference leaves the signed infMDFe bytes intact; only
                          // the count of references gives it away.
                          const QByteArray ref = Trecho(x, "<Reference", "</Reference>");
                          return QByteArray(x).replace(ref, QByteArray(ref + ref));
                      },
                      u"A assinatura tem 2 referências"_s}),
    [](const testing::TestParamInfo<TCasoEmbrulho>& i) { return std::string(i.param.Nome); });

// ---------------------------------------------------------------- signer

struct TCasoAssinante
{
    const char* Nome;
    QString P12;
    QString Emitente;
    QString DhEmi; // empty: now
    // Whether the test CA's ca.pem is passed as a trusted root; without it, the test chain is
    // expected to fail.
    bool ComCA;
    // Expected outcome of each of the three separate checks.
    bool Cadeia, Validade, Titular;
    QString Mensagem; // part of the failures' text
};

void PrintTo(const TCasoAssinante& c, std::ostream* os)
{
    *os << c.Nome;
}

class Assinante : public testing::TestWithParam<TCasoAssinante>
{
};

// The signature is verified first, so any later failure can only come from the chain, validity or
// holder checks, each reported on its own.
TEST_P(Assinante, CadeiaValidadeETitularConferidosAParte)
{
    const TCasoAssinante& c = GetParam();
    auto ssl = Facade(c.P12);
    const QByteArray assinado =
        ssl->Assinar(Manifesto(c.Emitente, c.DhEmi.isEmpty() ? Agora() : c.DhEmi), u"MDFe"_s, u"infMDFe"_s);
    // The signature itself is intact in every case.
    QString msg;
    ASSERT_TRUE(ssl->VerificarAssinatura(assinado, msg, u"infMDFe"_s)) << msg.toStdString();
    const TConferenciaAssinante r =
        ConferirAssinante(assinado, u"infMDFe"_s, c.ComCA ? PkiTeste::Arquivo(u"ca.pem"_s) : QString());
    EXPECT_EQ(r.Cadeia, c.Cadeia) << r.MsgCadeia.toStdString();
    EXPECT_EQ(r.Validade, c.Validade) << r.MsgValidade.toStdString();
    EXPECT_EQ(r.Titular, c.Titular) << r.MsgTitular.toStdString();
    // Aprovado must be the AND of the three checks, and Falhas must be empty exactly when it
    // holds.
    EXPECT_EQ(r.Aprovado(), c.Cadeia && c.Validade && c.Titular);
    EXPECT_EQ(r.DocumentoEmitente, c.Emitente);
    const QString falhas = r.Falhas().join(u' ');
    EXPECT_EQ(falhas.isEmpty(), r.Aprovado()) << falhas.toStdString();
    // An empty Mensagem is contained in any text, so cases that pass check nothing here.
    EXPECT_TRUE(falhas.contains(c.Mensagem)) << falhas.toStdString();
}

// The expired certificate is judged at the document's dhEmi, not today: it fails for 2024-01-15
// and passes for 2020-06-01. OutraFilial shows that a number sharing the company's first eight
// digits is expected to pass the holder check.
INSTANTIATE_TEST_SUITE_P(
    Casos, Assinante,
    testing::Values(
        TCasoAssinante{"EmpresaNaCadeiaDeTeste", u"empresa.p12"_s, cEmpresa, {}, true, true, true, true, {}},
        TCasoAssinante{"OutraFilial", u"empresa.p12"_s, u"11222333000262"_s, {}, true, true, true, true, {}},
        TCasoAssinante{"RaizDeTesteNaoEhICPBrasil",
                       u"empresa.p12"_s,
                       cEmpresa,
                       {},
                       false,
                       false,
                       true,
                       true,
                       u"não pertence a uma cadeia confiável da ICP-Brasil"_s},
        TCasoAssinante{"FeitoEmCasaComOCNPJDoEmitente",
                       u"caseiro.p12"_s,
                       cEmpresa,
                       {},
                       true,
                       false,
                       true,
                       true,
                       u"não pertence a uma cadeia confiável da ICP-Brasil"_s},
        TCasoAssinante{
            "DeOutraEmpresa",
            u"outra.p12"_s,
            cEmpresa,
            {},
            true,
            true,
            true,
            false,
            u"O certificado do assinante (OUTRA TRANSPORTADORA LTDA, CNPJ 11444777000161) não é do "
            u"emitente do documento (CNPJ 11222333000181)."_s},
        TCasoAssinante{"VencidoNaEmissao", u"expirado.p12"_s, cEmpresa, u"2024-01-15T08:30:00-03:00"_s, true,
                       true, false, true, u"não era válido em 2024-01-15T08:30:00-03:00"_s},
        TCasoAssinante{"ValidoNaEmissaoAntiga",
                       u"expirado.p12"_s,
                       cEmpresa,
                       u"2020-06-01T08:30:00-03:00"_s,
                       true,
                       true,
                       true,
                       true,
                       {}},
        TCasoAssinante{"PessoaComSeuCPF", u"pessoa.p12"_s, cCPF, {}, true, true, true, true, {}},
        TCasoAssinante{"PessoaNumManifestoDeEmpresa",
                       u"pessoa.p12"_s,
                       cEmpresa,
                       {},
                       true,
                       true,
                       true,
                       false,
                       u"CPF 12345678909"_s}),
    [](const testing::TestParamInfo<TCasoAssinante>& i) { return std::string(i.param.Nome); });

TEST(AssinanteSemAssinatura, DocumentoSemAssinaturaFalhaEmTudo)
{
    // A manifest that was never signed fails all three checks and reports failures; a truncated
    // text is not approved either.
    const TConferenciaAssinante r = ConferirAssinante(Manifesto(cEmpresa, Agora()), u"infMDFe"_s);
    EXPECT_FALSE(r.Cadeia || r.Validade || r.Titular);
    EXPECT_FALSE(r.Falhas().isEmpty());
    EXPECT_FALSE(ConferirAssinante("<MDFe", u"infMDFe"_s).Aprovado());
}

// ---------------------------------------------------------------- signing

struct TCasoAssinar
{
    const char* Nome;
    QString P12;
    // True signs the event against infEvento; false signs the manifest against infMDFe.
    bool Evento;
    QString Emitente;
    QString Mensagem; // empty: signed
};

void PrintTo(const TCasoAssinar& c, std::ostream* os)
{
    *os << c.Nome;
}

class AssinarDocumento : public testing::TestWithParam<TCasoAssinar>
{
};

// AssinarDocumento must refuse before anything is signed, and the refusal's message must match
// word for word.
TEST_P(AssinarDocumento, RecusaAntesDeAssinar)
{
    const TCasoAssinar& c = GetParam();
    auto ssl = Facade(c.P12);
    const QByteArray xml = c.Evento ? Evento(c.Emitente) : Manifesto(c.Emitente, Agora());
    QByteArray assinado;
    // assinado is assigned only if the call returns, so when an exception is raised it stays
    // empty, which the refusal branch checks.
    const QString msg = MensagemDe([&] {
        assinado = c.Evento ? ssl->AssinarDocumento(xml, u"eventoMDFe"_s, u"infEvento"_s)
                            : ssl->AssinarDocumento(xml, u"MDFe"_s, u"infMDFe"_s);
    });
    if (c.Mensagem.isEmpty()) {
        EXPECT_TRUE(msg.isEmpty()) << msg.toStdString();
        EXPECT_TRUE(assinado.contains("<SignatureValue>"));
        return;
    }
    EXPECT_EQ(msg, c.Mensagem);
    EXPECT_TRUE(assinado.isEmpty());
}

// Both event cases sign with empresa.p12 and differ only in the author, so the second refusal
// comes from the event author's number. The last two cases cross a company with a person, and the
// message names CPF or CNPJ after the document's tag.
INSTANTIATE_TEST_SUITE_P(
    Casos, AssinarDocumento,
    testing::Values(
        TCasoAssinar{"DaEmpresa", u"empresa.p12"_s, false, cEmpresa, {}},
        TCasoAssinar{"EventoDaEmpresa", u"empresa.p12"_s, true, cEmpresa, {}},
        TCasoAssinar{"DeOutraEmpresa", u"outra.p12"_s, false, cEmpresa,
                     u"O CNPJ do Documento é diferente do CNPJ do Certificado Digital: emitente CNPJ "
                     u"11222333000181, certificado CNPJ 11444777000161."_s},
        TCasoAssinar{"EventoDeOutraEmpresa", u"empresa.p12"_s, true, u"10290739000139"_s,
                     u"O CNPJ do Documento é diferente do CNPJ do Certificado Digital: emitente CNPJ "
                     u"10290739000139, certificado CNPJ 11222333000181."_s},
        TCasoAssinar{"PessoaComSeuCPF", u"pessoa.p12"_s, false, cCPF, {}},
        TCasoAssinar{"PessoaNumManifestoDeEmpresa", u"pessoa.p12"_s, false, cEmpresa,
                     u"O CNPJ do Documento é diferente do CNPJ do Certificado Digital: emitente CNPJ "
                     u"11222333000181, certificado CPF 12345678909."_s},
        TCasoAssinar{
            "EmpresaNumManifestoDePessoa", u"empresa.p12"_s, false, cCPF,
            u"O CPF do Documento é diferente do CPF do Certificado Digital: emitente CPF 12345678909, "
            u"certificado CNPJ 11222333000181."_s}),
    [](const testing::TestParamInfo<TCasoAssinar>& i) { return std::string(i.param.Nome); });

TEST(AssinarDocumentoVencido, CertificadoVencidoRecusado)
{
    // An expired certificate is refused even for a document issued now.
    auto ssl = Facade(u"expirado.p12"_s);
    const QString msg =
        MensagemDe([&] { ssl->AssinarDocumento(Manifesto(cEmpresa, Agora()), u"MDFe"_s, u"infMDFe"_s); });
    EXPECT_TRUE(msg.startsWith(u"O certificado digital venceu em "_s)) << msg.toStdString();
    // The expiry date in the message must carry a slash before the year 2021.
    EXPECT_TRUE(msg.contains(u"/2021"_s)) << msg.toStdString();
}
