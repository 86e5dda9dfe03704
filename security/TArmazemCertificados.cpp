/*
 * Keeps imported PKCS#12 files in a folder and reaches PKCS#11 tokens through one libp11 context
 * that lasts for the whole process. Importing opens the data with its password and reads the
 * certificate into TDadosCertificado. It then writes the data as it came as <serial>.p12 and the
 * public part as <serial>.pem. Listing reads only the .pem files, then every non-CA certificate of
 * the tokens. All token access goes through TModuloPKCS11::ParaCadaCertificado while its mutex is
 * held. Certificates are matched by an uppercase hexadecimal serial, built the same way here and
 * in LerDadosCertificado.
 */
#include "security/TArmazemCertificados.h"

#include <mutex>

#include <libp11.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TCertificadoCarregado.h"
#include "security/TProvedoresOpenSSL.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// PKCS#11 error codes that tell a wrong or blocked PIN apart.
constexpr int cCKR_PIN_INCORRECT = 0xA0;
constexpr int cCKR_PIN_LOCKED = 0xA4;

// X509_check_ca is nonzero for any certificate that may act as an authority, so such token entries
// are left out of listings and lookups.
bool EhCertificadoDeAC(X509* ACert)
{
    return X509_check_ca(ACert) != 0;
}

// The PKCS#11 modules registered with p11-kit, loaded once per process and
// kept until its end: keys in use refer to its sessions, and finalising the
// module while the process exits is what crashes some modules.
class TModuloPKCS11
{
public:
    // Created on first use, which C++ makes thread-safe, and never deleted.
    static TModuloPKCS11& Instancia()
    {
        static TModuloPKCS11* modulo = new TModuloPKCS11(); // NOLINT: lives until the process ends, see above
        return *modulo;
    }

    // Every caller holds it around ParaCadaCertificado, so it also serialises the one-time load in
    // Carregar.
    std::mutex Mutex;

    // Every certificate of an initialised token, with its slot.
    template <typename F> void ParaCadaCertificado(F AFuncao)
    {
        // AFuncao returns true to end the walk at once; when the module could not be loaded,
        // nothing is visited.
        if (!Carregar())
            return;
        for (unsigned int i = 0; i < FNumSlots; ++i) {
            PKCS11_SLOT* slot = &FSlots[i];
            // Slots with no token, or with a token not yet initialised, are passed over.
            if (!slot->token || !slot->token->initialized)
                continue;
            PKCS11_CERT* certs = nullptr;
            unsigned int n = 0;
            // A token whose certificates cannot be enumerated is skipped and the next slot is
            // tried.
            if (PKCS11_enumerate_certs(slot->token, &certs, &n) != 0)
                continue;
            for (unsigned int c = 0; c < n; ++c)
                if (certs[c].x509 && !EhCertificadoDeAC(certs[c].x509) && AFuncao(slot, &certs[c]))
                    return;
        }
        // Reached only when no callback stopped the walk; it drops errors queued by skipped slots.
        ERR_clear_error();
    }

private:
    bool Carregar()
    {
        // FCarregado is set before any attempt, so a failed load is never retried; later calls
        // only report whether FCtx was kept.
        if (FCarregado)
            return FCtx != nullptr;
        FCarregado = true;
        // When KARVO_PKCS11_MODULE is set, it names the module loaded in place of the p11-kit
        // proxy.
        const QByteArray modulo = qEnvironmentVariableIsSet("KARVO_PKCS11_MODULE")
                                      ? qgetenv("KARVO_PKCS11_MODULE")
                                      : QByteArray("p11-kit-proxy.so");
        PKCS11_CTX* ctx = PKCS11_CTX_new();
        if (!ctx)
            return false;
        // Each failure undoes the steps done so far and clears the error queue, leaving FCtx null.
        if (PKCS11_CTX_load(ctx, modulo.constData()) != 0) {
            PKCS11_CTX_free(ctx);
            ERR_clear_error();
            return false;
        }
        if (PKCS11_enumerate_slots(ctx, &FSlots, &FNumSlots) != 0) {
            PKCS11_CTX_unload(ctx);
            PKCS11_CTX_free(ctx);
            ERR_clear_error();
            return false;
        }
        // FCtx is set only after the slots were enumerated, so a non-null FCtx means FSlots and
        // FNumSlots are usable.
        FCtx = ctx;
        return true;
    }

