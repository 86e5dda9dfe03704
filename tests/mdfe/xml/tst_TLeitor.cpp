/*
 * Exercises TLeitor, a text-based XML reader with numbered levels. setArquivo or CarregarArquivo
 * loads the text as level 0. rExtrai(nivel, tag, fim, item) cuts the item-th group out of level
 * nivel - 1 into level nivel and into Grupo. rCampo, rCampoCNPJCPF and rAtributo then read typed
 * values out of Grupo only. A randomized test holds the item walk to ReferenciaLeitor, and further
 * tests cover field types, error messages, a real processed manifest, and truncated, badly encoded
 * and deeply nested input.
 */
#include <limits>
#include <random>

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TextoXML.h"
#include "tests/mdfe/xml/ImpressaoQString.h"
#include "tests/mdfe/xml/ReferenciaLeitor.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a reader whose level 0 is xml; returned by value so each test starts from its own state.
TLeitor LeitorCom(const QString& xml)
{
    TLeitor l;
    l.setArquivo(xml);
    return l;
}

// ---------------------------------------------------------------------------
// rExtrai: the rules of the search.

struct CasoExtrai
{
    // nome becomes the test name through the generator after the table, so it must stay a valid
    // identifier, unique per row.
    const char* nome;
    QString xml;
    QString tagInicio;
    QString tagFim;
    // Counted from 1; the rows show 0 acting as 1.
    int item;
    QString esperado;
};

// Lets GoogleTest print a failing parameter as its name instead of a dump of the struct's bytes.
void PrintTo(const CasoExtrai& c, std::ostream* os)
{
    *os << c.nome;
}

class ExtraiCasos : public ::testing::TestWithParam<CasoExtrai>
{
};

TEST_P(ExtraiCasos, Extrai)
{
    const CasoExtrai& c = GetParam();
    TLeitor l = LeitorCom(c.xml);
    // The returned group, Grupo and level 1 must hold the same text, including the empty result
    // when nothing is found.
    EXPECT_EQ(l.rExtrai(1, c.tagInicio, c.tagFim, c.item), c.esperado);
    EXPECT_EQ(l.Grupo, c.esperado);
    EXPECT_EQ(l.Nivel(1), c.esperado);
}

// A cut ends at the first closing of the name, not the matching one, so nested same-name tags give
// "<a><a>1</a>" and leave no second item. Names are case-sensitive: "<ab>" is not taken for "a",
// while "<a x=" and "<a:" are, and with "<a:b>" the cut stops one character after "</a". A blank
// fim acts as none. A stray closing before any opening counts as an item, hence item 2 of
// ItensContamFechamentos.
INSTANTIATE_TEST_SUITE_P(
    Tabela, ExtraiCasos,
    ::testing::Values(
        CasoExtrai{"Simples", u"<r><a>1</a></r>"_s, u"a"_s, QString(), 1, u"<a>1</a>"_s},
        CasoExtrai{"ComAtributos", u"<r><a x=\"1\">1</a></r>"_s, u"a"_s, QString(), 1, u"<a x=\"1\">1</a>"_s},
        CasoExtrai{"PrimeiroFechamentoEncerra", u"<a><a>1</a>2</a>"_s, u"a"_s, QString(), 1,
                   u"<a><a>1</a>"_s},
        CasoExtrai{"SegundoItemDeAninhados", u"<a><a>1</a>2</a>"_s, u"a"_s, QString(), 2, QString()},
        CasoExtrai{"SegundoItem", u"<a>1</a><a>2</a>"_s, u"a"_s, QString(), 2, u"<a>2</a>"_s},
        CasoExtrai{"TerceiroItemAusente", u"<a>1</a><a>2</a>"_s, u"a"_s, QString(), 3, QString()},
        CasoExtrai{"ItemZeroEhOPrimeiro", u"<a>1</a><a>2</a>"_s, u"a"_s, QString(), 0, u"<a>1</a>"_s},
        CasoExtrai{"GrupoAusente", u"<r><b>1</b></r>"_s, u"a"_s, QString(), 1, QString()},
        CasoExtrai{"DiferencaDeCaixa", u"<r><A>1</A></r>"_s, u"a"_s, QString(), 1, QString()},
        CasoExtrai{"NomeQueComecaIgual", u"<ab>1</ab><a>2</a>"_s, u"a"_s, QString(), 1, u"<a>2</a>"_s},
        CasoExtrai{"NuncaFechado", u"<r><a>1<b></b></r>"_s, u"a"_s, QString(), 1, QString()},
        CasoExtrai{"NuncaFechadoNoInicio", u"<a>1"_s, u"a"_s, QString(), 1, QString()},
        CasoExtrai{"FimDiferente", u"<r><ide>1</x><y/></ide></r>"_s, u"ide"_s, u"x"_s, 1, u"<ide>1</x>"_s},
        CasoExtrai{"FimSoEspacos", u"<a>1</a>"_s, u"a"_s, u"  "_s, 1, u"<a>1</a>"_s},
        CasoExtrai{"ComPrefixo", u"<a:b>1</a:b>"_s, u"a"_s, QString(), 1, u"<a:b>1</a:"_s},
        CasoExtrai{"EspacosAoFimRemovidos", u"<a>1</a>"_s, u"a"_s, QString(), 1, u"<a>1</a>"_s},
        CasoExtrai{"ItensContamFechamentos", u"<b></a><a>1</a><a>2</a>"_s, u"a"_s, QString(), 2,
                   u"<a>1</a>"_s},
        CasoExtrai{"TextoVazio", QString(), u"a"_s, QString(), 1, QString()}),
    [](const ::testing::TestParamInfo<CasoExtrai>& i) { return std::string(i.param.nome); });

