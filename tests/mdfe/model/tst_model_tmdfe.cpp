// The manifest tree: initial values, groups always present, and collections
// that own their items and keep their order.

#include <memory>
#include <stdexcept>
#include <type_traits>

#include <gtest/gtest.h>

#include "mdfe/model/TColecao.h"
#include "mdfe/model/TMDFe.h"
#include "tests/mdfe/model/ModeloDeTeste.h"

using namespace Qt::Literals::StringLiterals;
using namespace modelo_de_teste;

namespace {

// Scalars of a fresh model, checked against the initial values of their type
// (not against the model's own defaults): empty, zero, null, first enumerator.
template <GrupoMDFe G>
void VerificarValoresIniciais(const G& grupo, const QString& caminho, QStringList& fora)
{
    // For each field that ParaCadaCampo hands over, M is that field's declared type and
    // campo.Membro is applied to the group as a pointer to member.
    ParaCadaCampo<G>([&](const auto& campo) {
        using M = typename std::remove_cvref_t<decltype(campo)>::Tipo;
        const M& valor = grupo.*campo.Membro;
        const QString aqui = Caminho(caminho, campo.Nome);
        bool inicial = true;
        // Nested groups recurse with the extended path, so a deep field is reported as a dotted
        // path such as "Ide.indCanalVerde", while the group itself stays counted as initial.
        if constexpr (GrupoMDFe<M>) {
            VerificarValoresIniciais(valor, aqui, fora);
        } else if constexpr (ColecaoMDFe<M>) {
            inicial = valor.Count() == 0;
        } else if constexpr (std::is_same_v<M, QString>) {
            inicial = valor.isEmpty();
        } else if constexpr (std::is_same_v<M, QDate> || std::is_same_v<M, QDateTime>) {
            inicial = valor.isNull();
        } else if constexpr (EnumeracaoMDFe<M>) {
            // An enumeration counts as initial only when it equals the first entry of its code
            // table, which need not be the enumerator with value zero.
            inicial = valor == TCodigosEnum<M>::Tabela.front().Valor;
        } else {
            // Every other scalar, such as a number or a bool, is compared with its
            // value-initialized M{}, for example 0 or 0.0.
            inicial = valor == M{};
        }
        if (!inicial)
            fora << aqui;
    });
}

TEST(TMDFe, ModeloNovoTemTudoNoValorInicialSalvoOsIndicadores)
{
    const auto modelo = std::make_unique<TMDFe>();
    QStringList fora;
    VerificarValoresIniciais(*modelo, QString(), fora);
    // QStringList equality depends on order, so this also fixes that indCanalVerde is visited
    // before indCarregaPosterior; every other field in the tree must have passed its initial
    // check.
    EXPECT_EQ(fora, (QStringList{u"Ide.indCanalVerde"_s, u"Ide.indCarregaPosterior"_s}));
    EXPECT_EQ(modelo->Ide.indCanalVerde, TIndicador::tiNao);
    EXPECT_EQ(modelo->Ide.indCarregaPosterior, TIndicador::tiNao);
    EXPECT_EQ(modelo->Ide.tpTransp, TTransportadorMDFe::ttNenhum);
    EXPECT_EQ(modelo->Ide.modal, TModalMDFe::moRodoviario);
    EXPECT_EQ(modelo->Ide.tpAmb, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(modelo->tot.cUnid, TUnidMed::uM3);
    EXPECT_EQ(modelo->infMDFe.versao, 0.0);
    EXPECT_TRUE(modelo->Ide.dhEmi.isNull());
}

TEST(TMDFe, PagamentoNovoTemOsIndicadoresEmNaoESemFormaBancaria)
{
    TMDFe m;
    // Add returns a reference to the item held in the collection; the "infPag[0]" prefix only
    // labels the paths in the report.
    const TinfPagCollectionItem& pag = m.rodo.infANTT.infPag.Add();
    QStringList fora;
    VerificarValoresIniciais(pag, u"infPag[0]"_s, fora);
    EXPECT_EQ(fora, (QStringList{u"infPag[0].indAltoDesemp"_s, u"infPag[0].indAntecipaAdiant"_s}));
    EXPECT_EQ(pag.indAltoDesemp, TIndicador::tiNao);
    EXPECT_EQ(pag.indAntecipaAdiant, TIndicador::tiNao);
    EXPECT_EQ(pag.indPag, TIndPagMDFe::ipVista);
    EXPECT_EQ(pag.tpAntecip, TTipoAntecipMDFe::tanNenhum);
    EXPECT_EQ(m.rodo.infANTT.valePed.categCombVeic, TCategCombVeicMDFe::ccvNenhuma);
    EXPECT_TRUE(m.prodPred.xProd.isEmpty());
    EXPECT_EQ(m.prodPred.infLotacao.infLocalDescarrega.latitude, 0.0);
}

TEST(TMDFe, CaminhosProfundosExistemSemCriarNada)
{
    TMDFe modelo;
    modelo.rodo.veicTracao.prop.CNPJCPF = u"12345678000195"_s;
    modelo.rodo.infANTT.valePed.disp.Add().CNPJForn = u"1"_s;
    modelo.infMDFeSupl.qrCodMDFe = u"https://exemplo/qrCode?chMDFe=1&tpAmb=2"_s;
    modelo.procMDFe.nProt = u"9"_s;
    modelo.signature.DigestValue = u"abc="_s;
    EXPECT_EQ(modelo.rodo.veicTracao.prop.CNPJCPF, u"12345678000195"_s);
    EXPECT_EQ(modelo.rodo.infANTT.valePed.disp.Count(), 1);
    EXPECT_EQ(modelo.rodo.valePed.disp.Count(), 0); // the 1.00 copy is a separate group
}

TEST(TMDFe, LacresDaRodoviaEDoManifestoTemOMesmoItem)
{
    // These compile-time checks require the road seals and the manifest seals to share both the
    // item type and the collection type.
    static_assert(std::is_same_v<TlacRodoCollection::value_type, TlacresCollectionItem>);
    static_assert(std::is_same_v<decltype(Trodo::lacRodo), decltype(TMDFe::lacres)>);
    TMDFe modelo;
    modelo.rodo.lacRodo.Add().nLacre = u"R1"_s;
    modelo.lacres.Add().nLacre = u"L1"_s;
    EXPECT_EQ(modelo.rodo.lacRodo[0].nLacre, u"R1"_s);
    EXPECT_EQ(modelo.lacres[0].nLacre, u"L1"_s);
}

TEST(TMDFe, MoverLevaAArvoreInteira)
{
    TMDFe origem;
    TPreenchedor().Preencher(origem);
    TMDFe copiaDeReferencia;
    TPreenchedor().Preencher(copiaDeReferencia);
    // Both trees are filled by the same TPreenchedor, so an empty difference list after the move
    // shows that the moved-to tree carries every value the filler wrote.
    TMDFe destino = std::move(origem);
    EXPECT_EQ(Diferencas(destino, copiaDeReferencia), QStringList());
}

// ---------------------------------------------------------------- collections

// Item that counts its constructions and destructions.
struct TItemContado
{
    // Vivos is the number of live instances. Because copying is deleted, a collection of these
    // items cannot compile any code path that copies its items.
    static inline int Vivos = 0;
    int Valor = 0;
    TItemContado() { ++Vivos; }
    ~TItemContado() { --Vivos; }
    TItemContado(const TItemContado&) = delete;
    TItemContado& operator=(const TItemContado&) = delete;
};

class Colecao : public testing::Test
{
protected:
    // Vivos is static and shared by every test, so each test starts counting from zero.
    void SetUp() override { TItemContado::Vivos = 0; }
};

TEST_F(Colecao, AddDevolveItemNovoNoFimEMantemAOrdem)
{
    TColecao<TinfMunCarregaCollectionItem> colecao;
    EXPECT_EQ(colecao.Count(), 0);
    for (int i = 0; i < 100; ++i) {
        auto& item = colecao.Add();
        EXPECT_EQ(item.cMunCarrega, 0);
        EXPECT_TRUE(item.xMunCarrega.isEmpty());
        item.cMunCarrega = 1000000 + i;
    }
    ASSERT_EQ(colecao.Count(), 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(colecao.Items(i).cMunCarrega, 1000000 + i);
        // Indexing and Items must return the very same object, not a copy.
        EXPECT_EQ(&colecao[i], &colecao.Items(i));
    }
    int esperado = 1000000;
    for (const auto& item : colecao)
        EXPECT_EQ(item.cMunCarrega, esperado++);
    EXPECT_EQ(esperado, 1000100);
}

TEST_F(Colecao, ReferenciasSobrevivemAosAddSeguintes)
{
    TColecao<TinfMunCarregaCollectionItem> colecao;
    auto& primeiro = colecao.Add();
    primeiro.xMunCarrega = u"CURITIBA"_s;
    for (int i = 0; i < 1000; ++i)
        colecao.Add();
    // Even after 1000 further Adds the first item keeps its address, so a reference returned by
    // Add stays valid while the collection grows.
    EXPECT_EQ(&primeiro, &colecao[0]);
    EXPECT_EQ(primeiro.xMunCarrega, u"CURITIBA"_s);
}

TEST_F(Colecao, ClearEDestruicaoLiberamOsItens)
{
    {
        TColecao<TItemContado> colecao;
        colecao.Add();
        colecao.Add();
        EXPECT_EQ(TItemContado::Vivos, 2);
        // Clear destroys the items rather than only dropping them from the count.
        colecao.Clear();
        EXPECT_EQ(TItemContado::Vivos, 0);
        EXPECT_EQ(colecao.Count(), 0);
        colecao.Add();
        // An item passed in by unique_ptr is counted from make_unique onward. Leaving the scope
        // must destroy both items.
        colecao.Add(std::make_unique<TItemContado>());
        EXPECT_EQ(TItemContado::Vivos, 2);
    }
    EXPECT_EQ(TItemContado::Vivos, 0);
}

TEST_F(Colecao, AddDeItemProntoAssumeAPosse)
{
    TColecao<TItemContado> colecao;
    auto pronto = std::make_unique<TItemContado>();
    pronto->Valor = 7;
    TItemContado* endereco = pronto.get();
    // Adding a ready item keeps that same object at the same address, with no new construction.
    auto& item = colecao.Add(std::move(pronto));
    EXPECT_EQ(&item, endereco);
    EXPECT_EQ(colecao[0].Valor, 7);
    // A null item becomes a new item at its initial values.
    auto& vazio = colecao.Add(nullptr);
    EXPECT_EQ(vazio.Valor, 0);
    EXPECT_EQ(colecao.Count(), 2);
    // A count of 2 means the null case constructed exactly one new item.
    EXPECT_EQ(TItemContado::Vivos, 2);
}

TEST_F(Colecao, MoverTransfereOsItensSemRecriar)
{
    TColecao<TItemContado> origem;
    origem.Add().Valor = 1;
    origem.Add().Valor = 2;
    TItemContado* primeiro = &origem[0];
    TColecao<TItemContado> destino = std::move(origem);
    EXPECT_EQ(TItemContado::Vivos, 2);
    ASSERT_EQ(destino.Count(), 2);
    // The moved-to collection holds the original item addresses, and Vivos stays at 2, so nothing
    // was rebuilt.
    EXPECT_EQ(&destino[0], primeiro);
    EXPECT_EQ(destino[1].Valor, 2);
}

TEST_F(Colecao, IndiceForaDosLimitesLancaErro)
{
    TColecao<TlacresCollectionItem> colecao;
    EXPECT_THROW(colecao.Items(0), std::out_of_range);
    colecao.Add();
    EXPECT_NO_THROW(colecao.Items(0));
    EXPECT_THROW(colecao.Items(1), std::out_of_range);
    // Items checks both ends, so -1 throws instead of reaching memory before the first item.
    EXPECT_THROW(colecao.Items(-1), std::out_of_range);
    const auto& constante = colecao;
    // The const indexing operator is bounds-checked in the same way.
    EXPECT_THROW(constante[-1], std::out_of_range);
}

} // namespace
