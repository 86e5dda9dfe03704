/*
 * Tests the text helpers behind the XML fields. Windows-1252 conversion and accent removal are
 * checked byte by byte and code point by code point against Qt's own windows-1252 codec, not
 * against a list written by hand. The decimal tests show that rounding works on the stored binary
 * value with halves away from zero, and how '0' and '#' mask digits behave. Parsing, digit and
 * padding helpers, XML escaping and unescaping are checked next, and finally PrepararTextoCampo,
 * which combines accent removal, line-break and space handling, and escaping.
 */
#include <cmath>

#include <QStringDecoder>
#include <QStringEncoder>

#include "mdfe/xml/TextoXML.h"
#include "tests/mdfe/xml/ImpressaoQString.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// ---------------------------------------------------------------------------
// Windows-1252 repertoire and accent removal over the whole byte range.

/// The character of a Windows-1252 byte, from the platform's converter.
QString CaractereWindows1252(int b)
{
    // A fresh decoder per call keeps no state between bytes. The test asserts that every byte
    // decodes to exactly one character.
    QStringDecoder dec("windows-1252");
    return dec.decode(QByteArray(1, char(b)));
}

/// Expected plain character of the bytes 192..255, as ranges.
char SemAcentoEsperado(int b)
{
    // An inclusive byte range [de, ate] and the plain letter every byte in it maps to.
    struct Faixa
    {
        int de, ate;
        char letra;
    };
    // The ranges cover 192 to 255 with no gap, so each byte the test looks up here finds a letter.
    static constexpr Faixa kFaixas[] = {
        {192, 198, 'A'}, {199, 199, 'C'}, {200, 203, 'E'}, {204, 207, 'I'}, {208, 208, 'D'}, {209, 209, 'N'},
        {210, 214, 'O'}, {215, 215, 'x'}, {216, 216, '0'}, {217, 220, 'U'}, {221, 221, 'Y'}, {222, 222, 'b'},
        {223, 223, 'B'}, {224, 230, 'a'}, {231, 231, 'c'}, {232, 235, 'e'}, {236, 239, 'i'}, {240, 240, 'o'},
        {241, 241, 'n'}, {242, 246, 'o'}, {247, 247, '/'}, {248, 248, '0'}, {249, 252, 'u'}, {253, 253, 'y'},
        {254, 254, 'b'}, {255, 255, 'y'},
    };
    for (const Faixa& f : kFaixas)
        if (b >= f.de && b <= f.ate)
            return f.letra;
    // Returns zero for a byte outside every range. The test only looks up bytes from 192 upwards,
    // so it never gets this value.
    return 0;
}

class RemoverAcentosPorByte : public ::testing::TestWithParam<int>
{
};

TEST_P(RemoverAcentosPorByte, MapeiaCadaByte)
{
    const int b = GetParam();
    const QString entrada = CaractereWindows1252(b);
    ASSERT_EQ(entrada.size(), 1) << "byte " << b;
    // Bytes from 192 use the range table. Backspace, line feed, carriage return and printable
    // ASCII 32..126 stay as they are. All other bytes, including tab, 127 and 128..191, become a
    // space.
    QChar esperado;
    if (b >= 192)
        esperado = QLatin1Char(SemAcentoEsperado(b));
    else if (b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126))
        esperado = QChar(char16_t(b));
    else
        esperado = u' ';
    EXPECT_EQ(RemoverAcentos(entrada), QString(esperado)) << "byte " << b;
    // Inside a text the mapping is the same and nothing else moves.
    EXPECT_EQ(RemoverAcentos(u"a"_s + entrada + u"z"_s), u"a"_s + esperado + u"z"_s) << "byte " << b;
}

// Range's end is exclusive, so this covers every byte value 0..255.
INSTANTIATE_TEST_SUITE_P(TodosOsBytes, RemoverAcentosPorByte, ::testing::Range(0, 256));