// Level 2 searches only inside the current level-1 group, so the inner loop restarts at item 1
// inside each x and yields 1, 2, then 3. Levels 0, 11 and -1 give empty, an item of INT_MAX finds
// nothing, and INT_MIN behaves as item 1.
TEST(TLeitor, NiveisAninhados)
{
    TLeitor l = LeitorCom(u"<doc><x><a>1</a><a>2</a></x><x><a>3</a></x></doc>"_s);
    QStringList lidos;
    for (int i = 1; !l.rExtrai(1, u"x"_s, QString(), i).isEmpty(); ++i)
        for (int j = 1; !l.rExtrai(2, u"a"_s, QString(), j).isEmpty(); ++j)
            lidos << l.Grupo;
    EXPECT_EQ(lidos, (QStringList{u"<a>1</a>"_s, u"<a>2</a>"_s, u"<a>3</a>"_s}));
    EXPECT_TRUE(l.rExtrai(0, u"a"_s).isEmpty());
    EXPECT_TRUE(l.rExtrai(11, u"a"_s).isEmpty());
    EXPECT_TRUE(l.rExtrai(-1, u"a"_s).isEmpty());
    EXPECT_TRUE(l.rExtrai(1, u"x"_s, QString(), std::numeric_limits<int>::max()).isEmpty());
    EXPECT_EQ(l.rExtrai(1, u"x"_s, QString(), std::numeric_limits<int>::min()), l.rExtrai(1, u"x"_s));
    EXPECT_TRUE(l.Nivel(12).isEmpty());
}

// ---------------------------------------------------------------------------
// The walk over items continues where the previous item ended; it must give
// exactly what a search from the start of the text gives (ReferenciaLeitor.h).

