// Generating, signing, verifying and validating a manifest, each measured
// against the physical floor: one bare RSA-2048 signature of a SHA-1 digest
// with the same key, interleaved with the work. The "x_RSA" counter is the
// time per document as a multiple of it (targets: signing <= 1.5, signing +
// validation with the compiled schemas <= 2.5). Validating a manifest means
// both schemas the authorizer applies: the document's (which skips the
// content of infModal) and the modal's.
#include <memory>

#include "bench/common/TPisoRSA.h"
#include "mdfe/io/TMDFeR.h"
#include "mdfe/io/TMDFeW.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/TGerador.h"
#include "mdfe/xml/TLeitor.h"
#include "mdfe/xml/TTimeZoneConf.h"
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

// The two validations of a signed road manifest: the document against
// mdfe_v3.00.xsd and its rodo group, as a document of its own, against the
// road modal's schema. False with the first error in AErro.
bool ValidarManifesto(TDFeSSL& ASsl, const QByteArray& AXml, QString& AErro)
{
    static const QString pasta = QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00/"_s;
    const qsizetype de = AXml.indexOf("<rodo>");
    const qsizetype ate = AXml.indexOf("</rodo>");
    if (de < 0 || ate < de) {
        AErro = u"sem o grupo rodo"_s;
        return false;
    }
    const QByteArray modal =
        "<rodo xmlns=\"http://www.portalfiscal.inf.br/mdfe\">" + AXml.mid(de + 6, ate - de - 6) + "</rodo>";
    return ASsl.Validar(modal, pasta + u"mdfeModalRodoviario_v3.00.xsd"_s, AErro) &&
           ASsl.Validar(AXml, pasta + u"mdfe_v3.00.xsd"_s, AErro);
}

// The model of the test manifest, for the generation.
TMDFe& Modelo()
{
    static TMDFe m = [] {
        TMDFe modelo;
        TMDFeR leitor(modelo);
        leitor.Leitor().setArquivo(QString::fromUtf8(Documentos().Manifesto));
        leitor.LerXml();
        return modelo;
    }();
    return m;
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

// Both validations with the compiled-schema cache warm, as in every call
// after the first.
void BM_Validar(benchmark::State& state)
{
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    const QByteArray assinado = ssl->Assinar(Documentos().Manifesto, u"MDFe"_s, u"infMDFe"_s);
    QString msg;
    if (!ValidarManifesto(*ssl, assinado, msg))
        state.SkipWithError(msg.toStdString().c_str());
    TMedidaContraRSA medida;
    for (auto _ : state)
        medida.Medir([&] { benchmark::DoNotOptimize(ValidarManifesto(*ssl, assinado, msg)); });
    RelatarContraRSA(state, medida);
}
BENCHMARK(BM_Validar)->Unit(benchmark::kMicrosecond);

// Signing a generated manifest, then both validations.
void BM_AssinarEValidar(benchmark::State& state)
{
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    QString msg;
    if (!ValidarManifesto(*ssl, ssl->Assinar(Documentos().Manifesto, u"MDFe"_s, u"infMDFe"_s), msg))
        state.SkipWithError(msg.toStdString().c_str());
    TMedidaContraRSA medida;
    for (auto _ : state)
        medida.Medir([&] {
            const QByteArray assinado = ssl->Assinar(Documentos().Manifesto, u"MDFe"_s, u"infMDFe"_s);
            benchmark::DoNotOptimize(ValidarManifesto(*ssl, assinado, msg));
        });
    RelatarContraRSA(state, medida);
}
BENCHMARK(BM_AssinarEValidar)->Unit(benchmark::kMicrosecond);

// What a manifest costs before sending: generation from the model, signature
// and both validations.
void BM_GerarAssinarEValidar(benchmark::State& state)
{
    TTimeZoneConf::Instancia().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    TMDFe& m = Modelo();
    TMDFeW escritor(m);
    QString msg;
    const auto antesDeEnviar = [&] {
        if (!escritor.GerarXml()) {
            msg = escritor.Gerador().ListaDeAlertas.join(u'\n');
            return false;
        }
        const QByteArray assinado =
            ssl->Assinar(escritor.Gerador().ArquivoFormatoXML.toUtf8(), u"MDFe"_s, u"infMDFe"_s);
        return ValidarManifesto(*ssl, assinado, msg);
    };
    if (!antesDeEnviar())
        state.SkipWithError(msg.toStdString().c_str());
    TMedidaContraRSA medida;
    for (auto _ : state)
        medida.Medir([&] { benchmark::DoNotOptimize(antesDeEnviar()); });
    RelatarContraRSA(state, medida);
}
BENCHMARK(BM_GerarAssinarEValidar)->Unit(benchmark::kMicrosecond);
} // namespace