TEST(RemoverAcentos, ForaDoWindows1252ViraInterrogacao)
{
    // Characters outside the set become "?" (one per code point, also for a
    // character outside the basic plane), which is kept as a printable byte.
    EXPECT_EQ(RemoverAcentos(u"Ā€ção😀ş"_s), u"? cao??"_s);
    // A lone high surrogate is one code point and gives one "?".
    EXPECT_EQ(RemoverAcentos(QString(QChar(0xD800))), u"?"_s);
}

TEST(ConverterParaWindows1252, TodoOPlanoBasicoComoOConversorDaPlataforma)
{
    QStringEncoder enc("windows-1252");
    QStringDecoder dec("windows-1252");
    // Surrogate code units are skipped here because a lone one is not a character the encoder can
    // round-trip. The two checks after the loop cover surrogates.
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const QString c{QChar(char16_t(cp))};
        const QByteArray b = enc.encode(c);
        // A character is kept only if it encodes to one byte and decodes back to itself. Anything
        // else must give "?".
        const bool cabe = b.size() == 1 && dec.decode(b) == c;
        ASSERT_EQ(ConverterParaWindows1252(c), cabe ? c : u"?"_s) << "U+" << std::hex << unsigned(cp);
    }
    // A pair of surrogates outside the basic plane gives one "?", not two.
    EXPECT_EQ(ConverterParaWindows1252(u"x😀y"_s), u"x?y"_s);
    EXPECT_EQ(ConverterParaWindows1252(u"a"_s + QChar(0xDC00) + u"b"_s), u"a?b"_s);
}

// ---------------------------------------------------------------------------
// Decimals.

struct CasoDecimal
{
    double valor;
    QString mascara;
    QString separador;
    QString esperado;
};

class FormatarDecimalCasos : public ::testing::TestWithParam<CasoDecimal>
{
};

TEST_P(FormatarDecimalCasos, Formata)
{
    const CasoDecimal& c = GetParam();
    EXPECT_EQ(FormatarDecimal(c.separador, c.mascara, c.valor), c.esperado)
        << c.valor << " " << c.mascara.toStdString();
}

// 0.125 and 2.5 are exact halves in binary and round away from zero. 1.005 and 2.675 are stored
// just below the half and round down. A "#" digit is dropped when it is zero, and the separator
// goes with it when nothing is left after it. An empty mask writes the shortest form of the value.
// The separator argument replaces the point in every case.
INSTANTIATE_TEST_SUITE_P(
    Tabela, FormatarDecimalCasos,
    ::testing::Values(CasoDecimal{1234.5, u"0.00"_s, u"."_s, u"1234.50"_s},
                      CasoDecimal{1234567.891, u"0.00"_s, u"."_s, u"1234567.89"_s}, // no thousands separator
                      CasoDecimal{0.125, u"0.00"_s, u"."_s, u"0.13"_s},   // exact half: away from zero
                      CasoDecimal{-0.125, u"0.00"_s, u"."_s, u"-0.13"_s}, // also below zero
                      CasoDecimal{2.5, u"0"_s, u"."_s, u"3"_s}, CasoDecimal{-2.5, u"0"_s, u"."_s, u"-3"_s},
                      CasoDecimal{1.005, u"0.00"_s, u"."_s, u"1.00"_s}, // stored as 1.00499999...
                      CasoDecimal{2.675, u"0.00"_s, u"."_s, u"2.67"_s}, // stored as 2.67499999...
                      CasoDecimal{9.995, u"0.00"_s, u"."_s, u"9.99"_s},
                      CasoDecimal{9.9951, u"0.00"_s, u"."_s, u"10.00"_s}, // carry into the integer part
                      CasoDecimal{999.9999, u"0.000"_s, u"."_s, u"1000.000"_s},
                      CasoDecimal{0.0, u"0.00"_s, u"."_s, u"0.00"_s},
                      CasoDecimal{-0.001, u"0.00"_s, u"."_s, u"0.00"_s}, // no "-0.00"
                      CasoDecimal{12.0, u"0"_s, u"."_s, u"12"_s},
                      CasoDecimal{1.5, u"0.0000000000"_s, u","_s, u"1,5000000000"_s},
                      CasoDecimal{0.1 + 0.2, u"0.0000000000"_s, u"."_s, u"0.3000000000"_s},
                      CasoDecimal{123456789012.345, u"0.00"_s, u"."_s, u"123456789012.35"_s},
                      CasoDecimal{1.5, u"0.0#"_s, u"."_s, u"1.5"_s},
                      CasoDecimal{1.25, u"0.0#"_s, u"."_s, u"1.25"_s},
                      CasoDecimal{2.0, u"0.##"_s, u"."_s, u"2"_s},
                      CasoDecimal{0.1, QString(), u"."_s, u"0.1"_s},
                      CasoDecimal{2.5, QString(), u","_s, u"2,5"_s}));