TEST(TLeitor, PercursoIgualABuscaDoInicio)
{
    // A fixed seed makes every run the same, so a failure can be reproduced from the printed xml
    // and step.
    std::mt19937 rnd(20190305);
    // The pieces mix matching and stray tags, upper-case names, prefixes, a bare "<" and ">" and
    // unfinished closings, so random texts reach the edge cases of the search.
    const QStringList pecas = {u"<a>"_s,  u"</a>"_s, u"<b>"_s,  u"</b>"_s, u"<a x='1'>"_s, u"</a:"_s,
                               u"<a:"_s,  u"<A>"_s,  u"</A>"_s, u"x"_s,    u" "_s,         u"<c>"_s,
                               u"</c>"_s, u"<b "_s,  u"\n"_s,   u"<"_s,    u">"_s,         u"</"_s};
    const QStringList tags = {u"a"_s, u"b"_s, u"c"_s, u"A"_s};
    const QStringList fins = {QString(), u"a"_s, u"b"_s, u"c"_s};
    auto sorteio = [&rnd](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rnd)); };

    for (int rodada = 0; rodada < 400; ++rodada) {
        QString xml;
        const int n = sorteio(60);
        for (int i = 0; i < n; ++i)
            xml += pecas[sorteio(int(pecas.size()))];
        TLeitor l;
        l.setArquivo(xml);
        ReferenciaLeitor ref;
        ref.niveis[0] = xml;
        // Eighty random calls on one reader test the walk state carried between calls across
        // levels, tags and end tags, not only in clean sequences.
        for (int passo = 0; passo < 80; ++passo) {
            const int nivel = 1 + sorteio(3);
            const QString tag = tags[sorteio(int(tags.size()))];
            const QString fim = fins[sorteio(int(fins.size()))];
            // About one time in three, items 1 to 7 are asked in ascending order, the path that
            // continues from the previous item. Otherwise a single item from 0 to 5 is asked,
            // which can jump backward or forward.
            if (sorteio(3) == 0) {
                // A walk over the items, as the readers do it.
                for (int item = 1; item < 8; ++item) {
                    const QString esperado = ref.Extrai(nivel, tag, fim, item);
                    ASSERT_EQ(l.rExtrai(nivel, tag, fim, item), esperado)
                        << xml.toStdString() << " nivel " << nivel << " item " << item;
                    ASSERT_EQ(l.Grupo, ref.grupo);
                    // Stops at the first missing item, as the readers' own loops do.
                    if (esperado.isEmpty())
                        break;
                }
            } else {
                const int item = sorteio(6);
                const QString esperado = ref.Extrai(nivel, tag, fim, item);
                ASSERT_EQ(l.rExtrai(nivel, tag, fim, item), esperado)
                    << xml.toStdString() << " nivel " << nivel << " " << tag.toStdString() << " "
                    << fim.toStdString() << " item " << item;
                ASSERT_EQ(l.Grupo, ref.grupo);
            }
            // Every level must match the reference after each step, so a call that leaves another
            // level in a different state is caught at once.
            for (int k = 0; k < TLeitor::kNiveis; ++k)
                ASSERT_EQ(l.Nivel(k), ref.niveis[k]) << "nivel " << k;
        }
    }
}

// Loading new text must drop the walk position of the old one. Asking for item 1 after item 3 must
// start over from the beginning.
TEST(TLeitor, NovoArquivoRecomecaOPercurso)
{
    TLeitor l = LeitorCom(u"<a>1</a><a>2</a><a>3</a>"_s);
    EXPECT_EQ(l.rExtrai(1, u"a"_s, QString(), 2), u"<a>2</a>"_s);
    l.setArquivo(u"<a>x</a><a>y</a>"_s);
    EXPECT_EQ(l.rExtrai(1, u"a"_s, QString(), 2), u"<a>y</a>"_s);
    EXPECT_EQ(l.rExtrai(1, u"a"_s, QString(), 3), QString());
    EXPECT_EQ(l.rExtrai(1, u"a"_s, QString(), 1), u"<a>x</a>"_s); // going back works too
}

// ---------------------------------------------------------------------------
// rCampo.

// The zone of a date-time is kept: with a suffix the value is that instant
// (its clock and offset as written), without one a bare clock time.
TEST(TLeitor, DataHoraComFuso)
{
    const struct
    {
        QString texto;
        Qt::TimeSpec spec;
        int deslocamento;
    } casos[] = {
        {u"2024-01-15T08:30:00-03:00"_s, Qt::OffsetFromUTC, -3 * 3600},
        {u"2024-01-15T08:30:00+09:00"_s, Qt::OffsetFromUTC, 9 * 3600},
        {u"2024-01-15T08:30:00.250-04:00"_s, Qt::OffsetFromUTC, -4 * 3600},
        {u"2024-01-15T08:30:00Z"_s, Qt::UTC, 0},
        {u"2024-01-15T08:30:00"_s, Qt::LocalTime, 0},
        {u"2024-01-15T08:30:00-3"_s, Qt::LocalTime, 0}, // unreadable suffix: ignored as before
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        TLeitor l;
        l.Grupo = u"<dh>"_s + c.texto + u"</dh>"_s;
        const QDateTime dh = l.rCampo(TpcnTipoCampo::tcDatHor, u"dh"_s).toDateTime();
        EXPECT_EQ(dh.timeSpec(), c.spec);
        EXPECT_EQ(dh.date(), QDate(2024, 1, 15));
        EXPECT_EQ(dh.time(), QTime(8, 30, 0));
        // For LocalTime the offset depends on the machine's zone, so only the date and clock are
        // compared.
        if (c.spec != Qt::LocalTime) {
            EXPECT_EQ(dh.offsetFromUtc(), c.deslocamento);
        }
    }
}

