// Signing, verifying and validating a manifest, each measured against the
// physical floor: one bare RSA-2048 signature of a SHA-1 digest with the same
// key. The "x_RSA" counter is the time per document as a multiple of it
// (targets: signing <= 1.5, signing + validation with the compiled schema
// <= 2.5).
#include <ctime>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "security/TDFeSSL.h"
#include "security/TProvedoresOpenSSL.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {
struct TAmbiente
{
    QTemporaryDir Pki;
    QByteArray Senha;
    QByteArray Manifesto;
    QByteArray ManifestoGrande;
    EVP_PKEY* Chave = nullptr;
    double SegundosRSA = 0;
};

// CPU time of this thread: the machine is shared, so wall time would measure
// the neighbours as well.
double SegundosCPU()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

QByteArray Ler(const QString& ACaminho)
{
    QFile f(ACaminho);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

bool AssinarDigest(EVP_PKEY* AChave, const unsigned char* ADigest, unsigned char* ASaida, size_t* ATamanho)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(AChave, nullptr);
    const bool ok = EVP_PKEY_sign_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1()) == 1 &&
                    EVP_PKEY_sign(ctx, ASaida, ATamanho, ADigest, 20) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

TAmbiente& Ambiente()
{
    static TAmbiente* a = [] {
        auto* e = new TAmbiente(); // NOLINT: lives for the whole run
        TProvedoresOpenSSL::Carregar();
        QProcess p;
        p.start(u"bash"_s,
                {QStringLiteral(KARVO_SOURCE_DIR) + u"/tools/test-pki/make-pki.sh"_s, e->Pki.path()});
        p.waitForFinished(120000);
        e->Senha = Ler(e->Pki.filePath(u"senha.txt"_s)).trimmed();
        e->Manifesto = Ler(QStringLiteral(KARVO_SOURCE_DIR) +
                           u"/tests/security/data/mdfe-41190876676436000167580010000500001000437558.xml"_s);
        // The same manifest carrying 500 NF-e keys, to show the cost per size.
        QByteArray nfes;
        for (int i = 0; i < 500; ++i)
            nfes += "<infNFe><chNFe>41190806117473000150550010000586251016759484</chNFe></infNFe>";
        e->ManifestoGrande = e->Manifesto;
        e->ManifestoGrande.replace(
            "<infNFe><chNFe>41190806117473000150550010000586251016759484</chNFe></infNFe>", nfes);

        const QByteArray p12 = Ler(e->Pki.filePath(u"empresa.p12"_s));
        const unsigned char* d = reinterpret_cast<const unsigned char*>(p12.constData());
        PKCS12* pk = d2i_PKCS12(nullptr, &d, p12.size());
        X509* cert = nullptr;
        PKCS12_parse(pk, e->Senha.constData(), &e->Chave, &cert, nullptr);
        PKCS12_free(pk);
        X509_free(cert);

        // The floor, measured once so that every benchmark can report against it.
        unsigned char digest[20] = {1, 2, 3};
        unsigned char sig[512];
        const int n = 300;
        const double t0 = SegundosCPU();
        for (int i = 0; i < n; ++i) {
            size_t tam = sizeof sig;
            AssinarDigest(e->Chave, digest, sig, &tam);
        }
        e->SegundosRSA = (SegundosCPU() - t0) / n;
        return e;
    }();
    return *a;
}

std::unique_ptr<TDFeSSL> Facade(TSSLXmlSignLib AXml)
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetSSLXmlSignLib(AXml);
    ssl->SetArquivoPFX(Ambiente().Pki.filePath(u"empresa.p12"_s));
    ssl->SetSenha(Ambiente().Senha);
    ssl->CarregarCertificado();
    return ssl;
}

void RelatarContraRSA(benchmark::State& AState, double ASegundosPorDoc)
{
    AState.counters["x_RSA"] = ASegundosPorDoc / Ambiente().SegundosRSA;
}

