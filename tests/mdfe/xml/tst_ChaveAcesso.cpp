#include <QDate>
#include <QDateTime>
#include <QSet>

#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "tests/mdfe/xml/ImpressaoQString.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kChave = u"35190312345678000195580010000001231000000010"_s;

QDateTime Marco2019()
{
    return QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9));
}

TEST(ChaveAcesso, ExemploCompleto)
{
    EXPECT_EQ(MontarChaveAcesso(35, Marco2019(), u"12.345.678/0001-95"_s, 1, 123, 1, 1, 58), kChave);
    EXPECT_EQ(DigitoChaveAcesso(kChave), 0);
    EXPECT_EQ(CodigoNumericoChaveAcesso(kChave), 1);
    EXPECT_EQ(ModeloChaveAcesso(kChave), u"58"_s);
    EXPECT_TRUE(ChaveAcessoValida(kChave));
    EXPECT_TRUE(ChaveAcessoValida(u"MDFe"_s + kChave));
    EXPECT_TRUE(ChaveAcessoValida(u"3519 0312 3456 7800 0195 5800 1000 0001 2310 0000 0010"_s));
}

TEST(ChaveAcesso, ChavesInvalidas)
{
    const QString digitoTrocado = kChave.left(43) + u"1"_s;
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
    EXPECT_FALSE(
        ChaveAcessoValida(MontarChaveAcesso(10, Marco2019(), u"12345678000195"_s, 1, 123, 1, 1, 58)));
    EXPECT_FALSE(
        ChaveAcessoValida(MontarChaveAcesso(35, Marco2019(), u"12345678000196"_s, 1, 123, 1, 1, 58)));
    EXPECT_FALSE(
        ChaveAcessoValida(MontarChaveAcesso(35, QDateTime(), u"12345678000195"_s, 1, 123, 1, 1, 58)));
}

TEST(ChaveAcesso, EmitentePessoaFisica)
{
    // Series 920-969 carry a CPF in positions 10-20.
    const QString chave = MontarChaveAcesso(35, Marco2019(), u"123.456.789-09"_s, 920, 5, 1, 7, 58);
    EXPECT_EQ(chave.mid(6, 3), u"000"_s);
    EXPECT_EQ(chave.mid(9, 11), u"12345678909"_s);
    EXPECT_TRUE(ChaveAcessoValida(chave));
    const QString foraDaFaixa = MontarChaveAcesso(35, Marco2019(), u"123.456.789-09"_s, 919, 5, 1, 7, 58);
    EXPECT_FALSE(ChaveAcessoValida(foraDaFaixa));
}

TEST(ChaveAcesso, CodigoNumerico)
{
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
    EXPECT_EQ(MontarChaveAcesso(35, Marco2019(), u"12345678000195"_s, 1, 123, 1, -2, 58).mid(35, 8),
              u"00000000"_s);
    EXPECT_EQ(MontarChaveAcesso(35, Marco2019(), u"12345678000195"_s, 1, 123, 1, 99999999, 58).mid(35, 8),
              u"99999999"_s);
    try {
        MontarChaveAcesso(35, Marco2019(), u"12345678000195"_s, 1, 123, 1, -3, 58);
        ADD_FAILURE() << "-3 aceito";
    } catch (const EKarvoDFeException& e) {
        EXPECT_EQ(e.Message(), u"Código Numérico inválido, Chave não Gerada"_s);
    }
}

TEST(ChaveAcesso, PartesMaioresQueALarguraFicamComOsPrimeirosDigitos)
{
    const QString chave =
        MontarChaveAcesso(135, Marco2019(), u"123456780001951"_s, 1234, 1234567890, 12, 123456789, 580);
    EXPECT_EQ(chave.left(43), u"1319031234567800019558123123456789112345678"_s);
}

TEST(ChaveAcesso, Modelo59)
{
    // Model 59 keeps its numeric code in positions 38-43.
    const QString chave = MontarChaveAcesso(35, Marco2019(), u"12345678000195"_s, 1, 123, 1, 12345678, 59);
    EXPECT_EQ(ModeloChaveAcesso(chave), u"59"_s);
    EXPECT_EQ(CodigoNumericoChaveAcesso(chave), 345678);
}

TEST(DigitoModulo11, Tabela)
{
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
        EXPECT_EQ(DigitoChaveAcesso(chave), chave.back().unicode() - u'0');
    }
    EXPECT_EQ(CodigoNumericoChaveAcesso(u"43240186933033000100580010000045181240181540"_s), 24018154);
}

} // namespace
