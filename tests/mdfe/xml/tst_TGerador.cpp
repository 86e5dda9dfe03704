/*
 * Tests TGerador, which writes XML text into ArquivoFormatoXML and collects messages in
 * ListaDeAlertas, and checks that TLeitor reads back what it writes. wCampo formats one value by
 * its TpcnTipoCampo under length bounds and an occurrence flag. wGrupo opens and closes groups and
 * keeps a path of open tags that alerts can quote. wCampoCNPJCPF, wCampoCNPJ and wCampoCPF pick
 * the document type and check it. Opcoes sets the alert format, indentation, decimals, accent
 * removal and a validate-only mode, and path and indentation state carry over between calls on one
 * generator.
 */
#include <random>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "tests/mdfe/xml/ImpressaoQString.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// ---------------------------------------------------------------------------
// wCampo: one row per field, with the alerts it must raise (only the message
// part, through the "%MSG%" alert format).

struct CasoCampo
{
    const char* nome;
    TpcnTipoCampo tipo;
    // min and max bound the written length. With ocorrencias 1 the field is written even when
    // empty; with 0 an empty value writes nothing.
    qint16 min, max, ocorrencias;
    // Any QVariant. Text that does not convert counts as zero for numeric types, as the rows show.
    QVariant valor;
    // The exact expected output, empty when nothing is written.
    QString xml;
    QStringList alertas;
    // Both flags are copied into Opcoes before writing. With TagVaziaNoFormatoResumido off, an
    // empty field is written as an open and close pair.
    bool suprimirDecimais = false;
    bool tagVaziaResumida = true;
};

// Lets gtest name each parameterized case in its output.
void PrintTo(const CasoCampo& c, std::ostream* os)
{
    *os << c.nome;
}

class CampoCasos : public ::testing::TestWithParam<CasoCampo>
{
};

TEST_P(CampoCasos, EscreveEAlerta)
{
    const CasoCampo& c = GetParam();
    TGerador g;
    g.Opcoes.FormatoAlerta = u"%MSG%"_s;
    g.Opcoes.SuprimirDecimais = c.suprimirDecimais;
    g.Opcoes.TagVaziaNoFormatoResumido = c.tagVaziaResumida;
    g.wCampo(c.tipo, u"A01"_s, u"tag"_s, c.min, c.max, c.ocorrencias, c.valor, u"Descrição"_s);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    EXPECT_EQ(g.ListaDeAlertas, c.alertas);

    // Checking only raises the same alerts and writes nothing.
    TGerador v;
    v.Opcoes = g.Opcoes;
    v.Opcoes.SomenteValidar = true;
    v.wCampo(c.tipo, u"A01"_s, u"tag"_s, c.min, c.max, c.ocorrencias, c.valor, u"Descrição"_s);
    EXPECT_TRUE(v.ArquivoFormatoXML.isEmpty());
    EXPECT_EQ(v.ListaDeAlertas, c.alertas);
}

const QString kNenhum = u"Nenhum valor informado"_s;
const QString kMaior = u"Tamanho maior que o máximo permitido"_s;
const QString kMenor = u"Tamanho menor que o mínimo permitido"_s;
const QString kInvalido = u"Conteúdo inválido"_s;
// 61 characters, one more than the maximum of 60 used in the table.
const QString k61 = QString(61, u'x');

