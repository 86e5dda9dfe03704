// Writing and reading whole manifests of 10, 1000 and 10000 NF-e: the cost
// must grow linearly with the number of documents.

#include "mdfe/io/TMDFeR.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TTimeZoneConf.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A shipper's road manifest with `quantidade` NF-e unloaded in one
// municipality, each with a transport unit holding one cargo unit.
void Preencher(TMDFe& m, int quantidade)
{
    m.infMDFe.versao = 3.0;
    m.Ide.cUF = 35;
    m.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    m.Ide.tpEmit = TTpEmitenteMDFe::teTranspCargaPropria;
    m.Ide.modelo = u"58"_s;
    m.Ide.serie = 1;
    m.Ide.nMDF = 10;
    m.Ide.cMDF = 12345678;
    m.Ide.dhEmi = QDateTime(QDate(2025, 5, 20), QTime(8, 30));
    m.Ide.verProc = u"bench"_s;
    m.Ide.UFIni = u"SP"_s;
    m.Ide.UFFim = u"RS"_s;
    auto& carga = m.Ide.infMunCarrega.Add();
    carga.cMunCarrega = 3550308;
    carga.xMunCarrega = u"São Paulo"_s;
    m.emit.CNPJCPF = u"11222333000181"_s;
    m.emit.IE = u"123456789110"_s;
    m.emit.xNome = u"EMPRESA TESTE TRANSPORTES LTDA"_s;
    m.emit.enderEmit.xLgr = u"Rua das Acácias"_s;
    m.emit.enderEmit.nro = u"45"_s;
    m.emit.enderEmit.xBairro = u"Centro"_s;
    m.emit.enderEmit.cMun = 3550308;
    m.emit.enderEmit.xMun = u"São Paulo"_s;
    m.emit.enderEmit.UF = u"SP"_s;
    m.rodo.infANTT.RNTRC = u"12345678"_s;
    m.rodo.veicTracao.placa = u"XYZ9K87"_s;
    m.rodo.veicTracao.tara = 4050;
    auto& condutor = m.rodo.veicTracao.condutor.Add();
    condutor.xNome = u"Nome do Motorista"_s;
    condutor.CPF = u"12345678909"_s;
    m.rodo.veicTracao.UF = u"SP"_s;
    auto& mun = m.infDoc.infMunDescarga.Add();
    mun.cMunDescarga = 4314902;
    mun.xMunDescarga = u"Porto Alegre"_s;
    // The same issue time serves every key, so the keys differ only through the arguments built
    // from i (i = 0 passes 1 and 10000000).
    const QDateTime emissao(QDate(2025, 5, 1), QTime(0, 0));
    for (int i = 0; i < quantidade; ++i) {
        auto& nfe = mun.infNFe.Add();
        nfe.chNFe = MontarChaveAcesso(35, emissao, u"11222333000181"_s, 1, i + 1, 1, 10000000 + i, 55);
        auto& ut = nfe.infUnidTransp.Add();
        ut.tpUnidTransp = TpcnUnidTransp::utRodoTracao;
        ut.idUnidTransp = u"XYZ9K87"_s;
        auto& uc = ut.infUnidCarga.Add();
        uc.tpUnidCarga = TpcnUnidCarga::ucPallet;
        uc.idUnidCarga = u"P"_s + QString::number(i);
        uc.qtdRat = 1.5;
        ut.qtdRat = 1.5;
    }
    // Totals follow the count: 1000 NF-e give qNFe 1000, vCarga 1000000 and qCarga 10000.
    m.tot.qNFe = quantidade;
    m.tot.vCarga = 1000.0 * quantidade;
    m.tot.cUnid = TUnidMed::uKG;
    m.tot.qCarga = 10.0 * quantidade;
}

void BM_GerarXml(benchmark::State& state)
{
    // Sets the detection mode on the process-wide time-zone singleton before any XML is written;
    // both benchmarks set it the same way.
    TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    const int n = static_cast<int>(state.range(0));
    TMDFe m;
    Preencher(m, n);
    // The writer is built once over the filled model; only the regeneration inside the loop is
    // timed, not the filling above.
    TMDFeW w(m);
    qsizetype tamanho = 0;
    for (auto _ : state) {
        w.GerarXml();
        // Reading the size keeps the generated text in use so the call is not dropped; the last
        // value becomes the caracteres counter.
        tamanho = w.Gerador().ArquivoFormatoXML.size();
        benchmark::DoNotOptimize(tamanho);
    }
    // Lets the library fit the times of the three arguments against n for the oN check.
    state.SetComplexityN(n);
    state.counters["caracteres"] = static_cast<double>(tamanho);
}

void BM_LerXml(benchmark::State& state)
{
    TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    const int n = static_cast<int>(state.range(0));
    TMDFe origem;
    Preencher(origem, n);
    TMDFeW w(origem);
    // The XML is generated once outside the timing; every iteration parses that same text.
    w.GerarXml();
    const QString xml = w.Gerador().ArquivoFormatoXML;
    for (auto _ : state) {
        // A fresh model per iteration keeps lists from piling up across reads; its construction is
        // part of the timed cost.
        TMDFe m;
        TMDFeR r(m);
        r.Leitor().setArquivo(xml);
        r.LerXml();
        // Preencher puts every NF-e in the first unloading municipality, so its count must equal n
        // after the read.
        if (m.infDoc.infMunDescarga.Items(0).infNFe.Count() != n)
            state.SkipWithError("documents lost");
        benchmark::DoNotOptimize(m.tot.qNFe);
    }
    state.SetComplexityN(n);
}

} // namespace

// Arguments 10, 1000 and 10000 span three orders of magnitude; Complexity(oN) reports how closely
// the times follow linear growth.
BENCHMARK(BM_GerarXml)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_LerXml)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