void BM_RSA2048_Digest(benchmark::State& state)
{
    Ambiente();
    unsigned char digest[20] = {1, 2, 3};
    unsigned char sig[512];
    for (auto _ : state) {
        size_t tam = sizeof sig;
        benchmark::DoNotOptimize(AssinarDigest(Ambiente().Chave, digest, sig, &tam));
    }
}
BENCHMARK(BM_RSA2048_Digest)->Unit(benchmark::kMicrosecond);

// The certificate back-end's signature of a canonical SignedInfo-sized text.
void BM_CalcHashAssina(benchmark::State& state)
{
    auto ssl = Facade(TSSLXmlSignLib::xsLibXml2);
    const QByteArray dados(900, 'x');
    double total = 0;
    for (auto _ : state) {
        const double t0 = SegundosCPU();
        benchmark::DoNotOptimize(ssl->CalcHash(dados, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true));
        total += SegundosCPU() - t0;
    }
    RelatarContraRSA(state, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CalcHashAssina)->Unit(benchmark::kMicrosecond);

template <TSSLXmlSignLib XS> void BM_Assinar(benchmark::State& state)
{
    auto ssl = Facade(XS);
    const QByteArray& doc = state.range(0) ? Ambiente().ManifestoGrande : Ambiente().Manifesto;
    double total = 0;
    for (auto _ : state) {
        const double t0 = SegundosCPU();
        benchmark::DoNotOptimize(ssl->Assinar(doc, u"MDFe"_s, u"infMDFe"_s));
        total += SegundosCPU() - t0;
    }
    RelatarContraRSA(state, total / static_cast<double>(state.iterations()));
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
    const QByteArray assinado = ssl->Assinar(Ambiente().Manifesto, u"MDFe"_s, u"infMDFe"_s);
    double total = 0;
    for (auto _ : state) {
        QString msg;
        const double t0 = SegundosCPU();
        benchmark::DoNotOptimize(ssl->VerificarAssinatura(assinado, msg, u"infMDFe"_s));
        total += SegundosCPU() - t0;
    }
    RelatarContraRSA(state, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_VerificarAssinatura)->Unit(benchmark::kMicrosecond);

// Validation with the compiled-schema cache warm, as in every call after the first.
void BM_Validar(benchmark::State& state)
{
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    const QByteArray assinado = ssl->Assinar(Ambiente().Manifesto, u"MDFe"_s, u"infMDFe"_s);
    const QString schema = QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00/mdfe_v3.00.xsd"_s;
    QString msg;
    if (!ssl->Validar(assinado, schema, msg))
        state.SkipWithError(msg.toStdString().c_str());
    double total = 0;
    for (auto _ : state) {
        const double t0 = SegundosCPU();
        benchmark::DoNotOptimize(ssl->Validar(assinado, schema, msg));
        total += SegundosCPU() - t0;
    }
    RelatarContraRSA(state, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Validar)->Unit(benchmark::kMicrosecond);

// What a manifest costs before sending: signing plus validation.
void BM_AssinarEValidar(benchmark::State& state)
{
    auto ssl = Facade(TSSLXmlSignLib::xsXmlSec);
    const QString schema = QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00/mdfe_v3.00.xsd"_s;
    QString msg;
    ssl->Validar(ssl->Assinar(Ambiente().Manifesto, u"MDFe"_s, u"infMDFe"_s), schema, msg);
    double total = 0;
    for (auto _ : state) {
        const double t0 = SegundosCPU();
        const QByteArray assinado = ssl->Assinar(Ambiente().Manifesto, u"MDFe"_s, u"infMDFe"_s);
        benchmark::DoNotOptimize(ssl->Validar(assinado, schema, msg));
        total += SegundosCPU() - t0;
    }
    RelatarContraRSA(state, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AssinarEValidar)->Unit(benchmark::kMicrosecond);
} // namespace