// Across the rows, a required empty text gives the short empty tag plus kNenhum, unless min is 0.
// Text is trimmed, accents dropped, & < > escaped, runs of blanks collapsed and CRLF written as
// ';'. Numbers are left-padded with zeros up to min. A length alert quotes the value in brackets,
// for example [1234.5] for the written 1234.50. An optional zero, an optional null date and an
// optional midnight time each write nothing.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CampoCasos,
    ::testing::Values(
        CasoCampo{"StrObrigatorioVazio", TpcnTipoCampo::tcStr, 1, 60, 1, u""_s, u"<tag/>"_s, {kNenhum}},
        CasoCampo{"StrObrigatorioVazioFormaLonga",
                  TpcnTipoCampo::tcStr,
                  1,
                  60,
                  1,
                  u"  "_s,
                  u"<tag></tag>"_s,
                  {kNenhum},
                  false,
                  false},
        CasoCampo{"StrObrigatorioVazioMinimoZero", TpcnTipoCampo::tcStr, 0, 60, 1, u""_s, u"<tag/>"_s, {}},
        CasoCampo{"StrOpcionalVazio", TpcnTipoCampo::tcStr, 1, 60, 0, u""_s, u""_s, {}},
        CasoCampo{"StrAparado", TpcnTipoCampo::tcStr, 1, 60, 1, u"  abc  "_s, u"<tag>abc</tag>"_s, {}},
        CasoCampo{"StrMuitoLongo",
                  TpcnTipoCampo::tcStr,
                  1,
                  60,
                  1,
                  k61,
                  u"<tag>"_s + k61 + u"</tag>"_s,
                  {kMaior + u" ["_s + k61 + u"]"_s}},
        CasoCampo{"StrCurtoUmCaractere", TpcnTipoCampo::tcStr, 2, 60, 1, u"x"_s, u"<tag>x</tag>"_s, {}},
        CasoCampo{"StrCurtoDoisCaracteres",
                  TpcnTipoCampo::tcStr,
                  3,
                  60,
                  1,
                  u"xy"_s,
                  u"<tag>xy</tag>"_s,
                  {kMenor + u" [xy]"_s}},
        CasoCampo{"StrEscapadoSemAcento",
                  TpcnTipoCampo::tcStr,
                  1,
                  60,
                  1,
                  u"Ação & <Cia>"_s,
                  u"<tag>Acao &amp; &lt;Cia&gt;</tag>"_s,
                  {}},
        CasoCampo{"StrQuebraDeLinhaEEspacos",
                  TpcnTipoCampo::tcStr,
                  1,
                  60,
                  1,
                  u"a  b\r\nc"_s,
                  u"<tag>a b;c</tag>"_s,
                  {}},
        CasoCampo{"StrOrigNaoApara", TpcnTipoCampo::tcStrOrig, 1, 60, 1, u" a "_s, u"<tag>a</tag>"_s, {}},
        CasoCampo{
            "StrOrigSoEspacosNaoEhVazio", TpcnTipoCampo::tcStrOrig, 1, 60, 1, u"   "_s, u"<tag></tag>"_s, {}},
        CasoCampo{"NumStrPreenchido", TpcnTipoCampo::tcNumStr, 4, 10, 1, u"12"_s, u"<tag>0012</tag>"_s, {}},
        CasoCampo{"IntObrigatorioZero", TpcnTipoCampo::tcInt, 1, 9, 1, 0, u"<tag>0</tag>"_s, {}},
        CasoCampo{"IntObrigatorioZeroComMinimo", TpcnTipoCampo::tcInt, 3, 9, 1, 0, u"<tag>000</tag>"_s, {}},
        CasoCampo{"IntOpcionalZero", TpcnTipoCampo::tcInt, 1, 9, 0, 0, u""_s, {}},
        CasoCampo{
            "IntPreenchidoAteOMinimo", TpcnTipoCampo::tcInt, 8, 8, 1, 1234567, u"<tag>01234567</tag>"_s, {}},
        CasoCampo{"IntTextoQueNaoConverte", TpcnTipoCampo::tcInt, 1, 9, 1, u"abc"_s, u"<tag>0</tag>"_s, {}},
        CasoCampo{"IntTextoQueNaoConverteOpcional", TpcnTipoCampo::tcInt, 1, 9, 0, u"abc"_s, u""_s, {}},
        CasoCampo{"IntMuitoLongo",
                  TpcnTipoCampo::tcInt,
                  1,
                  3,
                  1,
                  12345,
                  u"<tag>12345</tag>"_s,
                  {kMaior + u" [12345]"_s}},
        CasoCampo{"De2", TpcnTipoCampo::tcDe2, 1, 15, 1, 1234.5, u"<tag>1234.50</tag>"_s, {}},
        CasoCampo{"De2SuprimirDecimais", TpcnTipoCampo::tcDe2, 1, 15, 1, 12.0, u"<tag>12</tag>"_s, {}, true},
        CasoCampo{"De2SuprimirDecimaisComFracao",
                  TpcnTipoCampo::tcDe2,
                  1,
                  15,
                  1,
                  12.5,
                  u"<tag>12.50</tag>"_s,
                  {},
                  true},
        CasoCampo{"De2OpcionalZero", TpcnTipoCampo::tcDe2, 1, 15, 0, 0.0, u""_s, {}},
        CasoCampo{"De2ObrigatorioZero", TpcnTipoCampo::tcDe2, 1, 15, 1, 0.0, u"<tag>0.00</tag>"_s, {}},
        CasoCampo{"De2CasasDemais",
                  TpcnTipoCampo::tcDe2,
                  1,
                  15,
                  1,
                  1.2345,
                  u"<tag>1.23</tag>"_s,
                  {u"Numero máximo de casas decimais permitidas 2"_s}},
        CasoCampo{
            "De2RuidoBinarioNaoAlerta", TpcnTipoCampo::tcDe2, 1, 15, 1, 0.1 + 0.2, u"<tag>0.30</tag>"_s, {}},
        CasoCampo{"De3", TpcnTipoCampo::tcDe3, 1, 15, 1, 2.5, u"<tag>2.500</tag>"_s, {}},
        CasoCampo{"De4",
                  TpcnTipoCampo::tcDe4,
                  1,
                  15,
                  1,
                  0.00005,
                  u"<tag>0.0001</tag>"_s,
                  {u"Numero máximo de casas decimais permitidas 4"_s}},
        CasoCampo{"De6", TpcnTipoCampo::tcDe6, 1, 15, 1, 123456.1, u"<tag>123456.100000</tag>"_s, {}},
        CasoCampo{"De10", TpcnTipoCampo::tcDe10, 1, 20, 1, 0.1, u"<tag>0.1000000000</tag>"_s, {}},
        CasoCampo{"De2TextoQueNaoConverte", TpcnTipoCampo::tcDe2, 1, 15, 1, u"x"_s, u"<tag>0.00</tag>"_s, {}},
        // The maximum counts the decimal point: 5 digits + point.
        CasoCampo{"De2NoLimite", TpcnTipoCampo::tcDe2, 1, 5, 1, 123.45, u"<tag>123.45</tag>"_s, {}},
        CasoCampo{"De2AlemDoLimite",
                  TpcnTipoCampo::tcDe2,
                  1,
                  5,
                  1,
                  1234.5,
                  u"<tag>1234.50</tag>"_s,
                  {kMaior + u" [1234.5]"_s}},
        CasoCampo{"Dat", TpcnTipoCampo::tcDat, 10, 10, 1, QDate(2019, 3, 5), u"<tag>2019-03-05</tag>"_s, {}},
        CasoCampo{"DatDeDataHora",
                  TpcnTipoCampo::tcDat,
                  10,
                  10,
                  1,
                  QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9)),
                  u"<tag>2019-03-05</tag>"_s,
                  {}},
        CasoCampo{"DatNula", TpcnTipoCampo::tcDat, 10, 10, 1, QDate(), u"<tag/>"_s, {kNenhum}},
        CasoCampo{"DatZeroAntigo", TpcnTipoCampo::tcDat, 10, 10, 0, QDate(1899, 12, 30), u""_s, {}},
        CasoCampo{
            "DatCFe", TpcnTipoCampo::tcDatCFe, 8, 8, 1, QDate(2019, 3, 5), u"<tag>20190305</tag>"_s, {}},
        CasoCampo{"DatVcto",
                  TpcnTipoCampo::tcDatVcto,
                  10,
                  10,
                  1,
                  QDate(2019, 3, 5),
                  u"<tag>05/03/2019</tag>"_s,
                  {}},
        CasoCampo{"DatHor",
                  TpcnTipoCampo::tcDatHor,
                  19,
                  19,
                  1,
                  QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9)),
                  u"<tag>2019-03-05T14:07:09</tag>"_s,
                  {}},
        CasoCampo{"DatHorNula", TpcnTipoCampo::tcDatHor, 19, 19, 0, QDateTime(), u""_s, {}},
        CasoCampo{"Hor", TpcnTipoCampo::tcHor, 8, 8, 1, QTime(14, 7, 9), u"<tag>14:07:09</tag>"_s, {}},
        CasoCampo{"HorDeDataHora",
                  TpcnTipoCampo::tcHor,
                  8,
                  8,
                  1,
                  QDateTime(QDate(2019, 3, 5), QTime(1, 2, 3)),
                  u"<tag>01:02:03</tag>"_s,
                  {}},
        CasoCampo{"HorMeiaNoiteEhVazia", TpcnTipoCampo::tcHor, 8, 8, 0, QTime(0, 0, 0), u""_s, {}},
        CasoCampo{"HorCFe", TpcnTipoCampo::tcHorCFe, 6, 6, 1, QTime(14, 7, 9), u"<tag>140709</tag>"_s, {}},
        CasoCampo{"Esp", TpcnTipoCampo::tcEsp, 1, 14, 1, u"0123"_s, u"<tag>0123</tag>"_s, {}},
        CasoCampo{
            "EspNaoNumerico", TpcnTipoCampo::tcEsp, 1, 14, 1, u"12a"_s, u"<tag>12a</tag>"_s, {kInvalido}},
        CasoCampo{"EspVazioOpcional", TpcnTipoCampo::tcEsp, 1, 14, 0, u""_s, u""_s, {kInvalido}},
        CasoCampo{"BoolStr", TpcnTipoCampo::tcBoolStr, 1, 5, 1, true, u"<tag>true</tag>"_s, {}},
        CasoCampo{"BoolStrFalso", TpcnTipoCampo::tcBoolStr, 1, 5, 1, false, u"<tag>false</tag>"_s, {}},
        CasoCampo{"BoolStrVazio", TpcnTipoCampo::tcBoolStr, 1, 5, 0, u""_s, u""_s, {}}),
    [](const ::testing::TestParamInfo<CasoCampo>& i) { return std::string(i.param.nome); });

