// Signing, verifying and validating a manifest, each measured against the
// physical floor: one bare RSA-2048 signature of a SHA-1 digest with the same
// key. The "x_RSA" counter is the time per document as a multiple of it
// (targets: signing <= 1.5, signing + validation with the compiled schema
// <= 2.5).
#include <memory>

#include "bench/common/TPisoRSA.h"
#include "security/TDFeSSL.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// The manifests signed here: a real road manifest, and the same manifest
// carrying 500 NF-e keys to show the cost per size.
struct TDocumentos
{
    QByteArray Manifesto;
    QByteArray ManifestoGrande;
};

const TDocumentos& Documentos()
{
    static const TDocumentos m = [] {
        TDocumentos e;
        e.Manifesto = LerArquivo(QStringLiteral(KARVO_SOURCE_DIR) +
                                 u"/tests/security/data/mdfe-41190876676436000167580010000500001000437558.xml"_s);
        QByteArray nfes;
        for (int i = 0; i < 500; ++i)
            nfes += "<infNFe><chNFe>41190806117473000150550010000586251016759484</chNFe></infNFe>";
        e.ManifestoGrande = e.Manifesto;
        e.ManifestoGrande.replace(
            "<infNFe><chNFe>41190806117473000150550010000586251016759484</chNFe></infNFe>", nfes);
        return e;
    }();
    return m;
}

std::unique_ptr<TDFeSSL> Facade(TSSLXmlSignLib AXml)
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetSSLXmlSignLib(AXml);
    ssl->SetArquivoPFX(TPisoRSA::Instancia().ArquivoPFX());
    ssl->SetSenha(TPisoRSA::Instancia().Senha());
    ssl->CarregarCertificado();
    return ssl;
}

void RelatarContraRSA(benchmark::State& AState, const TMedidaContraRSA& AMedida)
{
    AState.counters["x_RSA"] = AMedida.Razao();
    AState.counters["us_doc"] = AMedida.SegundosPorVez() * 1e6;
}

void BM_RSA2048_Digest(benchmark::State& state)
{
    const TPisoRSA& piso = TPisoRSA::Instancia();
    for (auto _ : state)
        benchmark::DoNotOptimize(piso.AssinarDigest());
}
BENCHMARK(BM_RSA2048_Digest)->Unit(benchmark::kMicrosecond);

// The certificate back-end's signature of a canonical SignedInfo-sized text.
void BM_CalcHashAssina(benchmark::State& state)
{
    auto ssl = Facade(TSSLXmlSignLib::xsLibXml2);
    const QByteArray dados(900, 'x');
    TMedidaContraRSA medida;
    for (auto _ : state)
        medida.Medir([&] {
            benchmark::DoNotOptimize(
                ssl->CalcHash(dados, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true));
        });
    RelatarContraRSA(state, medida);
}
BENCHMARK(BM_CalcHashAssina)->Unit(benchmark::kMicrosecond);

template <TSSLXmlSignLib XS> void BM_Assinar(benchmark::State& state)
{
    auto ssl = Facade(XS);
    const QByteArray& doc = state.range(0) ? Documentos().ManifestoGrande : Documentos().Manifesto;
    TMedidaContraRSA medida;
    for (auto _ : state)
        medida.Medir([&] { benchmark::DoNotOptimize(ssl->Assinar(doc, u"MDFe"_s, u"infMDFe"_s)); });
    RelatarContraRSA(state, medida);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.size());
}
BENCHMARK(BM_Assinar<TSSLXmlSignLib::xsXmlSec>)
    ->Name("BM_Assinar_XmlSec")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Assinar<TSSLXmlSignLib::xsLibXml2>)
    ->Name("BM_Assinar_LibXml2")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

void BM_VerificarAssinatura(benchmark::State& state)
{
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    const QByteArray assinado = ssl->Assinar(Documentos().Manifesto, u"MDFe"_s, u"infMDFe"_s);
    TMedidaContraRSA medida;
    for (auto _ : state) {
        QString msg;
        medida.Medir(
            [&] { benchmark::DoNotOptimize(ssl->VerificarAssinatura(assinado, msg, u"infMDFe"_s)); });
    }
    RelatarContraRSA(state, medida);
}
BENCHMARK(BM_VerificarAssinatura)->Unit(benchmark::kMicrosecond);

// Validation with the compiled-schema cache warm, as in every call after the first.
void BM_Validar(benchmark::State& state)
{
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    const QByteArray assinado = ssl->Assinar(Documentos().Manifesto, u"MDFe"_s, u"infMDFe"_s);
    const QString schema = QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00/mdfe_v3.00.xsd"_s;
    QString msg;
    if (!ssl->Validar(assinado, schema, msg))
        state.SkipWithError(msg.toStdString().c_str());
    TMedidaContraRSA medida;
    for (auto _ : state)
        medida.Medir([&] { benchmark::DoNotOptimize(ssl->Validar(assinado, schema, msg)); });
    RelatarContraRSA(state, medida);
}
BENCHMARK(BM_Validar)->Unit(benchmark::kMicrosecond);

// What a manifest costs before sending: signing plus validation.
void BM_AssinarEValidar(benchmark::State& state)
{
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    const QString schema = QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00/mdfe_v3.00.xsd"_s;
    QString msg;
    ssl->Validar(ssl->Assinar(Documentos().Manifesto, u"MDFe"_s, u"infMDFe"_s), schema, msg);
    TMedidaContraRSA medida;
    for (auto _ : state)
        medida.Medir([&] {
            const QByteArray assinado = ssl->Assinar(Documentos().Manifesto, u"MDFe"_s, u"infMDFe"_s);
            benchmark::DoNotOptimize(ssl->Validar(assinado, schema, msg));
        });
    RelatarContraRSA(state, medida);
}
BENCHMARK(BM_AssinarEValidar)->Unit(benchmark::kMicrosecond);
} // namespace
