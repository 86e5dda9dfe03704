// Enumerations of the manifest: codes of every value in both directions, the
// failure rules of the conversions, and the version helpers.

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <QLocale>

#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TiposMDFe.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// One enumeration with the codes of its values in declaration order, written
// out here independently of the model's own tables.
struct TCasoEnum
{
    // GoogleTest name of the instantiated test, taken by the name generator below.
    std::string Nome;
    // Each enumerator is stored as int, so a single TCasoEnum type can hold every enumeration.
    std::vector<std::pair<int, QString>> Valores; // enumerator as int, code
    // Size of the model's own TCodigosEnum table, compared with the listed count so an enumerator
    // added without a case here is caught.
    std::size_t TamanhoTabela;
    // The lambdas capture the enumeration type E, which lets the non-template tests call the typed
    // conversions.
    std::function<QString(int)> ParaCodigo;
    std::function<int(const QString&, bool*)> DeCodigo;
};

// The cast to int and back in the lambdas assumes each listed int came from an enumerator of E.
// Nothing else is stored, so the lambdas hold no state.
template <typename E>
TCasoEnum Caso(const std::string& nome, std::initializer_list<std::pair<E, QString>> valores)
{
    TCasoEnum caso;
    caso.Nome = nome;
    for (const auto& [valor, codigo] : valores)
        caso.Valores.emplace_back(static_cast<int>(valor), codigo);
    caso.TamanhoTabela = TCodigosEnum<E>::Tabela.size();
    caso.ParaCodigo = [](int valor) { return ::ParaCodigo(static_cast<E>(valor)); };
    caso.DeCodigo = [](const QString& codigo, bool* ok) { return static_cast<int>(::DeCodigo<E>(codigo, ok)); };
    return caso;
}

