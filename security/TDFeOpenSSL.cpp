/*
 * Loads the signing certificate and key, and makes digests and signatures with them.
 * CarregarCertificado picks the source: PKCS#12 bytes, a PKCS#12 file, or a serial number looked
 * up in the store. It passes PKCS#12 data to CarregarPFX and a token serial to CarregarToken, and
 * both leave the result in FCertificado and its description in FDadosCertificado. A process-wide
 * list, guarded by a mutex, records the token serials whose PIN has been presented. This lets
 * several facades share one token login, and only the facade that presented the PIN ends it in
 * DescarregarCertificado.
 */
#include "security/TDFeOpenSSL.h"

#include <mutex>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <QFile>
#include <QFileInfo>

#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TArmazemCertificados.h"
#include "security/TCertificadoCarregado.h"
#include "security/TDFeSSL.h"
#include "security/TProvedoresOpenSSL.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Function-local statics are built on first use in a thread-safe way. This mutex guards every read
// and write of the PIN list.
std::mutex& MutexPins()
{
    static std::mutex m;
    return m;
}

QString& Pins()
{
    static QString pins;
    return pins;
}

// MD2, MD4 and RIPEMD-160 are looked up by name and give null when no loaded provider offers them.
// A value outside the enum also gives null.
const EVP_MD* Md(TSSLDgst ADigest)
{
    switch (ADigest) {
    case TSSLDgst::dgstMD2:
        return EVP_get_digestbyname("MD2");
    case TSSLDgst::dgstMD4:
        return EVP_get_digestbyname("MD4");
    case TSSLDgst::dgstMD5:
        return EVP_md5();
    case TSSLDgst::dgstRMD160:
        return EVP_get_digestbyname("RIPEMD160");
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
        return EVP_sha1();
    case TSSLDgst::dgstSHA256:
        return EVP_sha256();
    case TSSLDgst::dgstSHA512:
        return EVP_sha512();
    }
    return nullptr;
}

const EVP_MD* MdObrigatorio(TSSLDgst ADigest)
{
    const EVP_MD* md = Md(ADigest);
    if (!md)
        throw EKarvoDFeException(u"Algoritmo de Digest não disponível nesta plataforma"_s);
    return md;
}
} // namespace

// The legacy provider is loaded when a PKCS#12 needs it (CarregarPFX), not
// here: a program that only verifies or validates does not pay for it.
TDFeOpenSSL::TDFeOpenSSL(TDFeSSL& AOwner) : TDFeSSLCryptClass(AOwner) {}

TDFeOpenSSL::~TDFeOpenSSL()
{
    // The call is qualified, so during destruction this class's own version runs, including the
    // token logout.
    TDFeOpenSSL::DescarregarCertificado();
}

QString TDFeOpenSSL::NomeClasse() const
{
    return u"TDFeOpenSSL"_s;
}

// Holds bytes only after CarregarPFX. It is empty for a token certificate or for a public
// certificate alone.
QByteArray TDFeOpenSSL::GetCertPFXData()
{
    return FDadosPFX;
}

std::shared_ptr<const TCertificadoCarregado> TDFeOpenSSL::CertificadoCarregado() const
{
    return FCertificado;
}

// Returns a copy taken under the lock, such as "1A2B,3C4D," when two token serials are logged in.
QString TDFeOpenSSL::ListaPinsApresentados()
{
    std::lock_guard<std::mutex> g(MutexPins());
    return Pins();
}

// With neither DadosPFX nor ArquivoPFX, a serial number is required, and the store's PKCS#12 file
// is tried before a token. An existing ArquivoPFX overrides DadosPFX, and a missing ArquivoPFX
// falls back to DadosPFX.
void TDFeOpenSSL::CarregarCertificado()
{
    DescarregarCertificado();

    QByteArray dados = FpDFeSSL.DadosPFX();
    const QString arquivo = FpDFeSSL.ArquivoPFX();
    if (dados.isEmpty() && arquivo.isEmpty()) {
        const QString serie = FpDFeSSL.NumeroSerie();
        if (serie.isEmpty())
            throw EKarvoDFeException(
                u"Certificado não informado.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\""_s);
        // The store stands in for loading by serial number.
        TArmazemCertificados armazem(FpDFeSSL.PathCertificados());
        const QString pfx = armazem.ArquivoPFXDaSerie(serie);
        if (!pfx.isEmpty()) {
            QFile f(pfx);
            if (!f.open(QIODevice::ReadOnly))
                throw EKarvoDFeException(u"Arquivo: "_s + pfx + u" não encontrado"_s);
            CarregarPFX(f.readAll());
            return;
        }
        if (TArmazemCertificados::TokenPossui(serie)) {
            CarregarToken(serie);
            return;
        }
        throw EKarvoDFeException(u"Certificado \""_s + serie + u"\" não encontrado!"_s);
    }

    if (!arquivo.isEmpty()) {
        if (QFileInfo::exists(arquivo)) {
            QFile f(arquivo);
            if (!f.open(QIODevice::ReadOnly))
                throw EKarvoDFeException(u"Arquivo: "_s + arquivo + u" não encontrado"_s);
            dados = f.readAll();
        } else if (dados.isEmpty()) {
            throw EKarvoDFeException(u"Arquivo: "_s + arquivo +
                                     u" não encontrado, e DadosPFX não informado"_s);
        }
    }
    if (dados.isEmpty())
        throw EKarvoDFeException(u"Erro ao Carregar Certificado"_s);
    CarregarPFX(dados);
}