TEST(TGerador, AtributoEDescricaoNoFormatoPadrao)
{
    TGerador g;
    // Id and tag are trimmed, and the attribute text goes inside the opening tag.
    g.wCampo(TpcnTipoCampo::tcStr, u" #1 "_s, u"qrCod  "_s, 1, 10, 1, u"a"_s, u"Código"_s, true,
             u"versao=\"3.00\""_s);
    EXPECT_EQ(g.ArquivoFormatoXML, u"<qrCod versao=\"3.00\">a</qrCod>"_s);
    g.ArquivoFormatoXML.clear();
    // With no value the attribute stays on the short empty tag. The default alert format puts the
    // trimmed description in parentheses and ends with a period.
    g.wCampo(TpcnTipoCampo::tcStr, u"#2"_s, u"x"_s, 1, 10, 1, QString(), u" Vazio "_s, true, u"a=\"1\""_s);
    EXPECT_EQ(g.ArquivoFormatoXML, u"<x a=\"1\"/>"_s);
    ASSERT_EQ(g.ListaDeAlertas.size(), 1);
    EXPECT_EQ(g.ListaDeAlertas[0], u"TAG: ID:#2/x(Vazio) - Nenhum valor informado."_s);
}

TEST(TGerador, SemParseTextoXMLEscreveOTextoCru)
{
    TGerador g;
    // With the ninth argument false, the text is written with no escaping and no accent removal.
    g.wCampo(TpcnTipoCampo::tcStr, u"#1"_s, u"x"_s, 0, 100, 1, u"<a>Ação</a>"_s, QString(), false);
    EXPECT_EQ(g.ArquivoFormatoXML, u"<x><a>Ação</a></x>"_s);
}

