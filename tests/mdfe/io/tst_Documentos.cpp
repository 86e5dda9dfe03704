// Whole documents from outside the program: what the strict reader refuses
// (text that is not XML, documents of another kind, a second signed group),
// what it reads like the plain form (prefixed names, comments, CDATA), the
// cleaning of every text the writers put into XML, and the inputs the
// fuzzers found, replayed through the fuzzers' own routines.

#include <algorithm>
#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include "ExercicioDocumentos.h"
#include "ModelosTeste.h"
#include "mdfe/io/TMDFeR.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/io/TProcMDFeW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TMDFeJson.h"
#include "mdfe/xml/ConferenciaDocumento.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TextoXML.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray LerDados(const QString& relativo)
{
    QFile f(QStringLiteral(KARVO_TEST_DATA_DIR) + u"/"_s + relativo);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relativo.toStdString();
    return f.readAll();
}

const QString cNaoAssinado = u"amostras/mdfe-nao-assinado-rodo-nfe.xml"_s;
const QString cProcessado = u"amostras/mdfeproc-indentado-rodo-nfe.xml"_s;

// The model's JSON, the form in which two readings are compared.
QByteArray Json(const QByteArray& xml)
{
    TMDFe m;
    TMDFeR r(m);
    r.LerDocumento(xml);
    return TMDFeJson::Gerar(m);
}

QString Recusa(const QByteArray& xml)
{
    TMDFe m;
    TMDFeR r(m);
    try {
        r.LerDocumento(xml);
    } catch (const EKarvoDFeException& e) {
        return e.Message();
    }
    return {};
}

// The first infMDFe of a document with its content, as a forger copies it.
QByteArray PrimeiroInfMDFe(const QByteArray& xml)
{
    const qsizetype ini = xml.indexOf("<infMDFe");
    const qsizetype fim = xml.indexOf("</infMDFe>");
    return xml.mid(ini, fim + 10 - ini);
}

struct TCasoRecusa
{
    const char* Nome;
    QString Amostra;
    std::function<QByteArray(QByteArray)> Alterar;
    QString Mensagem; // part of the message expected
};

void PrintTo(const TCasoRecusa& c, std::ostream* os)
{
    *os << c.Nome;
}

class DocumentoRecusado : public testing::TestWithParam<TCasoRecusa>
{
};

