// Writer of the manifest: key, layouts, groups chosen by emitter and modal,
// alerts, signature, processed envelope, QR code, municipality files.

#include <algorithm>
#include <functional>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ModelosTeste.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/io/TSignatureW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TTimeZoneConf.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class TMDFeWTest : public ::testing::Test
{
protected:
    // The time-zone detection setting lives in one shared instance, so it is reset before every
    // test. With this mode, the layout 3.00 dates below come out with the "-03:00" suffix.
    void SetUp() override { TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN); }

    // Writes the model and returns the text.
    QString Gerar(TMDFe& m, bool* ok = nullptr)
    {
        // Each call builds a fresh writer, so no text or alert list carries over from an earlier
        // generation. The writer works on m itself: the tests read the Id, cDV and cMDF that
        // generation writes back into the model.
        w = std::make_unique<TMDFeW>(m);
        // The returned flag is false whenever the generator collected alerts, as the alert cases
        // check. If GerarXml throws, ok keeps whatever value the caller gave it.
        const bool r = w->GerarXml();
        if (ok)
            *ok = r;
        return w->Gerador().ArquivoFormatoXML;
    }
    // Reads through w, so call it only after Gerar or after a test has assigned w. It always
    // reports the most recent writer, never an earlier one.
    QStringList Alertas() const { return w->Gerador().ListaDeAlertas; }

    // Replaced by every Gerar and by the tests that build their writer by hand to set options or
    // hooks before GerarXml.
    std::unique_ptr<TMDFeW> w;
};

int Ocorrencias(const QString& texto, const QString& trecho)
{
    // Counts non-overlapping occurrences of the fragment. The cast narrows qsizetype to int, which
    // is enough for the few hundred tags counted here.
    return static_cast<int>(texto.count(trecho));
}

TEST_F(TMDFeWTest, ChaveDoExemploVolta_ParaOModelo)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // Each input can be traced into the expected Id. The emitter digits 12345678000195 follow
    // "MDFe" and six more characters, nMDF 123 appears as 000000123, cMDF 1 appears as 00000001,
    // and the final character is the computed check digit.
    m.Ide.dhEmi = QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9));
    m.emit.CNPJCPF = u"12.345.678/0001-95"_s;
    m.Ide.serie = 1;
    m.Ide.nMDF = 123;
    m.Ide.cMDF = 1;
    m.Ide.cDV = 7;
    const QString xml = Gerar(m);
    EXPECT_EQ(m.infMDFe.Id, u"MDFe35190312345678000195580010000001231000000010"_s);
    EXPECT_EQ(m.Ide.cDV, 0);
    EXPECT_EQ(m.Ide.cMDF, 1);
    EXPECT_TRUE(
        xml.contains(u"<infMDFe versao=\"3.00\" Id=\"MDFe35190312345678000195580010000001231000000010\">"_s));
    // cMDF is left-padded to eight digits in the text, while the model keeps the plain 1.
    EXPECT_TRUE(xml.contains(u"<cMDF>00000001</cMDF><cDV>0</cDV><modal>1</modal>"_s));
    EXPECT_TRUE(xml.startsWith(u"<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe"_s))
        << qPrintable(xml.left(120));
    // In layout 3.00 the emission time carries the offset chosen by the detection mode set in
    // SetUp.
    EXPECT_TRUE(xml.contains(u"<dhEmi>2019-03-05T14:07:09-03:00</dhEmi>"_s)) << qPrintable(xml.left(600));
}

TEST_F(TMDFeWTest, CodigoZeroSorteiaUmCodigoQueFicaNoModelo)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // Zero asks the writer to draw a code. The drawn value is stored in the model, so a second
    // generation reuses it and yields the same Id and the same text.
    m.Ide.cMDF = 0;
    const QString primeiro = Gerar(m);
    const int sorteado = m.Ide.cMDF;
    EXPECT_GT(sorteado, 0);
    // The drawn code is written padded to eight digits, just like a code given by the caller.
    EXPECT_TRUE(
        primeiro.contains(u"<cMDF>"_s + QString::number(sorteado).rightJustified(8, u'0') + u"</cMDF>"_s));
    const QString id = m.infMDFe.Id;
    const QString segundo = Gerar(m);
    EXPECT_EQ(m.infMDFe.Id, id);
    EXPECT_EQ(primeiro, segundo);
}

TEST_F(TMDFeWTest, CodigoMenosDoisEscreveZeros_MenosTresNaoGeraNada)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // -2 writes eight zeros instead of drawing a code, and no exception is thrown.
    m.Ide.cMDF = -2;
    EXPECT_TRUE(Gerar(m).contains(u"<cMDF>00000000</cMDF>"_s));

    TMDFe n;
    modelos::PreencherRodoviario(n);
    // -3 makes key generation fail: GerarXml throws this exception type with the message below,
    // instead of adding an alert.
    n.Ide.cMDF = -3;
    TMDFeW escritor(n);
    try {
        escritor.GerarXml();
        // Reached only when GerarXml returns normally, which turns the missing exception into a
        // test failure.
        FAIL() << "no exception";
    } catch (const EKarvoDFeException& e) {
        EXPECT_EQ(e.Message(), u"Código Numérico inválido, Chave não Gerada"_s);
    }
    // After the throw, the generator holds no partial text at all.
    EXPECT_TRUE(escritor.Gerador().ArquivoFormatoXML.isEmpty());
}

TEST_F(TMDFeWTest, ModeloQueNaoEhNumeroFalha)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // A model code that is not numeric cannot go into the key, so the writer throws instead of
    // alerting.
    m.Ide.modelo = u"5x"_s;
    TMDFeW escritor(m);
    EXPECT_THROW(escritor.GerarXml(), EKarvoDFeException);
}

TEST_F(TMDFeWTest, ManifestoRealistaNaoLevantaAlertas)
{
    // Every filler is a complete manifest for one modal or emitter kind, and each must generate
    // with an empty alert list.
    for (auto preencher :
         {modelos::PreencherRodoviario, modelos::PreencherRodoviarioCargaPropria, modelos::PreencherAereo,
          modelos::PreencherAquaviario, modelos::PreencherFerroviario}) {
        TMDFe m;
        preencher(m);
        bool ok = false;
        Gerar(m, &ok);
        // On failure, all alerts are printed, one per line, so the field that raised one is
        // visible.
        EXPECT_TRUE(ok) << qPrintable(Alertas().join(u'\n'));
    }
}

TEST_F(TMDFeWTest, Layout100_SemFusoSemSeguroSemQRCode)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // Version 0 selects layout 1.00, as VersaoDF confirms below. In that layout, dates carry no
    // offset and several 3.00 groups are left out, among them insurance, technical responsible,
    // the QR code and the ANTT data.
    m.infMDFe.versao = 0;
    // The hyphen is dropped when the field is written: the expected RNTRC is 12345678.
    m.rodo.RNTRC = u"1234567-8"_s;
    m.rodo.CIOT = u"123456789012"_s;
    auto& disp = m.rodo.valePed.disp.Add();
    disp.CNPJForn = u"04088208000165"_s;
    disp.CNPJPg = u"12345678909"_s;
    disp.nCompra = u"99"_s;
    // Set to yes, yet absent from the text, because layout 1.00 has no such element.
    m.Ide.indCanalVerde = TIndicador::tiSim;
    const QString xml = Gerar(m);
    EXPECT_EQ(w->VersaoDF, TVersaoMDFe::ve100);
    EXPECT_TRUE(xml.contains(u"<infMDFe versao=\"1.00\" Id="_s));
    EXPECT_TRUE(xml.contains(u"<dhEmi>2025-05-20T08:30:00</dhEmi>"_s));
    EXPECT_TRUE(xml.contains(u"<dhIniViagem>2025-05-20T10:00:00</dhIniViagem>"_s));
    EXPECT_TRUE(xml.contains(
        u"<infModal versaoModal=\"1.00\"><rodo><RNTRC>12345678</RNTRC><CIOT>123456789012</CIOT><veicTracao>"_s));
    EXPECT_TRUE(xml.contains(
        u"<valePed><disp><CNPJForn>04088208000165</CNPJForn><CNPJPg>12345678909</CNPJPg><nCompra>99</nCompra></disp></valePed>"_s));
    // Each tag listed must be absent; the message names any tag that still got through.
    for (const QString& ausente :
         {u"<tpTransp>"_s, u"<seg>"_s, u"<infRespTec>"_s, u"<infMDFeSupl>"_s, u"<infANTT>"_s, u"<lacRodo>"_s,
          u"<peri>"_s, u"<indReentrega>"_s, u"<indCanalVerde>"_s, u"<vValePed>"_s})
        EXPECT_FALSE(xml.contains(ausente)) << qPrintable(ausente);
}

TEST_F(TMDFeWTest, ProtocoloDoLayout100SemFuso)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // The protocol follows the layout too: in 1.00 the receipt time is written without an offset.
    // Empty verAplic and chMDFe still come out as open/close pairs.
    m.infMDFe.versao = 1.0;
    // A non-empty nProt is what makes the writer add the protocol group.
    m.procMDFe.nProt = u"1"_s;
    m.procMDFe.dhRecbto = QDateTime(QDate(2012, 5, 20), QTime(8, 31, 2));
    EXPECT_TRUE(Gerar(m).contains(
        u"<protMDFe versao=\"1.00\"><infProt><tpAmb>1</tpAmb><verAplic></verAplic><chMDFe></chMDFe><dhRecbto>2012-05-20T08:31:02</dhRecbto>"_s));
}

