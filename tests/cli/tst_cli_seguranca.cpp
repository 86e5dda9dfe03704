// karvo-mdfe against hostile documents and wrong certificates, run as a user
// would run it: forged groups beside a signed one, signers that cannot be
// trusted, text that is not a manifest, and characters XML does not allow.
#include <functional>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ProgramaCli.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace programa;

namespace {

// Drops a leading XML declaration by cutting right after the first "?>", so a signed document can
// be pasted inside a hand-built root element; input that does not start with "<?" comes back
// unchanged.
QByteArray SemDeclaracao(const QByteArray& aXml)
{
    return aXml.startsWith("<?") ? aXml.mid(aXml.indexOf("?>") + 2) : aXml;
}

// Returns the first element from aInicio through the end of the first aFim after it, both markers
// included: for "a<x>b</x>c" with "<x" and "</x>", ini is 1, the end tag sits at 5, and the length
// 5 + 4 - 1 = 8 gives "<x>b</x>".
QByteArray Trecho(const QByteArray& aXml, const QByteArray& aInicio, const QByteArray& aFim)
{
    const qsizetype ini = aXml.indexOf(aInicio);
    return aXml.mid(ini, aXml.indexOf(aFim, ini) + aFim.size() - ini);
}

// xmllint's verdict on a file: 0 when it is well-formed XML.
int XmlLint(const QString& aArquivo)
{
    // --noout makes xmllint only parse and report through its exit code; a run that does not end
    // within 60 seconds yields -1, which fails any comparison with 0.
    QProcess p;
    p.start(u"xmllint"_s, {u"--noout"_s, aArquivo});
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitCode();
}

const QString NaoAssinado = u"mdfe-nao-assinado-rodo-nfe.xml"_s;
const QString Processado = u"mdfeproc-indentado-rodo-nfe.xml"_s;

// The suite's PKI files are shared by all its tests, while each test gets its own scratch folder
// in FTemp.
class CliSeguranca : public ::testing::Test
{
protected:
    // The PKI is built once before the first test and removed after the last, so every test reads
    // the same ca.pem and .p12 files.
    static void SetUpTestSuite() { ASSERT_TRUE(TPkiSuite::Criar()); }
    static void TearDownTestSuite() { TPkiSuite::Remover(); }
    static QString Pki(const QString& aNome) { return TPkiSuite::Arquivo(aNome); }
    // The certificate arguments for a .p12 of the suite PKI, appended to an assinar or gerar
    // command line; empresa.p12 when none is named.
    static QStringList Certificado(const QString& aP12 = u"empresa.p12"_s)
    {
        return TPkiSuite::Certificado(aP12);
    }
    QString Temp(const QString& aNome) const { return FTemp.filePath(aNome); }

    // The unsigned sample of the test company, signed by `assinar`.
    QByteArray Assinado()
    {
        // assinar reads a file, so the sample run through DaEmpresa is written to empresa.xml
        // first.
        Gravar(Temp(u"empresa.xml"_s), DaEmpresa(Ler(Amostra(NaoAssinado))));
        const TResultado r =
            Rodar(QStringList{u"assinar"_s, Temp(u"empresa.xml"_s), u"-o"_s, Temp(u"assinado.xml"_s)} +
                  Certificado());
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; on failure the caller gets whatever assinado.xml holds, possibly nothing.
        EXPECT_EQ(r.Codigo, 0) << r.Erro.toStdString();
        return Ler(Temp(u"assinado.xml"_s));
    }

