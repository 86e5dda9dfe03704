/*
 * Encrypts stored passwords with AES-256-GCM under a 32-byte key kept in a per-user file, and
 * decrypts them. Proteger reads the key, creating it if needed, then emits "KDP1:" followed by the
 * Base64 of nonce, ciphertext and tag. Desproteger returns text without that prefix unchanged, so
 * plain passwords keep working. It reads the key only if it already exists and rejects any value
 * whose tag does not verify. Each call reads the key file again, so there is no shared state
 * between calls.
 */
#include "data/TProtecaoDados.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "data/EKarvoDataException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// The key length matches AES-256, the 12-byte nonce is the usual GCM IV length, and 16 bytes is
// the full GCM tag.
constexpr int TamanhoChave = 32;
constexpr int TamanhoNonce = 12;
constexpr int TamanhoTag = 16;

// Lets unique_ptr free the OpenSSL context on every path, including when an exception is thrown
// after the context was created.
struct TLiberaCtx
{
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using TCtx = std::unique_ptr<EVP_CIPHER_CTX, TLiberaCtx>;

// Corrupt text, a wrong key and a failed tag check all end here, with one message telling the user
// to enter the password again.
[[noreturn]] void FalhaSenha()
{
    throw EKarvoDataException(
        u"Não foi possível recuperar a senha protegida: ela foi gravada com outra chave "
        u"ou está corrompida. Informe a senha novamente."_s);
}
} // namespace

// An empty path means the default key file in the user's configuration folder.
TProtecaoDados::TProtecaoDados(const QString& aArquivoChave)
    : FArquivoChave(aArquivoChave.isEmpty() ? DefaultArquivoChave() : aArquivoChave)
{}

QString TProtecaoDados::DefaultArquivoChave()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/karvo-mdfe/chave-dados.bin"_s;
}

QString TProtecaoDados::Prefixo()
{
    return u"KDP1:"_s;
}

// The check uses only the prefix; whether the rest decodes is settled later, by Desproteger.
bool TProtecaoDados::EstaProtegido(const QString& aArmazenado)
{
    return aArmazenado.startsWith(Prefixo());
}

// aCriar is true when protecting and false when unprotecting, so decrypting never creates a new
// key that could not open older values.
QByteArray TProtecaoDados::LerChave(bool aCriar) const
{
    QFile arquivo(FArquivoChave);
    if (!arquivo.exists()) {
        if (!aCriar)
            throw EKarvoDataException(
                u"A chave de proteção de senhas \"%1\" não foi encontrada. Informe a senha novamente."_s.arg(
                    FArquivoChave));
        const QString pasta = QFileInfo(FArquivoChave).absolutePath();
        if (!QDir().mkpath(pasta))
            throw EKarvoDataException(u"Não foi possível criar a pasta \"%1\"."_s.arg(pasta));
        // The key folder is limited to its owner; the result is not checked.
        QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        unsigned char chave[TamanhoChave];
        if (RAND_bytes(chave, TamanhoChave) != 1)
            throw EKarvoDataException(u"Não foi possível gerar a chave de proteção de senhas."_s);
        // O_EXCL: when two processes race, only one key is ever written.
        const QByteArray caminho = QFile::encodeName(FArquivoChave);
        // The file is created with mode 0600, so only the owner can read the key.
        const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            const bool gravou = ::write(fd, chave, TamanhoChave) == TamanhoChave;
            ::close(fd);
            if (!gravou) {
                ::unlink(caminho.constData());
                throw EKarvoDataException(
                    u"Não foi possível gravar a chave de proteção de senhas \"%1\"."_s.arg(FArquivoChave));
            }
        } else if (errno != EEXIST) {
            throw EKarvoDataException(
                u"Não foi possível criar a chave de proteção de senhas \"%1\"."_s.arg(FArquivoChave));
        }
    }
    // This is reached both after creating the key and when another process won the O_EXCL race
    // (EEXIST); either way the key is read back from disk.
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKarvoDataException(
            u"Não foi possível ler a chave de proteção de senhas \"%1\"."_s.arg(FArquivoChave));
    const QByteArray chave = arquivo.readAll();
    // Any other length, including an empty file, is rejected rather than used.
    if (chave.size() != TamanhoChave)
        throw EKarvoDataException(u"A chave de proteção de senhas \"%1\" é inválida."_s.arg(FArquivoChave));
    return chave;
}