TEST_F(TMDFeWTest, Layout100DosModaisAquaviarioEFerroviario)
{
    TMDFe a;
    modelos::PreencherAquaviario(a);
    a.infMDFe.versao = 1.0;
    // In the 1.00 waterway group, the agency CNPJ comes first, before tpEmb.
    a.aquav.CNPJAgeNav = u"06990590000123"_s;
    const QString aquav = Gerar(a);
    EXPECT_TRUE(aquav.contains(u"<aquav><CNPJAgeNav>06990590000123</CNPJAgeNav><tpEmb>01</tpEmb>"_s));
    EXPECT_TRUE(aquav.contains(u"<cPrtDest>BRRIG</cPrtDest><infTermCarreg>"_s));
    EXPECT_TRUE(aquav.contains(u"<infEmbComb><cEmbComb>BAL01</cEmbComb></infEmbComb>"_s));
    EXPECT_TRUE(aquav.contains(u"<infMDFeTransp><chMDFe>"_s));
    // Elements the 1.00 waterway group must not carry, checked one by one.
    for (const QString& ausente : {u"<irin>"_s, u"<prtTrans>"_s, u"<tpNav>"_s, u"<xBalsa>"_s,
                                   u"<infUnidTranspVazia>"_s, u"<indReentrega>"_s})
        EXPECT_FALSE(aquav.contains(ausente)) << qPrintable(ausente);

    TMDFe f;
    modelos::PreencherFerroviario(f);
    f.infMDFe.versao = 1.0;
    const QString ferrov = Gerar(f);
    EXPECT_TRUE(ferrov.contains(u"<trem><xPref>TR123</xPref><dhTrem>2025-05-20T06:15:00</dhTrem><xOri>"_s));
    EXPECT_TRUE(
        ferrov.contains(u"<vag><serie>ABC</serie><nVag>1234567</nVag><nSeq>1</nSeq><TU>55.125</TU></vag>"_s));
    // An invalid QDateTime counts as not informed.
    f.ferrov.dhTrem = QDateTime();
    EXPECT_FALSE(Gerar(f).contains(u"<dhTrem"_s)) << "optional in layout 1.00";

    // In 3.00 the release time is required even when it is not informed.
    f.infMDFe.versao = 3.0;
    // In 3.00 the same uninformed time is written as an empty self-closing element instead of
    // being left out.
    EXPECT_TRUE(Gerar(f).contains(u"<dhTrem/>"_s));
}

TEST_F(TMDFeWTest, EmitentePessoaFisicaEscreveCPF)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // The punctuation is stripped, and the 11-digit value goes into a CPF element instead of CNPJ.
    m.emit.CNPJCPF = u"123.456.789-09"_s;
    const QString xml = Gerar(m);
    EXPECT_TRUE(xml.contains(u"<emit><CPF>12345678909</CPF><IE>123456789110</IE>"_s));
    // The key's 14-digit emitter slot starts after "MDFe" and six more characters. A CPF fills it
    // left-padded with three zeros: 12345678909 becomes 00012345678909.
    EXPECT_EQ(m.infMDFe.Id.mid(4 + 6, 3), u"000"_s);
    EXPECT_EQ(m.infMDFe.Id.mid(4 + 6, 14), u"00012345678909"_s);
}

// Which document lists a municipality writes depends on the emitter and the
// modal, as the authorizer takes them. Nothing given is dropped silently: each
// document that is not written is an alert naming it, and the totals count
// what is written.
struct CasoListas
{
    // Suffix of the generated test name, taken by the name generator of the instantiation below.
    const char* nome;
    TTpEmitenteMDFe tpEmit;
    TModalMDFe modal;
    // Layout version put into infMDFe.versao; the cases use 3.0 and 1.0.
    double versao;
    // Tags that must appear in the text.
    QStringList presentes;
    // Tags that must not appear in the text.
    QStringList ausentes;
    // Entries may repeat. The size check counts the repeats, while each lookup may match the same
    // alert again.
    QStringList recusados; // one alert each, naming the document
    // Leading part of the tot group, showing which counts were written and with what values.
    QString totais;
};

// Runs the same fill and checks for every CasoListas, sharing the base fixture's writer and
// time-zone setup.
class ListasPorEmitente : public TMDFeWTest, public ::testing::WithParamInterface<CasoListas>
{
};

TEST_P(ListasPorEmitente, EscreveOQueOAutorizadorAceitaEAvisaDoResto)
{
    const CasoListas& caso = GetParam();
    TMDFe m;
    modelos::PreencherRodoviario(m);
    m.infMDFe.versao = caso.versao;
    m.Ide.tpEmit = caso.tpEmit;
    m.Ide.modal = caso.modal;
    // Zero means not informed, so the writer writes its own count. A nonzero value that differs
    // from that count raises the total alert tested further down.
    m.tot.qCTe = 0; // not informed: the writer counts
    // Every document kind goes into the first unloading municipality, so each refusal alert should
    // name that municipality's code.
    auto& mun = m.infDoc.infMunDescarga.Items(0);
    mun.infNFe.Add().chNFe = modelos::Chave(35, 55, u"11222333000181"_s, 9);
    auto& nf = mun.infNF.Add();
    nf.CNPJ = u"11444777000161"_s;
    nf.UF = u"SP"_s;
    nf.nNF = 77;
    nf.serie = 1;
    nf.dEmi = QDate(2025, 5, 1);
    nf.vNF = 10;
    auto& ct = mun.infCT.Add();
    ct.nCT = u"55"_s;
    ct.serie = 1;
    ct.subser = 2;
    ct.dEmi = QDate(2025, 5, 1);
    ct.vCarga = 12.5;
    mun.infMDFeTransp.Add().chMDFe = modelos::Chave(35, 58, u"11222333000181"_s, 9);
    // Partial delivery on the filler's first CT-e; whether it is written depends on the modal.
    auto& cte = mun.infCTe.Items(0);
    cte.infEntregaParcial.qtdTotal = 3;
    cte.infEntregaParcial.qtdParcial = 1;
    // ok starts true, so a case with refusals shows that the writer itself set it to false.
    bool ok = true;
    const QString xml = Gerar(m, &ok);
    for (const QString& tag : caso.presentes)
        EXPECT_TRUE(xml.contains(tag)) << qPrintable(tag);
    for (const QString& tag : caso.ausentes)
        EXPECT_FALSE(xml.contains(tag)) << qPrintable(tag);

    // The modal groups of the waterway and air cases are empty on purpose:
    // only the alerts of the documents are looked at.
    const QStringList alertas = Alertas().filter(u"não foi escrito"_s);
    if (!caso.recusados.isEmpty()) {
        EXPECT_FALSE(ok);
    }
    // Exactly one alert per refused document, duplicates included.
    EXPECT_EQ(alertas.size(), caso.recusados.size()) << qPrintable(Alertas().join(u'\n'));
    for (const QString& documento : caso.recusados) {
        // A matching alert names the document, uses the refusal wording and cites the first
        // municipality.
        const auto achado = std::find_if(alertas.begin(), alertas.end(), [&](const QString& a) {
            return a.contains(documento) && a.contains(u"não foi escrito"_s) &&
                   a.contains(u"município de descarregamento %1"_s.arg(mun.cMunDescarga));
        });
        EXPECT_NE(achado, alertas.end()) << qPrintable(documento) << "\n" << qPrintable(alertas.join(u'\n'));
    }
    // The totals count only what was written; on failure, the message prints the region around
    // tot.
    EXPECT_TRUE(xml.contains(caso.totais)) << qPrintable(xml.mid(xml.indexOf(u"<tot>"_s), 120));
    // Layout 3.00 has no paper CT and NF: each given is an alert of its own.
    if (caso.versao == 3.0) {
        EXPECT_EQ(Alertas().filter(u"Documento não eletrônico não é aceito"_s).size(), 2)
            << qPrintable(Alertas().join(u'\n'));
    }
}