// Each list must follow declaration order with the first enumerator first, since
// ListaTodosOsValoresNaOrdemDeDeclaracao checks that the i-th pair has value i. Codes are text:
// padded ones such as "01" are distinct from "1". Some enumerations, such as TTipoValePedMDFe,
// TCategCombVeicMDFe and TTipoAntecipMDFe, list "" as the code of their first value.
std::vector<TCasoEnum> TodasAsEnumeracoes()
{
    return {
        Caso<TpcnTipoAmbiente>("TpcnTipoAmbiente", {{TpcnTipoAmbiente::taProducao, u"1"_s},
                                                     {TpcnTipoAmbiente::taHomologacao, u"2"_s}}),
        Caso<TTpEmitenteMDFe>("TTpEmitenteMDFe", {{TTpEmitenteMDFe::teTransportadora, u"1"_s},
                                                   {TTpEmitenteMDFe::teTranspCargaPropria, u"2"_s},
                                                   {TTpEmitenteMDFe::teTranspCTeGlobalizado, u"3"_s}}),
        Caso<TTransportadorMDFe>("TTransportadorMDFe", {{TTransportadorMDFe::ttNenhum, u"0"_s},
                                                         {TTransportadorMDFe::ttETC, u"1"_s},
                                                         {TTransportadorMDFe::ttTAC, u"2"_s},
                                                         {TTransportadorMDFe::ttCTC, u"3"_s}}),
        Caso<TModalMDFe>("TModalMDFe", {{TModalMDFe::moRodoviario, u"1"_s},
                                         {TModalMDFe::moAereo, u"2"_s},
                                         {TModalMDFe::moAquaviario, u"3"_s},
                                         {TModalMDFe::moFerroviario, u"4"_s}}),
        Caso<TpcnTipoEmissao>("TpcnTipoEmissao", {{TpcnTipoEmissao::teNormal, u"1"_s},
                                                   {TpcnTipoEmissao::teContingencia, u"2"_s},
                                                   {TpcnTipoEmissao::teSCAN, u"3"_s},
                                                   {TpcnTipoEmissao::teDPEC, u"4"_s},
                                                   {TpcnTipoEmissao::teFSDA, u"5"_s},
                                                   {TpcnTipoEmissao::teSVCAN, u"6"_s},
                                                   {TpcnTipoEmissao::teSVCRS, u"7"_s},
                                                   {TpcnTipoEmissao::teSVCSP, u"8"_s},
                                                   {TpcnTipoEmissao::teOffLine, u"9"_s}}),
        Caso<TpcnProcessoEmissao>("TpcnProcessoEmissao",
                                  {{TpcnProcessoEmissao::peAplicativoContribuinte, u"0"_s},
                                   {TpcnProcessoEmissao::peAvulsaFisco, u"1"_s},
                                   {TpcnProcessoEmissao::peAvulsaContribuinte, u"2"_s},
                                   {TpcnProcessoEmissao::peContribuinteAplicativoFisco, u"3"_s}}),
        Caso<TIndicador>("TIndicador", {{TIndicador::tiSim, u"1"_s}, {TIndicador::tiNao, u"0"_s}}),
        Caso<TpcteTipoRodado>("TpcteTipoRodado", {{TpcteTipoRodado::trNaoAplicavel, u"00"_s},
                                                   {TpcteTipoRodado::trTruck, u"01"_s},
                                                   {TpcteTipoRodado::trToco, u"02"_s},
                                                   {TpcteTipoRodado::trCavaloMecanico, u"03"_s},
                                                   {TpcteTipoRodado::trVAN, u"04"_s},
                                                   {TpcteTipoRodado::trUtilitario, u"05"_s},
                                                   {TpcteTipoRodado::trOutros, u"06"_s}}),
        Caso<TpcteTipoCarroceria>("TpcteTipoCarroceria", {{TpcteTipoCarroceria::tcNaoAplicavel, u"00"_s},
                                                           {TpcteTipoCarroceria::tcAberta, u"01"_s},
                                                           {TpcteTipoCarroceria::tcFechada, u"02"_s},
                                                           {TpcteTipoCarroceria::tcGraneleira, u"03"_s},
                                                           {TpcteTipoCarroceria::tcPortaContainer, u"04"_s},
                                                           {TpcteTipoCarroceria::tcSider, u"05"_s}}),
        Caso<TpcteProp>("TpcteProp", {{TpcteProp::tpTACAgregado, u"0"_s},
                                       {TpcteProp::tpTACIndependente, u"1"_s},
                                       {TpcteProp::tpOutros, u"2"_s}}),
        Caso<TTipoNavegacao>("TTipoNavegacao",
                             {{TTipoNavegacao::tnInterior, u"0"_s}, {TTipoNavegacao::tnCabotagem, u"1"_s}}),
        Caso<TpcnUnidCarga>("TpcnUnidCarga", {{TpcnUnidCarga::ucContainer, u"1"_s},
                                               {TpcnUnidCarga::ucULD, u"2"_s},
                                               {TpcnUnidCarga::ucPallet, u"3"_s},
                                               {TpcnUnidCarga::ucOutros, u"4"_s}}),
        Caso<TpcnUnidTransp>("TpcnUnidTransp", {{TpcnUnidTransp::utRodoTracao, u"1"_s},
                                                 {TpcnUnidTransp::utRodoReboque, u"2"_s},
                                                 {TpcnUnidTransp::utNavio, u"3"_s},
                                                 {TpcnUnidTransp::utBalsa, u"4"_s},
                                                 {TpcnUnidTransp::utAeronave, u"5"_s},
                                                 {TpcnUnidTransp::utVagao, u"6"_s},
                                                 {TpcnUnidTransp::utOutros, u"7"_s}}),
        Caso<TRspSegMDFe>("TRspSegMDFe",
                          {{TRspSegMDFe::rsEmitente, u"1"_s}, {TRspSegMDFe::rsTomadorServico, u"2"_s}}),
        Caso<TUnidMed>("TUnidMed", {{TUnidMed::uM3, u"00"_s},
                                     {TUnidMed::uKG, u"01"_s},
                                     {TUnidMed::uTON, u"02"_s},
                                     {TUnidMed::uUNIDADE, u"03"_s},
                                     {TUnidMed::uLITROS, u"04"_s},
                                     {TUnidMed::uMMBTU, u"05"_s}}),
        Caso<TVersaoMDFe>("TVersaoMDFe", {{TVersaoMDFe::ve100, u"1.00"_s}, {TVersaoMDFe::ve300, u"3.00"_s}}),
        Caso<TTipoCargaMDFe>("TTipoCargaMDFe", {{TTipoCargaMDFe::tcgGranelSolido, u"01"_s},
                                                {TTipoCargaMDFe::tcgGranelLiquido, u"02"_s},
                                                {TTipoCargaMDFe::tcgFrigorificada, u"03"_s},
                                                {TTipoCargaMDFe::tcgConteinerizada, u"04"_s},
                                                {TTipoCargaMDFe::tcgCargaGeral, u"05"_s},
                                                {TTipoCargaMDFe::tcgNeogranel, u"06"_s},
                                                {TTipoCargaMDFe::tcgPerigosaGranelSolido, u"07"_s},
                                                {TTipoCargaMDFe::tcgPerigosaGranelLiquido, u"08"_s},
                                                {TTipoCargaMDFe::tcgPerigosaFrigorificada, u"09"_s},
                                                {TTipoCargaMDFe::tcgPerigosaConteinerizada, u"10"_s},
                                                {TTipoCargaMDFe::tcgPerigosaCargaGeral, u"11"_s},
                                                {TTipoCargaMDFe::tcgGranelPressurizada, u"12"_s}}),
        Caso<TTipoValePedMDFe>("TTipoValePedMDFe", {{TTipoValePedMDFe::tvpNenhum, u""_s},
                                                    {TTipoValePedMDFe::tvpTAG, u"01"_s},
                                                    {TTipoValePedMDFe::tvpLeituraPlaca, u"04"_s}}),
        Caso<TCategCombVeicMDFe>("TCategCombVeicMDFe", {{TCategCombVeicMDFe::ccvNenhuma, u""_s},
                                                        {TCategCombVeicMDFe::ccv02, u"02"_s},
                                                        {TCategCombVeicMDFe::ccv04, u"04"_s},
                                                        {TCategCombVeicMDFe::ccv06, u"06"_s},
                                                        {TCategCombVeicMDFe::ccv07, u"07"_s},
                                                        {TCategCombVeicMDFe::ccv08, u"08"_s},
                                                        {TCategCombVeicMDFe::ccv10, u"10"_s},
                                                        {TCategCombVeicMDFe::ccv11, u"11"_s},
                                                        {TCategCombVeicMDFe::ccv12, u"12"_s},
                                                        {TCategCombVeicMDFe::ccv13, u"13"_s},
                                                        {TCategCombVeicMDFe::ccv14, u"14"_s}}),
        Caso<TTipoCompMDFe>("TTipoCompMDFe", {{TTipoCompMDFe::tcpValePedagio, u"01"_s},
                                              {TTipoCompMDFe::tcpImpostos, u"02"_s},
                                              {TTipoCompMDFe::tcpDespesas, u"03"_s},
                                              {TTipoCompMDFe::tcpFrete, u"04"_s},
                                              {TTipoCompMDFe::tcpOutros, u"99"_s}}),
        Caso<TIndPagMDFe>("TIndPagMDFe", {{TIndPagMDFe::ipVista, u"0"_s}, {TIndPagMDFe::ipPrazo, u"1"_s}}),
        Caso<TTipoAntecipMDFe>("TTipoAntecipMDFe", {{TTipoAntecipMDFe::tanNenhum, u""_s},
                                                    {TTipoAntecipMDFe::tanNaoPermite, u"0"_s},
                                                    {TTipoAntecipMDFe::tanPermite, u"1"_s},
                                                    {TTipoAntecipMDFe::tanPermiteConfirmacao, u"2"_s}}),
    };
}