TEST(TGerador, AlertaComOCaminhoDosGrupos)
{
    TGerador g;
    // Pipe-separated names; a group whose text begins with one of them stays out of the path.
    g.setIgnorarTagNivel(u"|?xml version|MDFe xmlns|infMDFe versao|"_s);
    g.Opcoes.FormatoAlerta = u"[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%"_s;
    g.wGrupo(u"MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s);
    g.wGrupo(u"infMDFe versao=\"3.00\" Id=\"MDFe1\""_s);
    // The second argument becomes IDNivel, upper-cased.
    g.wGrupo(u"ide"_s, u"b01"_s);
    EXPECT_EQ(g.IDNivel, u"B01"_s);
    // %TAGNIVEL% expands to the path, here only <ide>, and %TAG% expands to the field tag.
    g.wAlerta(u"B02"_s, u"cUF"_s, u"Código do UF (Unidade da Federação)"_s, u"Conteúdo inválido"_s);
    g.wAlerta(u"B02"_s, u"cUF"_s, u"x"_s, u"   "_s); // blank alert: nothing
    g.wGrupo(u"/ide"_s);
    g.wGrupo(u"/infMDFe"_s);
    g.wGrupo(u"/MDFe"_s);
    EXPECT_EQ(g.ListaDeAlertas,
              QStringList{u"[ <ide>cUF ] Código do UF (Unidade da Federação) - Conteúdo inválido"_s});
    // Closing every group empties the path again.
    EXPECT_TRUE(g.TagNivel().isEmpty());
}

TEST(TGerador, CaminhoDosGruposRegras)
{
    TGerador g;
    g.wGrupo(u"a"_s);
    g.wGrupo(u"b x=\"1\""_s);
    g.wGrupo(u"c"_s);
    // Each opening adds its full text, attributes included, between < and >.
    EXPECT_EQ(g.TagNivel(), u"<a><b x=\"1\"><c>"_s);
    g.wGrupo(u"/c"_s);
    g.wGrupo(u"/b"_s); // opened with attributes: stays in the path
    EXPECT_EQ(g.TagNivel(), u"<a><b x=\"1\">"_s);
    g.wGrupo(u"det nItem=\"1\""_s);
    g.wGrupo(u"prod"_s);
    g.wGrupo(u"detalhe"_s);
    g.wGrupo(u"/det"_s); // closing a det group cuts the path before its first "<det"
    EXPECT_EQ(g.TagNivel(), u"<a><b x=\"1\">"_s);
    g.wGrupo(u"/detEvento"_s); // no det left: the path stays
    EXPECT_EQ(g.TagNivel(), u"<a><b x=\"1\">"_s);
    g.wGrupo(u"a"_s);
    g.wGrupo(u"/a"_s); // the first occurrence goes
    EXPECT_EQ(g.TagNivel(), u"<b x=\"1\"><a>"_s);
    g.wGrupo(u"Transform Algorithm=\"x\" /"_s); // empty element: enters and never leaves
    EXPECT_EQ(g.TagNivel(), u"<b x=\"1\"><a><Transform Algorithm=\"x\" />"_s);
    // An opening tag also removes "<" + its name without the first letter + ">".
    g.wGrupo(u"xa"_s);
    EXPECT_EQ(g.TagNivel(), u"<b x=\"1\"><Transform Algorithm=\"x\" /><xa>"_s);
}

TEST(TGerador, CaminhoIgualAoDaBuscaEmTexto)
{
    // The path kept as the plain text the rules describe, against the
    // generator's, over random sequences of groups.
    std::mt19937 rnd(3550308);
    // /det, /detalhe and /detEvento all start with /det and cut the path. Tags starting with z
    // never match that rule, and xa triggers removal on an opening.
    const QStringList tags = {u"a"_s,
                              u"/a"_s,
                              u"b"_s,
                              u"/b"_s,
                              u"det nItem=\"1\""_s,
                              u"/det"_s,
                              u"detalhe"_s,
                              u"/detalhe"_s,
                              u"c x=\"1\""_s,
                              u"/c"_s,
                              u"e/"_s,
                              u"xa"_s,
                              u"/detEvento"_s,
                              u"ign z"_s,
                              u"/ign"_s,
                              u"zdetalhe"_s,
                              u"/zdetalhe"_s,
                              u"zdet nItem=\"1\""_s};
    for (int rodada = 0; rodada < 300; ++rodada) {
        TGerador g;
        g.setIgnorarTagNivel(u"|ign|"_s);
        QString caminho;
        for (int passo = 0; passo < 60; ++passo) {
            const QString tag = tags[std::uniform_int_distribution<int>(0, int(tags.size()) - 1)(rnd)];
            g.wGrupo(tag);
            // Ignored groups leave the reference path as it is, matching setIgnorarTagNivel above.
            if (!tag.startsWith(u"ign"_s)) {
                if (!tag.startsWith(u'/'))
                    caminho += u'<' + tag + u'>';
                // The cut lands at the first "<det", which may belong to a <detalhe> entry rather
                // than a <det ...> one.
                if (tag.startsWith(u"/det"_s)) {
                    const qsizetype p = caminho.indexOf(u"<det"_s);
                    if (p >= 0)
                        caminho.truncate(p);
                } else {
                    // Otherwise the tag without its first character is removed once: for /a that
                    // is <a>, and for the opening xa it is also <a>.
                    const QString alvo = u'<' + tag.mid(1) + u'>';
                    const qsizetype p = caminho.indexOf(alvo);
                    if (p >= 0)
                        caminho.remove(p, alvo.size());
                }
            }
            // ASSERT ends the round at the first mismatch and reports the step and tag.
            ASSERT_EQ(g.TagNivel(), caminho) << "passo " << passo << " " << tag.toStdString();
        }
    }
}

TEST(TGerador, CaminhoContinuaNumGeradorReutilizado)
{
    TGerador g;
    for (int doc = 0; doc < 3; ++doc) {
        // Clearing output and alerts does not touch the path. Because infMDFe was opened with an
        // attribute, closing it does not remove it, so each document adds one entry.
        g.ArquivoFormatoXML.clear();
        g.ListaDeAlertas.clear();
        g.wGrupo(u"infMDFe versao=\"3.00\""_s);
        g.wGrupo(u"/infMDFe"_s);
    }
    EXPECT_EQ(g.TagNivel(), u"<infMDFe versao=\"3.00\"><infMDFe versao=\"3.00\"><infMDFe versao=\"3.00\">"_s);
}

TEST(TGerador, Identacao)
{
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.Opcoes.TamanhoIdentacao = 2;
    g.wGrupo(u"a"_s);
    g.wGrupo(u"b"_s);
    g.wCampo(TpcnTipoCampo::tcInt, u"#"_s, u"n"_s, 1, 3, 1, 7);
    g.wGrupo(u"/b"_s);
    g.wGrupo(u"s"_s, QString(), false); // not indented: depth unchanged
    g.wGrupo(u"/s"_s, QString(), false);
    g.wGrupo(u"/a"_s);
    // Each line ends in CRLF and is indented by TamanhoIdentacao spaces per open group.
    EXPECT_EQ(g.ArquivoFormatoXML,
              u"<a>\r\n  <b>\r\n    <n>7</n>\r\n  </b>\r\n  <s>\r\n  </s>\r\n</a>\r\n"_s);
    // Every opened group was closed, so the depth is back to 0.
    EXPECT_EQ(g.NivelIdentacao(), 0);
}

TEST(TGerador, IdentacaoIgnorada)
{
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.Opcoes.TamanhoIdentacao = 1;
    g.setIgnorarTagIdentacao(u"|raiz|"_s);
    g.wGrupo(u"x"_s);
    g.wGrupo(u"raiz a=\"1\""_s); // one level shallower, children at the usual depth
    g.wCampo(TpcnTipoCampo::tcStr, u"#"_s, u"c"_s, 0, 3, 1, u"v"_s);
    EXPECT_EQ(g.ArquivoFormatoXML, u"<x>\r\n<raiz a=\"1\">\r\n <c>v</c>\r\n"_s);
}

struct CasoCNPJCPF
{
    const char* nome;
    QString valor;
    // With obrigatorio false, an empty value writes nothing.
    bool obrigatorio;
    // Left-pads to 11 or 14 characters and cuts longer input to 14; without it, the value is
    // written as cleaned and a wrong size raises alerts.
    bool preencheZeros;
    QString xml;
    QStringList alertas;
};

void PrintTo(const CasoCNPJCPF& c, std::ostream* os)
{
    *os << c.nome;
}

class CNPJCPFCasos : public ::testing::TestWithParam<CasoCNPJCPF>
{
};

TEST_P(CNPJCPFCasos, Escreve)
{
    const CasoCNPJCPF& c = GetParam();
    TGerador g;
    g.Opcoes.FormatoAlerta = u"%ID%|%TAG%|%DESCRICAO%|%MSG%"_s;
    // The first id is used in CNPJ alerts and the second in CPF alerts. Both are joined with '-'
    // in the size alert.
    g.wCampoCNPJCPF(u"C02"_s, u"C02a"_s, c.valor, c.obrigatorio, c.preencheZeros);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    EXPECT_EQ(g.ListaDeAlertas, c.alertas);
}

const QString kCNPJInv = u"C02|CNPJ|CNPJ|Conteúdo inválido"_s;
const QString kCPFInv = u"C02a|CPF|CPF|Conteúdo inválido"_s;
// Raised, in the rows below, only when zero padding is off and the length is neither 11 nor 14.
const QString kTamInv = u"C02-C02a|CNPJ-CPF|CNPJ/CPF|Conteúdo inválido"_s;

// Up to 11 digits make a CPF and 12 or more a CNPJ, padded with zeros when preencheZeros is set,
// so 45678909 becomes 00045678909. An empty required value with padding writes fourteen zeros and
// fails the CNPJ check. Without padding, 15 digits also break the length maximum.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CNPJCPFCasos,
    ::testing::Values(
        CasoCNPJCPF{"CPFFormatado", u"123.456.789-09"_s, true, true, u"<CPF>12345678909</CPF>"_s, {}},
        CasoCNPJCPF{
            "CNPJFormatado", u" 12.345.678/0001-95 "_s, true, true, u"<CNPJ>12345678000195</CNPJ>"_s, {}},
        CasoCNPJCPF{"VazioObrigatorio", u""_s, true, true, u"<CNPJ>00000000000000</CNPJ>"_s, {kCNPJInv}},
        CasoCNPJCPF{"VazioOpcional", u""_s, false, true, u""_s, {}},
        CasoCNPJCPF{"VazioObrigatorioSemZeros", u""_s, true, false, u"<CNPJ/>"_s, {}},
        CasoCNPJCPF{"CPFCurtoPreenchido", u"45678909"_s, true, true, u"<CPF>00045678909</CPF>"_s, {kCPFInv}},
        CasoCNPJCPF{
            "CPFCurtoSemZeros", u"45678909"_s, true, false, u"<CPF>45678909</CPF>"_s, {kCPFInv, kTamInv}},
        CasoCNPJCPF{"DozeDigitosViramCNPJ",
                    u"123456780001"_s,
                    true,
                    true,
                    u"<CNPJ>00123456780001</CNPJ>"_s,
                    {kCNPJInv}},
        CasoCNPJCPF{
            "QuinzeDigitosCortados", u"123456780001950"_s, true, true, u"<CNPJ>12345678000195</CNPJ>"_s, {}},
        CasoCNPJCPF{
            "QuinzeDigitosSemZeros",
            u"123456780001950"_s,
            true,
            false,
            u"<CNPJ>123456780001950</CNPJ>"_s,
            {u"C02|CNPJ||Tamanho maior que o máximo permitido [123456780001950]"_s, kCNPJInv, kTamInv}},
        CasoCNPJCPF{"CNPJDigitoErrado",
                    u"12345678000196"_s,
                    true,
                    true,
                    u"<CNPJ>12345678000196</CNPJ>"_s,
                    {kCNPJInv}},
        // A letter makes it a CNPJ, upper-cased, whatever its length.
        CasoCNPJCPF{
            "Alfanumerico", u"12.abc.345/01de-35"_s, true, true, u"<CNPJ>12ABC34501DE35</CNPJ>"_s, {}},
        CasoCNPJCPF{
            "AlfanumericoCurtoPreenchido", u"E08G12"_s, true, true, u"<CNPJ>00000000E08G12</CNPJ>"_s, {}},
        CasoCNPJCPF{"LetraEmOnzeCaracteres",
                    u"1234567890A"_s,
                    true,
                    true,
                    u"<CNPJ>0001234567890A</CNPJ>"_s,
                    {kCNPJInv}},
        CasoCNPJCPF{"AlfanumericoDigitoErrado",
                    u"12ABC34501DE36"_s,
                    true,
                    true,
                    u"<CNPJ>12ABC34501DE36</CNPJ>"_s,
                    {kCNPJInv}}),
    [](const ::testing::TestParamInfo<CasoCNPJCPF>& i) { return std::string(i.param.nome); });