// In 3.00, a road carrier writes only CT-e and refuses the NF-e and the carried MDF-e. Own-cargo
// and globalized CT-e emitters write NF-e and refuse the filler's three CT-e and the MDF-e. A
// waterway carrier also writes the carried MDF-e, and air keeps the partial delivery with four
// decimals. In 1.00, the paper document that fits the emitter is written and counted in qCT or
// qNF; the other is refused by number and series.
INSTANTIATE_TEST_SUITE_P(
    Casos, ListasPorEmitente,
    ::testing::Values(
        CasoListas{
            "transportadora",
            TTpEmitenteMDFe::teTransportadora,
            TModalMDFe::moRodoviario,
            3.0,
            {u"<infCTe>"_s},
            {u"<infNFe>"_s, u"<infNF>"_s, u"<infCT>"_s, u"<infMDFeTransp>"_s, u"<infEntregaParcial>"_s},
            {u"NF-e 35"_s, u"MDF-e 35"_s},
            u"<tot><qCTe>3</qCTe><vCarga>"_s},
        CasoListas{"cargaPropria",
                   TTpEmitenteMDFe::teTranspCargaPropria,
                   TModalMDFe::moRodoviario,
                   3.0,
                   {u"<infNFe>"_s},
                   {u"<infCTe>"_s, u"<infCT>"_s, u"<infNF>"_s, u"<infMDFeTransp>"_s},
                   {u"CT-e 35"_s, u"CT-e 35"_s, u"CT-e 35"_s, u"MDF-e 35"_s},
                   u"<tot><qNFe>1</qNFe><vCarga>"_s},
        CasoListas{"cteGlobalizado",
                   TTpEmitenteMDFe::teTranspCTeGlobalizado,
                   TModalMDFe::moRodoviario,
                   3.0,
                   {u"<infNFe>"_s},
                   {u"<infCTe>"_s, u"<infCT>"_s},
                   {u"CT-e 35"_s, u"CT-e 35"_s, u"CT-e 35"_s, u"MDF-e 35"_s},
                   u"<tot><qNFe>1</qNFe><vCarga>"_s},
        CasoListas{"aquaviario",
                   TTpEmitenteMDFe::teTransportadora,
                   TModalMDFe::moAquaviario,
                   3.0,
                   {u"<infCTe>"_s, u"<infMDFeTransp>"_s},
                   {u"<infNFe>"_s, u"<infEntregaParcial>"_s},
                   {u"NF-e 35"_s},
                   u"<tot><qCTe>3</qCTe><qMDFe>1</qMDFe><vCarga>"_s},
        CasoListas{
            "aereoEntregaParcial",
            TTpEmitenteMDFe::teTransportadora,
            TModalMDFe::moAereo,
            3.0,
            {u"<infEntregaParcial><qtdTotal>3.0000</qtdTotal><qtdParcial>1.0000</qtdParcial></infEntregaParcial>"_s},
            {u"<infMDFeTransp>"_s},
            {u"NF-e 35"_s, u"MDF-e 35"_s},
            u"<tot><qCTe>3</qCTe><vCarga>"_s},
        // Layout 1.00 still has the paper CT and NF.
        CasoListas{
            "transportadora100",
            TTpEmitenteMDFe::teTransportadora,
            TModalMDFe::moRodoviario,
            1.0,
            {u"<infCTe>"_s,
             u"<infCT><nCT>55</nCT><serie>1</serie><subser>2</subser><dEmi>2025-05-01</dEmi><vCarga>12.50</vCarga></infCT>"_s},
            {u"<infNFe>"_s, u"<infNF>"_s},
            {u"NF-e 35"_s, u"NF 77 série 1"_s, u"MDF-e 35"_s},
            u"<tot><qCTe>3</qCTe><qCT>1</qCT><vCarga>"_s},
        CasoListas{
            "cargaPropria100",
            TTpEmitenteMDFe::teTranspCargaPropria,
            TModalMDFe::moRodoviario,
            1.0,
            {u"<infNFe>"_s,
             u"<infNF><CNPJ>11444777000161</CNPJ><UF>SP</UF><nNF>77</nNF><serie>1</serie><dEmi>2025-05-01</dEmi><vNF>10.00</vNF></infNF>"_s},
            {u"<infCTe>"_s, u"<infCT>"_s},
            {u"CT-e 35"_s, u"CT-e 35"_s, u"CT-e 35"_s, u"CT 55 série 1"_s, u"MDF-e 35"_s},
            u"<tot><qNFe>1</qNFe><qNF>1</qNF><vCarga>"_s}),
    [](const auto& info) { return std::string(info.param.nome); });

// A total informed in the model that differs from the documents written is an
// alert naming the total; the written total is the count of what is written.
TEST_F(TMDFeWTest, TotalInformadoQueDifereDosDocumentosEscritos)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // The filler must be a carrier, so the NF-e added below is refused and none is written.
    ASSERT_EQ(m.Ide.tpEmit, TTpEmitenteMDFe::teTransportadora);
    m.infDoc.infMunDescarga.Items(0).infNFe.Add().chNFe = modelos::Chave(35, 55, u"11222333000181"_s, 9);
    // An informed 1 against 0 written: the writer alerts naming qNFe, quoting both numbers, and
    // leaves the element out, since nothing was written.
    m.tot.qNFe = 1;
    bool ok = true;
    const QString xml = Gerar(m, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(xml.contains(u"<qNFe>"_s));
    EXPECT_TRUE(
        Alertas().join(u'\n').contains(u"Quantidade informada (1) difere da de documentos escritos (0)"_s))
        << qPrintable(Alertas().join(u'\n'));
    EXPECT_TRUE(Alertas().join(u'\n').contains(u"qNFe"_s));
}

TEST_F(TMDFeWTest, InscricaoDoProprietario)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // The second trailer gets an owner without an IE. It still generates without alerts, and the
    // IE is written as an empty element.
    m.rodo.veicReboque.Items(1).prop.CNPJCPF = u"11444777000161"_s;
    m.rodo.veicReboque.Items(1).prop.RNTRC = u"12345678"_s;
    m.rodo.veicReboque.Items(1).prop.xNome = u"DONO SEM IE"_s;
    m.rodo.veicReboque.Items(1).prop.UF = u"SP"_s;
    bool ok = false;
    const QString xml = Gerar(m, &ok);
    EXPECT_TRUE(ok) << qPrintable(Alertas().join(u'\n'));
    // An owner IE given as text is written unchanged, followed by UF and tpProp.
    EXPECT_TRUE(xml.contains(
        u"<xNome>OUTRA TRANSPORTADORA LTDA</xNome><IE>ISENTO</IE><UF>PR</UF><tpProp>2</tpProp>"_s));
    EXPECT_TRUE(xml.contains(u"<xNome>MARIA AGREGADA</xNome><IE>901234567</IE><UF>MG</UF>"_s));
    EXPECT_TRUE(xml.contains(u"<xNome>DONO SEM IE</xNome><IE/><UF>SP</UF>"_s));
    // The vehicle's own state follows tpCar, after the owner with another state.
    EXPECT_TRUE(xml.contains(u"<tpRod>03</tpRod><tpCar>02</tpCar><UF>SC</UF></veicTracao>"_s));
}

TEST_F(TMDFeWTest, ItensDoModeloSaemNaOrdemComTextosPreparados)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    const QString xml = Gerar(m);
    // Collections keep insertion order, and the two loading municipalities come out one after the
    // other.
    EXPECT_TRUE(xml.contains(
        u"<infMunCarrega><cMunCarrega>3550308</cMunCarrega><xMunCarrega>Sao Paulo</xMunCarrega></infMunCarrega><infMunCarrega><cMunCarrega>3509502</cMunCarrega>"_s));
    // The route states sit right before dhIniViagem, which closes ide with the 3.00 offset.
    EXPECT_TRUE(xml.contains(
        u"<infPercurso><UFPer>PR</UFPer></infPercurso><infPercurso><UFPer>SC</UFPer></infPercurso><dhIniViagem>2025-05-20T10:00:00-03:00</dhIniViagem></ide>"_s));
    // Text values are written as given; the leading zero of nro survives.
    EXPECT_TRUE(xml.contains(u"<xLgr>Rua das Acacias</xLgr><nro>045</nro><xCpl>Galpao 2</xCpl>"_s));
    EXPECT_TRUE(xml.contains(u"<CEP>03102000</CEP><UF>SP</UF><fone>1133334444</fone>"_s));
    // "&", "<" and ">" in free text are escaped as entities.
    EXPECT_TRUE(xml.contains(u"<infCpl>Carga fragil &amp; &lt;empilhavel&gt; - nao tombar</infCpl>"_s));
    EXPECT_TRUE(xml.contains(u"<infCIOT><CIOT>210987654321</CIOT><CPF>12345678909</CPF></infCIOT>"_s));
    EXPECT_TRUE(xml.contains(
        u"<disp><CNPJForn>04088208000165</CNPJForn><CPFPg>12345678909</CPFPg><nCompra>104900248825670</nCompra><vValePed>35.50</vValePed></disp>"_s));
    EXPECT_TRUE(xml.contains(
        u"<infUnidCarga><tpUnidCarga>1</tpUnidCarga><idUnidCarga>MSCU1234567</idUnidCarga><lacUnidCarga><nLacre>LC-77</nLacre></lacUnidCarga><qtdRat>1.50</qtdRat></infUnidCarga>"_s));
    EXPECT_TRUE(xml.contains(u"<qtdRat>2.50</qtdRat></infUnidCarga><qtdRat>4.00</qtdRat></infUnidTransp>"_s));
    // The first policy has respSeg 1 with a CNPJ and two averbações in order. The second has
    // respSeg 2 with a CPF and no insurer group.
    EXPECT_TRUE(xml.contains(
        u"<seg><infResp><respSeg>1</respSeg><CNPJ>11222333000181</CNPJ></infResp><infSeg><xSeg>SEGURADORA EXEMPLO SA</xSeg><CNPJ>33000167000101</CNPJ></infSeg><nApol>APOL2025000123</nApol><nAver>0554103532</nAver><nAver>0554103533</nAver></seg>"_s));
    EXPECT_TRUE(xml.contains(
        u"<seg><infResp><respSeg>2</respSeg><CPF>52998224725</CPF></infResp><nApol>APOL9</nApol></seg>"_s));
    // vCarga is written with two decimals and qCarga with four.
    EXPECT_TRUE(xml.contains(
        u"<tot><qCTe>3</qCTe><vCarga>150000.50</vCarga><cUnid>01</cUnid><qCarga>25000.1234</qCarga></tot>"_s));
    EXPECT_TRUE(xml.contains(
        u"<lacRodo><nLacre>RD-1001</nLacre></lacRodo><lacRodo><nLacre>RD-1002</nLacre></lacRodo></rodo>"_s));
    // The technical responsible group follows infAdic.
    EXPECT_TRUE(xml.contains(
        u"</infAdic><infRespTec><CNPJ>11222333000181</CNPJ><xContato>Suporte Karvo</xContato>"_s));
}

