/*
 * Tests the building, checking and parsing of 44-character access keys. MontarChaveAcesso builds a
 * key from state code, issue date, issuer CNPJ or CPF, model, series, number, emission type and
 * numeric code, then appends a modulo-11 check digit. ChaveAcessoValida, DigitoChaveAcesso,
 * CodigoNumericoChaveAcesso and ModeloChaveAcesso read such a key back, and ChaveDoTexto extracts
 * it from text carrying prefixes or blanks. For keys with letters in the issuer field, the digit
 * sum and remainder from TKarvoCalcDigito are checked against DigitoModulo11. Every invalid key
 * must fail validation and must also give an empty model.
 */
#include <QDate>
#include <QDateTime>
#include <QSet>

#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TKarvoCalcDigito.h"
#include "tests/mdfe/xml/ImpressaoQString.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first test builds this key from state 35, March 2019, CNPJ 12345678000195, model 58, series
// 001, number 000000123, emission type 1 and numeric code 00000001. Its 44th character is the
// check digit 0.
const QString kChave = u"35190312345678000195580010000001231000000010"_s;

QDateTime Marco2019()
{
    return QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9));
}

TEST(ChaveAcesso, ExemploCompleto)
{
    // The CNPJ loses its punctuation. Only year and month, as 1903, reach the key, so the time of
    // day has no effect.
    EXPECT_EQ(MontarChaveAcesso(35, Marco2019(), u"12.345.678/0001-95"_s, 1, 123, 1, 1, 58), kChave);
    EXPECT_EQ(DigitoChaveAcesso(kChave), 0);
    EXPECT_EQ(CodigoNumericoChaveAcesso(kChave), 1);
    EXPECT_EQ(ModeloChaveAcesso(kChave), u"58"_s);
    EXPECT_TRUE(ChaveAcessoValida(kChave));
    // Validation accepts the key behind an "MDFe" prefix and with blanks between groups of four
    // characters.
    EXPECT_TRUE(ChaveAcessoValida(u"MDFe"_s + kChave));
    EXPECT_TRUE(ChaveAcessoValida(u"3519 0312 3456 7800 0195 5800 1000 0001 2310 0000 0010"_s));
}

TEST(ChaveAcesso, ChavesInvalidas)
{
    // Only the last character changes, from 0 to 1, so only the check digit is wrong.
    const QString digitoTrocado = kChave.left(43) + u"1"_s;
    // Characters 5-6 hold the month. The old digit is kept here; a month 13 with a recomputed
    // digit is tried below.
    const QString mes13 = kChave.left(4) + u"13"_s + kChave.mid(6);
    const struct
    {
        QString chave;
        const char* porque;
    } casos[] = {
        {digitoTrocado, "digito"},       {mes13, "mes 13"},    {kChave.left(43), "43 digitos"},
        {kChave + u"0"_s, "45 digitos"}, {QString(), "vazia"}, {u"abc"_s, "sem digitos"},
    };
    for (const auto& c : casos) {
        EXPECT_FALSE(ChaveAcessoValida(c.chave)) << c.porque;
        EXPECT_EQ(ModeloChaveAcesso(c.chave), QString()) << c.porque;
    }
    // A month 13 with its check digit recomputed is still refused, and so are
    // a wrong state and a wrong issuer.
    const QString mes13Digito = kChave.left(4) + u"13"_s + kChave.mid(6, 37);
    EXPECT_FALSE(ChaveAcessoValida(mes13Digito + QString::number(DigitoModulo11(mes13Digito))));
    // State code 10 is absent from the state table.
    EXPECT_FALSE(
        ChaveAcessoValida(MontarChaveAcesso(10, Marco2019(), u"12345678000195"_s, 1, 123, 1, 1, 58)));
    // The last CNPJ digit is 6 instead of 5, while MontarChaveAcesso still computes a correct key
    // digit. The refusal therefore comes from the CNPJ alone.
    EXPECT_FALSE(
        ChaveAcessoValida(MontarChaveAcesso(35, Marco2019(), u"12345678000196"_s, 1, 123, 1, 1, 58)));
    // A null date.
    EXPECT_FALSE(
        ChaveAcessoValida(MontarChaveAcesso(35, QDateTime(), u"12345678000195"_s, 1, 123, 1, 1, 58)));
}

