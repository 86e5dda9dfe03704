/*
 * Checks CPF and CNPJ validation and the mod-11 check-digit calculator. ConferirCPF and
 * ConferirCNPJ return an error text that is empty for a valid document, and CPFValido and
 * CNPJValido must accept exactly those rows. The tables feed parameterized suites, so a new case
 * is one more line in the right Values list. TKarvoValidador is then driven through its
 * properties: setDocumento leaves the result pending until Validar runs. TKarvoCalcDigito is
 * checked sum by sum, remainder by remainder, for the digits both document types use.
 */
#include <QStringList>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TKarvoCalcDigito.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "tests/mdfe/xml/ImpressaoQString.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of a validation table: an empty mensagem means the document must be accepted; otherwise
// it is the exact error text expected.
struct CasoDocumento
{
    QString documento;
    QString mensagem;
};

class ConferirCPFCasos : public ::testing::TestWithParam<CasoDocumento>
{
};

TEST_P(ConferirCPFCasos, Mensagem)
{
    const CasoDocumento& c = GetParam();
    EXPECT_EQ(ConferirCPF(c.documento), c.mensagem) << c.documento.toStdString();
    // Ties the boolean entry point to the message one, so the two cannot drift apart.
    EXPECT_EQ(CPFValido(c.documento), c.mensagem.isEmpty());
}

// Surrounding spaces and the characters . / - are dropped before checking, but inner spaces are
// not, so "123 456 789 09" fails on length. 11111111111 passes the check digits: the sums 54 and
// 65 both leave remainder 10, giving digit 1 twice. 00000000000 sums to 0. That is why repeated
// digits get the separate "CPF inválido !" rule.
INSTANTIATE_TEST_SUITE_P(
    Tabela, ConferirCPFCasos,
    ::testing::Values(CasoDocumento{u"123.456.789-09"_s, QString()},
                      CasoDocumento{u"12345678909"_s, QString()},
                      CasoDocumento{u" 123.456.789-09 "_s, QString()},
                      CasoDocumento{u"12345678900"_s, u"CPF inválido."_s},
                      CasoDocumento{u"12345678919"_s, u"CPF inválido."_s}, // first digit wrong
                      CasoDocumento{u"11111111111"_s, u"CPF inválido !"_s},
                      CasoDocumento{u"00000000000"_s, u"CPF inválido !"_s},
                      CasoDocumento{u"99999999999"_s, u"CPF inválido !"_s},
                      CasoDocumento{QString(), u"CPF não pode ser vazio."_s},
                      CasoDocumento{u" ./- "_s, u"CPF não pode ser vazio."_s},
                      CasoDocumento{u"1234567890"_s, u"CPF deve ter 11 dígitos. (Apenas números)"_s},
                      CasoDocumento{u"123456789090"_s, u"CPF deve ter 11 dígitos. (Apenas números)"_s},
                      CasoDocumento{u"1234567890a"_s, u"CPF deve ter 11 dígitos. (Apenas números)"_s},
                      CasoDocumento{u"123 456 789 09"_s, u"CPF deve ter 11 dígitos. (Apenas números)"_s}));

class ConferirCNPJCasos : public ::testing::TestWithParam<CasoDocumento>
{
};

TEST_P(ConferirCNPJCasos, Mensagem)
{
    const CasoDocumento& c = GetParam();
    EXPECT_EQ(ConferirCNPJ(c.documento), c.mensagem) << c.documento.toStdString();
    EXPECT_EQ(CNPJValido(c.documento), c.mensagem.isEmpty());
}