TEST_F(TMDFeWTest, SemValoresDeAssinaturaNaoHaSignature_ComTodosHa)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // With no signature values, no Signature element is written at all.
    EXPECT_FALSE(Gerar(m).contains(u"Signature"_s));

    m.signature.DigestValue = u"ZGlnZXN0"_s;
    m.signature.SignatureValue = u"c2lnbmF0dXJl"_s;
    // Two of the three values are still not enough; all three must be filled.
    EXPECT_FALSE(Gerar(m).contains(u"Signature"_s)) << "incomplete signature values";

    // The manifest writer accepts this certificate. The signature builder alone rejects 1000
    // characters, as the last test shows, and that alert does not reach this writer.
    m.signature.X509Certificate = QString(1500, u'A');
    bool ok = false;
    const QString xml = Gerar(m, &ok);
    EXPECT_TRUE(ok) << "the certificate's size alert stays in the signature builder";
    // The model's URI holds the bare key, and the written reference adds "#MDFe" in front of it.
    const QString chave = m.infMDFe.Id.mid(4);
    EXPECT_EQ(m.signature.URI, chave);
    const qsizetype fimInf = xml.indexOf(u"</infMDFe>"_s);
    const qsizetype supl = xml.indexOf(u"<infMDFeSupl>"_s);
    const qsizetype sig = xml.indexOf(u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"_s);
    // Order of the parts: infMDFe, then the QR code group, then the signature, which closes the
    // MDFe element.
    EXPECT_LT(fimInf, supl);
    EXPECT_LT(supl, sig);
    EXPECT_TRUE(xml.contains(u"<Reference URI=\"#MDFe"_s + chave + u"\">"_s));
    EXPECT_TRUE(xml.endsWith(u"</Signature></MDFe>"_s));
}

TEST_F(TMDFeWTest, ProtocoloEnvolveEmMdfeProc)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // A protocol number wraps the manifest in mdfeProc, and the protocol follows the closing
    // </MDFe>.
    m.procMDFe.nProt = u"935250000012345"_s;
    m.procMDFe.tpAmb = TpcnTipoAmbiente::taHomologacao;
    m.procMDFe.verAplic = u"SVRS2025"_s;
    m.procMDFe.chMDFe = u"35250511222333000181580010000043211123456780"_s;
    m.procMDFe.dhRecbto = QDateTime(QDate(2025, 5, 20), QTime(8, 31, 2));
    m.procMDFe.digVal = u"abc="_s;
    m.procMDFe.cStat = 100;
    // Protocol text is escaped just like manifest text.
    m.procMDFe.xMotivo = u"Autorizado o uso do MDF-e & <ok>"_s;
    const QString xml = Gerar(m);
    EXPECT_TRUE(xml.startsWith(
        u"<mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><MDFe xmlns="_s));
    // In 3.00 the receipt time carries the offset, and homologation is written as tpAmb 2.
    EXPECT_TRUE(xml.endsWith(
        u"</MDFe><protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SVRS2025</verAplic><chMDFe>35250511222333000181580010000043211123456780</chMDFe><dhRecbto>2025-05-20T08:31:02-03:00</dhRecbto><nProt>935250000012345</nProt><digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e &amp; &lt;ok&gt;</xMotivo></infProt></protMDFe></mdfeProc>"_s))
        << qPrintable(xml.right(400));
}

TEST_F(TMDFeWTest, QRCodeDepoisDeInfMDFeComAmbiente)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // Default address, with the filler's homologation environment.
    const QString xml = Gerar(m);
    // The key is the Id without its four-letter prefix.
    const QString chave = m.infMDFe.Id.mid(4);
    EXPECT_TRUE(xml.contains(
        u"</infMDFe><infMDFeSupl><qrCodMDFe>https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe="_s + chave +
        u"&amp;tpAmb=2</qrCodMDFe></infMDFeSupl></MDFe>"_s));
    // The model keeps a raw "&" while the text escapes it as &amp;.
    EXPECT_EQ(m.infMDFeSupl.qrCodMDFe,
              u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe="_s + chave + u"&tpAmb=2"_s);

    m.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
    // A writer built by hand, so the address and the hook are in place before GerarXml runs.
    w = std::make_unique<TMDFeW>(m);
    w->URLQRCode = u"https://exemplo.gov.br/mdfe/qrCode"_s;
    int chamadas = 0;
    // Counts calls; in a normal emission the hook must never be called.
    w->AssinarQRCode = [&](const QString&) {
        ++chamadas;
        return u"nao deve ser usado"_s;
    };
    w->GerarXml();
    EXPECT_TRUE(w->Gerador().ArquivoFormatoXML.contains(
        u"<qrCodMDFe>https://exemplo.gov.br/mdfe/qrCode?chMDFe="_s + chave + u"&amp;tpAmb=1</qrCodMDFe>"_s));
    EXPECT_EQ(chamadas, 0) << "a normal issue carries no signature in its QR code";
}

TEST_F(TMDFeWTest, QRCodeEmContingenciaLevaAssinaturaDaChave)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    // Contingency emission is what makes the writer ask for a signature of the key.
    m.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
    w = std::make_unique<TMDFeW>(m);
    QString recebida;
    // The hook receives the bare key, and its return value is appended as the "sign" parameter.
    w->AssinarQRCode = [&](const QString& chave) {
        recebida = chave;
        return u"QUJD+/=="_s;
    };
    w->GerarXml();
    const QString chave = m.infMDFe.Id.mid(4);
    EXPECT_EQ(recebida, chave);
    // The character at index 34 of the key reflects the emission type set above; here it is '2'.
    EXPECT_EQ(chave.mid(34, 1), u"2"_s);
    // The hook's output goes in unescaped: "+", "/" and "=" appear exactly as returned.
    EXPECT_TRUE(w->Gerador().ArquivoFormatoXML.contains(u"?chMDFe="_s + chave +
                                                        u"&amp;tpAmb=2&amp;sign=QUJD+/==</qrCodMDFe>"_s));

    // Before the signing step sets its hook, the address goes without "sign".
    TMDFeW semGancho(m);
    // A writer whose hook was never assigned leaves "sign" out, even in contingency.
    semGancho.GerarXml();
    EXPECT_TRUE(semGancho.Gerador().ArquivoFormatoXML.contains(u"&amp;tpAmb=2</qrCodMDFe>"_s));
}

// Data problems become alert lines; the text is still written.
struct CasoAlerta
{
    const char* nome;
    // Changes one thing in a valid filler so that exactly one kind of problem remains.
    std::function<void(TMDFe&)> estragar;
    QString trecho; // expected in exactly `quantas` alert lines
    // Exact count, so a duplicated or missing alert fails the case.
    int quantas;
};

class AlertasDoEscritor : public TMDFeWTest, public ::testing::WithParamInterface<CasoAlerta>
{
};

TEST_P(AlertasDoEscritor, ViramLinhasDeAlerta)
{
    const CasoAlerta& caso = GetParam();
    TMDFe m;
    modelos::PreencherRodoviario(m);
    caso.estragar(m);
    bool ok = true;
    const QString xml = Gerar(m, &ok);
    // Any alert makes the result false, yet generation still runs to the closing tag.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(xml.endsWith(u"</MDFe>"_s));
    int achadas = 0;
    // Substring match per alert line; lines that match nothing are ignored.
    for (const QString& linha : Alertas())
        achadas += linha.contains(caso.trecho) ? 1 : 0;
    EXPECT_EQ(achadas, caso.quantas) << qPrintable(Alertas().join(u'\n'));
}

// Common prefix of the over-limit alert; each case appends the maximum it expects.
const QString kLimite = u"Número de ocorrências maior que o máximo permitido - Máximo "_s;