TEST(TLeitor, CampoPorTipo)
{
    TLeitor l;
    // Grupo is set directly because rCampo reads Grupo and not the loaded text.
    l.Grupo = u"<g><s> A &amp;amp; B </s><n>-1.234</n><d>2019-03-05</d><dh>2019-03-05T14:07:09-03:00</dh>"
              u"<h>14:07:09</h><dc>20190305</dc><hc>140709</hc><dv>05/03/2019</dv><dhc>20190305140709</dhc>"
              u"<v>1234,56</v><v2>abc</v2><e> 0012 </e><Caixa>x</Caixa></g>"_s;
    // tcStr trims surrounding spaces, and the doubly escaped "&amp;amp;" comes out as a single
    // "&".
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"s"_s).toString(), u"A & B"_s);
    // tcEsp trims but keeps leading zeros.
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcEsp, u"e"_s).toString(), u"0012"_s);
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcInt, u"n"_s).toLongLong(), 1234); // digits only: the sign is lost
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDat, u"d"_s).toDate(), QDate(2019, 3, 5));
    // A zone suffix makes the value that instant, with its own offset.
    const QDateTime dh = l.rCampo(TpcnTipoCampo::tcDatHor, u"dh"_s).toDateTime();
    EXPECT_EQ(dh, QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, -3 * 3600));
    EXPECT_EQ(dh.offsetFromUtc(), -3 * 3600);
    EXPECT_EQ(dh.time(), QTime(14, 7, 9));
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcHor, u"h"_s).toTime(), QTime(14, 7, 9));
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDatCFe, u"dc"_s).toDate(), QDate(2019, 3, 5));
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcHorCFe, u"hc"_s).toTime(), QTime(14, 7, 9));
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDatVcto, u"dv"_s).toDate(), QDate(2019, 3, 5));
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDatHorCFe, u"dhc"_s).toDateTime(),
              QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9)));
    // tcDe2 takes a comma as the decimal separator; tcDe4 gives 0 for text that is not a number,
    // without throwing.
    EXPECT_DOUBLE_EQ(l.rCampo(TpcnTipoCampo::tcDe2, u"v"_s).toDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(l.rCampo(TpcnTipoCampo::tcDe4, u"v2"_s).toDouble(), 0);
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"caixa"_s).toString(), u"x"_s); // letter case ignored
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"CAIXA"_s).toString(), u"x"_s);
}

TEST(TLeitor, CampoAusente)
{
    // A failed rExtrai empties Grupo. Every rCampo afterwards returns the empty value of its type
    // (empty string, zero, null date), even though the text holds <a>.
    TLeitor l = LeitorCom(u"<r><a>1</a></r>"_s);
    EXPECT_TRUE(l.rExtrai(1, u"naoExiste"_s).isEmpty());
    EXPECT_TRUE(l.Grupo.isEmpty());
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"a"_s).toString(), QString());
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcInt, u"a"_s).toLongLong(), 0);
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDe2, u"a"_s).toDouble(), 0);
    EXPECT_TRUE(l.rCampo(TpcnTipoCampo::tcDatHor, u"a"_s).toDateTime().isNull());
    EXPECT_TRUE(l.rCampo(TpcnTipoCampo::tcDat, u"a"_s).toDate().isNull());

    // rCampo finds only a bare opening tag: a tag with attributes, a self-closing tag and one
    // without its closing are all treated as absent.
    l.Grupo = u"<g><a x=\"1\">1</a><b/><c>sem fim</g>"_s;
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"a"_s).toString(), QString()); // with attributes: not found
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"b"_s).toString(), QString());
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"c"_s).toString(), QString());
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, QString()).toString(), QString());
}