// All-digit CNPJs report format errors in the digits-only wording. Unlike CPF, equal digits here
// fall under the ordinary "CNPJ inválido." message.
INSTANTIATE_TEST_SUITE_P(
    Tabela, ConferirCNPJCasos,
    ::testing::Values(CasoDocumento{u"12.345.678/0001-95"_s, QString()},
                      CasoDocumento{u"12345678000195"_s, QString()},
                      CasoDocumento{u"86933033000100"_s, QString()},
                      CasoDocumento{u"12.345.678/0001-96"_s, u"CNPJ inválido."_s},
                      CasoDocumento{u"12.345.678/0001-05"_s, u"CNPJ inválido."_s},
                      CasoDocumento{u"00000000000000"_s, u"CNPJ inválido."_s},
                      CasoDocumento{u"11111111111111"_s, u"CNPJ inválido."_s},
                      CasoDocumento{u"12 345 678 0001 95"_s, u"CNPJ deve ter 14 dígitos. (Apenas números)"_s},
                      CasoDocumento{u"1234567800019"_s, u"CNPJ deve ter 14 dígitos. (Apenas números)"_s},
                      CasoDocumento{QString(), u"CNPJ não pode ser vazio."_s}));

// CNPJs with letters in their first twelve positions: the check digits count
// "A" as 17 ... "Z" as 42; lower case is taken as capitals.
const QString kPosicoes = u"CNPJ deve ter 14 posições: 12 letras ou números e 2 dígitos verificadores."_s;
// Letters are accepted only in the first twelve places. For 12ABC34501DE35 the first digit is 3
// (sum 459, remainder 8, 11 - 8) and the second is 5 (sum 424, remainder 6). Accented letters,
// symbols, inner spaces and a letter among the last two places all get the kPosicoes wording.
INSTANTIATE_TEST_SUITE_P(
    Alfanumericos, ConferirCNPJCasos,
    ::testing::Values(
        CasoDocumento{u"12.ABC.345/01DE-35"_s, QString()}, CasoDocumento{u"12ABC34501DE35"_s, QString()},
        CasoDocumento{u"12abc34501de35"_s, QString()}, CasoDocumento{u" 12.abc.345/01De-35 "_s, QString()},
        CasoDocumento{u"VL1J4ZDW000163"_s, QString()}, CasoDocumento{u"VL.1J4.ZDW/0001-63"_s, QString()},
        CasoDocumento{u"00000000E08G12"_s, QString()},
        CasoDocumento{u"12ABC345000269"_s, QString()}, // another establishment
        CasoDocumento{u"12ABC678000107"_s, QString()},
        CasoDocumento{u"12ABC34501DE36"_s, u"CNPJ inválido."_s},
        CasoDocumento{u"12ABC34501DE25"_s, u"CNPJ inválido."_s},
        CasoDocumento{u"12ABC678000195"_s, u"CNPJ inválido."_s},
        CasoDocumento{u"VL1J4ZDW000136"_s, u"CNPJ inválido."_s},
        CasoDocumento{u"12ABC34501D35"_s, kPosicoes},   // 13 characters
        CasoDocumento{u"12ABC34501DE355"_s, kPosicoes}, // 15 characters
        CasoDocumento{u"12ABC34501DEX5"_s, kPosicoes},  // a letter among the check digits
        CasoDocumento{u"12ABC34501DE3X"_s, kPosicoes},
        CasoDocumento{u"12 ABC 345 01DE 35"_s, kPosicoes}, // spaces are not separators
        CasoDocumento{u"12ABC*4501DE35"_s, kPosicoes}, CasoDocumento{u"12ÁBC34501DE35"_s, kPosicoes}));