// Each case changes one field and names the single alert it expects, with the count of lines. The
// name generator turns nome into the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(
    Casos, AlertasDoEscritor,
    ::testing::Values(
        CasoAlerta{"cUFInvalido", [](TMDFe& m) { m.Ide.cUF = 99; },
                   u"cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido"_s, 1},
        CasoAlerta{"UFIniInvalida", [](TMDFe& m) { m.Ide.UFIni = u"XX"_s; },
                   u"UFIni(Sigla da UF) - Conteúdo inválido"_s, 1},
        CasoAlerta{"municipioDoEmitente", [](TMDFe& m) { m.emit.enderEmit.cMun = 3550300; },
                   u"cMun(Código do Município) - Conteúdo inválido"_s, 1},
        CasoAlerta{"municipioDeDescarga",
                   [](TMDFe& m) { m.infDoc.infMunDescarga.Items(1).cMunDescarga = 4305100; },
                   u"cMunDescarga(Código do Município) - Conteúdo inválido"_s, 1},
        CasoAlerta{"chaveDoCTe",
                   [](TMDFe& m) {
                       QString& ch = m.infDoc.infMunDescarga.Items(0).infCTe.Items(0).chCTe;
                       // Flips the character at index 43 between '0' and '1', so the key no longer
                       // validates.
                       ch[43] = ch[43] == u'0' ? u'1' : u'0';
                   },
                   u"chCTe(Chave de acesso do CT-e referenciado) - Conteúdo inválido"_s, 1},
        CasoAlerta{"UFDoProprietario", [](TMDFe& m) { m.rodo.veicTracao.prop.UF = u"ZZ"_s; },
                   u"UF(Sigla da UF) - Conteúdo inválido"_s, 1},
        CasoAlerta{"placaVazia", [](TMDFe& m) { m.rodo.veicTracao.placa.clear(); },
                   u"placa(Placa do Veículo) - Nenhum valor informado"_s, 1},
        CasoAlerta{"quatroReboques",
                   [](TMDFe& m) {
                       // Two more trailers with minimal data, so only the count alert, with its
                       // maximum of 3, fires.
                       for (int i = 0; i < 2; ++i) {
                           auto& r = m.rodo.veicReboque.Add();
                           r.placa = u"AAA0000"_s;
                           r.tara = 1;
                           r.capKG = 1;
                           r.UF = u"SP"_s;
                       }
                   },
                   kLimite + u"3"_s, 1},
        CasoAlerta{"onzeCondutores",
                   [](TMDFe& m) {
                       // Nine more drivers, each with a name and CPF; the alert must name a
                       // maximum of 10.
                       for (int i = 0; i < 9; ++i) {
                           auto& c = m.rodo.veicTracao.condutor.Add();
                           c.xNome = u"Motorista"_s;
                           c.CPF = u"12345678909"_s;
                       }
                   },
                   kLimite + u"10"_s, 1},
        CasoAlerta{"cinquentaEUmMunicipiosDeCarga",
                   [](TMDFe& m) {
                       // 49 more on top of the filler's two make 51, one past the maximum of 50.
                       // The count test near the end shows all 51 are still written.
                       for (int i = 0; i < 49; ++i) {
                           auto& c = m.Ide.infMunCarrega.Add();
                           c.cMunCarrega = 3550308;
                           c.xMunCarrega = u"São Paulo"_s;
                       }
                   },
                   u"infMunCarrega() - "_s + kLimite + u"50"_s, 1},
        CasoAlerta{"vinteESeisEstadosDePercurso",
                   [](TMDFe& m) {
                       // 24 more route states; the alert must name a maximum of 25.
                       for (int i = 0; i < 24; ++i)
                           m.Ide.infPercurso.Add().UFPer = u"PR"_s;
                   },
                   kLimite + u"25"_s, 1},
        CasoAlerta{"onzeAutorizados",
                   [](TMDFe& m) {
                       // Nine more authorized parties; the alert must name a maximum of 10.
                       for (int i = 0; i < 9; ++i)
                           m.autXML.Add().CNPJCPF = u"12345678909"_s;
                   },
                   kLimite + u"10"_s, 1},
        CasoAlerta{"CNPJDoContratante",
                   [](TMDFe& m) { m.rodo.infANTT.infContratante.Items(0).CNPJCPF = u"11222333000180"_s; },
                   u"CNPJ(CNPJ) - Conteúdo inválido"_s, 1},
        CasoAlerta{"documentosPorMunicipio",
                   [](TMDFe& m) {
                       // Municipality 1 holds one CT-e, so adding 20000 makes 20001, one over the
                       // limit. The passing case adds 19999.
                       auto& lista = m.infDoc.infMunDescarga.Items(1).infCTe;
                       const QString chave = lista.Items(0).chCTe;
                       for (int i = 0; i < 20000; ++i)
                           lista.Add().chCTe = chave;
                   },
                   u"infCTe() - "_s + kLimite + u"20000"_s, 1},
        CasoAlerta{"milEUmMunicipiosDeDescarga",
                   [](TMDFe& m) {
                       // The filler has two unloading municipalities: 999 more make 1001 and
                       // alert, while 998 more make 1000 and pass.
                       for (int i = 0; i < 999; ++i) {
                           auto& mun = m.infDoc.infMunDescarga.Add();
                           mun.cMunDescarga = 4314902;
                           mun.xMunDescarga = u"Porto Alegre"_s;
                       }
                   },
                   u"infMunDescarga() - "_s + kLimite + u"1000"_s, 1},
        CasoAlerta{"CTPapelNoLeiaute300",
                   [](TMDFe& m) {
                       // Paper CTs in two municipalities give two separate alerts, hence the count
                       // of 2.
                       auto& ct = m.infDoc.infMunDescarga.Items(0).infCT.Add();
                       ct.nCT = u"123"_s;
                       m.infDoc.infMunDescarga.Items(1).infCT.Add().nCT = u"124"_s;
                   },
                   u"infCT(Documento não eletrônico não é aceito no leiaute 3.00) - Conteúdo inválido"_s, 2},
        CasoAlerta{"NFPapelNoLeiaute300",
                   [](TMDFe& m) {
                       // As an own-cargo emitter, NF-e is the accepted list, so the NF-e is
                       // written and only the paper NF raises an alert.
                       m.Ide.tpEmit = TTpEmitenteMDFe::teTranspCargaPropria;
                       auto& mun = m.infDoc.infMunDescarga.Items(0);
                       mun.infNFe.Add().chNFe = modelos::Chave(35, 55, u"11222333000181"_s, 9);
                       mun.infNF.Add().nNF = 5;
                   },
                   u"infNF(Documento não eletrônico não é aceito no leiaute 3.00) - Conteúdo inválido"_s, 1},
        CasoAlerta{"unidadeM3", [](TMDFe& m) { m.tot.cUnid = TUnidMed::uM3; },
                   u"cUnid(Código da unidade de medida do Peso Bruto da Carga) - Conteúdo inválido"_s, 1},
        CasoAlerta{"unidadeLitros", [](TMDFe& m) { m.tot.cUnid = TUnidMed::uLITROS; },
                   u"cUnid(Código da unidade de medida do Peso Bruto da Carga) - Conteúdo inválido"_s, 1},
        CasoAlerta{"placaComHifen", [](TMDFe& m) { m.rodo.veicTracao.placa = u"ABC-123"_s; },
                   u"placa(Placa do Veículo) - Conteúdo inválido"_s, 1},
        CasoAlerta{"placaDeReboqueMinuscula",
                   [](TMDFe& m) { m.rodo.veicReboque.Items(1).placa = u"reb2b34"_s; },
                   u"placa(Placa do Veículo) - Conteúdo inválido"_s, 1},
        CasoAlerta{"segundoCodigoDeBarrasDe44",
                   [](TMDFe& m) {
                       // 44 characters exceed the maximum, while 36 passes in the no-alert cases.
                       m.infDoc.infMunDescarga.Items(0).infCTe.Items(0).SegCodBarra = QString(44, u'1');
                   },
                   u"SegCodBarra(Segundo código de barras) - Tamanho maior que o máximo permitido"_s, 1},
        CasoAlerta{"observacaoAcimaDe5000", [](TMDFe& m) { m.infAdic.infCpl = QString(5001, u'x'); },
                   u"infCpl(Informações complementares de interesse do contribuinte) - Tamanho maior"_s, 1},
        CasoAlerta{"CIOTComLetras",
                   [](TMDFe& m) { m.rodo.infANTT.infCIOT.Items(0).CIOT = u"12345678901A"_s; },
                   u"CIOT(Código Identificador da Operação de Transporte) - Conteúdo inválido"_s, 1},
        CasoAlerta{"CIOTCurto", [](TMDFe& m) { m.rodo.infANTT.infCIOT.Items(0).CIOT = u"12345"_s; },
                   u"CIOT(Código Identificador da Operação de Transporte) - Conteúdo inválido"_s, 1},
        CasoAlerta{"CIOTSemResponsavel", [](TMDFe& m) { m.rodo.infANTT.infCIOT.Items(0).CNPJCPF.clear(); },
                   u"CNPJ(CNPJ) - Conteúdo inválido"_s, 1},
        CasoAlerta{"fornecedorDoValePedagio",
                   [](TMDFe& m) { m.rodo.infANTT.valePed.disp.Items(0).CNPJForn = u"04088208000166"_s; },
                   u"CNPJForn(CNPJ da empresa fornecedora do Vale-Pedágio) - Conteúdo inválido"_s, 1},
        CasoAlerta{"IDVPOComLetras",
                   [](TMDFe& m) { m.rodo.infANTT.valePed.disp.Items(1).nCompra = u"AB123"_s; },
                   u"nCompra(Identificador do Vale-Pedágio Obrigatório (IDVPO)) - Conteúdo inválido"_s, 1},
        CasoAlerta{"contratoSemValorGlobal",
                   [](TMDFe& m) { m.rodo.infANTT.infContratante.Items(0).infContrato.vContratoGlobal = 0; },
                   u"vContratoGlobal(Valor global do contrato) - Conteúdo inválido"_s, 1},
        CasoAlerta{"contratanteEstrangeiroComVinteEUm",
                   [](TMDFe& m) { m.rodo.infANTT.infContratante.Items(2).idEstrangeiro = QString(21, u'X'); },
                   u"idEstrangeiro(Identificador do contratante estrangeiro) - Tamanho maior"_s, 1},
        CasoAlerta{
            "pagadorEstrangeiroComQuatro",
            [](TMDFe& m) { m.rodo.infANTT.infPag.Items(1).idEstrangeiro = u"P123"_s; },
            u"idEstrangeiro(Identificador do responsável pelo pagamento estrangeiro) - Tamanho menor"_s, 1},
        CasoAlerta{"pagamentoSemComponentes", [](TMDFe& m) { m.rodo.infANTT.infPag.Items(0).Comp.Clear(); },
                   u"Comp(Componentes do Pagamento) - Nenhum valor informado"_s, 1},
        CasoAlerta{"parcelaSemValor",
                   [](TMDFe& m) {
                       // An installment with number and date but no value.
                       auto& p = m.rodo.infANTT.infPag.Items(0).infPrazo.Add();
                       p.nParcela = 1;
                       p.dVenc = QDate(2025, 6, 1);
                   },
                   u"vParcela(Valor da Parcela) - Conteúdo inválido"_s, 1},
        CasoAlerta{"PIXEBanco",
                   [](TMDFe& m) { m.rodo.infANTT.infPag.Items(0).infBanc.PIX = u"chave@pix.com"_s; },
                   u"infBanc(Informações bancárias) - Conteúdo inválido"_s, 1},
        CasoAlerta{"nenhumaFormaDePagamento",
                   [](TMDFe& m) { m.rodo.infANTT.infPag.Items(1).infBanc.CNPJIPEF.clear(); },
                   u"infBanc(Informações bancárias) - Conteúdo inválido"_s, 1},
        CasoAlerta{"bancoSemAgencia",
                   [](TMDFe& m) { m.rodo.infANTT.infPag.Items(0).infBanc.codAgencia.clear(); },
                   u"codAgencia(Número da agência bancária) - Nenhum valor informado"_s, 1},
        CasoAlerta{"instituicaoDePagamento",
                   [](TMDFe& m) { m.rodo.infANTT.infPag.Items(1).infBanc.CNPJIPEF = u"04088208000100"_s; },
                   u"CNPJIPEF(CNPJ da Instituição de Pagamento Eletrônico do Frete) - Conteúdo inválido"_s,
                   1},
        CasoAlerta{"GTINDeDezDigitos", [](TMDFe& m) { m.prodPred.cEAN = u"1234567890"_s; },
                   u"cEAN(GTIN do produto predominante) - Conteúdo inválido"_s, 1},
        CasoAlerta{"GTINComLetras", [](TMDFe& m) { m.prodPred.cEAN = u"SEM CODIGO"_s; },
                   u"cEAN(GTIN do produto predominante) - Conteúdo inválido"_s, 1},
        CasoAlerta{"NCMDeQuatroDigitos", [](TMDFe& m) { m.prodPred.NCM = u"8708"_s; },
                   u"NCM(Código NCM do produto predominante) - Conteúdo inválido"_s, 1},
        CasoAlerta{
            "lotacaoSemDescarregamento",
            [](TMDFe& m) { m.prodPred.infLotacao.infLocalCarrega.CEP = u"01001000"_s; },
            u"infLocalDescarrega(Local de descarregamento da carga lotação) - Nenhum valor informado"_s, 1},
        CasoAlerta{"latitudeForaDoIntervalo",
                   [](TMDFe& m) {
                       // A CEP in the loading place turns on the lotação group, so the unloading
                       // coordinates are checked; 90.5 is outside the latitude range.
                       auto& l = m.prodPred.infLotacao;
                       l.infLocalCarrega.CEP = u"01001000"_s;
                       l.infLocalDescarrega.latitude = 90.5;
                       l.infLocalDescarrega.longitude = 10;
                   },
                   u"latitude(Latitude do local de descarregamento) - Conteúdo inválido"_s, 1},
        CasoAlerta{"longitudeForaDoIntervalo",
                   [](TMDFe& m) {
                       // Here the loading place carries the coordinates, and -180.25 is outside
                       // the longitude range.
                       auto& l = m.prodPred.infLotacao;
                       l.infLocalCarrega.latitude = -10;
                       l.infLocalCarrega.longitude = -180.25;
                       l.infLocalDescarrega.CEP = u"01001000"_s;
                   },
                   u"longitude(Longitude do local de carregamento) - Conteúdo inválido"_s, 1},
        CasoAlerta{"casasDecimaisDoValor", [](TMDFe& m) { m.tot.vCarga = 10.123; },
                   u"Numero máximo de casas decimais permitidas 2"_s, 1}),
    [](const auto& info) { return std::string(info.param.nome); });

