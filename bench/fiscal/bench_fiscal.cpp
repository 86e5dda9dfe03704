// What issuing costs the manifest component before any traffic: the list's
// generation, signature and validation (modal and whole manifest, compiled
// schemas cached) of a road manifest, measured against the floor of one bare
// RSA-2048 signature of a SHA-1 digest with the same key in the same process.
// The "x_RSA" counter is the CPU time per manifest as a multiple of that
// floor (target: within 1.5 signatures plus one cached validation).
#include <memory>

#include "ManifestoTeste.h"
#include "bench/common/TPisoRSA.h"
#include "fiscal/TArquivosConf.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TGeralConf.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "security/TDFeSSL.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {
std::unique_ptr<TKarvoMDFe> Componente()
{
    auto c = std::make_unique<TKarvoMDFe>();
    TConfiguracoesMDFe& cfg = c->Configuracoes();
    cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec);
    cfg.Geral().SetVersaoDF(TVersaoMDFe::ve300);
    cfg.Certificados().SetArquivoPFX(TPisoRSA::Instancia().ArquivoPFX());
    cfg.Certificados().SetSenha(TPisoRSA::Instancia().Senha());
    cfg.WebServices().SetUF(u"SP"_s);
    cfg.WebServices().SetAmbiente(TpcnTipoAmbiente::taHomologacao);
    cfg.Arquivos().SetPathSchemas(QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00"_s);
    // Only the pipeline is measured: nothing is written to disk.
    cfg.Arquivos().SetSalvar(false);
    return c;
}

void BM_RSA2048_Digest(benchmark::State& state)
{
    const TPisoRSA& piso = TPisoRSA::Instancia();
    for (auto _ : state)
        benchmark::DoNotOptimize(piso.AssinarDigest());
}
BENCHMARK(BM_RSA2048_Digest)->Unit(benchmark::kMicrosecond);

// Generate + sign + validate of a road manifest carrying state.range(0) NF-e.
void BM_GerarAssinarValidar(benchmark::State& state)
{
    auto c = Componente();
    Manifesto& m = c->Manifestos().Add();
    ManifestoTeste::Preencher(m.MDFe(), 1, u"ABC1D23"_s, static_cast<int>(state.range(0)));
    // Warm: certificate loaded, schemas compiled and cached.
    c->Manifestos().Assinar();
    c->Manifestos().Validar();
    TMedidaContraRSA medida;
    for (auto _ : state)
        medida.Medir([&] {
            c->Manifestos().Assinar(); // generates the XML, then signs it
            c->Manifestos().Validar();
        });
    state.counters["x_RSA"] = medida.Razao();
    state.counters["ms_doc"] = medida.SegundosPorVez() * 1000.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * m.XMLOriginal().size());
}
BENCHMARK(BM_GerarAssinarValidar)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace

namespace {
// The stages alone, to show where the time of the pipeline goes: generation
// of the unsigned XML, the signature of that XML, and both validations of
// the signed one. Each stage is timed alone; what puts the item back in the
// state the stage starts from is done outside the timing.
void BM_Etapa(benchmark::State& state)
{
    auto c = Componente();
    Manifesto& m = c->Manifestos().Add();
    ManifestoTeste::Preencher(m.MDFe(), 1, u"ABC1D23"_s, 10);
    c->Manifestos().Assinar();
    c->Manifestos().Validar();
    // The unsigned text the signature stage starts from.
    m.MDFe().signature = TSignature();
    const QByteArray semAssinatura = m.GerarXML();
    if (semAssinatura.contains("<Signature")) {
        state.SkipWithError("the generated XML already carries a signature");
        return;
    }
    m.Assinar(); // the validation stage starts from the signed item
    TMedidaContraRSA medida;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            m.MDFe().signature = TSignature(); // an unsigned model: nothing but generation
            medida.Medir([&] { benchmark::DoNotOptimize(m.GerarXML()); });
            break;
        case 1:
            medida.Medir(
                [&] { benchmark::DoNotOptimize(c->SSL().Assinar(semAssinatura, u"MDFe"_s, u"infMDFe"_s)); });
            break;
        default:
            medida.Medir([&] { m.Validar(); });
            break;
        }
    }
    state.counters["x_RSA"] = medida.Razao();
    state.counters["us_etapa"] = medida.SegundosPorVez() * 1e6;
}
BENCHMARK(BM_Etapa)
    ->ArgName("gerar0_assinar1_validar2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);
} // namespace