TEST(TGerador, CampoCNPJeCPFPorPais)
{
    TGerador g;
    g.Opcoes.FormatoAlerta = u"%DESCRICAO%:%MSG%"_s;
    // With country 1058 the value is cleaned and its check digits tested, and these valid ones
    // raise no alert.
    g.wCampoCNPJ(u"E02"_s, u"12.345.678/0001-95"_s, 1058, true);
    g.wCampoCPF(u"E03"_s, u"123.456.789-09"_s, 1058, true);
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
    g.wCampoCNPJ(u"E02"_s, u"x"_s, 1600, true); // abroad: empty element, no check
    g.wCampoCPF(u"E03"_s, u"x"_s, 1600, true);
    EXPECT_EQ(g.ArquivoFormatoXML, u"<CNPJ>12345678000195</CNPJ><CPF>12345678909</CPF><CNPJ/><CPF/>"_s);
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());

    g.ArquivoFormatoXML.clear();
    g.wCampoCNPJ(u"E02"_s, u"vl.1j4.zdw/0001-63"_s, 1058, true); // letters are text, not refused
    EXPECT_EQ(g.ArquivoFormatoXML, u"<CNPJ>VL1J4ZDW000163</CNPJ>"_s);
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());

    g.ArquivoFormatoXML.clear();
    g.wCampoCNPJ(u"E02"_s, u"12345678000196"_s, 1058, true);
    g.wCampoCPF(u"E03"_s, QString(), 1058, false);
    EXPECT_EQ(g.ArquivoFormatoXML, u"<CNPJ>12345678000196</CNPJ>"_s);
    // The wrong CNPJ digit gives the first alert. The empty, optional CPF adds the two CPF alerts
    // and writes no element.
    EXPECT_EQ(g.ListaDeAlertas, (QStringList{u"CNPJ(MF):Conteúdo inválido"_s, u"CPF:Conteúdo inválido"_s,
                                             u"CPF:Conteúdo inválido"_s}));
}