// What the layout no longer limits, or limits higher today, raises nothing.
struct CasoSemAlerta
{
    const char* nome;
    // Changes a valid filler into a still-valid model, which must generate without any alert.
    std::function<void(TMDFe&)> alterar;
    // Fragment that must appear in the text, showing the change was written.
    QString trecho; // expected in the text
};

// Same fixture as the alert cases, but expecting ok and the fragment.
class SemAlertaDoEscritor : public TMDFeWTest, public ::testing::WithParamInterface<CasoSemAlerta>
{
};

TEST_P(SemAlertaDoEscritor, EscreveTudoSemAlerta)
{
    const CasoSemAlerta& caso = GetParam();
    TMDFe m;
    modelos::PreencherRodoviario(m);
    caso.alterar(m);
    bool ok = false;
    const QString xml = Gerar(m, &ok);
    // Any alert fails the case, and all alerts are printed.
    EXPECT_TRUE(ok) << qPrintable(Alertas().join(u'\n'));
    EXPECT_TRUE(xml.contains(caso.trecho)) << qPrintable(caso.trecho);
}

// Builds a model change that applies f the given number of times, so large repeated additions fit
// in one case entry.
template <typename F> std::function<void(TMDFe&)> Repetir(int vezes, F f)
{
    // Captures the count and the functor by value, so the returned function can be stored in the
    // case after Repetir returns.
    return [vezes, f](TMDFe& m) {
        for (int i = 0; i < vezes; ++i)
            f(m);
    };
}

// Each case stays within what the writer accepts: long repeated lists, limits reached exactly,
// older plate formats, tons, a blank CIOT and a zero coordinate. The name generator turns nome
// into the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(
    Casos, SemAlertaDoEscritor,
    ::testing::Values(
        CasoSemAlerta{"seguros",
                      Repetir(989, [](TMDFe& m) { m.seg.Add().respSeg = TRspSegMDFe::rsEmitente; }),
                      u"<seg><infResp><respSeg>1</respSeg></infResp></seg><prodPred>"_s},
        CasoSemAlerta{"lacres", Repetir(989, [](TMDFe& m) { m.lacres.Add().nLacre = u"L"_s; }),
                      u"<lacres><nLacre>L</nLacre></lacres>"_s},
        CasoSemAlerta{"averbacoes", Repetir(989, [](TMDFe& m) { m.seg.Items(0).aver.Add().nAver = u"A"_s; }),
                      u"<nAver>A</nAver>"_s},
        CasoSemAlerta{"lacresDaRodovia", Repetir(991, [](TMDFe& m) { m.rodo.lacRodo.Add().nLacre = u"R"_s; }),
                      u"<lacRodo><nLacre>R</nLacre></lacRodo>"_s},
        CasoSemAlerta{"CIOTs",
                      Repetir(991,
                              [](TMDFe& m) {
                                  // Each added CIOT has a 12-digit number and a CPF responsible,
                                  // so it is valid on its own.
                                  auto& c = m.rodo.infANTT.infCIOT.Add();
                                  c.CIOT = u"999999999999"_s;
                                  c.CNPJCPF = u"52998224725"_s;
                              }),
                      u"<CIOT>999999999999</CIOT>"_s},
        CasoSemAlerta{
            "contratantes",
            Repetir(991, [](TMDFe& m) { m.rodo.infANTT.infContratante.Add().CNPJCPF = u"52998224725"_s; }),
            u"<infContratante><CPF>52998224725</CPF></infContratante>"_s},
        CasoSemAlerta{"milMunicipiosDeDescarga",
                      Repetir(998,
                              [](TMDFe& m) {
                                  // 2 + 998 = 1000 municipalities: exactly the maximum, which
                                  // raises no alert.
                                  auto& mun = m.infDoc.infMunDescarga.Add();
                                  mun.cMunDescarga = 4314902;
                                  mun.xMunDescarga = u"Porto Alegre"_s;
                              }),
                      u"<cMunDescarga>4314902</cMunDescarga>"_s},
        CasoSemAlerta{"vinteMilCTeNoMunicipio",
                      [](TMDFe& m) {
                          // Municipality 1 goes from 1 to 20000 CT-e. With the filler's other two,
                          // the written count is 20002, matching the informed total, so no total
                          // alert fires.
                          auto& lista = m.infDoc.infMunDescarga.Items(1).infCTe;
                          const QString chave = lista.Items(0).chCTe;
                          // 19999 added to the one already there makes 20000, exactly the
                          // per-municipality maximum.
                          for (int i = 0; i < 19999; ++i)
                              lista.Add().chCTe = chave;
                          m.tot.qCTe = 20002;
                      },
                      u"<qCTe>20002</qCTe>"_s},
        // Five more municipalities of 20000 CT-e each: a total of six digits.
        CasoSemAlerta{"quantidadeDeSeisDigitos",
                      [](TMDFe& m) {
                          // Each new municipality gets 20000 copies of one valid key. 5 × 20000
                          // plus the filler's 3 gives 100003, which needs six digits.
                          const QString chave = m.infDoc.infMunDescarga.Items(0).infCTe.Items(0).chCTe;
                          for (int n = 0; n < 5; ++n) {
                              auto& mun = m.infDoc.infMunDescarga.Add();
                              mun.cMunDescarga = 4314902;
                              mun.xMunDescarga = u"Porto Alegre"_s;
                              for (int i = 0; i < 20000; ++i)
                                  mun.infCTe.Add().chCTe = chave;
                          }
                          m.tot.qCTe = 0; // not informed: the count of what is written
                      },
                      u"<qCTe>100003</qCTe>"_s},
        CasoSemAlerta{"observacaoDe4000", [](TMDFe& m) { m.infAdic.infCpl = QString(4000, u'x'); },
                      u"<infCpl>"_s + QString(4000, u'x') + u"</infCpl>"_s},
        CasoSemAlerta{"segundoCodigoDeBarrasDe36",
                      [](TMDFe& m) {
                          m.infDoc.infMunDescarga.Items(0).infCTe.Items(0).SegCodBarra = QString(36, u'7');
                      },
                      u"<SegCodBarra>"_s + QString(36, u'7') + u"</SegCodBarra>"_s},
        CasoSemAlerta{"placaAntiga", [](TMDFe& m) { m.rodo.veicTracao.placa = u"ABC1234"_s; },
                      u"<placa>ABC1234</placa>"_s},
        CasoSemAlerta{"placaDeSeisCaracteres",
                      [](TMDFe& m) { m.rodo.veicReboque.Items(0).placa = u"AB1234"_s; },
                      u"<placa>AB1234</placa>"_s},
        CasoSemAlerta{"toneladas", [](TMDFe& m) { m.tot.cUnid = TUnidMed::uTON; }, u"<cUnid>02</cUnid>"_s},
        CasoSemAlerta{"CIOTSemCodigo", [](TMDFe& m) { m.rodo.infANTT.infCIOT.Items(0).CIOT = u"  "_s; },
                      u"<infCIOT><CNPJ>11444777000161</CNPJ></infCIOT>"_s},
        CasoSemAlerta{
            "coordenadaZero",
            [](TMDFe& m) {
                // The CEP's punctuation is stripped: "95.010-000" becomes 95010000. The unloading
                // latitude stays 0 and is still written as 0.000000, because zero counts as a
                // value.
                m.prodPred.infLotacao.infLocalCarrega.CEP = u"95.010-000"_s;
                m.prodPred.infLotacao.infLocalDescarrega.longitude = -46.633308;
            },
            u"<infLotacao><infLocalCarrega><CEP>95010000</CEP></infLocalCarrega><infLocalDescarrega>"
            u"<latitude>0.000000</latitude><longitude>-46.633308</longitude></infLocalDescarrega>"
            u"</infLotacao>"_s}),
    [](const auto& info) { return std::string(info.param.nome); });