// Parameterized over TodasAsEnumeracoes, so every check below runs for each enumeration.
class Enumeracao : public testing::TestWithParam<TCasoEnum>
{
};

// Matching the table size first makes a missing or extra case fail here instead of being silently
// skipped. The loop then proves the enumerators are exactly 0 to n-1. For example, TIndicador
// lists tiSim then tiNao, so tiSim must be 0.
TEST_P(Enumeracao, ListaTodosOsValoresNaOrdemDeDeclaracao)
{
    const TCasoEnum& caso = GetParam();
    ASSERT_EQ(caso.Valores.size(), caso.TamanhoTabela);
    // The first listed value is the first enumerator (the initial value).
    for (std::size_t i = 0; i < caso.Valores.size(); ++i)
        EXPECT_EQ(caso.Valores[i].first, static_cast<int>(i)) << caso.Valores[i].second.toStdString();
}

TEST_P(Enumeracao, CodigoDeCadaValor)
{
    // Each value must map to exactly the listed code, with zero padding kept.
    for (const auto& [valor, codigo] : GetParam().Valores)
        EXPECT_EQ(GetParam().ParaCodigo(valor), codigo);
}

TEST_P(Enumeracao, ValorDeCadaCodigo)
{
    for (const auto& [valor, codigo] : GetParam().Valores) {
        // ok starts false, so the test sees DeCodigo actually set it to true.
        bool ok = false;
        EXPECT_EQ(GetParam().DeCodigo(codigo, &ok), valor) << codigo.toStdString();
        EXPECT_TRUE(ok) << codigo.toStdString();
    }
}