TEST(ChaveAcesso, EmitentePessoaFisica)
{
    // Series 920-969 carry a CPF in positions 10-20.
    const QString chave = MontarChaveAcesso(35, Marco2019(), u"123.456.789-09"_s, 920, 5, 1, 7, 58);
    // The three zeros fill the 14-character issuer field ahead of the 11-digit CPF.
    EXPECT_EQ(chave.mid(6, 3), u"000"_s);
    EXPECT_EQ(chave.mid(9, 11), u"12345678909"_s);
    EXPECT_TRUE(ChaveAcessoValida(chave));
    // Series 919 is one below the CPF range, and the same CPF makes the key invalid.
    const QString foraDaFaixa = MontarChaveAcesso(35, Marco2019(), u"123.456.789-09"_s, 919, 5, 1, 7, 58);
    EXPECT_FALSE(ChaveAcessoValida(foraDaFaixa));
}

TEST(ChaveAcesso, CodigoNumerico)
{
    // Codes 0 and -1 both make the builder draw a code in 1..99999998, as the bounds below check.
    // Fifty draws per value must give more than 45 distinct codes.
    for (int codigo : {0, -1}) {
        QSet<QString> vistos;
        for (int i = 0; i < 50; ++i) {
            const QString chave =
                MontarChaveAcesso(35, Marco2019(), u"12345678000195"_s, 1, 123, 1, codigo, 58);
            ASSERT_EQ(chave.size(), 44);
            EXPECT_NE(chave.mid(35, 8), u"00000000"_s);
            EXPECT_GE(CodigoNumericoChaveAcesso(chave), 1);
            EXPECT_LE(CodigoNumericoChaveAcesso(chave), 99999998);
            EXPECT_TRUE(ChaveAcessoValida(chave));
            vistos.insert(chave.mid(35, 8));
        }
        EXPECT_GT(vistos.size(), 45); // drawn, not fixed
    }
    // With -2 the field is eight zeros. 99999999 is written as given, one above the highest value
    // the drawn codes are checked against.
    EXPECT_EQ(MontarChaveAcesso(35, Marco2019(), u"12345678000195"_s, 1, 123, 1, -2, 58).mid(35, 8),
              u"00000000"_s);
    EXPECT_EQ(MontarChaveAcesso(35, Marco2019(), u"12345678000195"_s, 1, 123, 1, 99999999, 58).mid(35, 8),
              u"99999999"_s);
    // -3 must throw EKarvoDFeException with exactly this message. If the call returns instead,
    // ADD_FAILURE marks the test as failed.
    try {
        MontarChaveAcesso(35, Marco2019(), u"12345678000195"_s, 1, 123, 1, -3, 58);
        ADD_FAILURE() << "-3 aceito";
    } catch (const EKarvoDFeException& e) {
        EXPECT_EQ(e.Message(), u"Código Numérico inválido, Chave não Gerada"_s);
    }
}

TEST(ChaveAcesso, PartesMaioresQueALarguraFicamComOsPrimeirosDigitos)
{
    // Each part that is too wide keeps its leading digits. 135 gives 13, the 15-digit CNPJ its
    // first 14, 580 gives 58, series 1234 gives 123, number 1234567890 gives 123456789, emission
    // type 12 gives 1 and code 123456789 gives 12345678. That makes 43 characters before the check
    // digit.
    const QString chave =
        MontarChaveAcesso(135, Marco2019(), u"123456780001951"_s, 1234, 1234567890, 12, 123456789, 580);
    EXPECT_EQ(chave.left(43), u"1319031234567800019558123123456789112345678"_s);
}

TEST(ChaveAcesso, Modelo59)
{
    // Model 59 keeps its numeric code in positions 38-43.
    const QString chave = MontarChaveAcesso(35, Marco2019(), u"12345678000195"_s, 1, 123, 1, 12345678, 59);
    // The code 12345678 is written whole, but only its last six digits, 345678, are read back.
    EXPECT_EQ(ModeloChaveAcesso(chave), u"59"_s);
    EXPECT_EQ(CodigoNumericoChaveAcesso(chave), 345678);
}

TEST(DigitoModulo11, Tabela)
{
    // The 43 characters before kChave's last character give its own digit, 0.
    EXPECT_EQ(DigitoModulo11(kChave.left(43)), 0);
    EXPECT_EQ(DigitoModulo11(u"3"_s), 5);        // 3*2 = 6: 11 - 6
    EXPECT_EQ(DigitoModulo11(u"11111111"_s), 0); // 2+...+9 = 44: remainder 0
    EXPECT_EQ(DigitoModulo11(u"5"_s), 1);        // 5*2 = 10: 11 - 10
    EXPECT_EQ(DigitoModulo11(QString()), 0);
}