// The ANTT groups come where the layout puts them: the predominant product
// between the last insurance and the totals, the vehicle category after the
// last voucher, the payments after the last contracting party, and the
// high-performance indicator before the form of payment.
TEST_F(TMDFeWTest, GruposDaANTTNasPosicoesDoLeiaute)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    bool ok = false;
    const QString xml = Gerar(m, &ok);
    ASSERT_TRUE(ok) << qPrintable(Alertas().join(u'\n'));

    // Takes the last occurrence of a and the first of b, so every item of group a must come before
    // any item of group b.
    const auto antes = [&](const QString& a, const QString& b) {
        const qsizetype pa = xml.lastIndexOf(a);
        const qsizetype pb = xml.indexOf(b);
        EXPECT_GE(pa, 0) << qPrintable(a);
        EXPECT_GE(pb, 0) << qPrintable(b);
        EXPECT_LT(pa, pb) << qPrintable(a + u" antes de "_s + b);
    };
    antes(u"</seg>"_s, u"<prodPred>"_s);
    antes(u"</prodPred>"_s, u"<tot>"_s);
    antes(u"</disp>"_s, u"<categCombVeic>07</categCombVeic></valePed>"_s);
    antes(u"</infContratante>"_s, u"<infPag>"_s);
    antes(u"</infPag>"_s, u"</infANTT><veicTracao>"_s);
    // A two-digit NCM and "SEM GTIN" are accepted as given.
    EXPECT_TRUE(xml.contains(
        u"<prodPred><tpCarga>05</tpCarga><xProd>PECAS AUTOMOTIVAS</xProd><cEAN>SEM GTIN</cEAN><NCM>87</NCM></prodPred>"_s));
    EXPECT_TRUE(
        xml.contains(u"<vContrato>4500.50</vContrato><indAltoDesemp>1</indAltoDesemp><indPag>0</indPag>"
                     u"<infBanc><codBanco>001</codBanco><codAgencia>1234-5</codAgencia></infBanc>"_s));
    EXPECT_TRUE(xml.contains(u"<vValePed>400.20</vValePed><tpValePed>01</tpValePed></disp>"_s));
    // A foreign contracting party goes by its identifier only; the contract follows.
    EXPECT_TRUE(xml.contains(u"<infContratante><xNome>IMPORTADORA DEL PLATA</xNome>"
                             u"<idEstrangeiro>PASSPORT123</idEstrangeiro></infContratante>"_s));
    // A Brazilian contracting party goes by CNPJ, and the contract group comes after it, inside
    // the same element.
    EXPECT_TRUE(
        xml.contains(u"<infContratante><xNome>INDUSTRIA CONTRATANTE SA</xNome><CNPJ>06990590000123</CNPJ>"
                     u"<infContrato><NroContrato>CT-2025/0042</NroContrato>"
                     u"<vContratoGlobal>250000.00</vContratoGlobal></infContrato></infContratante>"_s));
    // A foreign payer goes by its identifier only and pays through the CNPJIPEF institution.
    EXPECT_TRUE(xml.contains(u"<infPag><idEstrangeiro>EXT-99887</idEstrangeiro><Comp><tpComp>01</tpComp>"
                             u"<vComp>100.00</vComp></Comp><vContrato>100.00</vContrato><indPag>0</indPag>"
                             u"<infBanc><CNPJIPEF>04088208000165</CNPJIPEF></infBanc></infPag>"_s));
}

TEST_F(TMDFeWTest, PagamentoAPrazoComParcelasEPix)
{
    TMDFe m;
    // The TAC filler pays in installments through PIX and carries a lotação with coordinates.
    modelos::PreencherRodoviarioTAC(m);
    bool ok = false;
    const QString xml = Gerar(m, &ok);
    ASSERT_TRUE(ok) << qPrintable(Alertas().join(u'\n'));
    // nParcela is zero-padded to three digits, and components keep their order. With indPag 1, the
    // installments come before tpAntecip and the bank group.
    EXPECT_TRUE(xml.contains(
        u"<infPag><xNome>EMPRESA TESTE TRANSPORTES LTDA</xNome><CNPJ>11222333000181</CNPJ>"
        u"<Comp><tpComp>04</tpComp><vComp>4000.00</vComp></Comp><Comp><tpComp>01</tpComp><vComp>120.40</"
        u"vComp></Comp>"
        u"<vContrato>4120.40</vContrato><indPag>1</indPag><vAdiant>1000.00</vAdiant>"
        u"<indAntecipaAdiant>1</indAntecipaAdiant>"
        u"<infPrazo><nParcela>001</nParcela><dVenc>2025-06-20</dVenc><vParcela>1560.20</vParcela></infPrazo>"
        u"<infPrazo><nParcela>002</nParcela><dVenc>2025-07-20</dVenc><vParcela>1560.20</vParcela></infPrazo>"
        u"<tpAntecip>2</tpAntecip><infBanc><PIX>+5511999998888</PIX></infBanc></infPag>"_s))
        << qPrintable(xml);
    // A CIOT whose responsible is a CPF.
    EXPECT_TRUE(xml.contains(u"<infCIOT><CPF>52998224725</CPF></infCIOT>"_s));
    EXPECT_TRUE(xml.contains(u"<disp><CNPJForn>04088208000165</CNPJForn><nCompra>104900248825669</nCompra>"
                             u"<vValePed>120.40</vValePed><tpValePed>04</tpValePed></disp>"
                             u"<categCombVeic>14</categCombVeic>"_s));
    EXPECT_TRUE(
        xml.contains(u"<infLotacao><infLocalCarrega><CEP>01001000</CEP></infLocalCarrega>"
                     u"<infLocalDescarrega><latitude>-23.550520</latitude><longitude>-46.633308</longitude>"
                     u"</infLocalDescarrega></infLotacao>"_s));
}

TEST_F(TMDFeWTest, CoordenadasComSeisCasasMesmoSuprimindoDecimais)
{
    TMDFe m;
    modelos::PreencherRodoviarioTAC(m);
    m.prodPred.infLotacao.infLocalDescarrega.latitude = 0.0;
    m.prodPred.infLotacao.infLocalDescarrega.longitude = -50.0;
    w = std::make_unique<TMDFeW>(m);
    // Decimal suppression does not reach coordinates, which keep six places even for 0 and -50.
    w->Gerador().Opcoes.SuprimirDecimais = true;
    ASSERT_TRUE(w->GerarXml()) << qPrintable(Alertas().join(u'\n'));
    EXPECT_TRUE(w->Gerador().ArquivoFormatoXML.contains(
        u"<latitude>0.000000</latitude><longitude>-50.000000</longitude>"_s));
}