    bool FCarregado = false;
    PKCS11_CTX* FCtx = nullptr;
    PKCS11_SLOT* FSlots = nullptr;
    unsigned int FNumSlots = 0;
};

// The serial bytes become uppercase hex, e.g. bytes 0x01 0xAB give "01AB". This matches the
// NumeroSerie text, so the two compare as plain strings.
QString SerieDe(X509* ACert)
{
    const ASN1_INTEGER* s = X509_get0_serialNumber(ACert);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s))
            .toHex()
            .toUpper());
}

// Opens PKCS#12 data with its password; raises with the store's messages.
X509* AbrirPFX(const QByteArray& ADados, const QByteArray& ASenha, EVP_PKEY** AChave)
{
    TProvedoresOpenSSL::Carregar();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(ADados.constData());
    // d2i_PKCS12 moves p past what it read, hence the local pointer. A null result means the bytes
    // are not PKCS#12.
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, ADados.size());
    if (!p12) {
        ERR_clear_error();
        throw EKarvoDFeException(u"Erro ao ler informações do Certificado.\r\n"
                                 u"O conteúdo informado não é um arquivo PKCS#12 (.pfx/.p12) válido"_s);
    }
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    const QByteArray senha = ASenha; // keeps a terminating zero for OpenSSL
    const int ok = PKCS12_parse(p12, senha.constData(), AChave, &cert, &ca);
    PKCS12_free(p12);
    // The extra certificates of the file are dropped; only the key and the end certificate go back
    // to the caller.
    if (ca)
        sk_X509_pop_free(ca, X509_free);
    // Once the container was read, any failed parse gets the password message. cert may be null
    // here, and X509_free accepts null.
    if (!ok || !cert) {
        ERR_clear_error();
        X509_free(cert);
        throw EKarvoDFeException(
            u"Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"_s);
    }
    return cert;
}

} // namespace

TArmazemCertificados::TArmazemCertificados(const QString& APasta)
    : FPasta(APasta.isEmpty() ? PastaPadrao() : APasta)
{}

QString TArmazemCertificados::PastaPadrao()
{
    // KARVO_HOME comes first. Without it the executable's folder is used, or the working folder
    // when no QCoreApplication exists, because applicationDirPath needs one.
    QString base = qEnvironmentVariable("KARVO_HOME");
    if (base.isEmpty())
        base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(base).filePath(u"CERTIFICADOS"_s);
}