TEST(ChaveAcesso, ChavesReais)
{
    // Keys of documents issued in production.
    for (const QString& chave : {u"43240186933033000100580010000045181240181540"_s,
                                 u"43250509231544000139580010000050701307347338"_s,
                                 u"41190876676436000167580010000500001000437558"_s}) {
        EXPECT_TRUE(ChaveAcessoValida(chave)) << chave.toStdString();
        // The digit DigitoChaveAcesso reports must equal the numeric value of the key's last
        // character.
        EXPECT_EQ(DigitoChaveAcesso(chave), chave.back().unicode() - u'0');
    }
    // The numeric code is the eight characters just before the check digit.
    EXPECT_EQ(CodigoNumericoChaveAcesso(u"43240186933033000100580010000045181240181540"_s), 24018154);
}

// Keys whose issuer holds letters: the check digit counts "A" as 17 ... "Z"
// as 42, and a numeric key keeps its digit.
struct CasoChave
{
    QString chave;
    // Weighted sum of the 43 characters, as TKarvoCalcDigito reports it.
    int soma;
    // The sum modulo 11. The check digit is 11 minus this, or 0 when it is 0 or 1.
    int resto;
};

class ChavesAlfanumericas : public ::testing::TestWithParam<CasoChave>
{
};

TEST_P(ChavesAlfanumericas, DigitoEValidade)
{
    const CasoChave& c = GetParam();
    // The order used here is CalculoPadrao, then setting Documento, then Calcular, before
    // SomaDigitos and ModuloFinal are read.
    TKarvoCalcDigito calc;
    calc.CalculoPadrao();
    calc.Documento = c.chave.left(43);
    calc.Calcular();
    EXPECT_EQ(calc.SomaDigitos(), c.soma);
    EXPECT_EQ(calc.ModuloFinal(), c.resto);
    EXPECT_EQ(QString::number(DigitoModulo11(c.chave.left(43))), c.chave.right(1));
    EXPECT_EQ(DigitoChaveAcesso(c.chave), c.chave.back().unicode() - u'0');
    EXPECT_TRUE(ChaveAcessoValida(c.chave));
    EXPECT_TRUE(ChaveAcessoValida(u"MDFe"_s + c.chave));
    // A lower-case key is accepted, letters included.
    EXPECT_TRUE(ChaveAcessoValida(c.chave.toLower()));
    EXPECT_EQ(ModeloChaveAcesso(c.chave), c.chave.mid(20, 2));
    // Any other check digit is refused.
    const int certo = c.chave.back().unicode() - u'0';
    // (certo + 1) % 10 always differs from certo, and 9 wraps to 0.
    EXPECT_FALSE(ChaveAcessoValida(c.chave.left(43) + QString::number((certo + 1) % 10)));
}

// Each remainder matches the last character. 539 and 704 leave 0, giving 0. 702 and 515 leave 9,
// giving 2. 650 leaves 1, giving 0. 1754 leaves 5, giving 6. The first row is kChave.
INSTANTIATE_TEST_SUITE_P(
    Tabela, ChavesAlfanumericas,
    ::testing::Values(CasoChave{u"35190312345678000195580010000001231000000010"_s, 539, 0},
                      CasoChave{u"35261212ABC34501DE35580010000001231000000012"_s, 702, 9},
                      CasoChave{u"35261212ABC34501DE35580010000001232000000010"_s, 704, 0},
                      CasoChave{u"35261212345678000195580010000001231000000012"_s, 515, 9},
                      CasoChave{u"31261200012345678909589200000000451102030400"_s, 650, 1},
                      CasoChave{u"520604VL1J4ZDW000163580120000007801267301616"_s, 1754, 5}));

QDateTime Dezembro2026()
{
    return QDateTime(QDate(2026, 12, 10), QTime(9, 0));
}