TEST(TLeitor, TagDeParada)
{
    TLeitor l;
    // The third argument stops the search at that tag. The first RNTRC is found when nothing stops
    // it. Nothing is found when prop comes first, and the RNTRC before prop is found when it
    // precedes it.
    l.Grupo = u"<rodo><prop><RNTRC>1</RNTRC></prop><RNTRC>2</RNTRC></rodo>"_s;
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"RNTRC"_s).toString(), u"1"_s);
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"RNTRC"_s, u"prop"_s).toString(), QString());
    l.Grupo = u"<rodo><RNTRC>2</RNTRC><prop><RNTRC>1</RNTRC></prop></rodo>"_s;
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"RNTRC"_s, u"prop"_s).toString(), u"2"_s);
    // rCampoCNPJCPF takes the CNPJ when it has content, otherwise the CPF. An empty <CNPJ></CNPJ>
    // falls through to the first CPF, here the one inside prop. With prop as the stop tag nothing
    // precedes it, so the result is empty.
    l.Grupo = u"<g><prop><CPF>12345678909</CPF></prop><CNPJ></CNPJ><CPF>98765432100</CPF></g>"_s;
    EXPECT_EQ(l.rCampoCNPJCPF(), u"12345678909"_s);
    EXPECT_EQ(l.rCampoCNPJCPF(u"prop"_s), QString());
    l.Grupo = u"<g><CNPJ>12345678000195</CNPJ><CPF>98765432100</CPF></g>"_s;
    EXPECT_EQ(l.rCampoCNPJCPF(), u"12345678000195"_s);
}

TEST(TLeitor, ErrosDeConteudo)
{
    TLeitor l;
    // The exception message puts the tag in upper case between angle brackets and appends the raw
    // content. The content is empty for a missing tag read as tcNumStr, and 2019-02-30 is rejected
    // both as a date and as a date-time.
    l.Grupo = u"<g><b>x</b><d>2019-02-30</d><dh>2019-03-05T25:00:00</dh><c>2019-03</c><h>1a:00:00</h></g>"_s;
    const struct
    {
        TpcnTipoCampo tipo;
        QString tag;
        QString mensagem;
    } casos[] = {
        {TpcnTipoCampo::tcBoolStr, u"b"_s, u"Tag <B> com conteúdo inválido. x"_s},
        {TpcnTipoCampo::tcStrOrig, u"b"_s, u"Tag <B> com conteúdo inválido. x"_s},
        {TpcnTipoCampo::tcNumStr, u"nada"_s, u"Tag <NADA> com conteúdo inválido. "_s},
        {TpcnTipoCampo::tcDat, u"d"_s, u"Tag <D> com conteúdo inválido. 2019-02-30"_s},
        {TpcnTipoCampo::tcDatHor, u"dh"_s, u"Tag <DH> com conteúdo inválido. 2019-03-05T25:00:00"_s},
        {TpcnTipoCampo::tcDatHor, u"d"_s, u"Tag <D> com conteúdo inválido. 2019-02-30"_s},
        {TpcnTipoCampo::tcDat, u"c"_s, u"Tag <C> com conteúdo inválido. 2019-03"_s},
        {TpcnTipoCampo::tcHor, u"h"_s, u"Tag <H> com conteúdo inválido. 1a:00:00"_s},
        {TpcnTipoCampo::tcDatVcto, u"b"_s, u"Tag <B> com conteúdo inválido. x"_s},
    };
    for (const auto& c : casos) {
        try {
            l.rCampo(c.tipo, c.tag);
            ADD_FAILURE() << "sem erro para " << c.tag.toStdString();
        } catch (const EKarvoDFeException& e) {
            EXPECT_EQ(e.Message(), c.mensagem);
        }
    }
}

// ---------------------------------------------------------------------------
// rAtributo and PosLast.

