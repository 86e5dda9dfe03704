// Cost of the JSON form of the manifest as the number of NF-e grows: writing
// and reading must grow linearly (compare the reported complexity with O(N)).

#include <memory>

#include <benchmark/benchmark.h>

#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TMDFeJson.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A minimal manifest model with `notas` NF-e in one unloading municipality, each carrying one
// transport unit with one seal numbered i.
std::unique_ptr<TMDFe> ManifestoCom(int notas)
{
    auto modelo = std::make_unique<TMDFe>();
    modelo->infMDFe.versao = 3.0;
    modelo->Ide.cUF = 41;
    modelo->emit.CNPJCPF = u"12345678000195"_s;
    auto& descarga = modelo->infDoc.infMunDescarga.Add();
    descarga.cMunDescarga = 3550308;
    descarga.xMunDescarga = u"SÃO PAULO"_s;
    for (int i = 0; i < notas; ++i) {
        auto& nfe = descarga.infNFe.Add();
        // A fixed 25-character prefix followed by i zero-padded to 19 digits, 44 characters in
        // all: i = 7 ends in 0000000000000000007.
        nfe.chNFe = u"4124011144477700016155001%1"_s.arg(i, 19, 10, QChar(u'0'));
        auto& unidade = nfe.infUnidTransp.Add();
        unidade.tpUnidTransp = TpcnUnidTransp::utRodoReboque;
        unidade.idUnidTransp = u"XYZ9K87"_s;
        unidade.lacUnidTransp.Add().nLacre = QString::number(i);
        unidade.qtdRat = 1.5;
    }
    modelo->tot.qNFe = notas;
    return modelo;
}

void GerarJson(benchmark::State& estado)
{
    const auto modelo = ManifestoCom(static_cast<int>(estado.range(0)));
    // Only the compact serialization is timed; the model is built once outside the loop.
    for (auto _ : estado)
        benchmark::DoNotOptimize(TMDFeJson::Gerar(*modelo, QJsonDocument::Compact));
    estado.SetComplexityN(estado.range(0));
}

void LerJson(benchmark::State& estado)
{
    // The model is a temporary that dies at the end of this statement; only the JSON bytes are
    // kept for the loop.
    const QByteArray json = TMDFeJson::Gerar(*ManifestoCom(static_cast<int>(estado.range(0))));
    for (auto _ : estado) {
        auto modelo = TMDFeJson::Ler(json);
        // A failed read marks the run as an error instead of timing an empty result.
        if (!modelo)
            estado.SkipWithError("o JSON gerado não foi lido");
        benchmark::DoNotOptimize(modelo);
    }
    estado.SetComplexityN(estado.range(0));
}

} // namespace

BENCHMARK(GerarJson)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(LerJson)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
