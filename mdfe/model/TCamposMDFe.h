/*
 * Ties each manifest group type to a compile-time tuple of name and member-pointer pairs, so
 * generic code can visit a group's fields in order without naming them. A TCamposDe specialisation
 * supplies the tuple. The GrupoMDFe and ColecaoMDFe concepts tell nested groups and TColecao
 * collections apart from plain fields. ParaCadaCampo unpacks the tuple into calls of a visitor.
 * FaltamCamposNaTabela walks the same tables recursively and compares each table's length with the
 * member count found by aggregate initialisation, so a table that misses a member gives a nonzero
 * result.
 */
#pragma once

// Field tables of the manifest: for every group and collection item of TMDFe,
// the list of its fields in declaration order, each with its name and member
// pointer. Code that must treat every field alike (the JSON mapping, the
// copies and comparisons of the tests) walks these tables instead of naming the
// fields one by one, so a field cannot be forgotten in one place only. The
// names come from the member names themselves (KARVO_CAMPO), and
// FaltamCamposNaTabela<T>() lets a translation unit check at compile time that
// each table lists every member of its group.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "mdfe/model/TMDFe.h"

// One field of a group: its name and its member pointer.
template <typename G, typename M>
struct TCampoMDFe
{
    using Grupo = G;
    using Tipo = M;
    // Views a string literal supplied by KARVO_CAMPO; the literal has static storage, so the view
    // stays valid for the whole program.
    std::u16string_view Nome;
    // obj.*Membro reaches this field in a given group object, for reading, or for writing when obj
    // is not const.
    M G::*Membro;
};

// Deducing G and M from the member pointer gives each entry its own type, which is why the tables
// are tuples and not arrays. KARVO_CAMPO(Tide, cUF) expands to CampoMDFe(u"cUF", &Tide::cUF), with
// the literal joined from u"" and the stringised name.
template <typename G, typename M>
constexpr TCampoMDFe<G, M> CampoMDFe(std::u16string_view nome, M G::*membro)
{
    return {nome, membro};
}

// The field's name is the member's name, spelled once.
#define KARVO_CAMPO(Grupo, membro) CampoMDFe(u"" #membro, &Grupo::membro)

// Field table of a group; specialised for every group type below.
template <typename G>
struct TCamposDe;

// Holds only for types with a TCamposDe specialisation. The primary template is declared but never
// defined, so for any type without a table the requirement is ill-formed and the concept is false
// instead of an error.
template <typename T>
concept GrupoMDFe = requires { TCamposDe<T>::Lista; };

// Primary template: any type not matched by the specialisation below is not a collection.
template <typename T>
struct TEhColecaoMDFe : std::false_type
{
};
// Only the exact type TColecao<I> matches; a cv-qualified form of it would be taken as a plain
// field.
template <typename I>
struct TEhColecaoMDFe<TColecao<I>> : std::true_type
{
};
// FaltamCamposNaTabela relies on this concept and then reaches the item type through the
// collection's value_type.
template <typename T>
concept ColecaoMDFe = TEhColecaoMDFe<T>::value;

// Calls f(campo) for each field of G, in order.
template <GrupoMDFe G, typename F>
constexpr void ParaCadaCampo(F&& f)
{
    // std::apply spreads the tuple into the lambda's pack, and the comma fold calls f once per
    // entry from left to right, so fields are visited in table order. Each call gets a differently
    // typed TCampoMDFe, so f must accept all of them, as a generic lambda does.
    std::apply([&f](const auto&... campo) { (f(campo), ...); }, TCamposDe<G>::Lista);
}

template <GrupoMDFe G>
constexpr std::size_t QuantidadeDeCampos()
{
    // Counts table entries, not members of G; remove_cvref_t is needed because Lista is a const
    // tuple. For Tide the result is 21.
    return std::tuple_size_v<std::remove_cvref_t<decltype(TCamposDe<G>::Lista)>>;
}