TEST(TLeitor, Atributos)
{
    TLeitor l;
    // rAtributo takes the attribute name with its "=". The second argument moves the start of the
    // search to that tag; without it, the first match in Grupo wins, here on infMDFe, since MDFe
    // carries only xmlns. Entity references in values are decoded.
    l.Grupo = u"<MDFe xmlns=\"x\"><infMDFe versao=\"3.00\" Id=\"MDFe351903\"><a Id='b&amp;c'/></infMDFe>"_s;
    EXPECT_EQ(l.rAtributo(u"Id="_s, u"infMDFe"_s), u"MDFe351903"_s);
    EXPECT_EQ(l.rAtributo(u"versao="_s, u"infMDFe"_s), u"3.00"_s);
    EXPECT_EQ(l.rAtributo(u"versao="_s), u"3.00"_s);
    EXPECT_EQ(l.rAtributo(u"Id="_s, u"<a "_s), u"b&c"_s); // the search starts again at the tag
    EXPECT_EQ(l.rAtributo(u"nada="_s, u"infMDFe"_s), QString());
    EXPECT_EQ(l.rAtributo(QString(), u"infMDFe"_s), QString());
    // An empty value, an unterminated quote and an unquoted value all give an empty result.
    l.Grupo = u"<a x=\"\"/>"_s;
    EXPECT_EQ(l.rAtributo(u"x="_s), QString());
    l.Grupo = u"<a x=\"sem fim/>"_s;
    EXPECT_EQ(l.rAtributo(u"x="_s), QString());
    l.Grupo = u"<a x=1/>"_s;
    EXPECT_EQ(l.rAtributo(u"x="_s), QString());
    // Spaces around "=" and inside the quotes are dropped, and the other kind of quote inside the
    // value is kept.
    l.Grupo = u"<a x = ' \"q\" ' />"_s;
    EXPECT_EQ(l.rAtributo(u"x"_s), u"\"q\""_s);
}

TEST(TLeitor, PosLast)
{
    // Gives the 1-based position of the last occurrence, or 0 when it is absent or the needle is
    // empty: in "xabyab" the last "ab" starts at index 4, so 5.
    EXPECT_EQ(TLeitor::PosLast(u"ab"_s, u"xabyab"_s), 5);
    EXPECT_EQ(TLeitor::PosLast(u"ab"_s, u"abx"_s), 1);
    EXPECT_EQ(TLeitor::PosLast(u"q"_s, u"abx"_s), 0);
    EXPECT_EQ(TLeitor::PosLast(QString(), u"abx"_s), 0);
}

// ---------------------------------------------------------------------------
// A real processed manifest.

TEST(TLeitor, ManifestoProcessado)
{
    TLeitor l;
    // KARVO_TEST_DATA_DIR comes from the build; a missing file makes CarregarArquivo return false.
    ASSERT_TRUE(l.CarregarArquivo(QStringLiteral(KARVO_TEST_DATA_DIR "/mdfeProc-35-nfe.xml")));
    EXPECT_FALSE(l.CarregarArquivo(QStringLiteral(KARVO_TEST_DATA_DIR "/nao-existe.xml")));

    // Copying the whole text into Grupo lets rAtributo search the document itself.
    l.Grupo = l.Arquivo();
    EXPECT_EQ(l.rAtributo(u"Id="_s, u"infMDFe"_s), u"MDFe43250509231544000139580010000050701307347338"_s);
    EXPECT_EQ(TextoParaDecimal(l.rAtributo(u"versao="_s, u"infMDFe"_s), -1), 3.0);

    ASSERT_FALSE(l.rExtrai(1, u"ide"_s).isEmpty());
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcInt, u"cUF"_s).toLongLong(), 43);
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"mod"_s).toString(), u"58"_s);
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDatHor, u"dhEmi"_s).toDateTime(),
              QDateTime(QDate(2025, 5, 9), QTime(15, 15, 0), Qt::OffsetFromUTC, -2 * 3600));
    QStringList municipios;
    // Level-2 items are cut from the ide group held at level 1, and rCampo reads each through
    // Grupo, which rExtrai has just replaced.
    for (int i = 1; !l.rExtrai(2, u"infMunCarrega"_s, QString(), i).isEmpty(); ++i)
        municipios << l.rCampo(TpcnTipoCampo::tcStr, u"xMunCarrega"_s).toString();
    EXPECT_EQ(municipios.size(), 12);
    EXPECT_EQ(municipios.value(0), u"Júlio de Castilhos"_s);

    // Every infNFe key of the text, in order, through the walk over the items.
    QStringList esperadas;
    // The regular expression collects every chNFe in document order as an independent list. The
    // nested walk must reproduce it exactly, so a skipped or repeated item shows up here.
    const QRegularExpression re(u"<chNFe>(\\d+)</chNFe>"_s);
    for (auto it = re.globalMatch(l.Arquivo()); it.hasNext();)
        esperadas << it.next().captured(1);
    ASSERT_EQ(esperadas.size(), 35);
    QStringList chaves;
    ASSERT_FALSE(l.rExtrai(1, u"infDoc"_s).isEmpty());
    // Three levels deep: infDoc at 1, each infMunDescarga at 2, each infNFe inside it at 3.
    for (int i = 1; !l.rExtrai(2, u"infMunDescarga"_s, QString(), i).isEmpty(); ++i) {
        EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcInt, u"cMunDescarga"_s).toLongLong(), 4320800);
        for (int j = 1; !l.rExtrai(3, u"infNFe"_s, QString(), j).isEmpty(); ++j)
            chaves << l.rCampo(TpcnTipoCampo::tcStr, u"chNFe"_s).toString();
    }
    EXPECT_EQ(chaves, esperadas);

    ASSERT_FALSE(l.rExtrai(1, u"tot"_s).isEmpty());
    EXPECT_DOUBLE_EQ(l.rCampo(TpcnTipoCampo::tcDe2, u"vCarga"_s).toDouble(), 99962.74);
    ASSERT_FALSE(l.rExtrai(1, u"protMDFe"_s).isEmpty());
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"nProt"_s).toString(), u"943250017424744"_s);
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcInt, u"cStat"_s).toLongLong(), 100);
    // Each offset is kept as written in the file, so the two timestamps carry different offsets.
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcDatHor, u"dhRecbto"_s).toDateTime(),
              QDateTime(QDate(2025, 5, 9), QTime(15, 15, 52), Qt::OffsetFromUTC, -3 * 3600));
}