TEST(TGerador, TextoEArquivo)
{
    TGerador g;
    // wTexto appends its text as given, with no tag around it.
    g.wTexto(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s);
    g.wCampo(TpcnTipoCampo::tcStr, u"#"_s, u"xNome"_s, 1, 60, 1, u"São Paulo"_s, QString(), true);
    EXPECT_EQ(g.ArquivoFormatoXML, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><xNome>Sao Paulo</xNome>"_s);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString caminho = dir.filePath(u"saida.xml"_s);
    // With accent removal off, "ção" is written as is.
    g.Opcoes.RetirarAcentos = false;
    g.wCampo(TpcnTipoCampo::tcStr, u"#"_s, u"x"_s, 1, 60, 1, u"ção"_s);
    // SalvarArquivo writes ArquivoFormatoXML, which is read back here as UTF-8. It returns false
    // when the target directory does not exist.
    ASSERT_TRUE(g.SalvarArquivo(caminho));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), g.ArquivoFormatoXML);
    EXPECT_FALSE(g.SalvarArquivo(dir.filePath(u"nao/existe/saida.xml"_s)));
}

// ---------------------------------------------------------------------------
// What the generator writes, the reader reads back.

struct CasoIdaEVolta
{
    const char* nome;
    TpcnTipoCampo tipo;
    QVariant valor;
    // The expected QVariant from TLeitor, whose type can differ from valor, such as qint64 for an
    // integer.
    QVariant lido;
};