TEST(FormatarDecimal, ValoresNaoFinitos)
{
    // Not-a-number and infinities get fixed texts whatever the mask is.
    EXPECT_EQ(FormatarDecimal(u"."_s, u"0.00"_s, std::nan("")), u"NAN"_s);
    EXPECT_EQ(FormatarDecimal(u"."_s, u"0.00"_s, -INFINITY), u"-INF"_s);
}

TEST(MascaraDecimal, Casas)
{
    // A count of zero or below gives a mask with no decimals. Any other count n gives "0."
    // followed by n zeros.
    EXPECT_EQ(MascaraDecimal(-1), u"0"_s);
    EXPECT_EQ(MascaraDecimal(0), u"0"_s);
    EXPECT_EQ(MascaraDecimal(1), u"0.0"_s);
    EXPECT_EQ(MascaraDecimal(4), u"0.0000"_s);
}

// The second argument is the value returned when the text cannot be parsed. Here it is -1, so
// every -1 in the table marks a rejected text. Either '.' or ',' may be the decimal mark, but not
// both together. Surrounding whitespace, including tab, CR and LF, is ignored, and an exponent is
// accepted.
TEST(TextoParaDecimal, Tabela)
{
    const struct
    {
        QString texto;
        double esperado;
    } casos[] = {
        {u"1.5"_s, 1.5}, {u"1,5"_s, 1.5}, {u"  -2,25 "_s, -2.25}, {u""_s, -1},
        {u"   "_s, -1},  {u"abc"_s, -1},  {u"1.234,5"_s, -1},     {u"3"_s, 3},
        {u"inf"_s, -1},  {u"nan"_s, -1},  {u"\t7.0\r\n"_s, 7},    {u"1e3"_s, 1000},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoParaDecimal(c.texto, -1), c.esperado) << c.texto.toStdString();
}

// ---------------------------------------------------------------------------
// Small text helpers.