// clang-format off
template <> struct TCamposDe<TinfMDFe> {
    // The order of entries here is the order in which ParaCadaCampo visits the fields.
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(TinfMDFe, Id), KARVO_CAMPO(TinfMDFe, versao)};
};
// Item types of collections need tables of their own; the completeness check reaches them through
// the value_type of a TColecao member.
template <> struct TCamposDe<TinfMunCarregaCollectionItem> {
    using G = TinfMunCarregaCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, cMunCarrega), KARVO_CAMPO(G, xMunCarrega)};
};
template <> struct TCamposDe<TinfPercursoCollectionItem> {
    using G = TinfPercursoCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, UFPer)};
};
template <> struct TCamposDe<Tide> {
    using G = Tide;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, cUF), KARVO_CAMPO(G, tpAmb), KARVO_CAMPO(G, tpEmit), KARVO_CAMPO(G, tpTransp),
        KARVO_CAMPO(G, modelo), KARVO_CAMPO(G, serie), KARVO_CAMPO(G, nMDF), KARVO_CAMPO(G, cMDF),
        KARVO_CAMPO(G, cDV), KARVO_CAMPO(G, modal), KARVO_CAMPO(G, dhEmi), KARVO_CAMPO(G, tpEmis),
        KARVO_CAMPO(G, procEmi), KARVO_CAMPO(G, verProc), KARVO_CAMPO(G, UFIni), KARVO_CAMPO(G, UFFim),
        KARVO_CAMPO(G, infMunCarrega), KARVO_CAMPO(G, infPercurso), KARVO_CAMPO(G, dhIniViagem),
        KARVO_CAMPO(G, indCanalVerde), KARVO_CAMPO(G, indCarregaPosterior)};
};
template <> struct TCamposDe<TenderEmit> {
    using G = TenderEmit;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, xLgr), KARVO_CAMPO(G, nro), KARVO_CAMPO(G, xCpl), KARVO_CAMPO(G, xBairro),
        KARVO_CAMPO(G, cMun), KARVO_CAMPO(G, xMun), KARVO_CAMPO(G, CEP), KARVO_CAMPO(G, UF),
        KARVO_CAMPO(G, fone), KARVO_CAMPO(G, email)};
};
// A nested group is listed as a single entry. Its own fields are in its own table, which the check
// visits through that entry.
template <> struct TCamposDe<Temit> {
    using G = Temit;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, CNPJCPF), KARVO_CAMPO(G, IE), KARVO_CAMPO(G, xNome), KARVO_CAMPO(G, xFant),
        KARVO_CAMPO(G, enderEmit)};
};
template <> struct TCamposDe<TinfCIOTCollectionItem> {
    using G = TinfCIOTCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, CIOT), KARVO_CAMPO(G, CNPJCPF)};
};
template <> struct TCamposDe<TinfContrato> {
    using G = TinfContrato;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, NroContrato), KARVO_CAMPO(G, vContratoGlobal)};
};
template <> struct TCamposDe<TinfContratanteCollectionItem> {
    using G = TinfContratanteCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, CNPJCPF), KARVO_CAMPO(G, xNome), KARVO_CAMPO(G, idEstrangeiro),
        KARVO_CAMPO(G, infContrato)};
};
template <> struct TCamposDe<TdispCollectionItem> {
    using G = TdispCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, CNPJForn), KARVO_CAMPO(G, CNPJPg), KARVO_CAMPO(G, nCompra), KARVO_CAMPO(G, vValePed),
        KARVO_CAMPO(G, tpValePed)};
};
template <> struct TCamposDe<TvalePed> {
    using G = TvalePed;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, disp), KARVO_CAMPO(G, categCombVeic)};
};
template <> struct TCamposDe<TCompCollectionItem> {
    using G = TCompCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, tpComp), KARVO_CAMPO(G, vComp), KARVO_CAMPO(G, xComp)};
};
template <> struct TCamposDe<TinfPrazoCollectionItem> {
    using G = TinfPrazoCollectionItem;
    static constexpr auto Lista =
        std::tuple{KARVO_CAMPO(G, nParcela), KARVO_CAMPO(G, dVenc), KARVO_CAMPO(G, vParcela)};
};
template <> struct TCamposDe<TinfBanc> {
    using G = TinfBanc;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, codBanco), KARVO_CAMPO(G, codAgencia), KARVO_CAMPO(G, CNPJIPEF), KARVO_CAMPO(G, PIX)};
};
template <> struct TCamposDe<TinfPagCollectionItem> {
    using G = TinfPagCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, xNome), KARVO_CAMPO(G, CNPJCPF), KARVO_CAMPO(G, idEstrangeiro), KARVO_CAMPO(G, Comp),
        KARVO_CAMPO(G, vContrato), KARVO_CAMPO(G, indAltoDesemp), KARVO_CAMPO(G, indPag),
        KARVO_CAMPO(G, vAdiant), KARVO_CAMPO(G, indAntecipaAdiant), KARVO_CAMPO(G, infPrazo),
        KARVO_CAMPO(G, tpAntecip), KARVO_CAMPO(G, infBanc)};
};
template <> struct TCamposDe<TinfANTT> {
    using G = TinfANTT;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, RNTRC), KARVO_CAMPO(G, infCIOT), KARVO_CAMPO(G, infContratante), KARVO_CAMPO(G, valePed),
        KARVO_CAMPO(G, infPag)};
};
template <> struct TCamposDe<Tprop> {
    using G = Tprop;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, CNPJCPF), KARVO_CAMPO(G, RNTRC), KARVO_CAMPO(G, xNome), KARVO_CAMPO(G, IE),
        KARVO_CAMPO(G, UF), KARVO_CAMPO(G, tpProp)};
};
// Each vehicle table must match its own type's members: the trailer table below has no condutor or
// tpRod entry, unlike TveicTracao's.
template <> struct TCamposDe<TcondutorCollectionItem> {
    using G = TcondutorCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, xNome), KARVO_CAMPO(G, CPF)};
};
template <> struct TCamposDe<TveicTracao> {
    using G = TveicTracao;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, cInt), KARVO_CAMPO(G, placa), KARVO_CAMPO(G, RENAVAM), KARVO_CAMPO(G, tara),
        KARVO_CAMPO(G, capKG), KARVO_CAMPO(G, capM3), KARVO_CAMPO(G, prop), KARVO_CAMPO(G, condutor),
        KARVO_CAMPO(G, tpRod), KARVO_CAMPO(G, tpCar), KARVO_CAMPO(G, UF)};
};
template <> struct TCamposDe<TveicReboqueCollectionItem> {
    using G = TveicReboqueCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, cInt), KARVO_CAMPO(G, placa), KARVO_CAMPO(G, RENAVAM), KARVO_CAMPO(G, tara),
        KARVO_CAMPO(G, capKG), KARVO_CAMPO(G, capM3), KARVO_CAMPO(G, prop), KARVO_CAMPO(G, tpCar),
        KARVO_CAMPO(G, UF)};
};
// Three item types carry only nLacre, yet each is a separate type and needs its own
// specialisation; a table does not carry over from one type to another.
template <> struct TCamposDe<TlacresCollectionItem> {
    using G = TlacresCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, nLacre)};
};
template <> struct TCamposDe<Trodo> {
    using G = Trodo;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, RNTRC), KARVO_CAMPO(G, CIOT), KARVO_CAMPO(G, infANTT), KARVO_CAMPO(G, veicTracao),
        KARVO_CAMPO(G, veicReboque), KARVO_CAMPO(G, valePed), KARVO_CAMPO(G, codAgPorto),
        KARVO_CAMPO(G, lacRodo)};
};
template <> struct TCamposDe<Taereo> {
    using G = Taereo;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, nac), KARVO_CAMPO(G, matr), KARVO_CAMPO(G, nVoo), KARVO_CAMPO(G, cAerEmb),
        KARVO_CAMPO(G, cAerDes), KARVO_CAMPO(G, dVoo)};
};
template <> struct TCamposDe<TinfTermCarregCollectionItem> {
    using G = TinfTermCarregCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, cTermCarreg), KARVO_CAMPO(G, xTermCarreg)};
};
template <> struct TCamposDe<TinfTermDescarregCollectionItem> {
    using G = TinfTermDescarregCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, cTermDescarreg), KARVO_CAMPO(G, xTermDescarreg)};
};
template <> struct TCamposDe<TinfEmbCombCollectionItem> {
    using G = TinfEmbCombCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, cEmbComb), KARVO_CAMPO(G, xBalsa)};
};
template <> struct TCamposDe<TinfUnidCargaVaziaCollectionItem> {
    using G = TinfUnidCargaVaziaCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, idUnidCargaVazia), KARVO_CAMPO(G, tpUnidCargaVazia)};
};
template <> struct TCamposDe<TinfUnidTranspVaziaCollectionItem> {
    using G = TinfUnidTranspVaziaCollectionItem;
    static constexpr auto Lista =
        std::tuple{KARVO_CAMPO(G, idUnidTranspVazia), KARVO_CAMPO(G, tpUnidTranspVazia)};
};
template <> struct TCamposDe<Taquav> {
    using G = Taquav;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, CNPJAgeNav), KARVO_CAMPO(G, irin), KARVO_CAMPO(G, tpEmb), KARVO_CAMPO(G, cEmbar),
        KARVO_CAMPO(G, xEmbar), KARVO_CAMPO(G, nViagem), KARVO_CAMPO(G, cPrtEmb), KARVO_CAMPO(G, cPrtDest),
        KARVO_CAMPO(G, prtTrans), KARVO_CAMPO(G, tpNav), KARVO_CAMPO(G, infTermCarreg),
        KARVO_CAMPO(G, infTermDescarreg), KARVO_CAMPO(G, infEmbComb), KARVO_CAMPO(G, infUnidCargaVazia),
        KARVO_CAMPO(G, infUnidTranspVazia)};
};
template <> struct TCamposDe<TvagCollectionItem> {
    using G = TvagCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, pesoBC), KARVO_CAMPO(G, pesoR), KARVO_CAMPO(G, tpVag), KARVO_CAMPO(G, serie),
        KARVO_CAMPO(G, nVag), KARVO_CAMPO(G, nSeq), KARVO_CAMPO(G, TU)};
};
template <> struct TCamposDe<Tferrov> {
    using G = Tferrov;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, xPref), KARVO_CAMPO(G, dhTrem), KARVO_CAMPO(G, xOri), KARVO_CAMPO(G, xDest),
        KARVO_CAMPO(G, qVag), KARVO_CAMPO(G, vag)};
};
template <> struct TCamposDe<TlacUnidTranspCollectionItem> {
    using G = TlacUnidTranspCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, nLacre)};
};
template <> struct TCamposDe<TlacUnidCargaCollectionItem> {
    using G = TlacUnidCargaCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, nLacre)};
};
template <> struct TCamposDe<TinfUnidCargaCollectionItem> {
    using G = TinfUnidCargaCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, tpUnidCarga), KARVO_CAMPO(G, idUnidCarga), KARVO_CAMPO(G, lacUnidCarga),
        KARVO_CAMPO(G, qtdRat)};
};
template <> struct TCamposDe<TinfUnidTranspCollectionItem> {
    using G = TinfUnidTranspCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, tpUnidTransp), KARVO_CAMPO(G, idUnidTransp), KARVO_CAMPO(G, lacUnidTransp),
        KARVO_CAMPO(G, infUnidCarga), KARVO_CAMPO(G, qtdRat)};
};
template <> struct TCamposDe<TPeriCollectionItem> {
    using G = TPeriCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, nONU), KARVO_CAMPO(G, xNomeAE), KARVO_CAMPO(G, xClaRisco), KARVO_CAMPO(G, grEmb),
        KARVO_CAMPO(G, qTotProd), KARVO_CAMPO(G, qVolTipo)};
};
template <> struct TCamposDe<TinfEntregaParcial> {
    using G = TinfEntregaParcial;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, qtdTotal), KARVO_CAMPO(G, qtdParcial)};
};
template <> struct TCamposDe<TinfCTeCollectionItem> {
    using G = TinfCTeCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, chCTe), KARVO_CAMPO(G, SegCodBarra), KARVO_CAMPO(G, indReentrega),
        KARVO_CAMPO(G, infUnidTransp), KARVO_CAMPO(G, peri), KARVO_CAMPO(G, infEntregaParcial)};
};
template <> struct TCamposDe<TinfCTCollectionItem> {
    using G = TinfCTCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, nCT), KARVO_CAMPO(G, serie), KARVO_CAMPO(G, subser), KARVO_CAMPO(G, dEmi),
        KARVO_CAMPO(G, vCarga), KARVO_CAMPO(G, infUnidTransp)};
};
template <> struct TCamposDe<TinfNFeCollectionItem> {
    using G = TinfNFeCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, chNFe), KARVO_CAMPO(G, SegCodBarra), KARVO_CAMPO(G, indReentrega),
        KARVO_CAMPO(G, infUnidTransp), KARVO_CAMPO(G, peri)};
};
template <> struct TCamposDe<TinfNFCollectionItem> {
    using G = TinfNFCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, CNPJ), KARVO_CAMPO(G, UF), KARVO_CAMPO(G, nNF), KARVO_CAMPO(G, serie),
        KARVO_CAMPO(G, dEmi), KARVO_CAMPO(G, vNF), KARVO_CAMPO(G, PIN), KARVO_CAMPO(G, infUnidTransp)};
};
template <> struct TCamposDe<TinfMDFeTranspCollectionItem> {
    using G = TinfMDFeTranspCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, chMDFe), KARVO_CAMPO(G, indReentrega), KARVO_CAMPO(G, infUnidTransp),
        KARVO_CAMPO(G, peri)};
};
template <> struct TCamposDe<TinfMunDescargaCollectionItem> {
    using G = TinfMunDescargaCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, cMunDescarga), KARVO_CAMPO(G, xMunDescarga), KARVO_CAMPO(G, infCTe),
        KARVO_CAMPO(G, infCT), KARVO_CAMPO(G, infNFe), KARVO_CAMPO(G, infNF), KARVO_CAMPO(G, infMDFeTransp)};
};
template <> struct TCamposDe<TinfDoc> {
    using G = TinfDoc;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, infMunDescarga)};
};
template <> struct TCamposDe<TAverCollectionItem> {
    using G = TAverCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, nAver)};
};
template <> struct TCamposDe<TSegCollectionItem> {
    using G = TSegCollectionItem;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, respSeg), KARVO_CAMPO(G, CNPJCPF), KARVO_CAMPO(G, xSeg), KARVO_CAMPO(G, CNPJ),
        KARVO_CAMPO(G, nApol), KARVO_CAMPO(G, aver)};
};
template <> struct TCamposDe<TinfLocalLotacao> {
    using G = TinfLocalLotacao;
    static constexpr auto Lista =
        std::tuple{KARVO_CAMPO(G, CEP), KARVO_CAMPO(G, latitude), KARVO_CAMPO(G, longitude)};
};
template <> struct TCamposDe<TinfLotacao> {
    using G = TinfLotacao;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, infLocalCarrega), KARVO_CAMPO(G, infLocalDescarrega)};
};
template <> struct TCamposDe<TprodPred> {
    using G = TprodPred;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, tpCarga), KARVO_CAMPO(G, xProd), KARVO_CAMPO(G, cEAN), KARVO_CAMPO(G, NCM),
        KARVO_CAMPO(G, infLotacao)};
};
template <> struct TCamposDe<Ttot> {
    using G = Ttot;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, qCTe), KARVO_CAMPO(G, qCT), KARVO_CAMPO(G, qNFe), KARVO_CAMPO(G, qNF),
        KARVO_CAMPO(G, qMDFe), KARVO_CAMPO(G, vCarga), KARVO_CAMPO(G, cUnid), KARVO_CAMPO(G, qCarga)};
};
template <> struct TCamposDe<TautXMLCollectionItem> {
    using G = TautXMLCollectionItem;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, CNPJCPF)};
};
template <> struct TCamposDe<TinfAdic> {
    using G = TinfAdic;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, infAdFisco), KARVO_CAMPO(G, infCpl)};
};
template <> struct TCamposDe<TinfRespTec> {
    using G = TinfRespTec;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, CNPJ), KARVO_CAMPO(G, xContato), KARVO_CAMPO(G, email), KARVO_CAMPO(G, fone),
        KARVO_CAMPO(G, idCSRT), KARVO_CAMPO(G, hashCSRT)};
};
template <> struct TCamposDe<TinfMDFeSupl> {
    using G = TinfMDFeSupl;
    static constexpr auto Lista = std::tuple{KARVO_CAMPO(G, qrCodMDFe)};
};
// Lists the file paths and the two XML texts too, the same members TProcMDFeW reads and fills, so
// a walk over this table includes them.
template <> struct TCamposDe<TProcMDFe> {
    using G = TProcMDFe;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, PathMDFe), KARVO_CAMPO(G, PathRetConsReciMDFe), KARVO_CAMPO(G, PathRetConsSitMDFe),
        KARVO_CAMPO(G, tpAmb), KARVO_CAMPO(G, verAplic), KARVO_CAMPO(G, chMDFe), KARVO_CAMPO(G, dhRecbto),
        KARVO_CAMPO(G, nProt), KARVO_CAMPO(G, digVal), KARVO_CAMPO(G, cStat), KARVO_CAMPO(G, xMotivo),
        KARVO_CAMPO(G, Versao), KARVO_CAMPO(G, XML_MDFe), KARVO_CAMPO(G, XML_Prot)};
};
// The four entries are the values TSignatureW writes into its Signature element.
template <> struct TCamposDe<TSignature> {
    using G = TSignature;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, URI), KARVO_CAMPO(G, DigestValue), KARVO_CAMPO(G, SignatureValue),
        KARVO_CAMPO(G, X509Certificate)};
};
// Root table: FaltamCamposNaTabela<TMDFe>() starts here and reaches each group that any entry
// leads to.
template <> struct TCamposDe<TMDFe> {
    using G = TMDFe;
    static constexpr auto Lista = std::tuple{
        KARVO_CAMPO(G, infMDFe), KARVO_CAMPO(G, Ide), KARVO_CAMPO(G, emit), KARVO_CAMPO(G, rodo),
        KARVO_CAMPO(G, aereo), KARVO_CAMPO(G, aquav), KARVO_CAMPO(G, ferrov), KARVO_CAMPO(G, infDoc),
        KARVO_CAMPO(G, seg), KARVO_CAMPO(G, prodPred), KARVO_CAMPO(G, tot), KARVO_CAMPO(G, lacres), KARVO_CAMPO(G, autXML),
        KARVO_CAMPO(G, infAdic), KARVO_CAMPO(G, infRespTec), KARVO_CAMPO(G, infMDFeSupl),
        KARVO_CAMPO(G, procMDFe), KARVO_CAMPO(G, signature)};
};
// clang-format on