    QTemporaryDir FTemp;
};

// The signature's integrity and the signer's trust are told apart: the test
// root is no ICP-Brasil root, unless --ca says it is trusted.
TEST_F(CliSeguranca, VerificarConfereOAssinante)
{
    Assinado();
    const TResultado semCa = Rodar({u"verificar"_s, Temp(u"assinado.xml"_s)});
    // Code 1 marks a verdict against the document, kept apart from the code 2 below for a --ca
    // file that cannot be read.
    EXPECT_EQ(semCa.Codigo, 1);
    EXPECT_TRUE(semCa.Erro.contains(u"está íntegra, mas o assinante não é confiável"_s) &&
                semCa.Erro.contains(u"cadeia confiável da ICP-Brasil"_s))
        << semCa.Erro.toStdString();

    const TResultado comCa =
        Rodar({u"verificar"_s, Temp(u"assinado.xml"_s), u"--ca"_s, Pki(u"ca.pem"_s), u"--json"_s});
    EXPECT_EQ(comCa.Codigo, 0) << comCa.Erro.toStdString();
    // With --json the verdict arrives on standard output as a JSON object.
    const QJsonObject json = QJsonDocument::fromJson(comCa.Saida).object();
    EXPECT_TRUE(json[u"mensagem"_s].toString().startsWith(u"Assinatura válida"_s)) << comCa.Saida.constData();
    // The signer's document matches the test company's CNPJ, the issuer named in the certificate
    // test below.
    EXPECT_EQ(json[u"documentoAssinante"_s].toString(), u"11222333000181"_s);

    const TResultado semArquivo =
        Rodar({u"verificar"_s, Temp(u"assinado.xml"_s), u"--ca"_s, Temp(u"nada.pem"_s)});
    EXPECT_EQ(semArquivo.Codigo, 2);
}

// A second infMDFe beside the signed one (another Id before it, the same Id
// after it) is refused by every command, not printed with the real protocol.
TEST_F(CliSeguranca, GrupoForjadoAoLadoDoAssinadoRecusado)
{
    const QByteArray assinado = Assinado();
    // A processed document built by hand: the root, the signed MDF-e without its declaration, and
    // a protMDFe with fixed test values.
    const QByteArray processado =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\" "
        "xmlns=\"http://www.portalfiscal.inf.br/mdfe\">" +
        SemDeclaracao(assinado) +
        "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SVRS</verAplic>"
        "<chMDFe>41190811222333000181580010000500001000437558</chMDFe>"
        "<dhRecbto>2019-08-16T15:01:00-03:00</dhRecbto><nProt>941190000000001</nProt>"
        "<digVal>AAAA</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt>"
        "</protMDFe></mdfeProc>";
    Gravar(Temp(u"processado.xml"_s), processado);
    // The untouched document must pass verificar and ler first, so the failures below come from
    // the added group alone.
    ASSERT_EQ(Rodar({u"verificar"_s, Temp(u"processado.xml"_s), u"--ca"_s, Pki(u"ca.pem"_s)}).Codigo, 0);
    ASSERT_EQ(Rodar({u"ler"_s, Temp(u"processado.xml"_s)}).Codigo, 0);

    // A copy of the signed group with a marked name, so its presence in any output would show the
    // forged group was used.
    QByteArray falso = Trecho(processado, "<infMDFe", "</infMDFe>");
    falso.replace("<xNome>", "<xNome>FORJADO ");
    QByteArray antes = processado;
    // "antes" puts the copy, under a different Id, ahead of the signed group; "depois" appends it
    // with the same Id after the signed group's closing tag.
    QByteArray outroId = falso;
    outroId.replace("Id=\"MDFe41", "Id=\"MDFe42");
    antes.replace("<infMDFe", QByteArray(outroId + "<infMDFe"));
    QByteArray depois = processado;
    depois.replace("</infMDFe>", QByteArray("</infMDFe>" + falso));
    // Each placement must be rejected by verificar, ler and damdfe alike.
    for (const auto& [nome, forjado] : {std::pair{"antes", antes}, std::pair{"depois", depois}}) {
        SCOPED_TRACE(nome);
        Gravar(Temp(u"forjado.xml"_s), forjado);
        const TResultado v = Rodar({u"verificar"_s, Temp(u"forjado.xml"_s), u"--ca"_s, Pki(u"ca.pem"_s)});
        EXPECT_EQ(v.Codigo, 1);
        EXPECT_TRUE(v.Erro.contains(u"Assinatura inválida"_s) && v.Erro.contains(u"2 grupos infMDFe"_s))
            << v.Erro.toStdString();
        const TResultado l = Rodar({u"ler"_s, Temp(u"forjado.xml"_s)});
        EXPECT_EQ(l.Codigo, 1);
        // Even while failing, ler must not print any of the forged group's data.
        EXPECT_FALSE(l.Saida.contains("FORJADO"));
        EXPECT_EQ(Rodar({u"damdfe"_s, Temp(u"forjado.xml"_s), u"-o"_s, Temp(u"forjado.pdf"_s)}).Codigo, 1);
        EXPECT_FALSE(QFile::exists(Temp(u"forjado.pdf"_s)));
    }
}

// An event gets the same treatment: a second infEvento with a changed justification after the
// signed one must fail verificar and evento-pdf, naming the two groups, and no PDF may be written.
TEST_F(CliSeguranca, EventoForjadoRecusado)
{
    Gravar(Temp(u"evento-empresa.xml"_s), DaEmpresa(Ler(Dados(u"evento-cancelamento.xml"_s))));
    // The event is signed first with the default certificate, so there is a real signature beside
    // which to add the forged group.
    ASSERT_EQ(Rodar(QStringList{u"assinar"_s, Temp(u"evento-empresa.xml"_s), u"-o"_s, Temp(u"evento.xml"_s)} +
                    Certificado())
                  .Codigo,
              0);
    const QByteArray evento = Ler(Temp(u"evento.xml"_s));
    QByteArray falso = Trecho(evento, "<infEvento", "</infEvento>");
    falso.replace("Justificativa do cancelamento", "Justificativa FORJADA");
    QByteArray forjado = evento;
    forjado.replace("</infEvento>", QByteArray("</infEvento>" + falso));
    Gravar(Temp(u"forjado.xml"_s), forjado);
    const TResultado v = Rodar({u"verificar"_s, Temp(u"forjado.xml"_s), u"--ca"_s, Pki(u"ca.pem"_s)});
    EXPECT_EQ(v.Codigo, 1);
    EXPECT_TRUE(v.Erro.contains(u"2 grupos infEvento"_s)) << v.Erro.toStdString();
    const TResultado pdf = Rodar({u"evento-pdf"_s, Temp(u"forjado.xml"_s), u"-o"_s, Temp(u"forjado.pdf"_s)});
    EXPECT_EQ(pdf.Codigo, 1);
    EXPECT_TRUE(pdf.Erro.contains(u"2 grupos infEvento"_s)) << pdf.Erro.toStdString();
    EXPECT_FALSE(QFile::exists(Temp(u"forjado.pdf"_s)));
}

// Text that is not a manifest is refused by ler and damdfe; a manifest with
// prefixed names reads like the plain one.
struct TCasoEntrada
{
    const char* Nome;
    // Turns the bytes of the processed sample into the bad input.
    std::function<QByteArray(QByteArray)> Alterar;
    // Text expected within ler's error message.
    QString Mensagem;
};

class CliEntradaRuim : public CliSeguranca, public ::testing::WithParamInterface<TCasoEntrada>
{
};

// Each bad input makes ler exit with 1, the expected message and an empty standard output, and
// makes damdfe exit with 1 without writing a PDF.
TEST_P(CliEntradaRuim, LerEDamdfeRecusam)
{
    Gravar(Temp(u"ruim.xml"_s), GetParam().Alterar(Ler(Amostra(Processado))));
    const TResultado l = Rodar({u"ler"_s, Temp(u"ruim.xml"_s)});
    EXPECT_EQ(l.Codigo, 1);
    EXPECT_TRUE(l.Erro.contains(GetParam().Mensagem)) << l.Erro.toStdString();
    EXPECT_TRUE(l.Saida.isEmpty());
    const TResultado d = Rodar({u"damdfe"_s, Temp(u"ruim.xml"_s), u"-o"_s, Temp(u"ruim.pdf"_s)});
    EXPECT_EQ(d.Codigo, 1);
    EXPECT_FALSE(QFile::exists(Temp(u"ruim.pdf"_s)));
}

// Truncado keeps two thirds of the bytes (3000 become 2000); ByteNulo passes the length 8 because
// "<xNome>\0" read as a C string would stop at the NUL, giving 7 bytes and no NUL inserted.
INSTANTIATE_TEST_SUITE_P(
    Casos, CliEntradaRuim,
    ::testing::Values(TCasoEntrada{"Truncado", [](QByteArray x) { return x.left(x.size() * 2 / 3); },
                                   u"não é um XML bem formado"_s},
                      TCasoEntrada{
                          "ByteNulo",
                          [](QByteArray x) { return x.replace("<xNome>", QByteArray("<xNome>\0", 8)); },
                          u"não é um XML bem formado"_s},
                      TCasoEntrada{"NamespaceDaNFe",
                                   [](QByteArray x) {
                                       // The same elements, now in the NF-e namespace instead of
                                       // the MDF-e one.
                                       return x.replace("http://www.portalfiscal.inf.br/mdfe",
                                                        "http://www.portalfiscal.inf.br/nfe");
                                   },
                                   u"não no do MDF-e"_s},
                      TCasoEntrada{"SemNamespace",
                                   [](QByteArray x) {
                                       return x.replace(" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"", "");
                                   },
                                   u"sem namespace"_s}),
    [](const ::testing::TestParamInfo<TCasoEntrada>& i) { return std::string(i.param.Nome); });

TEST_F(CliSeguranca, PrefixoDeNamespaceLidoComoOPadrao)
{
    QByteArray xml = Ler(Amostra(NaoAssinado));
    QString texto = QString::fromUtf8(xml);
    // Adds "mdfe:" after every "<" or "</" except "<?" and "<!", so "<infMDFe" becomes
    // "<mdfe:infMDFe" and "</infMDFe>" becomes "</mdfe:infMDFe>" while the declaration stays
    // intact.
    texto.replace(QRegularExpression(u"<(/?)(?![?!])"_s), u"<\\1mdfe:"_s);
    // The default namespace declaration becomes the binding of the prefix, so every element keeps
    // the same namespace.
    texto.replace(u"xmlns=\""_s, u"xmlns:mdfe=\""_s);
    Gravar(Temp(u"prefixado.xml"_s), texto.toUtf8());
    const TResultado prefixado = Rodar({u"ler"_s, Temp(u"prefixado.xml"_s)});
    ASSERT_EQ(prefixado.Codigo, 0) << prefixado.Erro.toStdString();
    const TResultado simples = Rodar({u"ler"_s, Amostra(NaoAssinado)});
    ASSERT_EQ(simples.Codigo, 0);
    // Reading the prefixed file must give the same JSON, byte for byte, as the plain sample.
    EXPECT_EQ(prefixado.Saida, simples.Saida);
}

// A certificate of another company, or an expired one, signs nothing.
TEST_F(CliSeguranca, CertificadoDeOutraEmpresaOuVencidoNaoAssina)
{
    Gravar(Temp(u"empresa.xml"_s), DaEmpresa(Ler(Amostra(NaoAssinado))));
    const TResultado outra =
        Rodar(QStringList{u"assinar"_s, Temp(u"empresa.xml"_s), u"-o"_s, Temp(u"saida"_s)} +
              Certificado(u"outra.p12"_s));
    // A certificate of another company fails with code 1 and an error naming both the issuer's and
    // the certificate's CNPJ.
    EXPECT_EQ(outra.Codigo, 1);
    EXPECT_TRUE(outra.Erro.contains(u"emitente CNPJ 11222333000181, certificado CNPJ 11444777000161"_s))
        << outra.Erro.toStdString();

    const TResultado lido = Rodar({u"ler"_s, Temp(u"empresa.xml"_s)});
    ASSERT_EQ(lido.Codigo, 0);
    Gravar(Temp(u"m.json"_s), lido.Saida);
    // gerar with --assinar goes through the same check, starting from the JSON that ler produced
    // from the same document.
    const TResultado gerado =
        Rodar(QStringList{u"gerar"_s, Temp(u"m.json"_s), u"--assinar"_s, u"-o"_s, Temp(u"saida"_s)} +
              Certificado(u"outra.p12"_s));
    EXPECT_EQ(gerado.Codigo, 1);
    EXPECT_TRUE(gerado.Erro.contains(u"certificado CNPJ 11444777000161"_s)) << gerado.Erro.toStdString();

    const TResultado vencido =
        Rodar(QStringList{u"assinar"_s, Temp(u"empresa.xml"_s), u"-o"_s, Temp(u"saida"_s)} +
              Certificado(u"expirado.p12"_s));
    EXPECT_EQ(vencido.Codigo, 1);
    EXPECT_TRUE(vencido.Erro.contains(u"O certificado digital venceu em"_s)) << vencido.Erro.toStdString();
    // None of the three refused runs may have created the output file.
    EXPECT_FALSE(QFile::exists(Temp(u"saida"_s)));
}

// Characters XML forbids in the protocol of the JSON never reach the file.
TEST_F(CliSeguranca, ProtocoloComCaracteresProibidosGeraXmlBemFormado)
{
    const TResultado lido = Rodar({u"ler"_s, Amostra(NaoAssinado)});
    ASSERT_EQ(lido.Codigo, 0) << lido.Erro.toStdString();
    QJsonObject modelo = QJsonDocument::fromJson(lido.Saida).object();
    // NUL, BEL and U+FFFE are outside the characters XML 1.0 allows, so none of them may appear in
    // the written file; xmllint below is the independent check that it parses.
    const QString ruins = QString(QChar(0)) + QChar(7) + QChar(0xFFFE);
    QJsonObject proc{{u"tpAmb"_s, u"2"_s},
                     {u"verAplic"_s, QString(u"SVRS"_s + ruins)},
                     {u"chMDFe"_s, QString(u"41190876676436000167580010000500001000437558"_s + ruins)},
                     {u"dhRecbto"_s, u"2019-08-16T15:01:00-03:00"_s},
                     {u"nProt"_s, QString(u"9411900"_s + ruins + u"00000001"_s)},
                     {u"digVal"_s, QString(ruins + u"AAAA"_s)},
                     {u"cStat"_s, 100},
                     {u"xMotivo"_s, QString(u"Autorizado"_s + ruins + u" o uso do MDF-e"_s)}};
    modelo[u"procMDFe"_s] = proc;
    Gravar(Temp(u"m.json"_s), QJsonDocument(modelo).toJson());
    const TResultado gerado = Rodar({u"gerar"_s, Temp(u"m.json"_s), u"-o"_s, Temp(u"m.xml"_s)});
    ASSERT_EQ(gerado.Codigo, 0) << gerado.Erro.toStdString();
    EXPECT_EQ(XmlLint(Temp(u"m.xml"_s)), 0);
    const TResultado relido = Rodar({u"ler"_s, Temp(u"m.xml"_s)});
    ASSERT_EQ(relido.Codigo, 0) << relido.Erro.toStdString();
    const QJsonObject relidoProc = QJsonDocument::fromJson(relido.Saida).object()[u"procMDFe"_s].toObject();
    // With the bad characters removed, "9411900" and "00000001" join into "941190000000001", so
    // the text around them survives untouched.
    EXPECT_EQ(relidoProc[u"nProt"_s].toString(), u"941190000000001"_s);
    EXPECT_EQ(relidoProc[u"xMotivo"_s].toString(), u"Autorizado o uso do MDF-e"_s);
}

} // namespace