void PrintTo(const CasoIdaEVolta& c, std::ostream* os)
{
    *os << c.nome;
}

class IdaEVolta : public ::testing::TestWithParam<CasoIdaEVolta>
{
};

TEST_P(IdaEVolta, LeitorLeOQueOGeradorEscreveu)
{
    const CasoIdaEVolta& c = GetParam();
    TGerador g;
    g.Opcoes.RetirarAcentos = false;
    g.wGrupo(u"g"_s);
    g.wCampo(c.tipo, u"#1"_s, u"campo"_s, 0, 100, 1, c.valor);
    // A second field right after the first checks that reading the first does not run into the
    // next one.
    g.wCampo(TpcnTipoCampo::tcStr, u"#2"_s, u"depois"_s, 0, 100, 1, u"x"_s);
    g.wGrupo(u"/g"_s);
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty()) << g.ListaDeAlertas.join(u'|').toStdString();

    TLeitor l;
    l.setArquivo(g.ArquivoFormatoXML);
    // The g group must be found before its fields are read.
    ASSERT_FALSE(l.rExtrai(1, u"g"_s).isEmpty()) << g.ArquivoFormatoXML.toStdString();
    EXPECT_EQ(l.rCampo(c.tipo, u"campo"_s), c.lido) << g.ArquivoFormatoXML.toStdString();
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"depois"_s).toString(), u"x"_s);
}