// Unknown text must fall back to the first enumerator and report failure. Reading never leaves an
// out-of-range value.
TEST_P(Enumeracao, CodigoDesconhecidoDaOPrimeiroValorSemOk)
{
    const int primeiro = GetParam().Valores.front().first;
    // These inputs test exact matching: no trimming of " 1" or "1 ", no numeric reading of "1.0"
    // or "-1", and no stopping at the NUL in "3\0", which has length 2.
    const QString codigos[] = {u""_s, u"x"_s, u"99"_s, u"-1"_s, u" 1"_s, u"1 "_s, u"1.0"_s, QString(u"3"_s + u'\0')};
    for (const QString& codigo : codigos) {
        // "3" is a valid code of several enumerations; skip the inputs that are.
        bool valido = false;
        // For example, "99" is tcpOutros's code in TTipoCompMDFe and "" is the first code of
        // TTipoAntecipMDFe. Those inputs are valid there and are skipped.
        for (const auto& par : GetParam().Valores)
            valido = valido || par.second == codigo;
        if (valido)
            continue;
        // ok starts true, so only an explicit write of false passes.
        bool ok = true;
        EXPECT_EQ(GetParam().DeCodigo(codigo, &ok), primeiro) << codigo.toStdString();
        EXPECT_FALSE(ok) << codigo.toStdString();
        // Callers that do not ask for the flag get the same value.
        EXPECT_EQ(GetParam().DeCodigo(codigo, nullptr), primeiro);
    }
}

// Because the enumerators are 0 to n-1, the value n is the first one past the table. Both it and
// 255 must give an empty QString instead of a code.
TEST_P(Enumeracao, ValorForaDaTabelaNaoTemCodigo)
{
    EXPECT_EQ(GetParam().ParaCodigo(static_cast<int>(GetParam().Valores.size())), QString());
    EXPECT_EQ(GetParam().ParaCodigo(255), QString());
}

