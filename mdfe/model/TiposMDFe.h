#pragma once

// Enumerations of the manifest and their codes in the XML.
//
// Every enumeration is a one-byte scoped enum declared in the order of its
// values; the first enumerator is the initial value of a field of that type
// and the result of a failed conversion from a code. The code table of each
// enumeration (TCodigosEnum<E>::Tabela) lists every value with its code in that
// order, and the generic ParaCodigo/DeCodigo conversions work from it. An
// enumerator whose code is the empty text means "not informed" and is never
// written.

#include <array>
#include <cstdint>
#include <string_view>

#include <QString>
#include <QStringView>

// Environment the manifest is issued in.
enum class TpcnTipoAmbiente : std::uint8_t { taProducao, taHomologacao };

// Kind of emitter: a carrier, a shipper carrying its own cargo, or a carrier
// covering a consolidated (global) CT-e.
enum class TTpEmitenteMDFe : std::uint8_t { teTransportadora, teTranspCargaPropria, teTranspCTeGlobalizado };

// Kind of road carrier; ttNenhum means not informed.
enum class TTransportadorMDFe : std::uint8_t { ttNenhum, ttETC, ttTAC, ttCTC };

// Transport modal.
enum class TModalMDFe : std::uint8_t { moRodoviario, moAereo, moAquaviario, moFerroviario };

// Issue form (normal or one of the contingency forms).
enum class TpcnTipoEmissao : std::uint8_t
{
    teNormal,
    teContingencia,
    teSCAN,
    teDPEC,
    teFSDA,
    teSVCAN,
    teSVCRS,
    teSVCSP,
    teOffLine
};

// Process that issued the manifest.
enum class TpcnProcessoEmissao : std::uint8_t
{
    peAplicativoContribuinte,
    peAvulsaFisco,
    peAvulsaContribuinte,
    peContribuinteAplicativoFisco
};

// Yes/no indicator. Note the order: tiSim (code "1") comes first.
enum class TIndicador : std::uint8_t { tiSim, tiNao };

// Kind of wheel set of the traction vehicle.
enum class TpcteTipoRodado : std::uint8_t
{
    trNaoAplicavel,
    trTruck,
    trToco,
    trCavaloMecanico,
    trVAN,
    trUtilitario,
    trOutros
};

// Kind of body of a vehicle.
enum class TpcteTipoCarroceria : std::uint8_t
{
    tcNaoAplicavel,
    tcAberta,
    tcFechada,
    tcGraneleira,
    tcPortaContainer,
    tcSider
};

// Kind of vehicle owner when the owner is not the emitter.
enum class TpcteProp : std::uint8_t { tpTACAgregado, tpTACIndependente, tpOutros };

// Kind of waterway navigation.
enum class TTipoNavegacao : std::uint8_t { tnInterior, tnCabotagem };

// Kind of cargo unit.
enum class TpcnUnidCarga : std::uint8_t { ucContainer, ucULD, ucPallet, ucOutros };

// Kind of transport unit.
enum class TpcnUnidTransp : std::uint8_t
{
    utRodoTracao,
    utRodoReboque,
    utNavio,
    utBalsa,
    utAeronave,
    utVagao,
    utOutros
};

// Party responsible for the cargo insurance.
enum class TRspSegMDFe : std::uint8_t { rsEmitente, rsTomadorServico };

// Unit of measure of the cargo weight.
enum class TUnidMed : std::uint8_t { uM3, uKG, uTON, uUNIDADE, uLITROS, uMMBTU };

// Type of cargo of the predominant product.
enum class TTipoCargaMDFe : std::uint8_t
{
    tcgGranelSolido,
    tcgGranelLiquido,
    tcgFrigorificada,
    tcgConteinerizada,
    tcgCargaGeral,
    tcgNeogranel,
    tcgPerigosaGranelSolido,
    tcgPerigosaGranelLiquido,
    tcgPerigosaFrigorificada,
    tcgPerigosaConteinerizada,
    tcgPerigosaCargaGeral,
    tcgGranelPressurizada
};

// Type of a toll voucher; tvpNenhum (empty code) means not informed.
enum class TTipoValePedMDFe : std::uint8_t
{
    tvpNenhum,
    tvpTAG,
    tvpLeituraPlaca
};