TEST(ChaveAcesso, MontagemComCNPJAlfanumerico)
{
    // Punctuation is stripped from an alphanumeric CNPJ just as from a numeric one, and December
    // 2026 gives 2612.
    EXPECT_EQ(MontarChaveAcesso(35, Dezembro2026(), u"12.ABC.345/01DE-35"_s, 1, 123, 1, 1, 58),
              u"35261212ABC34501DE35580010000001231000000012"_s);
    // Lower-case letters are upper-cased. Emission type 2 changes the check digit from 2 to 0.
    EXPECT_EQ(MontarChaveAcesso(35, Dezembro2026(), u"12.abc.345/01de-35"_s, 1, 123, 2, 1, 58),
              u"35261212ABC34501DE35580010000001232000000010"_s);
    EXPECT_EQ(MontarChaveAcesso(35, Dezembro2026(), u"12.345.678/0001-95"_s, 1, 123, 1, 1, 58),
              u"35261212345678000195580010000001231000000012"_s);
    // Series 920 puts the CPF behind 000, here under state 31.
    EXPECT_EQ(MontarChaveAcesso(31, Dezembro2026(), u"123.456.789-09"_s, 920, 45, 1, 10203040, 58),
              u"31261200012345678909589200000000451102030400"_s);
    // A short alphanumeric CNPJ is padded with zeros on the left, as a numeric one.
    EXPECT_EQ(MontarChaveAcesso(35, Dezembro2026(), u"E08G12"_s, 1, 1, 1, 1, 58).mid(6, 14),
              u"00000000E08G12"_s);
}

TEST(ChaveAcesso, ChavesAlfanumericasInvalidas)
{
    const QString boa = u"35261212ABC34501DE35580010000001231000000012"_s;
    // `recalcular`: the check digit is recomputed, so that only the named
    // fault is left.
    const struct
    {
        QString chave;
        bool recalcular;
        const char* porque;
    } casos[] = {
        {boa.left(43) + u"3"_s, false, "digito"},
        {boa.left(20) + boa.mid(21), false, "43 caracteres"},
        {boa.left(4) + u"A2"_s + boa.mid(6), true, "letra no mes"},
        {boa.left(20) + u"A8"_s + boa.mid(22), true, "letra no modelo"},
        {boa.left(30) + u"B"_s + boa.mid(31), true, "letra no numero"},
        {boa.left(18) + u"36"_s + boa.mid(20), true, "CNPJ invalido"},
        {u"3126120A012345678909589200000000451102030400"_s, true, "CPF sem 000"},
        {u"mdfe"_s + boa, false, "prefixo minusculo"},
    };
    for (const auto& c : casos) {
        QString chave = c.chave;
        if (c.recalcular)
            chave = chave.left(43) + QString::number(DigitoModulo11(chave.left(43)));
        EXPECT_FALSE(ChaveAcessoValida(chave)) << c.porque;
        EXPECT_EQ(ModeloChaveAcesso(chave), QString()) << c.porque;
    }
    // The untouched key still passes, so each refusal above comes from its own change.
    EXPECT_TRUE(ChaveAcessoValida(boa));
}

TEST(ChaveDoTexto, Prefixos)
{
    const QString chave = u"35261212ABC34501DE35580010000001231000000012"_s;
    EXPECT_EQ(ChaveDoTexto(u"MDFe"_s + chave), chave);
    EXPECT_EQ(ChaveDoTexto(u"CTe"_s + chave), chave);
    EXPECT_EQ(ChaveDoTexto(u"NFe"_s + chave), chave);
    // Surrounding blanks are dropped before the prefix is looked for.
    EXPECT_EQ(ChaveDoTexto(u" MDFe"_s + chave + u" "_s), chave);
    // Lower-case letters in the key come back upper-cased.
    EXPECT_EQ(ChaveDoTexto(chave.toLower()), chave);
    EXPECT_EQ(ChaveDoTexto(u"3526 1212AB C345 01DE 3558 0010 0000 0123 1000 0000 12"_s), chave);
    // An event identifier: "ID", the six digits of the event type, the key
    // and the sequence.
    EXPECT_EQ(ChaveDoTexto(u"ID110111"_s + chave + u"01"_s), chave + u"01"_s);
    // Only the prefixes so written are removed.
    EXPECT_EQ(ChaveDoTexto(u"mdfe"_s + chave), u"MDFE"_s + chave);
    // Here "ID" is not followed by six digits and a key, and the text comes back unchanged.
    EXPECT_EQ(ChaveDoTexto(u"IDABC"_s), u"IDABC"_s);
    EXPECT_EQ(ChaveDoTexto(QString()), QString());
}

} // namespace