QString TProtecaoDados::Proteger(const QString& aTexto) const
{
    // An empty password stays empty and needs no key, and Desproteger returns the empty string
    // unchanged.
    if (aTexto.isEmpty())
        return QString();
    const QByteArray chave = LerChave(true);
    const QByteArray claro = aTexto.toUtf8();

    // Layout: nonce, then ciphertext of the same length as the UTF-8 text, then tag. For "abc",
    // 12+3+16 = 31 bytes, which is 44 Base64 characters and 49 with the prefix.
    QByteArray saida(TamanhoNonce + claro.size() + TamanhoTag, Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(saida.data());
    // A fresh random nonce on every call means the same password gives a different stored text
    // each time.
    if (RAND_bytes(nonce, TamanhoNonce) != 1)
        throw EKarvoDataException(u"Não foi possível proteger a senha."_s);

    TCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    auto* cifrado = nonce + TamanhoNonce;
    // The first init selects the cipher, the IV length is then set to 12, and the second init
    // supplies the key and nonce. The comma expression saves the update's length in total before
    // Final overwrites len, and the tag is written right after the ciphertext.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, TamanhoNonce, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(chave.constData()), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cifrado, &len, reinterpret_cast<const unsigned char*>(claro.constData()),
                          int(claro.size())) == 1 &&
        (total = len, EVP_EncryptFinal_ex(ctx.get(), cifrado + total, &len) == 1) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TamanhoTag, cifrado + total + len) == 1;
    if (!ok)
        throw EKarvoDataException(u"Não foi possível proteger a senha."_s);
    return Prefixo() + QString::fromLatin1(saida.toBase64());
}

QString TProtecaoDados::Desproteger(const QString& aArmazenado) const
{
    // Text without the prefix is treated as a plain password and returned as it is.
    if (!EstaProtegido(aArmazenado))
        return aArmazenado;
    const auto decodificado = QByteArray::fromBase64Encoding(aArmazenado.mid(Prefixo().size()).toLatin1(),
                                                             QByteArray::AbortOnBase64DecodingErrors);
    // Invalid Base64, or fewer than 28 bytes (nonce plus tag), fails here before the key file is
    // read.
    if (!decodificado || decodificado.decoded.size() < TamanhoNonce + TamanhoTag)
        FalhaSenha();
    const QByteArray& dados = decodificado.decoded;
    // A missing key file gives its own message about the key, not the corrupt-value message.
    const QByteArray chave = LerChave(false);

    const auto* nonce = reinterpret_cast<const unsigned char*>(dados.constData());
    const int tamCifrado = int(dados.size()) - TamanhoNonce - TamanhoTag;
    const auto* cifrado = nonce + TamanhoNonce;
    // The tag is the last 16 bytes; the ciphertext is whatever lies between the nonce and the tag,
    // and it may be empty.
    QByteArray tag = dados.right(TamanhoTag);
    // The buffer has room beyond the ciphertext length, and the truncate further down cuts it to
    // the bytes actually produced.
    QByteArray claro(tamCifrado + 16, Qt::Uninitialized);

    TCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    // The expected tag is set after the update, and Final fails when the tag does not match,
    // whether from a wrong key or altered bytes; no text is returned in that case.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, TamanhoNonce, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(chave.constData()), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(claro.data()), &len, cifrado,
                          tamCifrado) == 1 &&
        (total = len, EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TamanhoTag, tag.data()) == 1) &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(claro.data()) + total, &len) == 1;
    if (!ok)
        FalhaSenha();
    // The result is cut to the update's length plus Final's length, which drops the extra room
    // left in the buffer.
    claro.truncate(total + len);
    return QString::fromUtf8(claro);
}