// Vehicle category (number of axles) of the toll vouchers; ccvNenhuma (empty
// code) means not informed.
enum class TCategCombVeicMDFe : std::uint8_t
{
    ccvNenhuma,
    ccv02,
    ccv04,
    ccv06,
    ccv07,
    ccv08,
    ccv10,
    ccv11,
    ccv12,
    ccv13,
    ccv14
};

// Component of a freight payment.
enum class TTipoCompMDFe : std::uint8_t
{
    tcpValePedagio,
    tcpImpostos,
    tcpDespesas,
    tcpFrete,
    tcpOutros
};

// Form of a freight payment: cash or instalments.
enum class TIndPagMDFe : std::uint8_t
{
    ipVista,
    ipPrazo
};

// Whether the instalments of a payment may be anticipated; tanNenhum (empty
// code) means not informed.
enum class TTipoAntecipMDFe : std::uint8_t
{
    tanNenhum,
    tanNaoPermite,
    tanPermite,
    tanPermiteConfirmacao
};

// Layout version of the manifest.
enum class TVersaoMDFe : std::uint8_t { ve100, ve300 };

// One value of an enumeration with its code in the XML.
template <typename E>
struct TCodigoEnum
{
    E Valor;
    std::u16string_view Codigo;
};

// Code table of an enumeration, in declaration order. Specialised below for
// every enumeration of the manifest.
template <typename E>
struct TCodigosEnum;

template <>
struct TCodigosEnum<TpcnTipoAmbiente>
{
    using E = TpcnTipoAmbiente;
    static constexpr std::array<TCodigoEnum<E>, 2> Tabela{{
        {E::taProducao, u"1"},
        {E::taHomologacao, u"2"},
    }};
};

template <>
struct TCodigosEnum<TTpEmitenteMDFe>
{
    using E = TTpEmitenteMDFe;
    static constexpr std::array<TCodigoEnum<E>, 3> Tabela{{
        {E::teTransportadora, u"1"},
        {E::teTranspCargaPropria, u"2"},
        {E::teTranspCTeGlobalizado, u"3"},
    }};
};

template <>
struct TCodigosEnum<TTransportadorMDFe>
{
    using E = TTransportadorMDFe;
    static constexpr std::array<TCodigoEnum<E>, 4> Tabela{{
        {E::ttNenhum, u"0"},
        {E::ttETC, u"1"},
        {E::ttTAC, u"2"},
        {E::ttCTC, u"3"},
    }};
};

template <>
struct TCodigosEnum<TModalMDFe>
{
    using E = TModalMDFe;
    static constexpr std::array<TCodigoEnum<E>, 4> Tabela{{
        {E::moRodoviario, u"1"},
        {E::moAereo, u"2"},
        {E::moAquaviario, u"3"},
        {E::moFerroviario, u"4"},
    }};
};

template <>
struct TCodigosEnum<TpcnTipoEmissao>
{
    using E = TpcnTipoEmissao;
    static constexpr std::array<TCodigoEnum<E>, 9> Tabela{{
        {E::teNormal, u"1"},
        {E::teContingencia, u"2"},
        {E::teSCAN, u"3"},
        {E::teDPEC, u"4"},
        {E::teFSDA, u"5"},
        {E::teSVCAN, u"6"},
        {E::teSVCRS, u"7"},
        {E::teSVCSP, u"8"},
        {E::teOffLine, u"9"},
    }};
};

template <>
struct TCodigosEnum<TpcnProcessoEmissao>
{
    using E = TpcnProcessoEmissao;
    static constexpr std::array<TCodigoEnum<E>, 4> Tabela{{
        {E::peAplicativoContribuinte, u"0"},
        {E::peAvulsaFisco, u"1"},
        {E::peAvulsaContribuinte, u"2"},
        {E::peContribuinteAplicativoFisco, u"3"},
    }};
};

template <>
struct TCodigosEnum<TIndicador>
{
    using E = TIndicador;
    static constexpr std::array<TCodigoEnum<E>, 2> Tabela{{
        {E::tiSim, u"1"},
        {E::tiNao, u"0"},
    }};
};

