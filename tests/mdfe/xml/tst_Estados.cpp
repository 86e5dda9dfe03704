/*
 * Tests the mapping between two-digit state codes and two-letter abbreviations, and the check on
 * seven-digit municipality codes. The state table is tested in both directions, and every other
 * code from -1 to 100 is tried. Municipality codes come from a fixed table and from a data file
 * under KARVO_TEST_DATA_DIR, and each file code is also tried with its last digit changed.
 */
#include <QFile>
#include <QSet>

#include "mdfe/xml/Estados.h"
#include "tests/mdfe/xml/ImpressaoQString.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(Estados, TabelaDosVinteESeteEstados)
{
    const struct
    {
        int codigo;
        QString sigla;
    } estados[] = {
        {12, u"AC"_s}, {27, u"AL"_s}, {16, u"AP"_s}, {13, u"AM"_s}, {29, u"BA"_s}, {23, u"CE"_s},
        {53, u"DF"_s}, {32, u"ES"_s}, {52, u"GO"_s}, {21, u"MA"_s}, {51, u"MT"_s}, {50, u"MS"_s},
        {31, u"MG"_s}, {15, u"PA"_s}, {25, u"PB"_s}, {41, u"PR"_s}, {26, u"PE"_s}, {22, u"PI"_s},
        {33, u"RJ"_s}, {24, u"RN"_s}, {43, u"RS"_s}, {11, u"RO"_s}, {14, u"RR"_s}, {42, u"SC"_s},
        {35, u"SP"_s}, {28, u"SE"_s}, {17, u"TO"_s},
    };
    // Holds the listed codes so the sweep below can skip them.
    QSet<int> codigos;
    for (const auto& e : estados) {
        EXPECT_EQ(SiglaDaUF(e.codigo), e.sigla);
        EXPECT_EQ(CodigoDaUF(e.sigla), e.codigo);
        EXPECT_TRUE(CodigoUFValido(e.codigo));
        EXPECT_TRUE(SiglaUFValida(e.sigla));
        codigos.insert(e.codigo);
    }
    // Every other code from 0 to 99 is rejected, except the two national ones.
    for (int c = -1; c <= 100; ++c) {
        if (codigos.contains(c))
            continue;
        // Codes 90 and 91 are accepted, and both map to DF.
        const bool nacional = c == 90 || c == 91;
        EXPECT_EQ(CodigoUFValido(c), nacional) << c;
        EXPECT_EQ(SiglaDaUF(c), nacional ? u"DF"_s : QString()) << c;
    }
}

TEST(Estados, SiglasEspeciais)
{
    EXPECT_TRUE(SiglaUFValida(u"EX"_s));
    // EX is a valid abbreviation but has code 0, the same code an unknown or empty abbreviation
    // gets.
    EXPECT_EQ(CodigoDaUF(u"EX"_s), 0);
    EXPECT_EQ(CodigoDaUF(u"XX"_s), 0);
    EXPECT_EQ(CodigoDaUF(QString()), 0);
    EXPECT_FALSE(SiglaUFValida(u"XX"_s));
    EXPECT_FALSE(SiglaUFValida(QString()));
}

TEST(MunicipioValido, Tabela)
{
    const struct
    {
        int codigo;
        bool valido;
    } casos[] = {
        {3550308, true},
        {3550300, false},
        {9999999, true},
        // Official codes outside the check-digit rule, and their neighbours.
        {2201919, true},
        {2202251, true},
        {2201988, true},
        {2611533, true},
        {3117836, true},
        {3152131, true},
        {4305871, true},
        {5203939, true},
        {5203962, true},
        {2201910, false},
        {2201918, false},
        {5203960, false},
        {1000008, false}, // state 10 does not exist
        {3500006, false}, // digits 3 to 6 all zero
        {355030, false},
        {35503080, false},
        {0, false},
        {-3550308, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MunicipioValido(c.codigo), c.valido) << c.codigo;
}

TEST(MunicipioValido, TodosOsMunicipiosDoIBGE)
{
    // KARVO_TEST_DATA_DIR comes from the build. The file holds one code per line, and blank lines
    // and lines starting with # are skipped.
    QFile f(QStringLiteral(KARVO_TEST_DATA_DIR "/municipios-ibge.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    int lidos = 0;
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (linha.isEmpty() || linha.startsWith(u'#'))
            continue;
        const int codigo = linha.toInt();
        EXPECT_TRUE(MunicipioValido(codigo)) << codigo;
        // Any other last digit is wrong, unless the code is one of the exceptions.
        const int outro = codigo - codigo % 10 + (codigo % 10 + 1) % 10;
        EXPECT_FALSE(MunicipioValido(outro)) << outro;
        ++lidos;
    }
    // Keeps an empty or cut-short data file from passing with nothing read.
    EXPECT_GT(lidos, 5500);
}

} // namespace
