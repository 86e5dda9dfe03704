/*
 * Builds the test PKI once per process, takes the private key out of its PKCS#12 file, then times
 * bare RSA signatures of a fixed SHA-1 digest to set the floor. Instancia hands out that single
 * object, AssinarDigest signs with the stored key, and SegundosCPU reads the calling thread's CPU
 * clock, so the floor and the measured work are timed on the same clock.
 */
#include "bench/common/TPisoRSA.h"

#include <ctime>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "security/TProvedoresOpenSSL.h"
#include "tests/security/ApoioPki.h"

using namespace Qt::Literals::StringLiterals;

struct TPisoRSA::TDados
{
    QTemporaryDir Pki;
    QByteArray Senha;
    // Private key taken from the PKCS#12 file; every AssinarDigest signs with it.
    EVP_PKEY* Chave = nullptr;
};

const TPisoRSA& TPisoRSA::Instancia()
{
    static const TPisoRSA* piso = new TPisoRSA(); // lives for the whole run
    return *piso;
}

TPisoRSA::TPisoRSA() : FDados(new TDados())
{
    TProvedoresOpenSSL::Carregar();
    GerarPkiTeste(FDados->Pki.path());
    FDados->Senha = SenhaPkiTeste(FDados->Pki.path());

    const QByteArray p12 = LerArquivo(ArquivoPFX());
    const auto* d = reinterpret_cast<const unsigned char*>(p12.constData());
    PKCS12* pk = d2i_PKCS12(nullptr, &d, p12.size());
    X509* cert = nullptr;
    // Decrypts with the password read just above; the certificate is freed at once and only the
    // key is kept.
    PKCS12_parse(pk, FDados->Senha.constData(), &FDados->Chave, &cert, nullptr);
    PKCS12_free(pk);
    X509_free(cert);

    // Averaged over 300 signatures: 0.45 s of thread CPU in all gives FSegundosRSA = 0.0015.
    const int n = 300;
    const double t0 = SegundosCPU();
    for (int i = 0; i < n; ++i)
        AssinarDigest();
    FSegundosRSA = (SegundosCPU() - t0) / n;
}

QString TPisoRSA::ArquivoPFX() const
{
    return FDados->Pki.filePath(u"empresa.p12"_s);
}

QByteArray TPisoRSA::Senha() const
{
    return FDados->Senha;
}

bool TPisoRSA::AssinarDigest() const
{
    // 20 bytes, the length of a SHA-1 digest; the elements after the third are zero.
    const unsigned char digest[20] = {1, 2, 3};
    unsigned char sig[512];
    size_t tam = sizeof sig;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(FDados->Chave, nullptr);
    const bool ok = ctx && EVP_PKEY_sign_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1()) == 1 &&
                    EVP_PKEY_sign(ctx, sig, &tam, digest, sizeof digest) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

double SegundosCPU()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Example: tv_sec 2 and tv_nsec 250000000 give 2.25 seconds.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

QByteArray LerArquivo(const QString& ACaminho)
{
    QFile f(ACaminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
