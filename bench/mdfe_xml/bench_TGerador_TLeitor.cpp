// Writing and reading a manifest-like document with the XML toolkit, for
// 10, 1000 and 10000 NF-e groups: the cost per NF-e must stay flat.

#include <QDateTime>

#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixed issue time and issuer, with i + 1 passed twice, so each i yields its own key.
QString ChaveNFe(int i)
{
    return MontarChaveAcesso(35, QDateTime(QDate(2019, 3, 5), QTime(10, 0)), u"12345678000195"_s, 1, i + 1, 1,
                             i + 1, 55);
}

/// Writes a manifest with `nfe` NF-e, each with a transport unit, a seal and
/// a cargo unit, the shape and calls of the manifest writer.
void EscreverManifesto(TGerador& g, const QStringList& chaves)
{
    // Clearing the text and the alerts makes each call start a fresh document, so one generator
    // can be reused across iterations without output piling up.
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    // Opening tags carry their attributes in the same string; the matching closes below pass only
    // a slash and the name.
    g.wGrupo(u"MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s);
    g.wGrupo(u"infMDFe versao=\"3.00\" Id=\"MDFe35190312345678000195580010000001231000000010\""_s);
    g.wGrupo(u"ide"_s, u"#1"_s);
    g.wCampo(TpcnTipoCampo::tcInt, u"#2"_s, u"cUF"_s, 2, 2, 1, 35, u"Código da UF"_s);
    g.wCampo(TpcnTipoCampo::tcStr, u"#3"_s, u"mod"_s, 2, 2, 1, u"58"_s);
    g.wCampo(TpcnTipoCampo::tcInt, u"#4"_s, u"nMDF"_s, 1, 9, 1, 123);
    g.wCampo(TpcnTipoCampo::tcStr, u"#5"_s, u"dhEmi"_s, 25, 25, 1, u"2019-03-05T14:07:09-03:00"_s);
    g.wGrupo(u"/ide"_s);
    g.wGrupo(u"emit"_s, u"#6"_s);
    g.wCampoCNPJCPF(u"#7"_s, u"#7a"_s, u"12345678000195"_s);
    g.wCampo(TpcnTipoCampo::tcStr, u"#8"_s, u"xNome"_s, 2, 60, 1, u"Transportes Ação & Cia"_s);
    g.wGrupo(u"/emit"_s);
    g.wGrupo(u"infDoc"_s, u"#9"_s);
    g.wGrupo(u"infMunDescarga"_s, u"#10"_s);
    g.wCampo(TpcnTipoCampo::tcInt, u"#11"_s, u"cMunDescarga"_s, 7, 7, 1, 3550308);
    g.wCampo(TpcnTipoCampo::tcStr, u"#12"_s, u"xMunDescarga"_s, 2, 60, 1, u"São Paulo"_s);
    // This block repeats once per key, so the document grows linearly with chaves.size(): each
    // infNFe holds one transport unit with one seal and one cargo unit.
    for (qsizetype i = 0; i < chaves.size(); ++i) {
        g.wGrupo(u"infNFe"_s, u"#13"_s);
        g.wCampo(TpcnTipoCampo::tcEsp, u"#14"_s, u"chNFe"_s, 44, 44, 1, chaves[i]);
        g.wGrupo(u"infUnidTransp"_s, u"#15"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"#16"_s, u"tpUnidTransp"_s, 1, 1, 1, u"1"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"#17"_s, u"idUnidTransp"_s, 1, 20, 1, u"ABC1D23"_s);
        g.wGrupo(u"lacUnidTransp"_s, u"#18"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"#19"_s, u"nLacre"_s, 1, 20, 1, QString::number(i));
        g.wGrupo(u"/lacUnidTransp"_s);
        g.wGrupo(u"infUnidCarga"_s, u"#20"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"#21"_s, u"tpUnidCarga"_s, 1, 1, 1, u"1"_s);
        g.wCampo(TpcnTipoCampo::tcStr, u"#22"_s, u"idUnidCarga"_s, 1, 20, 1, u"CONT123"_s);
        g.wCampo(TpcnTipoCampo::tcDe2, u"#23"_s, u"qtdRat"_s, 1, 5, 0, 1.5);
        g.wGrupo(u"/infUnidCarga"_s);
        g.wCampo(TpcnTipoCampo::tcDe2, u"#24"_s, u"qtdRat"_s, 1, 5, 0, 4.0);
        g.wGrupo(u"/infUnidTransp"_s);
        g.wGrupo(u"/infNFe"_s);
    }
    g.wGrupo(u"/infMunDescarga"_s);
    g.wGrupo(u"/infDoc"_s);
    g.wGrupo(u"tot"_s, u"#25"_s);
    // qNFe is the number of keys actually written, so the total matches the groups above.
    g.wCampo(TpcnTipoCampo::tcInt, u"#26"_s, u"qNFe"_s, 1, 6, 0, int(chaves.size()));
    g.wCampo(TpcnTipoCampo::tcDe2, u"#27"_s, u"vCarga"_s, 1, 15, 1, 1234.5);
    g.wGrupo(u"/tot"_s);
    g.wGrupo(u"/infMDFe"_s);
    g.wGrupo(u"/MDFe"_s);
}

// Keys are built before timing, so building them stays out of the measured cost.
QStringList Chaves(int nfe)
{
    QStringList chaves;
    for (int i = 0; i < nfe; ++i)
        chaves << ChaveNFe(i);
    return chaves;
}

void BM_GerarManifesto(benchmark::State& state)
{
    const QStringList chaves = Chaves(int(state.range(0)));
    TGerador g;
    // The pipe-separated list names the opening tags of the outermost groups, the XML declaration
    // included; it is set once and kept while g is reused.
    g.setIgnorarTagNivel(u"|?xml version|MDFe xmlns|infMDFe versao|"_s);
    for (auto _ : state) {
        EscreverManifesto(g, chaves);
        // Only the text's pointer is kept in use; EscreverManifesto clears and rewrites the same
        // generator each time.
        benchmark::DoNotOptimize(g.ArquivoFormatoXML.constData());
    }
    // Alerts are checked once after the loop, on the last document; the first one becomes the
    // error message.
    if (!g.ListaDeAlertas.isEmpty())
        state.SkipWithError(g.ListaDeAlertas.first().toUtf8().constData());
    state.SetComplexityN(state.range(0));
    // Items are NF-e, so items per second is the NF-e throughput; bytes use the UTF-8 size of the
    // last document, which is the same every time.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * g.ArquivoFormatoXML.toUtf8().size());
}

/// A generator reused for many documents while every group is opened with
/// attributes: the path of open groups keeps growing, and opening and closing
/// must still cost the same.
void BM_GerarGruposComAtributos(benchmark::State& state)
{
    const qint64 n = state.range(0);
    for (auto _ : state) {
        // A fresh generator per iteration: within one iteration, n groups with the same attribute
        // text are opened and closed on a single instance.
        TGerador g;
        for (qint64 i = 0; i < n; ++i) {
            g.wGrupo(u"infNFe versao=\"3.00\""_s, u"#1"_s);
            g.wCampo(TpcnTipoCampo::tcStr, u"#2"_s, u"x"_s, 1, 5, 1, u"v"_s);
            g.wGrupo(u"/infNFe"_s);
        }
        benchmark::DoNotOptimize(g.ArquivoFormatoXML.constData());
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_LerManifesto(benchmark::State& state)
{
    const qint64 nfe = state.range(0);
    TGerador g;
    // The document is written once; every iteration reads the same text.
    EscreverManifesto(g, Chaves(int(nfe)));
    const QString xml = g.ArquivoFormatoXML;
    qint64 lidas = 0;
    for (auto _ : state) {
        TLeitor l;
        l.setArquivo(xml);
        // A new reader per iteration starts with Grupo set to the whole file, so the first lookups
        // search all of it.
        l.Grupo = l.Arquivo();
        benchmark::DoNotOptimize(l.rAtributo(u"Id="_s, u"infMDFe"_s));
        l.rExtrai(1, u"ide"_s);
        benchmark::DoNotOptimize(l.rCampo(TpcnTipoCampo::tcInt, u"cUF"_s));
        benchmark::DoNotOptimize(l.rCampo(TpcnTipoCampo::tcDatHor, u"dhEmi"_s));
        // Reset on each pass, so after the loop lidas holds the count of the last pass only.
        lidas = 0;
        l.rExtrai(1, u"infDoc"_s);
        // Each loop walks occurrences from 1 and stops at the first empty result; levels 2 to 5
        // follow the nesting infMunDescarga, infNFe, infUnidTransp, infUnidCarga under infDoc.
        for (int i = 1; !l.rExtrai(2, u"infMunDescarga"_s, QString(), i).isEmpty(); ++i) {
            for (int j = 1; !l.rExtrai(3, u"infNFe"_s, QString(), j).isEmpty(); ++j) {
                benchmark::DoNotOptimize(l.rCampo(TpcnTipoCampo::tcStr, u"chNFe"_s));
                for (int k = 1; !l.rExtrai(4, u"infUnidTransp"_s, QString(), k).isEmpty(); ++k) {
                    benchmark::DoNotOptimize(l.rCampo(TpcnTipoCampo::tcStr, u"idUnidTransp"_s));
                    for (int m = 1; !l.rExtrai(5, u"infUnidCarga"_s, QString(), m).isEmpty(); ++m)
                        benchmark::DoNotOptimize(l.rCampo(TpcnTipoCampo::tcDe2, u"qtdRat"_s));
                }
                // Counted once per infNFe, after all of its transport units have been read.
                ++lidas;
            }
        }
        // Back to level 1 for tot once the nested walks are done.
        l.rExtrai(1, u"tot"_s);
        benchmark::DoNotOptimize(l.rCampo(TpcnTipoCampo::tcDe2, u"vCarga"_s));
    }
    // With 10 keys written, lidas must be 10; any other count means groups were lost in the read.
    if (lidas != nfe)
        state.SkipWithError("not every NF-e was read");
    state.SetComplexityN(nfe);
    state.SetItemsProcessed(state.iterations() * nfe);
    state.SetBytesProcessed(state.iterations() * xml.toUtf8().size());
}

} // namespace

BENCHMARK(BM_GerarManifesto)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_LerManifesto)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
// Runs up to 100000 groups; with oN, an open or close cost that grew with the path of open groups
// would show as a poor linear fit.
BENCHMARK(BM_GerarGruposComAtributos)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