// Data that does not parse as PKCS#12 leaves p12 null and ok false. It then ends in the same
// wrong-password exception as a bad password.
void TDFeOpenSSL::CarregarPFX(const QByteArray& ADados)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(ADados.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, ADados.size());
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    bool ok = false;
    if (p12) {
        const QByteArray senha = FpDFeSSL.Senha();
        ok = PKCS12_parse(p12, senha.constData(), &chave, &cert, &cadeia) == 1 && cert;
        // A file of older tools (RC2-40) opens only with the legacy provider:
        // loaded (once per process) when a file does not open without it.
        if (!ok) {
            // The failed attempt may have filled some of the outputs. They are freed and reset so
            // the retry starts from null.
            ERR_clear_error();
            EVP_PKEY_free(chave);
            X509_free(cert);
            if (cadeia)
                sk_X509_pop_free(cadeia, X509_free);
            chave = nullptr;
            cert = nullptr;
            cadeia = nullptr;
            TProvedoresOpenSSL::Carregar();
            ok = PKCS12_parse(p12, senha.constData(), &chave, &cert, &cadeia) == 1 && cert;
        }
        PKCS12_free(p12);
    }
    ERR_clear_error();
    if (!ok) {
        EVP_PKEY_free(chave);
        X509_free(cert);
        if (cadeia)
            sk_X509_pop_free(cadeia, X509_free);
        throw EKarvoDFeException(
            u"Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"_s);
    }
    // The key, certificate and chain are handed to TCertificadoCarregado and are not freed here.
    // The raw bytes are kept for GetCertPFXData.
    FCertificado = std::make_shared<TCertificadoCarregado>(chave, cert, cadeia);
    FDadosPFX = ADados;
    FDadosCertificado.SetTipo(TSSLTipoCertificado::tpcA1);
    LerDadosCertificado(cert, FDadosCertificado);
    FCertificadoLido = true;
}

void TDFeOpenSSL::CarregarToken(const QString& ANumeroSerie)
{
    // A serial already in the PIN list is logged in by another facade of this
    // process: its PIN is not presented again.
    bool apresentar;
    {
        std::lock_guard<std::mutex> g(MutexPins());
        apresentar = !Pins().contains(ANumeroSerie + u',');
    }
    const QByteArray pin = FpDFeSSL.Senha();
    try {
        FCertificado = TArmazemCertificados::CarregarDoToken(ANumeroSerie, pin, apresentar);
    } catch (const EKarvoDFeException&) {
        // A wrong PIN must not be presented again: repeated attempts block the card.
        if (apresentar && !pin.isEmpty())
            FpDFeSSL.SetSenha({});
        throw;
    }
    // Only the facade that presented the PIN records the serial and sets FPinApresentado. Its
    // DescarregarCertificado then removes the serial and ends the token session, while facades
    // that reused the login leave both alone.
    if (apresentar) {
        std::lock_guard<std::mutex> g(MutexPins());
        Pins() += ANumeroSerie + u',';
        FPinApresentado = true;
    }
    FDadosCertificado.SetTipo(TSSLTipoCertificado::tpcA3);
    LerDadosCertificado(FCertificado->Certificado(), FDadosCertificado);
    FCertificadoLido = true;
}

void TDFeOpenSSL::DescarregarCertificado()
{
    // This facade drops its reference before EncerrarToken. A copy already handed out by
    // CertificadoCarregado can still be held elsewhere.
    if (FPinApresentado) {
        const QString serie = FDadosCertificado.NumeroSerie();
        FCertificado.reset();
        {
            std::lock_guard<std::mutex> g(MutexPins());
            Pins().remove(serie + u',');
        }
        TArmazemCertificados::EncerrarToken(serie);
        FPinApresentado = false;
    }
    FCertificado.reset();
    FDadosPFX.clear();
    TDFeSSLCryptClass::DescarregarCertificado();
}

