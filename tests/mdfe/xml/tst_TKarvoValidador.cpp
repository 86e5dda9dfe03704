#include <QStringList>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/Estados.h"
#include "mdfe/xml/TKarvoCalcDigito.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "tests/mdfe/xml/ImpressaoQString.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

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
    EXPECT_EQ(CPFValido(c.documento), c.mensagem.isEmpty());
}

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
                      CasoDocumento{u"12ABC678000195"_s, u"CNPJ deve ter 14 dígitos. (Apenas números)"_s},
                      CasoDocumento{QString(), u"CNPJ não pode ser vazio."_s}));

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

    v.IgnorarChar = u" "_s;
    v.AjustarTamanho = false;
    v.setDocumento(u"12 345 678 0001 95"_s);
    EXPECT_TRUE(v.Validar());
}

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
    v.TipoDocto = TKarvoValTipoDocto::docCPF;
    v.setDocumento(u"12345678900"_s);
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), u"CPF inválido... Dígito calculado: 09"_s);
    v.setDocumento(u"11111111111"_s); // not a check-digit message: no suffix
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), u"CPF inválido !"_s);
    EXPECT_EQ(avisos.size(), 3);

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
    c.MultiplicadorFinal = 11;
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 9 * 2 + 8 * 3 + 7 * 4 + 6 * 5 + 5 * 6 + 4 * 7 + 3 * 8 + 2 * 9 + 1 * 10);
    EXPECT_EQ(c.DigitoFinal(), 0);

    c.MultiplicadorInicial = 5;
    c.MultiplicadorFinal = 3; // no cycle possible: every weight is 5
    c.Documento = u"11"_s;
    c.Calcular();
    EXPECT_EQ(c.SomaDigitos(), 10);
}

} // namespace