// ValuesIn copies the vector built once. The lambda names each instance after the enumeration.
INSTANTIATE_TEST_SUITE_P(TodasAsEnumeracoes, Enumeracao, testing::ValuesIn(TodasAsEnumeracoes()),
                         [](const testing::TestParamInfo<TCasoEnum>& info) { return info.param.Nome; });

// Exact text is required in both directions, so the "05" and "5" results differ.
TEST(Codigos, CasosDoManifesto)
{
    bool ok = false;
    EXPECT_EQ(DeCodigo<TUnidMed>(u"05", &ok), TUnidMed::uMMBTU);
    EXPECT_TRUE(ok);
    EXPECT_EQ(DeCodigo<TUnidMed>(u"5", &ok), TUnidMed::uM3);
    EXPECT_FALSE(ok);
    EXPECT_EQ(DeCodigo<TIndicador>(u"1", &ok), TIndicador::tiSim);
    EXPECT_TRUE(ok);
    // Modal "7" is unknown, so the result is moRodoviario, the first enumerator.
    EXPECT_EQ(DeCodigo<TModalMDFe>(u"7", &ok), TModalMDFe::moRodoviario);
    EXPECT_FALSE(ok);
    // The toll-voucher types 02 (coupon) and 03 (card) no longer exist: they
    // read as not informed.
    EXPECT_EQ(DeCodigo<TTipoValePedMDFe>(u"02", &ok), TTipoValePedMDFe::tvpNenhum);
    EXPECT_FALSE(ok);
    // For TTipoAntecipMDFe, "" is a listed code and not an unknown one, so ok is true.
    EXPECT_EQ(DeCodigo<TTipoAntecipMDFe>(u"", &ok), TTipoAntecipMDFe::tanNenhum);
    EXPECT_TRUE(ok);
}

// ---------------------------------------------------------------- version helpers

TEST(Versao, TextoEDecimalDeCadaVersao)
{
    EXPECT_EQ(VersaoMDFeParaTexto(TVersaoMDFe::ve100), u"1.00"_s);
    EXPECT_EQ(VersaoMDFeParaTexto(TVersaoMDFe::ve300), u"3.00"_s);
    // 9 is outside the enumeration, so it gives an empty text and, below, the decimal 0.0.
    EXPECT_EQ(VersaoMDFeParaTexto(static_cast<TVersaoMDFe>(9)), QString());
    EXPECT_EQ(VersaoMDFeParaDecimal(TVersaoMDFe::ve100), 1.0);
    EXPECT_EQ(VersaoMDFeParaDecimal(TVersaoMDFe::ve300), 3.0);
    EXPECT_EQ(VersaoMDFeParaDecimal(static_cast<TVersaoMDFe>(9)), 0.0);
}

// One decimal version number, the version it should give, and whether the conversion should report
// success.
struct TCasoDecimal
{
    double Numero;
    TVersaoMDFe Versao;
    bool Ok;
};

class VersaoDeDecimal : public testing::TestWithParam<TCasoDecimal>
{
};

TEST_P(VersaoDeDecimal, Converte)
{
    // ok starts at the opposite of the expected result, so the test passes only if
    // DecimalParaVersaoMDFe writes it.
    bool ok = !GetParam().Ok;
    EXPECT_EQ(DecimalParaVersaoMDFe(GetParam().Numero, &ok), GetParam().Versao);
    EXPECT_EQ(ok, GetParam().Ok);
    // Without a flag pointer the returned version must be the same.
    EXPECT_EQ(DecimalParaVersaoMDFe(GetParam().Numero), GetParam().Versao);
}