TEST(TextosSimples, DigitosEPreenchimento)
{
    EXPECT_EQ(ManterDigitos(u"12.345.678/0001-95"_s), u"12345678000195"_s);
    EXPECT_EQ(ManterDigitos(u"abc"_s), QString());
    // Arabic-Indic digits count as digits in Unicode but are dropped here.
    EXPECT_EQ(ManterDigitos(u"١٢3"_s), u"3"_s); // only the ASCII digits count

    // Separators and spaces are dropped and lowercase ASCII letters become capitals.
    EXPECT_EQ(ManterAlfanumericos(u"12.abc.345/01de-35"_s), u"12ABC34501DE35"_s);
    EXPECT_EQ(ManterAlfanumericos(u" 12 ABC 345 01DE 35 "_s), u"12ABC34501DE35"_s);
    // Letters outside A-Z are dropped, not turned into Latin capitals.
    EXPECT_EQ(ManterAlfanumericos(u"1ıßç2é"_s), u"12"_s);
    EXPECT_EQ(ManterAlfanumericos(u"./-"_s), QString());

    // Only a non-empty run of ASCII digits counts: a space or a sign makes it false.
    EXPECT_TRUE(EhNumerico(u"0123"_s));
    EXPECT_FALSE(EhNumerico(QString()));
    EXPECT_FALSE(EhNumerico(u"12 3"_s));
    EXPECT_FALSE(EhNumerico(u"-1"_s));

    // Shorter texts are padded on the left. A size of zero gives an empty text.
    EXPECT_EQ(PreencherEsquerda(u"12"_s, 5, u'0'), u"00012"_s);
    EXPECT_EQ(PreencherEsquerda(u"123456"_s, 4, u'0'), u"1234"_s); // longer: keeps the first characters
    EXPECT_EQ(PreencherEsquerda(u"1234"_s, 4, u'0'), u"1234"_s);
    EXPECT_EQ(PreencherEsquerda(u"x"_s, 0, u'0'), QString());

    EXPECT_EQ(InteiroComZeros(123, 9), u"000000123"_s);
    // The same cut applies to numbers: 1234567 in three places keeps its leading digits, "123".
    EXPECT_EQ(InteiroComZeros(1234567, 3), u"123"_s);
    EXPECT_EQ(InteiroComZeros(0, 2), u"00"_s);
}

// The first start marker is used, and the end marker is looked for only after it. With no start
// the result is empty. With no end it runs to the end of the text.
TEST(TextosSimples, TextoEntre)
{
    EXPECT_EQ(TextoEntre(u"a[b]c[d]"_s, u"["_s, u"]"_s), u"b"_s);
    EXPECT_EQ(TextoEntre(u"abc"_s, u"["_s, u"]"_s), QString());
    EXPECT_EQ(TextoEntre(u"a[bc"_s, u"["_s, u"]"_s), u"bc"_s);
    EXPECT_EQ(TextoEntre(u"]a[b]"_s, u"["_s, u"]"_s), u"b"_s); // the end is looked for after the start
}

TEST(TextosSimples, AjustarNumeroEndereco)
{
    // When the first argument is true, a purely numeric number is trimmed and zero-padded to three
    // digits. Text such as "SN" or "1A" is left as is. When it is false the value is only trimmed.
    EXPECT_EQ(AjustarNumeroEndereco(true, u" 5 "_s), u"005"_s);
    EXPECT_EQ(AjustarNumeroEndereco(true, u"42"_s), u"042"_s);
    EXPECT_EQ(AjustarNumeroEndereco(true, u"123"_s), u"123"_s);
    EXPECT_EQ(AjustarNumeroEndereco(true, u"SN"_s), u"SN"_s);
    EXPECT_EQ(AjustarNumeroEndereco(true, u"1A"_s), u"1A"_s);
    EXPECT_EQ(AjustarNumeroEndereco(false, u" 5 "_s), u"5"_s);
}

TEST(TextosSimples, ApararTiraControlesDasPontas)
{
    // Control characters such as \x01, tab, CR and LF are stripped from both ends together with
    // spaces.
    EXPECT_EQ(Aparar(u"\x01\t a b \r\n"_s), u"a b"_s);
    EXPECT_EQ(Aparar(u"\u00A0x\u00A0"_s), u"\u00A0x\u00A0"_s); // no-break space is a character of the text
}

// ---------------------------------------------------------------------------
// Escaping and field texts.

TEST(EscaparXML, CincoCaracteres)
{
    // The apostrophe becomes the numeric reference &#39;, and the other four become named
    // entities.
    EXPECT_EQ(EscaparXML(u"a&b<c>d\"e'f"_s), u"a&amp;b&lt;c&gt;d&quot;e&#39;f"_s);
    // An existing entity is escaped again, so escaping is not idempotent.
    EXPECT_EQ(EscaparXML(u"&amp;"_s), u"&amp;amp;"_s);
}