// Each setDocumento makes the result pending until Validar runs again, except when the same text
// is set again. With AjustarTamanho, short input is left-padded with zeros to 11 or 14 characters:
// 6.104.846/0001-58 becomes 06104846000158, and E08G12 becomes 00000000E08G12, a row of the
// alphanumeric table. Longer input is reported, not trimmed.
TEST(TKarvoValidador, Propriedades)
{
    TKarvoValidador v;
    EXPECT_EQ(v.TipoDocto, TKarvoValTipoDocto::docCPF);
    EXPECT_EQ(v.IgnorarChar, u"./-"_s);
    EXPECT_TRUE(v.MsgErro().isEmpty());

    v.setDocumento(u"123.456.789-09"_s);
    EXPECT_EQ(v.MsgErro(), u"Função Validar não foi chamada"_s);
    EXPECT_TRUE(v.Validar());
    EXPECT_TRUE(v.MsgErro().isEmpty());
    v.setDocumento(u"123.456.789-09"_s); // the same text: the result stays
    EXPECT_TRUE(v.MsgErro().isEmpty());

    // PermiteVazio turns the empty-document error into success.
    v.PermiteVazio = true;
    v.setDocumento(QString());
    EXPECT_TRUE(v.Validar());

    v.AjustarTamanho = true;
    v.setDocumento(u"45678909"_s); // padded to 00045678909
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), u"CPF inválido."_s);
    v.setDocumento(u"1234567890123"_s); // longer than 11 is not cut
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), u"CPF deve ter 11 dígitos. (Apenas números)"_s);

    v.TipoDocto = TKarvoValTipoDocto::docCNPJ;
    v.setDocumento(u"6.104.846/0001-58"_s); // a CNPJ with a leading zero dropped
    EXPECT_TRUE(v.Validar()) << v.MsgErro().toStdString();
    v.setDocumento(u"E08G12"_s); // an alphanumeric one padded as well
    EXPECT_TRUE(v.Validar()) << v.MsgErro().toStdString();

    // IgnorarChar replaces the default set, so here spaces are separators, unlike in the CNPJ
    // table.
    v.IgnorarChar = u" "_s;
    v.AjustarTamanho = false;
    v.setDocumento(u"12 345 678 0001 95"_s);
    EXPECT_TRUE(v.Validar());
}

// ExibeDigitoCorreto appends the computed digits only to check-digit errors. OnMsgErro is called
// once for each failed Validar, hence the four messages collected before exceptions are switched
// on.
TEST(TKarvoValidador, DigitoCorretoEventoEExcecao)
{
    TKarvoValidador v;
    v.TipoDocto = TKarvoValTipoDocto::docCNPJ;
    v.ExibeDigitoCorreto = true;
    QStringList avisos;
    v.OnMsgErro = [&avisos](const QString& m) { avisos << m; };
    v.setDocumento(u"12345678000196"_s);
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), u"CNPJ inválido... Digito calculado: 95"_s);
    v.setDocumento(u"12.ABC.345/01DE-36"_s);
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), u"CNPJ inválido... Digito calculado: 35"_s);
    v.TipoDocto = TKarvoValTipoDocto::docCPF;
    v.setDocumento(u"12345678900"_s);
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), u"CPF inválido... Dígito calculado: 09"_s);
    v.setDocumento(u"11111111111"_s); // not a check-digit message: no suffix
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), u"CPF inválido !"_s);
    EXPECT_EQ(avisos.size(), 4);

    // With RaiseExcept the error leaves Validar as an EKarvoDFeException carrying the text MsgErro
    // would hold. A valid document still returns true without throwing.
    v.RaiseExcept = true;
    v.setDocumento(u"123"_s);
    try {
        v.Validar();
        ADD_FAILURE() << "sem exceção";
    } catch (const EKarvoDFeException& e) {
        EXPECT_EQ(e.Message(), u"CPF deve ter 11 dígitos. (Apenas números)"_s);
    }
    v.setDocumento(u"12345678909"_s);
    EXPECT_TRUE(v.Validar()); // no exception when valid
}