QByteArray TDFeOpenSSL::CalcHash(const QByteArray& AData, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                                 bool Assina)
{
    const EVP_MD* md = MdObrigatorio(Digest);
    QByteArray r;
    if (Assina) {
        if (!FCertificado || !FCertificado->Chave())
            throw EKarvoDFeException(u"Falha ao obter a Chave Privada do Certificado para Assinatura."_s);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t tam = 0;
        // The first EVP_DigestSign, with a null buffer, only reports the maximum signature size in
        // tam. The second writes the signature and sets tam to its real length, which can be
        // smaller, hence the second resize.
        bool ok =
            EVP_DigestSignInit(ctx, nullptr, md, nullptr, FCertificado->Chave()) == 1 &&
            EVP_DigestSign(ctx, nullptr, &tam, reinterpret_cast<const unsigned char*>(AData.constData()),
                           static_cast<size_t>(AData.size())) == 1;
        if (ok) {
            r.resize(static_cast<qsizetype>(tam));
            ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(r.data()), &tam,
                                reinterpret_cast<const unsigned char*>(AData.constData()),
                                static_cast<size_t>(AData.size())) == 1;
            r.resize(static_cast<qsizetype>(tam));
        }
        EVP_MD_CTX_free(ctx);
        if (!ok) {
            const QString erro = ErrosOpenSSL();
            throw EKarvoDFeException(u"Assinatura Falhou.\r\n"_s + erro);
        }
    } else {
        unsigned char buf[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_Digest(AData.constData(), static_cast<size_t>(AData.size()), buf, &n, md, nullptr);
        r = QByteArray(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(n));
    }
    // Hexa output is uppercase with two characters per byte, so a 20-byte SHA-1 digest gives 40
    // characters. Base64 output is trimmed of surrounding whitespace.
    switch (ModoSaida) {
    case TSSLHashOutput::outHexa:
        return r.toHex().toUpper();
    case TSSLHashOutput::outBase64:
        return r.toBase64().trimmed();
    case TSSLHashOutput::outBinary:
        return r;
    }
    return r;
}

// Hash is compared as raw bytes. When unsigned, it must equal the binary digest, not its hex or
// Base64 text. When signed, it is a signature checked with the public key of the loaded
// certificate, which also works after CarregarCertificadoPublico.
bool TDFeOpenSSL::ValidarHash(const QByteArray& AData, TSSLDgst Digest, const QByteArray& Hash, bool Assinado)
{
    const EVP_MD* md = MdObrigatorio(Digest);
    if (!Assinado)
        return CalcHash(AData, Digest, TSSLHashOutput::outBinary, false) == Hash;
    if (!FCertificado || !FCertificado->Certificado())
        throw EKarvoDFeException(u"Certificado Digital não encontrado!"_s);
    EVP_PKEY* pub = X509_get0_pubkey(FCertificado->Certificado());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, pub) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(Hash.constData()),
                                     static_cast<size_t>(Hash.size()),
                                     reinterpret_cast<const unsigned char*>(AData.constData()),
                                     static_cast<size_t>(AData.size())) == 1;
    EVP_MD_CTX_free(ctx);
    // Any verification failure simply returns false, and the errors it queued are cleared.
    ERR_clear_error();
    return ok;
}

// Needs the facade's OnSelecionarCertificado callback, which receives the store's list and returns
// the chosen serial. An empty serial means nothing was chosen: NumeroSerie is left unchanged and
// the result is empty. The current certificate is unloaded in either case, and nothing is loaded
// here.
QString TDFeOpenSSL::SelecionarCertificado()
{
    DescarregarCertificado();
    if (!FpDFeSSL.OnSelecionarCertificado())
        NaoSuportado(u"SelecionarCertificado"_s);
    LerCertificadosStore();
    const QString serie = FpDFeSSL.OnSelecionarCertificado()(FListaCertificados);
    if (!serie.isEmpty())
        FpDFeSSL.SetNumeroSerie(serie);
    return serie.isEmpty() ? QString() : FpDFeSSL.NumeroSerie();
}

void TDFeOpenSSL::LerCertificadosStore()
{
    FListaCertificados.Clear();
    TArmazemCertificados(FpDFeSSL.PathCertificados()).Listar(FListaCertificados);
}

// Loads a certificate, without a private key, from base64 DER. Signing through CalcHash then
// throws, while ValidarHash with Assinado works. Empty input, or data that does not parse as
// X.509, returns false with nothing loaded.
bool TDFeOpenSSL::CarregarCertificadoPublico(const QString& DadosX509Base64)
{
    DescarregarCertificado();
    if (DadosX509Base64.trimmed().isEmpty())
        return false;
    const QByteArray der = QByteArray::fromBase64(DadosX509Base64.toLatin1());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, der.size());
    ERR_clear_error();
    if (!cert)
        return false;
    FCertificado = std::make_shared<TCertificadoCarregado>(nullptr, cert, nullptr);
    LerDadosCertificado(cert, FDadosCertificado);
    FCertificadoLido = true;
    return !FDadosCertificado.SubjectName().isEmpty();
}