// ---------------------------------------------------------------------------
// Malformed and hostile text: results, never a crash.

TEST(TLeitor, TextoTruncadoEmQualquerPonto)
{
    TLeitor completo;
    ASSERT_TRUE(completo.CarregarArquivo(QStringLiteral(KARVO_TEST_DATA_DIR "/mdfeProc-35-nfe.xml")));
    const QString xml = completo.Arquivo();
    const qsizetype fimDoc = xml.indexOf(u"</infDoc>"_s);
    ASSERT_GT(fimDoc, 0);
    // Cuts the text at every seventh length, from empty to full. Keys of 44 characters must number
    // 0 until the cut passes "</infDoc>" (9 characters, hence fimDoc + 9), because the level-1
    // infDoc group needs its closing; from there on all 35 are found.
    int anterior = 0;
    for (qsizetype n = 0; n <= xml.size(); n += 7) {
        TLeitor l = LeitorCom(xml.left(n));
        int chaves = 0;
        if (!l.rExtrai(1, u"infDoc"_s).isEmpty())
            for (int i = 1; !l.rExtrai(2, u"infMunDescarga"_s, QString(), i).isEmpty(); ++i)
                for (int j = 1; !l.rExtrai(3, u"infNFe"_s, QString(), j).isEmpty(); ++j)
                    chaves += l.rCampo(TpcnTipoCampo::tcStr, u"chNFe"_s).toString().size() == 44;
        // These reads run on every cut; their results are not checked, only that they return.
        l.rExtrai(1, u"protMDFe"_s);
        l.rCampo(TpcnTipoCampo::tcStr, u"nProt"_s);
        l.rAtributo(u"Id="_s, u"infMDFe"_s);
        // Nothing before the end of infDoc is found, everything after.
        EXPECT_EQ(chaves, n < fimDoc + 9 ? 0 : 35) << n;
        // A longer prefix must never yield fewer keys.
        EXPECT_GE(chaves, anterior);
        anterior = chaves;
    }
}