// Only exactly 1.0 and 3.0 are accepted. 3.0000001 and 2.9999999 fail, so no tolerance is applied
// at that scale. Every failure, including 2.0, a negative, NaN and infinity, returns ve100 with ok
// false.
INSTANTIATE_TEST_SUITE_P(
    Numeros, VersaoDeDecimal,
    testing::Values(TCasoDecimal{1.0, TVersaoMDFe::ve100, true}, TCasoDecimal{3.0, TVersaoMDFe::ve300, true},
                    TCasoDecimal{0.0, TVersaoMDFe::ve100, false}, TCasoDecimal{2.0, TVersaoMDFe::ve100, false},
                    TCasoDecimal{3.0000001, TVersaoMDFe::ve100, false},
                    TCasoDecimal{2.9999999, TVersaoMDFe::ve100, false},
                    TCasoDecimal{-3.0, TVersaoMDFe::ve100, false},
                    TCasoDecimal{std::numeric_limits<double>::quiet_NaN(), TVersaoMDFe::ve100, false},
                    TCasoDecimal{std::numeric_limits<double>::infinity(), TVersaoMDFe::ve100, false}));

// For every valid modal, the modal's version text equals the manifest version text.
TEST(Versao, VersaoDoModal)
{
    const TModalMDFe modais[] = {TModalMDFe::moRodoviario, TModalMDFe::moAereo, TModalMDFe::moAquaviario,
                                 TModalMDFe::moFerroviario};
    for (TModalMDFe modal : modais) {
        EXPECT_EQ(VersaoModalMDFe(TVersaoMDFe::ve100, modal), u"1.00"_s);
        EXPECT_EQ(VersaoModalMDFe(TVersaoMDFe::ve300, modal), u"3.00"_s);
        // 5 lies outside TVersaoMDFe, so the text is empty whatever the modal.
        EXPECT_EQ(VersaoModalMDFe(static_cast<TVersaoMDFe>(5), modal), QString());
    }
    // Cast 4 is one past moFerroviario, since the enumerators are 0 to 3 as checked above. A valid
    // version still gives empty text for an invalid modal.
    EXPECT_EQ(VersaoModalMDFe(TVersaoMDFe::ve300, static_cast<TModalMDFe>(4)), QString());
    EXPECT_EQ(VersaoModalMDFe(TVersaoMDFe::ve100, static_cast<TModalMDFe>(200)), QString());
}

struct TCasoVersaoStr
{
    double Versao;
    const char16_t* Esperado;
};

class VersaoStr : public testing::TestWithParam<TCasoVersaoStr>
{
};

// VersaoStr reads versao and builds the attribute text with two decimals.
TEST_P(VersaoStr, TextoDoAtributo)
{
    TinfMDFe inf;
    inf.versao = GetParam().Versao;
    EXPECT_EQ(inf.VersaoStr(), QString::fromUtf16(GetParam().Esperado));
}

// A comma-decimal locale must not change the attribute.
TEST_P(VersaoStr, IgnoraOIdiomaDoUsuario)
{
    // QLocale() copies the current default so it can be restored. The default is process-wide, so
    // it is reset before the expectation, leaving later tests unaffected.
    const QLocale anterior;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TinfMDFe inf;
    inf.versao = GetParam().Versao;
    const QString texto = inf.VersaoStr();
    QLocale::setDefault(anterior);
    EXPECT_EQ(texto, QString::fromUtf16(GetParam().Esperado));
}

INSTANTIATE_TEST_SUITE_P(Versoes, VersaoStr,
                         testing::Values(TCasoVersaoStr{0.0, u"versao=\"1.00\""},
                                         TCasoVersaoStr{-3.0, u"versao=\"1.00\""},
                                         TCasoVersaoStr{std::nan(""), u"versao=\"1.00\""},
                                         TCasoVersaoStr{1.0, u"versao=\"1.00\""},
                                         TCasoVersaoStr{3.0, u"versao=\"3.00\""},
                                         TCasoVersaoStr{3.1, u"versao=\"3.10\""},
                                         TCasoVersaoStr{0.5, u"versao=\"0.50\""},
                                         TCasoVersaoStr{1234.5, u"versao=\"1234.50\""},
                                         TCasoVersaoStr{2.999, u"versao=\"3.00\""}));

} // namespace