// Text with & < > and quotes comes back as written, and an entity already in the input comes back
// as its character. tcInt reads back as qint64, and each date and time type reads back as the
// value written.
INSTANTIATE_TEST_SUITE_P(
    Tabela, IdaEVolta,
    ::testing::Values(
        CasoIdaEVolta{"Texto", TpcnTipoCampo::tcStr, u"Ação & <Cia> \"1\" 'a'"_s,
                      u"Ação & <Cia> \"1\" 'a'"_s},
        CasoIdaEVolta{"TextoComEntidadeEscrita", TpcnTipoCampo::tcStr, u"a &amp; b"_s, u"a & b"_s},
        CasoIdaEVolta{"Inteiro", TpcnTipoCampo::tcInt, 1234567, qint64(1234567)},
        CasoIdaEVolta{"Decimal", TpcnTipoCampo::tcDe2, 1234.5, 1234.5},
        CasoIdaEVolta{"Decimal4", TpcnTipoCampo::tcDe4, 0.1235, 0.1235},
        CasoIdaEVolta{"Data", TpcnTipoCampo::tcDat, QDate(2019, 3, 5), QDate(2019, 3, 5)},
        CasoIdaEVolta{"DataCFe", TpcnTipoCampo::tcDatCFe, QDate(2019, 3, 5), QDate(2019, 3, 5)},
        CasoIdaEVolta{"DataVcto", TpcnTipoCampo::tcDatVcto, QDate(2019, 3, 5), QDate(2019, 3, 5)},
        CasoIdaEVolta{"DataHora", TpcnTipoCampo::tcDatHor, QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9)),
                      QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9))},
        CasoIdaEVolta{"DataHoraCFe", TpcnTipoCampo::tcDatHorCFe,
                      QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9)),
                      QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9))},
        CasoIdaEVolta{"Hora", TpcnTipoCampo::tcHor, QTime(14, 7, 9), QTime(14, 7, 9)},
        CasoIdaEVolta{"HoraCFe", TpcnTipoCampo::tcHorCFe, QTime(14, 7, 9), QTime(14, 7, 9)},
        CasoIdaEVolta{"Especial", TpcnTipoCampo::tcEsp, u"0012"_s, u"0012"_s}),
    [](const ::testing::TestParamInfo<CasoIdaEVolta>& i) { return std::string(i.param.nome); });

} // namespace
