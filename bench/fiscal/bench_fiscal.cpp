// What issuing costs the manifest component before any traffic: the list's
// generation, signature and validation (modal and whole manifest, compiled
// schemas cached) of a road manifest, measured against the floor of one bare
// RSA-2048 signature of a SHA-1 digest with the same key in the same process.
// The "x_RSA" counter is the CPU time per manifest as a multiple of that
// floor (target: within 1.5 signatures plus one cached validation).
#include <ctime>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ManifestoTeste.h"
#include "fiscal/TArquivosConf.h"
#include "fiscal/TCertificadosConf.h"
#include "fiscal/TConfiguracoesMDFe.h"
#include "fiscal/TGeralConf.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TWebServicesConf.h"
#include "security/TProvedoresOpenSSL.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {
struct TAmbiente
{
    QTemporaryDir Pki;
    QByteArray Senha;
    EVP_PKEY* Chave = nullptr;
    double SegundosRSA = 0;
};

// CPU time of this thread: the machine is shared, wall time would measure the
// neighbours as well.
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
        auto* e = new TAmbiente(); // lives for the whole run
        TProvedoresOpenSSL::Carregar();
        QProcess p;
        p.start(u"bash"_s,
                {QStringLiteral(KARVO_SOURCE_DIR) + u"/tools/test-pki/make-pki.sh"_s, e->Pki.path()});
        p.waitForFinished(120000);
        e->Senha = Ler(e->Pki.filePath(u"senha.txt"_s)).trimmed();
        const QByteArray p12 = Ler(e->Pki.filePath(u"empresa.p12"_s));
        const auto* d = reinterpret_cast<const unsigned char*>(p12.constData());
        PKCS12* pk = d2i_PKCS12(nullptr, &d, p12.size());
        X509* cert = nullptr;
        PKCS12_parse(pk, e->Senha.constData(), &e->Chave, &cert, nullptr);
        PKCS12_free(pk);
        X509_free(cert);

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

std::unique_ptr<TKarvoMDFe> Componente()
{
    auto c = std::make_unique<TKarvoMDFe>();
    TConfiguracoesMDFe& cfg = c->Configuracoes();
    cfg.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    cfg.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec);
    cfg.Geral().SetVersaoDF(TVersaoMDFe::ve300);
    cfg.Certificados().SetArquivoPFX(Ambiente().Pki.filePath(u"empresa.p12"_s));
    cfg.Certificados().SetSenha(Ambiente().Senha);
    cfg.WebServices().SetUF(u"SP"_s);
    cfg.WebServices().SetAmbiente(TpcnTipoAmbiente::taHomologacao);
    cfg.Arquivos().SetPathSchemas(QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00"_s);
    // Only the pipeline is measured: nothing is written to disk.
    cfg.Arquivos().SetSalvar(false);
    return c;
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

// Generate + sign + validate of a road manifest carrying state.range(0) NF-e.
void BM_GerarAssinarValidar(benchmark::State& state)
{
    auto c = Componente();
    Manifesto& m = c->Manifestos().Add();
    ManifestoTeste::Preencher(m.MDFe(), 1, u"ABC1D23"_s, static_cast<int>(state.range(0)));
    // Warm: certificate loaded, schemas compiled and cached.
    c->Manifestos().Assinar();
    c->Manifestos().Validar();
    double total = 0;
    for (auto _ : state) {
        const double t0 = SegundosCPU();
        c->Manifestos().Assinar(); // generates the XML, then signs it
        c->Manifestos().Validar();
        total += SegundosCPU() - t0;
    }
    const double porDoc = total / static_cast<double>(state.iterations());
    state.counters["x_RSA"] = porDoc / Ambiente().SegundosRSA;
    state.counters["ms_doc"] = porDoc * 1000.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * m.XMLOriginal().size());
}
BENCHMARK(BM_GerarAssinarValidar)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace

namespace {
// The stages alone, to show where the time of the pipeline goes.
void BM_Etapa(benchmark::State& state)
{
    auto c = Componente();
    Manifesto& m = c->Manifestos().Add();
    ManifestoTeste::Preencher(m.MDFe(), 1, u"ABC1D23"_s, 10);
    c->Manifestos().Assinar();
    c->Manifestos().Validar();
    double total = 0;
    for (auto _ : state) {
        const double t0 = SegundosCPU();
        switch (state.range(0)) {
        case 0:
            m.GerarXML();
            break;
        case 1:
            m.Assinar();
            break;
        default:
            m.Validar();
            break;
        }
        total += SegundosCPU() - t0;
        if (state.range(0) == 0)
            m.Assinar(); // the next validation or generation starts from a signed item
    }
    state.counters["x_RSA"] = total / static_cast<double>(state.iterations()) / Ambiente().SegundosRSA;
}
BENCHMARK(BM_Etapa)
    ->ArgName("gerar0_assinar1_validar2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);
} // namespace