TEST_P(DocumentoRecusado, ComAMensagemDoProblema)
{
    const QByteArray original = LerDados(GetParam().Amostra);
    ASSERT_TRUE(Recusa(original).isEmpty()) << Recusa(original).toStdString();
    const QString msg = Recusa(GetParam().Alterar(original));
    EXPECT_TRUE(msg.contains(GetParam().Mensagem)) << msg.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DocumentoRecusado,
    testing::Values(
        TCasoRecusa{"Truncado", cNaoAssinado, [](QByteArray x) { return x.left(x.size() / 2); },
                    u"não é um XML bem formado"_s},
        TCasoRecusa{"ComByteNulo", cNaoAssinado,
                    [](QByteArray x) { return x.replace("<xNome>", QByteArray("<xNome>A\0B", 10)); },
                    u"não é um XML bem formado"_s},
        TCasoRecusa{"ComCaractereDeControle", cProcessado,
                    [](QByteArray x) { return x.replace("<verAplic>", "<verAplic>\x07"); },
                    u"não é um XML bem formado"_s},
        TCasoRecusa{"Vazio", cNaoAssinado, [](QByteArray) { return QByteArray(); }, u"vazio ou não é XML"_s},
        TCasoRecusa{"NamespaceDaNFe", cNaoAssinado,
                    [](QByteArray x) {
                        return x.replace("http://www.portalfiscal.inf.br/mdfe",
                                         "http://www.portalfiscal.inf.br/nfe");
                    },
                    u"no namespace http://www.portalfiscal.inf.br/nfe"_s},
        TCasoRecusa{
            "SemNamespace", cNaoAssinado,
            [](QByteArray x) { return x.replace(" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"", ""); },
            u"sem namespace"_s},
        TCasoRecusa{"OutroDocumento", cNaoAssinado,
                    [](QByteArray) {
                        return QByteArray(
                            "<NFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infNFe/></NFe>");
                    },
                    u"(documento NFe)"_s},
        TCasoRecusa{
            "ComDoctype", cNaoAssinado,
            [](QByteArray x) { return x.replace("<MDFe ", "<!DOCTYPE MDFe [<!ENTITY e \"x\">]><MDFe "); },
            u"DOCTYPE"_s},
        TCasoRecusa{"OutroInfMDFeAntes", cNaoAssinado,
                    [](QByteArray x) {
                        QByteArray falso = PrimeiroInfMDFe(x);
                        falso.replace("Id=\"MDFe41", "Id=\"MDFe42");
                        return x.replace("<infMDFe", QByteArray(falso + "<infMDFe"));
                    },
                    u"tem 2 grupos infMDFe"_s},
        TCasoRecusa{"MesmoIdDepois", cProcessado,
                    [](QByteArray x) {
                        const QByteArray falso = PrimeiroInfMDFe(x);
                        return x.replace("</infMDFe>", QByteArray("</infMDFe>" + falso));
                    },
                    u"tem 2 grupos infMDFe"_s},
        TCasoRecusa{"SegundoMDFeNoProcessado", cProcessado,
                    [](QByteArray x) {
                        const qsizetype ini = x.indexOf("<MDFe");
                        const QByteArray mdfe = x.mid(ini, x.indexOf("</MDFe>") + 7 - ini);
                        return x.replace("<protMDFe", QByteArray(mdfe + "<protMDFe"));
                    },
                    u"tem 2 elementos MDFe"_s},
        TCasoRecusa{
            "InfMDFeForaDoMDFe", cProcessado,
            [](QByteArray x) { return x.replace("<protMDFe", QByteArray(PrimeiroInfMDFe(x) + "<protMDFe")); },
            u"fora do elemento MDFe"_s}),
    [](const testing::TestParamInfo<TCasoRecusa>& i) { return std::string(i.param.Nome); });

// Prefixed names, comments, CDATA sections and another encoding change
// nothing of what is read; a group written inside a comment is not read.
TEST(DocumentoLido, FormasEquivalentesLemOMesmoModelo)
{
    const QByteArray original = LerDados(cProcessado);
    const QByteArray esperado = Json(original);
    ASSERT_FALSE(esperado.isEmpty());

    QByteArray prefixado = original;
    // Every element of the MDF-e namespace under the prefix "m".
    static const QRegularExpression abertura(
        u"<(/?)(?!\\?|!|Signature|SignedInfo|Canonicalization|SignatureMethod|"
        u"Reference|Transforms|Transform|DigestMethod|DigestValue|"
        u"SignatureValue|KeyInfo|X509)([A-Za-z])"_s);
    QString texto = QString::fromUtf8(prefixado);
    texto.replace(abertura, u"<\\1m:\\2"_s);
    texto.replace(u"xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s,
                  u"xmlns:m=\"http://www.portalfiscal.inf.br/mdfe\""_s);
    prefixado = texto.toUtf8();
    ASSERT_TRUE(prefixado.contains("<m:infMDFe"));
    EXPECT_EQ(Json(prefixado), esperado);

    QByteArray comentado = original;
    QByteArray falso = PrimeiroInfMDFe(original);
    falso.replace("<xNome>", "<xNome>FORJADO ");
    comentado.replace("<MDFe ", QByteArray("<!--" + falso + "--><?pi <infMDFe?><MDFe "));
    EXPECT_EQ(Json(comentado), esperado);

    QByteArray cdata = original;
    const qsizetype ini = cdata.indexOf("<xNome>") + 7;
    const qsizetype fim = cdata.indexOf("</xNome>", ini);
    cdata.replace(ini, fim - ini, QByteArray("<![CDATA[" + cdata.mid(ini, fim - ini) + "]]>"));
    EXPECT_EQ(Json(cdata), esperado);
}

// Texts the writers take without the fields' cleaning (the protocol of a
// processed manifest above all) never make the document not well formed.
TEST(DocumentoEscrito, CaracteresProibidosNoProtocoloSaoRetirados)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    const QString ruins = QString(QChar(0)) + QChar(7) + QChar(0xFFFE) + QChar(0xD800);
    m.procMDFe.verAplic = u"SVRS"_s + ruins + u"2024"_s;
    m.procMDFe.chMDFe = ruins + u"4119"_s;
    m.procMDFe.nProt = u"9412"_s + ruins;
    m.procMDFe.digVal = ruins;
    m.procMDFe.xMotivo = u"Autorizado"_s + ruins + u" o uso"_s;
    m.procMDFe.cStat = 100;
    m.procMDFe.dhRecbto = QDateTime(QDate(2024, 1, 15), QTime(8, 31), QTimeZone(-3 * 3600));
    TMDFeW w(m);
    w.GerarXml();
    const QString xml = w.Gerador().ArquivoFormatoXML;
    EXPECT_EQ(ExercicioDocumentos::ProblemaXml(xml), std::string());
    EXPECT_EQ(PosicaoCaractereProibidoXML(xml), -1);
    EXPECT_TRUE(xml.contains(u"<verAplic>SVRS2024</verAplic>"_s)) << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<xMotivo>Autorizado o uso</xMotivo>"_s));
}

// A text that reaches the generator raw is caught by an alert rather than written.
TEST(DocumentoEscrito, TextoCruComCaractereProibidoViraAlerta)
{
    TProcMDFe p;
    p.XML_MDFe = QString::fromUtf8(LerDados(cNaoAssinado));
    p.XML_Prot =
        u"<protMDFe versao=\"3.00\"><infProt><xMotivo>a"_s + QChar(7) + u"b</xMotivo></infProt></protMDFe>"_s;
    TProcMDFeW w(p);
    EXPECT_FALSE(w.GerarXML());
    ASSERT_EQ(w.Gerador().ListaDeAlertas.size(), 1);
    EXPECT_TRUE(w.Gerador().ListaDeAlertas[0].contains(u"Caractere U+0007 não permitido em XML"_s))
        << w.Gerador().ListaDeAlertas[0].toStdString();
}

TEST(TextoXML, EscaparRetiraOQueOXmlNaoAceita)
{
    const QString entrada = u"a"_s + QChar(0) + u"b"_s + QChar(0x1F) + u"\t\r\n"_s + QChar(0xFFFF) + u"<"_s +
                            QChar(0xDC00) + QChar(0xD83D) + QChar(0xDE9A) + QChar(0xD83D);
    EXPECT_EQ(EscaparXML(entrada), u"ab\t\r\n&lt;"_s + QChar(0xD83D) + QChar(0xDE9A));
}

// What the fuzzers found, replayed through their own routines.
class CorpusFuzz : public testing::TestWithParam<QString>
{
};

TEST_P(CorpusFuzz, PassaSemFalha)
{
    const QString caminho = GetParam();
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
    const QByteArray dados = f.readAll();
    const std::string erro = caminho.contains(u"/ler/"_s) ? ExercicioDocumentos::ExercitarLeitura(dados)
                                                          : ExercicioDocumentos::ExercitarGeracao(dados);
    EXPECT_EQ(erro, std::string()) << caminho.toStdString();
}

std::vector<QString> ArquivosDoCorpus()
{
    std::vector<QString> r;
    for (const QString& pasta : {u"ler"_s, u"gerar"_s}) {
        const QDir d(QStringLiteral(KARVO_TEST_DATA_DIR) + u"/fuzz-corpus/"_s + pasta);
        for (const QString& a : d.entryList(QDir::Files, QDir::Name))
            r.push_back(d.filePath(a));
    }
    return r;
}

INSTANTIATE_TEST_SUITE_P(Entradas, CorpusFuzz, testing::ValuesIn(ArquivosDoCorpus()),
                         [](const testing::TestParamInfo<QString>& i) {
                             QString nome = i.param.section(u'/', -2);
                             nome.replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"_"_s);
                             return nome.toStdString();
                         });

// The corpus is not empty: the finding of the fuzzers is kept.
TEST(CorpusFuzzConteudo, TemAsEntradasDosAchados)
{
    const std::vector<QString> arquivos = ArquivosDoCorpus();
    EXPECT_TRUE(std::any_of(arquivos.begin(), arquivos.end(),
                            [](const QString& a) { return a.contains(u"protocolo-com-controle"_s); }));
}

} // namespace