// CalculoPadrao sets the CNPJ weights, 2 to 9 from the right and then 2 again. Calcular fills
// SomaDigitos, ModuloFinal (the sum mod 11) and DigitoFinal. Here the sum is 222, 222 mod 11 is 2,
// and the digit is 11 - 2 = 9.
TEST(TKarvoCalcDigito, Calculo)
{
    TKarvoCalcDigito c;
    c.Documento = u"123456780001"_s;
    c.CalculoPadrao();
    c.Calcular();
    // Weights from the right: 2..9 then 2..5.
    EXPECT_EQ(c.SomaDigitos(),
              1 * 5 + 2 * 4 + 3 * 3 + 4 * 2 + 5 * 9 + 6 * 8 + 7 * 7 + 8 * 6 + 0 * 5 + 0 * 4 + 0 * 3 + 1 * 2);
    EXPECT_EQ(c.ModuloFinal(), c.SomaDigitos() % 11);
    EXPECT_EQ(c.DigitoFinal(), 9);

    c.Documento = u"123456789"_s;
    // A top weight of 11 gives the CPF scheme, weights 2 to 10 with no restart over nine digits.
    // The sum is 210 and the remainder 1, and a remainder of 1 yields digit 0, not 10.
    c.MultiplicadorFinal = 11;
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 9 * 2 + 8 * 3 + 7 * 4 + 6 * 5 + 5 * 6 + 4 * 7 + 3 * 8 + 2 * 9 + 1 * 10);
    EXPECT_EQ(c.DigitoFinal(), 0);

    // Letters count as their code minus 48: the first check digit of
    // 12ABC34501DE.
    c.CalculoPadrao();
    // A, B, C, D and E count as 17 to 21, so the twelve values, weighted 5,4,3,2,9,8,7,6,5,4,3,2,
    // sum to 459.
    c.Documento = u"12ABC34501DE"_s;
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 459);
    EXPECT_EQ(c.ModuloFinal(), 8);
    EXPECT_EQ(c.DigitoFinal(), 3);
    c.Documento = u"12ABC34501DE3"_s;
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 424);
    EXPECT_EQ(c.DigitoFinal(), 5);

    c.MultiplicadorInicial = 5;
    c.MultiplicadorFinal = 3; // no cycle possible: every weight is 5
    c.Documento = u"11"_s;
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 10);
}

// The two check digits of CNPJs, sum by sum: positions 1-12, then positions
// 1-12 and the first digit.
struct CasoDigitosCNPJ
{
    // soma1, resto1 and digito1 belong to the pass over base; soma2, resto2 and digito2 to the
    // pass over base plus the first digit. resto is the sum mod 11 and digito is 11 minus it, for
    // example 11 - 10 = 1 for 00000000E08G.
    QString base;
    int soma1, resto1, digito1, soma2, resto2, digito2;
};

class DigitosCNPJ : public ::testing::TestWithParam<CasoDigitosCNPJ>
{
};

TEST_P(DigitosCNPJ, SomasRestosEDigitos)
{
    const CasoDigitosCNPJ& c = GetParam();
    TKarvoCalcDigito calc;
    calc.CalculoPadrao();
    calc.Documento = c.base;
    calc.Calcular();
    EXPECT_EQ(calc.SomaDigitos(), c.soma1);
    EXPECT_EQ(calc.ModuloFinal(), c.resto1);
    EXPECT_EQ(calc.DigitoFinal(), c.digito1);
    // Appending the first digit shifts every weight by one place, so the thirteen characters take
    // 6,5,4,3,2 and then 9 down to 2.
    calc.Documento = c.base + QString::number(c.digito1);
    calc.Calcular();
    EXPECT_EQ(calc.SomaDigitos(), c.soma2);
    EXPECT_EQ(calc.ModuloFinal(), c.resto2);
    EXPECT_EQ(calc.DigitoFinal(), c.digito2);
    // Both computed digits together must form a CNPJ the validator accepts, tying the calculator
    // to CNPJValido.
    EXPECT_TRUE(CNPJValido(c.base + QString::number(c.digito1) + QString::number(c.digito2)));
}

INSTANTIATE_TEST_SUITE_P(Tabela, DigitosCNPJ,
                         ::testing::Values(CasoDigitosCNPJ{u"12ABC34501DE"_s, 459, 8, 3, 424, 6, 5},
                                           CasoDigitosCNPJ{u"VL1J4ZDW0001"_s, 1105, 5, 6, 1284, 8, 3},
                                           CasoDigitosCNPJ{u"00000000E08G"_s, 175, 10, 1, 229, 9, 2},
                                           CasoDigitosCNPJ{u"123456780001"_s, 222, 2, 9, 237, 6, 5},
                                           CasoDigitosCNPJ{u"12ABC3450002"_s, 357, 5, 6, 288, 2, 9}));

} // namespace