// Completeness check of the tables.
//
// The number of members of a group is counted by brace-initialising it with a
// growing number of values that convert to anything: the largest number that
// compiles is the number of members (groups are aggregates). Comparing it with
// the length of the table catches a member that was added to a group but not to
// its table. The check walks every group reachable from G.
namespace karvo_campos_detalhe {
// Converts to any type, so one value can initialise a member of whatever type. The operator is
// only declared because it is used only inside a requires expression, which never runs it.
struct TQualquer
{
    template <typename T>
    operator T() const; // never defined: used in unevaluated contexts only
};

template <typename T, std::size_t... I>
constexpr bool ConstruivelCom(std::index_sequence<I...>)
{
    // static_cast<void>(I) uses each index only to repeat TQualquer{} once per index, so for a
    // sequence of 3 the tested expression is T{TQualquer{}, TQualquer{}, TQualquer{}}. The
    // requires expression yields false, not an error, when that expression is ill-formed.
    return requires { T{(static_cast<void>(I), TQualquer{})...}; };
}

template <typename T, std::size_t N = 0>
constexpr std::size_t Membros()
{
    // Tries N+1 values and recurses while that compiles, returning the first N for which N+1
    // fails. For an aggregate with two members, one and two values compile and three do not, so
    // the result is 2. The recursion depth equals the member count.
    if constexpr (ConstruivelCom<T>(std::make_index_sequence<N + 1>{}))
        return Membros<T, N + 1>();
    else
        return N;
}
} // namespace karvo_campos_detalhe