template <>
struct TCodigosEnum<TpcteTipoRodado>
{
    using E = TpcteTipoRodado;
    static constexpr std::array<TCodigoEnum<E>, 7> Tabela{{
        {E::trNaoAplicavel, u"00"},
        {E::trTruck, u"01"},
        {E::trToco, u"02"},
        {E::trCavaloMecanico, u"03"},
        {E::trVAN, u"04"},
        {E::trUtilitario, u"05"},
        {E::trOutros, u"06"},
    }};
};

template <>
struct TCodigosEnum<TpcteTipoCarroceria>
{
    using E = TpcteTipoCarroceria;
    static constexpr std::array<TCodigoEnum<E>, 6> Tabela{{
        {E::tcNaoAplicavel, u"00"},
        {E::tcAberta, u"01"},
        {E::tcFechada, u"02"},
        {E::tcGraneleira, u"03"},
        {E::tcPortaContainer, u"04"},
        {E::tcSider, u"05"},
    }};
};

template <>
struct TCodigosEnum<TpcteProp>
{
    using E = TpcteProp;
    static constexpr std::array<TCodigoEnum<E>, 3> Tabela{{
        {E::tpTACAgregado, u"0"},
        {E::tpTACIndependente, u"1"},
        {E::tpOutros, u"2"},
    }};
};

template <>
struct TCodigosEnum<TTipoNavegacao>
{
    using E = TTipoNavegacao;
    static constexpr std::array<TCodigoEnum<E>, 2> Tabela{{
        {E::tnInterior, u"0"},
        {E::tnCabotagem, u"1"},
    }};
};

template <>
struct TCodigosEnum<TpcnUnidCarga>
{
    using E = TpcnUnidCarga;
    static constexpr std::array<TCodigoEnum<E>, 4> Tabela{{
        {E::ucContainer, u"1"},
        {E::ucULD, u"2"},
        {E::ucPallet, u"3"},
        {E::ucOutros, u"4"},
    }};
};

template <>
struct TCodigosEnum<TpcnUnidTransp>
{
    using E = TpcnUnidTransp;
    static constexpr std::array<TCodigoEnum<E>, 7> Tabela{{
        {E::utRodoTracao, u"1"},
        {E::utRodoReboque, u"2"},
        {E::utNavio, u"3"},
        {E::utBalsa, u"4"},
        {E::utAeronave, u"5"},
        {E::utVagao, u"6"},
        {E::utOutros, u"7"},
    }};
};

template <>
struct TCodigosEnum<TRspSegMDFe>
{
    using E = TRspSegMDFe;
    static constexpr std::array<TCodigoEnum<E>, 2> Tabela{{
        {E::rsEmitente, u"1"},
        {E::rsTomadorServico, u"2"},
    }};
};

template <>
struct TCodigosEnum<TUnidMed>
{
    using E = TUnidMed;
    static constexpr std::array<TCodigoEnum<E>, 6> Tabela{{
        {E::uM3, u"00"},
        {E::uKG, u"01"},
        {E::uTON, u"02"},
        {E::uUNIDADE, u"03"},
        {E::uLITROS, u"04"},
        {E::uMMBTU, u"05"},
    }};
};

template <> struct TCodigosEnum<TTipoCargaMDFe>
{
    using E = TTipoCargaMDFe;
    static constexpr std::array<TCodigoEnum<E>, 12> Tabela{{
        {E::tcgGranelSolido, u"01"},
        {E::tcgGranelLiquido, u"02"},
        {E::tcgFrigorificada, u"03"},
        {E::tcgConteinerizada, u"04"},
        {E::tcgCargaGeral, u"05"},
        {E::tcgNeogranel, u"06"},
        {E::tcgPerigosaGranelSolido, u"07"},
        {E::tcgPerigosaGranelLiquido, u"08"},
        {E::tcgPerigosaFrigorificada, u"09"},
        {E::tcgPerigosaConteinerizada, u"10"},
        {E::tcgPerigosaCargaGeral, u"11"},
        {E::tcgGranelPressurizada, u"12"},
    }};
};