TDadosCertificado TArmazemCertificados::ImportarPFX(const QByteArray& ADadosPFX, const QByteArray& ASenha)
{
    EVP_PKEY* chave = nullptr;
    X509* cert = AbrirPFX(ADadosPFX, ASenha, &chave);
    TDadosCertificado dados;
    // The type is set before reading because LerDadosCertificado keeps it across its Clear.
    dados.SetTipo(TSSLTipoCertificado::tpcA1);
    LerDadosCertificado(cert, dados);
    // The key must match the certificate's public key. A file with no key, or with the key of
    // another certificate, is refused before anything is written.
    const bool temChave = chave && X509_check_private_key(cert, chave) == 1;
    EVP_PKEY_free(chave);
    X509_free(cert);
    ERR_clear_error();
    if (!temChave)
        throw EKarvoDFeException(u"O arquivo PKCS#12 não contém a Chave Privada do Certificado"_s);

    if (!QDir().mkpath(FPasta))
        throw EKarvoDFeException(u"Não foi possível criar a pasta de Certificados: "_s + FPasta);
    // The folder is left readable, writable and searchable by its owner only.
    QFile::setPermissions(FPasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file in place.
    const auto gravar = [this](const QString& ANome, const QByteArray& AConteudo) {
        QSaveFile f(QDir(FPasta).filePath(ANome));
        if (!f.open(QIODevice::WriteOnly))
            throw EKarvoDFeException(u"Não foi possível gravar o Certificado em: "_s + f.fileName());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(AConteudo);
        if (!f.commit())
            throw EKarvoDFeException(u"Não foi possível gravar o Certificado em: "_s + f.fileName());
    };
    // The PEM body is the DER in Base64, cut into lines of 64 characters; e.g. 1,000 characters
    // make 15 full lines and one of 40.
    QByteArray pem = "-----BEGIN CERTIFICATE-----\n";
    const QByteArray b64 = dados.DERBase64().toLatin1();
    for (qsizetype i = 0; i < b64.size(); i += 64)
        pem += b64.mid(i, 64) + "\n";
    pem += "-----END CERTIFICATE-----\n";
    // The PKCS#12 data is kept as it came, encrypted with its own password.
    gravar(dados.NumeroSerie() + u".p12"_s, ADadosPFX);
    // The .pem is written second, and Listar finds certificates only through .pem files. An import
    // that stops before this line leaves a .p12 that is not listed.
    gravar(dados.NumeroSerie() + u".pem"_s, pem);
    return dados;
}

TDadosCertificado TArmazemCertificados::ImportarArquivoPFX(const QString& AArquivo, const QByteArray& ASenha)
{
    QFile f(AArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EKarvoDFeException(u"Arquivo: "_s + AArquivo + u" não encontrado"_s);
    return ImportarPFX(f.readAll(), ASenha);
}

void TArmazemCertificados::Listar(TListaCertificados& ALista) const
{
    // Files come in name order, which is serial order. Only the first certificate of each .pem is
    // read.
    const QFileInfoList arquivos =
        QDir(FPasta).entryInfoList({u"*.pem"_s}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& fi : arquivos) {
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray pem = f.readAll();
        BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
        X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        // Files that cannot be opened, or that hold no PEM certificate, are skipped without error.
        if (!cert) {
            ERR_clear_error();
            continue;
        }
        TDadosCertificado& d = ALista.New();
        d.SetTipo(TSSLTipoCertificado::tpcA1);
        LerDadosCertificado(cert, d);
        X509_free(cert);
    }

    TModuloPKCS11& m = TModuloPKCS11::Instancia();
    std::lock_guard<std::mutex> trava(m.Mutex);
    // Token certificates follow those of the folder. The callback returns false, so every
    // certificate of every token is appended.
    m.ParaCadaCertificado([&ALista](PKCS11_SLOT*, PKCS11_CERT* ACert) {
        TDadosCertificado& d = ALista.New();
        d.SetTipo(TSSLTipoCertificado::tpcA3);
        LerDadosCertificado(ACert->x509, d);
        return false;
    });
}

QString TArmazemCertificados::ArquivoPFXDaSerie(const QString& ANumeroSerie) const
{
    // An empty serial returns empty at once, so a file named just ".p12" is never matched.
    if (ANumeroSerie.isEmpty())
        return {};
    const QString arquivo = QDir(FPasta).filePath(ANumeroSerie + u".p12"_s);
    return QFileInfo::exists(arquivo) ? arquivo : QString();
}

bool TArmazemCertificados::TokenPossui(const QString& ANumeroSerie)
{
    bool achou = false;
    TModuloPKCS11& m = TModuloPKCS11::Instancia();
    std::lock_guard<std::mutex> trava(m.Mutex);
    m.ParaCadaCertificado([&](PKCS11_SLOT*, PKCS11_CERT* ACert) {
        // achou is overwritten on each visit and the walk stops at the first match, so it ends
        // true only when some token holds the serial.
        achou = SerieDe(ACert->x509) == ANumeroSerie;
        return achou;
    });
    return achou;
}

std::shared_ptr<const TCertificadoCarregado>
TArmazemCertificados::CarregarDoToken(const QString& ANumeroSerie, const QByteArray& APin,
                                      bool AApresentarPin)
{
    TModuloPKCS11& m = TModuloPKCS11::Instancia();
    std::lock_guard<std::mutex> trava(m.Mutex);
    PKCS11_SLOT* slot = nullptr;
    PKCS11_CERT* cert = nullptr;
    // The first token certificate with this serial gives the slot to log into. slot and cert stay
    // null when no token holds it.
    m.ParaCadaCertificado([&](PKCS11_SLOT* ASlot, PKCS11_CERT* ACert) {
        if (SerieDe(ACert->x509) != ANumeroSerie)
            return false;
        slot = ASlot;
        cert = ACert;
        return true;
    });
    if (!cert)
        throw EKarvoDFeException(u"Certificado \""_s + ANumeroSerie + u"\" não encontrado!"_s);

    int logado = 0;
    // A login state that cannot be read is taken as not logged in, so a PIN is then required.
    if (PKCS11_is_logged_in(slot, 0, &logado) != 0)
        logado = 0;
    if (!logado) {
        if (!AApresentarPin || APin.isEmpty())
            throw EKarvoDFeException(
                u"Informe o PIN do Certificado A3 em \"Senha\" para utilizar o Token \""_s +
                QString::fromUtf8(slot->token->label) + u"\""_s);
        // A token already marked PIN-locked is refused before any login, so no attempt is spent on
        // it.
        if (slot->token->userPinLocked)
            throw EKarvoDFeException(
                u"O cartão não pode ser acessado porque o número máximo de tentativas de "
                u"entrada de PIN foi atingido"_s);
        const QByteArray pin = APin;
        if (PKCS11_login(slot, 0, pin.constData()) != 0) {
            // The reason of the last queued error is matched against the PKCS#11 codes. An empty
            // queue counts as a wrong PIN, and any other reason is shown in uppercase hex, e.g.
            // 0x101 as "101".
            const unsigned long e = ERR_peek_last_error();
            ERR_clear_error();
            const int motivo = ERR_GET_REASON(e);
            if (motivo == cCKR_PIN_LOCKED)
                throw EKarvoDFeException(
                    u"O cartão não pode ser acessado porque o número máximo de tentativas de "
                    u"entrada de PIN foi atingido"_s);
            if (motivo == cCKR_PIN_INCORRECT || e == 0)
                throw EKarvoDFeException(
                    u"O cartão não pode ser acessado porque o PIN errado foi apresentado."_s);
            throw EKarvoDFeException(u"Falha ao acessar o Token \""_s +
                                     QString::fromUtf8(slot->token->label) + u"\". Erro: "_s +
                                     QString::number(motivo, 16).toUpper());
        }
    }
    // The key is looked up only after login, on the token holding the certificate. A missing key,
    // or one not available as EVP_PKEY, raises.
    PKCS11_KEY* chave = PKCS11_find_key(cert);
    EVP_PKEY* pkey = chave ? PKCS11_get_private_key(chave) : nullptr;
    if (!pkey) {
        ERR_clear_error();
        throw EKarvoDFeException(u"Falha ao obter a Chave Privada do Certificado para Assinatura."_s);
    }
    // TCertificadoCarregado frees its certificate on destruction, so an extra reference is taken
    // and the token listing keeps its own.
    X509_up_ref(cert->x509);
    return std::make_shared<TCertificadoCarregado>(pkey, cert->x509, nullptr);
}

void TArmazemCertificados::EncerrarToken(const QString& ANumeroSerie)
{
    TModuloPKCS11& m = TModuloPKCS11::Instancia();
    std::lock_guard<std::mutex> trava(m.Mutex);
    // Only the slot of the first match is logged out; with no match nothing happens.
    m.ParaCadaCertificado([&](PKCS11_SLOT* ASlot, PKCS11_CERT* ACert) {
        if (SerieDe(ACert->x509) != ANumeroSerie)
            return false;
        PKCS11_logout(ASlot);
        return true;
    });
    ERR_clear_error();
}