TEST_F(TMDFeWTest, IndicadorDeCarregamentoPosteriorDepoisDoCanalVerde)
{
    TMDFe m;
    modelos::PreencherRodoviarioCargaPropria(m);
    m.Ide.indCanalVerde = TIndicador::tiSim;
    m.Ide.indCarregaPosterior = TIndicador::tiSim;
    bool ok = false;
    const QString xml = Gerar(m, &ok);
    ASSERT_TRUE(ok) << qPrintable(Alertas().join(u'\n'));
    // The indicator goes right after indCanalVerde and closes ide.
    EXPECT_TRUE(xml.contains(
        u"<indCanalVerde>1</indCanalVerde><indCarregaPosterior>1</indCarregaPosterior></ide>"_s));
    m.Ide.indCarregaPosterior = TIndicador::tiNao;
    // With tiNao the element is left out entirely.
    EXPECT_FALSE(Gerar(m).contains(u"indCarregaPosterior"_s));
}

// The payment writer is shared with the payment events, which never carry
// the high-performance indicator.
TEST(GerarInfPag, EventoNaoLevaIndicadorDeAltoDesempenho)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    const TinfPagCollectionItem& pag = m.rodo.infANTT.infPag.Items(0);
    ASSERT_EQ(pag.indAltoDesemp, TIndicador::tiSim);
    TGerador documento;
    // true writes the manifest's payment group, with the high-performance indicator; false writes
    // the event form, without it.
    GerarInfPag(documento, pag, true);
    TGerador evento;
    GerarInfPag(evento, pag, false);
    EXPECT_TRUE(documento.ListaDeAlertas.isEmpty());
    EXPECT_TRUE(evento.ListaDeAlertas.isEmpty());
    EXPECT_TRUE(documento.ArquivoFormatoXML.contains(u"<indAltoDesemp>1</indAltoDesemp>"_s));
    QString semIndicador = documento.ArquivoFormatoXML;
    semIndicador.remove(u"<indAltoDesemp>1</indAltoDesemp>"_s);
    // Removing just that indicator from the manifest text gives exactly the event text, so nothing
    // else differs.
    EXPECT_EQ(evento.ArquivoFormatoXML, semIndicador);
}

TEST_F(TMDFeWTest, CinquentaEUmMunicipiosSaoTodosEscritos)
{
    TMDFe m;
    modelos::PreencherRodoviario(m);
    for (int i = 0; i < 49; ++i) {
        auto& c = m.Ide.infMunCarrega.Add();
        c.cMunCarrega = 3509502;
        c.xMunCarrega = u"Campinas"_s;
    }
    // 2 + 49 = 51, all written even though 51 is over the maximum of 50, which only raises an
    // alert.
    EXPECT_EQ(Ocorrencias(Gerar(m), u"<infMunCarrega>"_s), 51);
}

TEST_F(TMDFeWTest, MunicipiosNormalizadosPelosArquivos)
{
    QTemporaryDir pasta;
    // The file is named after state code 35, with one "code name" pair per line, separated by a
    // space and ended by CRLF.
    QFile f(pasta.filePath(u"MunIBGE-UF35.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("3509502 Campinas\r\n3550308 São Paulo\r\n3548500 Santos\r\n").toUtf8());
    f.close();

    TMDFe m;
    modelos::PreencherRodoviario(m);
    // With code 0 and a typed name, the code is looked up by name. "sao paulo" matches the "São
    // Paulo" line and yields 3550308.
    m.emit.enderEmit.cMun = 0;
    m.emit.enderEmit.xMun = u"sao paulo"_s;
    w = std::make_unique<TMDFeW>(m);
    w->Opcoes.NormatizarMunicipios = true;
    w->Opcoes.PathArquivoMunicipios = pasta.path();
    w->GerarXml();
    // The looked-up code is written, while the name stays as typed.
    EXPECT_TRUE(w->Gerador().ArquivoFormatoXML.contains(u"<cMun>3550308</cMun><xMun>sao paulo</xMun>"_s));
    EXPECT_EQ(m.emit.enderEmit.cMun, 0) << "the model keeps what was typed";

    // The reverse case: with a code and no name, the name comes from the file.
    m.emit.enderEmit.cMun = 3548500;
    m.emit.enderEmit.xMun.clear();
    w->GerarXml();
    EXPECT_TRUE(w->Gerador().ArquivoFormatoXML.contains(u"<cMun>3548500</cMun><xMun>Santos</xMun><CEP>"_s));

    // Without the option, nothing is filled.
    w->Opcoes.NormatizarMunicipios = false;
    // With the option off, the empty name is written as a self-closing element.
    w->GerarXml();
    EXPECT_TRUE(w->Gerador().ArquivoFormatoXML.contains(u"<cMun>3548500</cMun><xMun/>"_s));
}

TEST_F(TMDFeWTest, MunicipiosDaPastaDaAplicacaoQuandoNaoHaPastaConfigurada)
{
    QTemporaryDir home;
    // With no folder option set, the writer looks in a MunIBGE folder under the directory named by
    // this environment variable. A semicolon separator is read too.
    ASSERT_TRUE(QDir(home.path()).mkpath(u"MunIBGE"_s));
    QFile f(home.filePath(u"MunIBGE/MunIBGE-UF35.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("3509502;Campinas\n");
    f.close();
    // The previous value is saved so it can be restored afterwards.
    const QByteArray anterior = qgetenv("KARVO_HOME");
    qputenv("KARVO_HOME", QFile::encodeName(home.path()));

    TMDFe m;
    modelos::PreencherRodoviario(m);
    m.emit.enderEmit.cMun = 3509502;
    m.emit.enderEmit.xMun.clear();
    // The UF is cleared too, yet the expected text carries SP after the CEP.
    m.emit.enderEmit.UF.clear();
    w = std::make_unique<TMDFeW>(m);
    w->Opcoes.NormatizarMunicipios = true;
    bool ok = false;
    w->GerarXml();
    // The result is taken into ok before the variable is restored, so the environment is put back
    // whatever the outcome.
    ok = w->Gerador().ArquivoFormatoXML.contains(
        u"<cMun>3509502</cMun><xMun>Campinas</xMun><CEP>03102000</CEP><UF>SP</UF>"_s);
    // A null previous value means the variable was not set before, so it is removed instead of set
    // to empty.
    if (anterior.isNull())
        qunsetenv("KARVO_HOME");
    else
        qputenv("KARVO_HOME", anterior);
    EXPECT_TRUE(ok) << qPrintable(w->Gerador().ArquivoFormatoXML.left(900));
}

TEST(TSignatureW, ModeloVazioETextoCompleto)
{
    TSignature s;
    // The URI is given as a bare key, and the written reference adds "#MDFe" in front of it.
    s.URI = u"35250511222333000181580010000043211123456780"_s;
    TSignatureW vazia(s);
    // Empty values still give the full element skeleton, with empty value elements and no alert.
    EXPECT_TRUE(vazia.GerarXML()) << "the values have no minimum size";
    EXPECT_EQ(
        vazia.Gerador().ArquivoFormatoXML,
        u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        u"<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        u"<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        u"<Reference URI=\"#MDFe35250511222333000181580010000043211123456780\"><Transforms>"
        u"<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        u"<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        u"<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue></DigestValue>"
        u"</Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data>"
        u"<X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>"_s);

    // All three values filled; each appears in its place in the text.
    s.DigestValue = u"ZGln"_s;
    s.SignatureValue = u"c2ln"_s;
    s.X509Certificate = u"Y2VydA=="_s;
    TSignatureW cheia(s);
    EXPECT_TRUE(cheia.GerarXML()) << qPrintable(cheia.Gerador().ListaDeAlertas.join(u'\n'));
    EXPECT_TRUE(cheia.Gerador().ArquivoFormatoXML.contains(
        u"<DigestValue>ZGln</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate>"_s));

    // Values wrapped in lines, as other programs and xmlsec1 write them, keep
    // their Base64 text; a line break would otherwise turn into ";".
    s.SignatureValue = u"\n  c2ln\r\n  YWJj\n"_s;
    TSignatureW quebrada(s);
    quebrada.GerarXML();
    // Leading, inner and trailing whitespace is dropped: "\n  c2ln\r\n  YWJj\n" becomes c2lnYWJj.
    EXPECT_TRUE(
        quebrada.Gerador().ArquivoFormatoXML.contains(u"<SignatureValue>c2lnYWJj</SignatureValue>"_s));

    // 1000 characters exceed this builder's maximum: it returns false with exactly one size alert.
    // The manifest writer does not report it, as the 1500-character signature test shows.
    s.X509Certificate = QString(1000, u'B');
    TSignatureW longa(s);
    EXPECT_FALSE(longa.GerarXML());
    ASSERT_EQ(longa.Gerador().ListaDeAlertas.size(), 1);
    EXPECT_TRUE(longa.Gerador().ListaDeAlertas.first().contains(u"Tamanho maior que o máximo permitido"_s));
}

} // namespace