TEST(DesescaparXML, Tabela)
{
    // "&amp;amp;amp;" goes through two passes, to "&amp;amp;" and then to "&amp;". "&amp;#x41;"
    // first becomes "&#x41;" and then "A". A hexadecimal reference is decoded only with one to six
    // digits, a ';' and a valid XML character. Decimal and named references other than the five
    // stay unchanged. In "&#x&#x41;" only the inner reference is decoded, which leaves "&#xA". The
    // result is also trimmed.
    const struct
    {
        QString entrada;
        QString esperado;
    } casos[] = {
        {u"A &amp;amp; B"_s, u"A & B"_s}, // the ampersand is decoded twice
        {u"&amp;amp;amp;"_s, u"&amp;"_s}, // but not a third time
        {u"&amp;lt;"_s, u"<"_s},
        {u"&lt;b&gt; &quot;x&quot; &#39;y&#39;"_s, u"<b> \"x\" 'y'"_s},
        {u"&#xE9;"_s, u"é"_s},
        {u"&#xe9;&#x41;"_s, u"éA"_s},
        {u"&#x2014;"_s, u"—"_s},
        {u"&#x1F600;"_s, u"😀"_s},
        {u"&amp;#x41;"_s, u"A"_s},
        {u"&#x;"_s, u"&#x;"_s},                                     // no digits
        {u"&#xZZ;"_s, u"&#xZZ;"_s},                                 // not hexadecimal
        {u"&#x41"_s, u"&#x41"_s},                                   // unterminated
        {u"&#x0;"_s, u"&#x0;"_s},                                   // not an XML character
        {u"&#xD800;"_s, u"&#xD800;"_s},                             // surrogate
        {u"&#x110000;"_s, u"&#x110000;"_s},                         // beyond Unicode
        {u"&#x0000041;"_s, u"&#x0000041;"_s},                       // too many digits
        {u"&#65; &nbsp; &unknown;"_s, u"&#65; &nbsp; &unknown;"_s}, // other forms stay as written
        {u"&#x&#x41;"_s, u"&#xA"_s},
        {u"  x  "_s, u"x"_s},
        {u"&"_s, u"&"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DesescaparXML(c.entrada), c.esperado) << c.entrada.toStdString();
}

TEST(PrepararTextoCampo, Tabela)
{
    // The two flags are espacos (collapse runs of spaces and trim) and acentos (remove accents).
    // Line breaks, whether CRLF, CR or LF, become ';' in each row. Escaping comes after the other
    // steps. A text made only of a line break gives an empty result, not ';'. With accent removal
    // off, characters outside Windows-1252 still become "?".
    const struct
    {
        QString entrada;
        bool espacos;
        bool acentos;
        QString esperado;
    } casos[] = {
        {u"Ação & <Cia>"_s, true, true, u"Acao &amp; &lt;Cia&gt;"_s},
        {u"Ação & <Cia>"_s, true, false, u"Ação &amp; &lt;Cia&gt;"_s},
        {u"linha 1\r\nlinha 2\rlinha 3\nlinha 4"_s, true, true, u"linha 1;linha 2;linha 3;linha 4"_s},
        {u"a    b  c"_s, true, true, u"a b c"_s},
        {u"a    b"_s, false, true, u"a    b"_s},
        {u"a\t\tb"_s, true, true, u"a b"_s}, // tabs become spaces first, then collapse
        {u"  x  "_s, true, true, u"x"_s},
        {u"\r\n"_s, true, true, QString()},
        {u"€ 10"_s, true, false, u"€ 10"_s}, // in the set: kept
        {u"€ 10"_s, true, true, u"10"_s},    // accent removal turns it into a space
        {u"Łódź"_s, true, false, u"?ód?"_s},
        {u"O'Neil \"x\""_s, true, true, u"O&#39;Neil &quot;x&quot;"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(PrepararTextoCampo(c.entrada, c.espacos, c.acentos), c.esperado) << c.entrada.toStdString();
}

} // namespace