template <> struct TCodigosEnum<TTipoValePedMDFe>
{
    using E = TTipoValePedMDFe;
    static constexpr std::array<TCodigoEnum<E>, 3> Tabela{{
        {E::tvpNenhum, u""},
        {E::tvpTAG, u"01"},
        {E::tvpLeituraPlaca, u"04"},
    }};
};

template <> struct TCodigosEnum<TCategCombVeicMDFe>
{
    using E = TCategCombVeicMDFe;
    static constexpr std::array<TCodigoEnum<E>, 11> Tabela{{
        {E::ccvNenhuma, u""},
        {E::ccv02, u"02"},
        {E::ccv04, u"04"},
        {E::ccv06, u"06"},
        {E::ccv07, u"07"},
        {E::ccv08, u"08"},
        {E::ccv10, u"10"},
        {E::ccv11, u"11"},
        {E::ccv12, u"12"},
        {E::ccv13, u"13"},
        {E::ccv14, u"14"},
    }};
};

template <> struct TCodigosEnum<TTipoCompMDFe>
{
    using E = TTipoCompMDFe;
    static constexpr std::array<TCodigoEnum<E>, 5> Tabela{{
        {E::tcpValePedagio, u"01"},
        {E::tcpImpostos, u"02"},
        {E::tcpDespesas, u"03"},
        {E::tcpFrete, u"04"},
        {E::tcpOutros, u"99"},
    }};
};

template <> struct TCodigosEnum<TIndPagMDFe>
{
    using E = TIndPagMDFe;
    static constexpr std::array<TCodigoEnum<E>, 2> Tabela{{
        {E::ipVista, u"0"},
        {E::ipPrazo, u"1"},
    }};
};

template <> struct TCodigosEnum<TTipoAntecipMDFe>
{
    using E = TTipoAntecipMDFe;
    static constexpr std::array<TCodigoEnum<E>, 4> Tabela{{
        {E::tanNenhum, u""},
        {E::tanNaoPermite, u"0"},
        {E::tanPermite, u"1"},
        {E::tanPermiteConfirmacao, u"2"},
    }};
};

template <> struct TCodigosEnum<TVersaoMDFe>
{
    using E = TVersaoMDFe;
    static constexpr std::array<TCodigoEnum<E>, 2> Tabela{{
        {E::ve100, u"1.00"},
        {E::ve300, u"3.00"},
    }};
};

// True for the enumerations that have a code table.
template <typename E>
concept EnumeracaoMDFe = requires { TCodigosEnum<E>::Tabela; };

// Code of an enumerator in the XML; the empty text for a value outside the table.
template <EnumeracaoMDFe E>
QString ParaCodigo(E valor)
{
    for (const auto& item : TCodigosEnum<E>::Tabela) {
        if (item.Valor == valor)
            return QStringView(item.Codigo).toString();
    }
    return {};
}

// Enumerator of a code. Letter case is ignored and the first matching code
// wins. When no code matches, *ok (if given) is false and the result is the
// first enumerator of the table, so callers that ignore the flag get that value.
template <EnumeracaoMDFe E>
E DeCodigo(QStringView codigo, bool* ok = nullptr)
{
    for (const auto& item : TCodigosEnum<E>::Tabela) {
        if (codigo.compare(QStringView(item.Codigo), Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return item.Valor;
        }
    }
    if (ok)
        *ok = false;
    return TCodigosEnum<E>::Tabela.front().Valor;
}

// Version helpers.

// Text of a layout version: "1.00" or "3.00"; empty for a value outside the table.
QString VersaoMDFeParaTexto(TVersaoMDFe versao);

// Number of a layout version: 1.0 or 3.0; 0.0 for a value outside the table.
double VersaoMDFeParaDecimal(TVersaoMDFe versao);

// Layout version of a number: exactly 1.0 gives ve100 and exactly 3.0 gives
// ve300, with *ok true; any other number (0.0 when the version was never set)
// gives ve100 with *ok false, so such a model is written in layout 1.00.
TVersaoMDFe DecimalParaVersaoMDFe(double versao, bool* ok = nullptr);

// Value of the versaoModal attribute of the modal group: the version text when
// the modal is one of the four modals, else the empty text.
QString VersaoModalMDFe(TVersaoMDFe versao, TModalMDFe modal);