// Number of groups reachable from G (G included) whose table does not list
// every member. Use as static_assert(FaltamCamposNaTabela<TMDFe>() == 0).
template <GrupoMDFe G>
constexpr int FaltamCamposNaTabela()
{
    // Adds 1 for a mismatch in this group whatever the number of missing members, so the result
    // counts groups, not fields. A table with a repeated entry also mismatches.
    int faltam = karvo_campos_detalhe::Membros<G>() == QuantidadeDeCampos<G>() ? 0 : 1;
    // Tipo is the member type deduced by CampoMDFe; remove_cvref_t strips the const reference that
    // the tuple element arrives as.
    ParaCadaCampo<G>([&faltam](const auto& campo) {
        using M = typename std::remove_cvref_t<decltype(campo)>::Tipo;
        // Nested groups are checked through their own tables and collections through their item
        // type. A member type with no table is taken as a plain field, and its members are not
        // visited. A group reached through several entries is checked, and counted, once per
        // entry.
        if constexpr (GrupoMDFe<M>)
            faltam += FaltamCamposNaTabela<M>();
        else if constexpr (ColecaoMDFe<M>)
            faltam += FaltamCamposNaTabela<typename M::value_type>();
    });
    // Zero means every table reached has as many entries as its group has members.
    return faltam;
}