TEST(TLeitor, UTF8Invalido)
{
    // Byte sequences that are not valid UTF-8 must not stop the load, and the tags around them
    // must still be found.
    QByteArray bytes = "<r><a>\xff\xfe ok \xc3</a><a>\xed\xa0\x80</a><b>\xe9t\xe9</b></r>";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    TLeitor l;
    ASSERT_TRUE(l.CarregarArquivo(buffer));
    ASSERT_FALSE(l.rExtrai(1, u"a"_s).isEmpty());
    EXPECT_TRUE(l.rCampo(TpcnTipoCampo::tcStr, u"a"_s).toString().contains(u"ok"_s));
    EXPECT_FALSE(l.rExtrai(1, u"a"_s, QString(), 2).isEmpty());
    EXPECT_FALSE(l.rExtrai(1, u"b"_s).isEmpty());
    // A buffer that was never opened makes CarregarArquivo return false.
    QBuffer fechado;
    EXPECT_FALSE(l.CarregarArquivo(fechado));
}

TEST(TLeitor, ReferenciasDeEntidadeDeTodasAsFormas)
{
    TLeitor l;
    // The expected text shows what is decoded: amp, lt, gt, quot, &#39; and hexadecimal references
    // with a lower-case x, including leading zeros and code points above U+FFFF. Other decimal
    // references, other names, an upper-case X, a missing semicolon, and empty, zero, surrogate or
    // out-of-range values stay as written.
    l.Grupo = u"<g><x>&amp;&lt;&gt;&quot;&#39;&#xE7;&#xe7;&#231;&ccedil;&#x;&#x110000;&#xD800;&#x0;&amp"
              u"&#x41&#X41;&#x000041;&#x1F600;&unknown;&;&#;&#xFFFFFFFFFF;&#x2014;</x></g>"_s;
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"x"_s).toString(),
              u"&<>\"'çç&#231;&ccedil;&#x;&#x110000;&#xD800;&#x0;&amp&#x41&#X41;A😀&unknown;&;&#;"
              u"&#xFFFFFFFFFF;—"_s);
    // Attributes get the same decoding, so "&amp;lt;" ends up as "<", as "&amp;amp;" did for
    // tcStr.
    l.Grupo = u"<g a=\"&#x41;&amp;lt;\">"_s;
    EXPECT_EQ(l.rAtributo(u"a="_s), u"A<"_s);
}

TEST(TLeitor, CinquentaMegabytesDeTagsAninhadas)
{
    // 6553600 levels, so the full text is about 45.9 million characters, and every search below
    // must cope with that depth.
    constexpr qsizetype kProfundidade = 50 * 1024 * 1024 / 8; // "<a>" and "</a>": 7 characters per level
    QString xml;
    xml.reserve(kProfundidade * 7 + 16);
    for (qsizetype i = 0; i < kProfundidade; ++i)
        xml += u"<a>";
    const QString aberto = xml; // never closed
    xml += u"<v>1</v>";
    for (qsizetype i = 0; i < kProfundidade; ++i)
        xml += u"</a>";

    // With no closing anywhere, every search over the open text comes back empty, including a far
    // item and reads from Grupo.
    TLeitor l = LeitorCom(aberto);
    EXPECT_TRUE(l.rExtrai(1, u"a"_s).isEmpty());
    EXPECT_TRUE(l.rExtrai(1, u"a"_s, QString(), 1000000).isEmpty());
    l.Grupo = aberto;
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"v"_s).toString(), QString());
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, u"a"_s).toString(), QString());
    EXPECT_EQ(l.rAtributo(u"x="_s, u"a"_s), QString());

    l.setArquivo(xml);
    const QString g = l.rExtrai(1, u"a"_s);
    // The first closing ends the cut: 3 characters per opening, 8 for "<v>1</v>" and 4 for that
    // closing.
    EXPECT_EQ(g.size(), kProfundidade * 3 + 8 + 4); // up to the first closing
    EXPECT_TRUE(g.endsWith(u"<v>1</v></a>"_s));
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcInt, u"v"_s).toLongLong(), 1);
    EXPECT_TRUE(l.rExtrai(1, u"a"_s, QString(), 2).isEmpty());
    EXPECT_TRUE(l.rExtrai(2, u"v"_s).isEmpty()); // level 1 was replaced by the empty item 2
    // An item number beyond the number of openings also returns empty.
    EXPECT_TRUE(l.rExtrai(1, u"a"_s, QString(), int(kProfundidade) + 5).isEmpty());
}

} // namespace
