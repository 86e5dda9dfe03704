// DAMDFE to PDF for manifests of growing size: the cost and the page count
// must grow linearly with the number of documents.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "printing/TKarvoMDFeDAMDFeRL.h"
#include "printing/TRelatorio.h"
#include "printing/TfrlDAMDFeRLRetrato.h"
#include "tests/printing/ManifestosExemplo.h"

namespace
{

void BM_DAMDFePDF(benchmark::State &state)
{
  const int documentos = int(state.range(0));
  TMDFe m;
  ManifestosExemplo::PreencherRodoviario(m, 10, documentos);
  QTemporaryDir dir;
  TKarvoMDFeDAMDFeRL damdfe;
  damdfe.SetPathPDF(dir.path());
  for (auto _ : state)
    damdfe.ImprimirDAMDFePDF(&m);
  TfrlDAMDFeRLRetrato relatorio(m, damdfe);
  auto r = relatorio.Montar();
  QPdfWriter medida(dir.filePath(QStringLiteral("medida.pdf")));
  r->ConfigurarPagina(medida);
  state.counters["paginas"] = r->Preparar(medida);
  state.counters["bytes"] = double(QFileInfo(damdfe.ArquivoPDF(m)).size());
  // Each iteration writes one PDF; the manifest lists `documentos` NF-e.
  state.counters["PDFs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["NFe/s"] =
      benchmark::Counter(double(documentos), benchmark::Counter::kIsIterationInvariantRate);
  state.SetComplexityN(documentos);
}

// Building the bands and laying them out on pages, without writing.
void BM_DAMDFeLayout(benchmark::State &state)
{
  const int documentos = int(state.range(0));
  TMDFe m;
  ManifestosExemplo::PreencherRodoviario(m, 10, documentos);
  QTemporaryDir dir;
  QPdfWriter medida(dir.filePath(QStringLiteral("medida.pdf")));
  TOpcoesDAMDFe opcoes;
  int paginas = 0;
  for (auto _ : state) {
    TfrlDAMDFeRLRetrato relatorio(m, opcoes);
    auto r = relatorio.Montar();
    r->ConfigurarPagina(medida);
    paginas = r->Preparar(medida);
  }
  state.counters["paginas"] = paginas;
  state.SetComplexityN(documentos);
}

// One unbroken token of growing length in the complementary information:
// the memo prints at most kMaxCaracteresTexto characters, so the cost stays
// flat however long the hostile text is.
void BM_DAMDFeTextoLongo(benchmark::State &state)
{
  const qsizetype tamanho = qsizetype(state.range(0));
  TMDFe m;
  ManifestosExemplo::PreencherRodoviario(m, 10, 10);
  m.infAdic.infCpl = QString(tamanho, QLatin1Char('X'));
  QTemporaryDir dir;
  TKarvoMDFeDAMDFeRL damdfe;
  damdfe.SetPathPDF(dir.path());
  for (auto _ : state)
    damdfe.ImprimirDAMDFePDF(&m);
  state.SetBytesProcessed(state.iterations() * tamanho);
}

} // namespace

BENCHMARK(BM_DAMDFeTextoLongo)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DAMDFePDF)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_DAMDFeLayout)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char **argv)
{
  // Fonts and the PDF writer need a QGuiApplication; it needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
