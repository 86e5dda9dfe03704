// Digests, RSA signatures of a digest and HMAC, checked against OpenSSL.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <QBuffer>
#include <QTemporaryDir>

#include "ApoioPki.h"
#include "PkiTeste.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TDFeSSL.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// Builds a facade that uses OpenSSL for cryptography and loads the client certificate from the
// test PKCS#12 file with its password, so the signing calls below have a private key.
std::unique_ptr<TDFeSSL> Facade()
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetArquivoPFX(PkiTeste::Arquivo(u"empresa.p12"_s));
    ssl->SetSenha(PkiTeste::Senha());
    return ssl;
}

// Reference HMAC from OpenSSL's one-shot HMAC(). The buffer holds EVP_MAX_MD_SIZE bytes, and n
// receives the real digest length, which sizes the result: 20 bytes for SHA-1, 32 for SHA-256, 16
// for MD5.
QByteArray HmacOpenSSL(const EVP_MD* AMd, const QByteArray& AChave, const QByteArray& ADados)
{
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(AMd, AChave.constData(), static_cast<int>(AChave.size()),
         reinterpret_cast<const unsigned char*>(ADados.constData()), static_cast<size_t>(ADados.size()), buf,
         &n);
    return QByteArray(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(n));
}
} // namespace

// The same SHA-256 digest is checked in every output form against the openssl command line. Hex is
// compared upper-cased, binary as the decoded hex and Base64 as the Base64 of those bytes. The
// file, stream and byte-array entry points must all agree.
TEST(CalcHash, FormasDeSaidaIguaisAoOpenSSL)
{
    auto ssl = Facade();
    const QByteArray dados = "Manifesto Eletrônico de Documentos Fiscais";
    QTemporaryDir dir;
    QFile f(dir.filePath(u"d.txt"_s));
    f.open(QIODevice::WriteOnly);
    f.write(dados);
    f.close();
    QString saida;
    // With -r the command prints the digest, a space and the file name, so the first
    // space-separated field is the lower-case hex digest.
    PkiTeste::Executar(u"openssl"_s, {u"dgst"_s, u"-sha256"_s, u"-r"_s, f.fileName()}, &saida);
    const QByteArray esperado = saida.section(u' ', 0, 0).toLatin1();
    EXPECT_EQ(ssl->CalcHash(dados, TSSLDgst::dgstSHA256, TSSLHashOutput::outHexa), esperado.toUpper());
    EXPECT_EQ(ssl->CalcHash(dados, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary),
              QByteArray::fromHex(esperado));
    EXPECT_EQ(ssl->CalcHash(dados, TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64),
              QByteArray::fromHex(esperado).toBase64());
    EXPECT_EQ(ssl->CalcHashArquivo(f.fileName(), TSSLDgst::dgstSHA256), esperado.toUpper());
    QBuffer b;
    b.setData(dados);
    EXPECT_EQ(ssl->CalcHash(&b, TSSLDgst::dgstSHA256), esperado.toUpper());
    // Lines end with CR LF.
    EXPECT_EQ(ssl->CalcHash(QStringList{u"a"_s, u"b"_s}, TSSLDgst::dgstSHA1),
              ssl->CalcHash(QByteArray("a\r\nb\r\n"), TSSLDgst::dgstSHA1));
    // ValidarHash takes the expected digest in binary form; appending one byte to the data makes
    // it fail.
    EXPECT_TRUE(ssl->ValidarHash(dados, TSSLDgst::dgstSHA256, QByteArray::fromHex(esperado)));
    EXPECT_FALSE(ssl->ValidarHash(dados + "x", TSSLDgst::dgstSHA256, QByteArray::fromHex(esperado)));
}

TEST(CalcHash, AssinaturaVerificaNoOpenSSL)
{
    auto ssl = Facade();
    const QByteArray dados = "dados a assinar";
    // With the last argument true, the digest is signed with the certificate's private key. An RSA
    // signature is as long as the modulus, so 256 bytes means a 2048-bit key.
    const QByteArray assinatura = ssl->CalcHash(dados, TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
    EXPECT_EQ(assinatura.size(), 256);
    EXPECT_TRUE(ssl->ValidarHash(dados, TSSLDgst::dgstSHA1, assinatura, true));
    EXPECT_FALSE(ssl->ValidarHash("outros dados", TSSLDgst::dgstSHA1, assinatura, true));

    QTemporaryDir dir;
    const auto gravar = [&](const QString& ANome, const QByteArray& AConteudo) {
        QFile f(dir.filePath(ANome));
        f.open(QIODevice::WriteOnly);
        f.write(AConteudo);
        return f.fileName();
    };
    QString saida;
    // Extracts the public key of the same certificate, so that openssl dgst -verify checks the
    // signature independently. Exit code 0 means verified; on failure the tool's output is
    // printed.
    PkiTeste::Executar(u"openssl"_s, {u"x509"_s, u"-in"_s, PkiTeste::Arquivo(u"empresa.pem"_s), u"-pubkey"_s,
                                      u"-noout"_s, u"-out"_s, dir.filePath(u"pub.pem"_s)});
    EXPECT_EQ(
        PkiTeste::Executar(u"openssl"_s,
                           {u"dgst"_s, u"-sha1"_s, u"-verify"_s, dir.filePath(u"pub.pem"_s), u"-signature"_s,
                            gravar(u"sig.bin"_s, assinatura), gravar(u"dados.txt"_s, dados)},
                           &saida),
        0)
        << saida.toStdString();
}

// Each bad input raises an exception whose text is read through MensagemDe: a null stream, an
// empty byte array and an empty expected hash.
TEST(CalcHash, EntradasRuins)
{
    auto ssl = Facade();
    EXPECT_EQ(MensagemDe([&] { ssl->CalcHash(static_cast<QIODevice*>(nullptr), TSSLDgst::dgstSHA1); }),
              u"Stream inválido"_s);
    EXPECT_EQ(MensagemDe([&] { ssl->CalcHash(QByteArray(), TSSLDgst::dgstSHA1); }), u"Stream vazio"_s);
    EXPECT_EQ(MensagemDe([&] { ssl->ValidarHash(QByteArray("a"), TSSLDgst::dgstSHA1, QByteArray()); }),
              u"Hash vazio"_s);
}

// Three key lengths are covered: shorter than the 64-byte block of SHA-1, SHA-256 and MD5; longer
// than it, so the key must first be hashed; and exactly 64 bytes, the boundary case.
TEST(CalcHMAC, IgualAoHMACDoOpenSSLComChaveCurtaELonga)
{
    // No certificate is loaded here, since HMAC needs only the key.
    TDFeSSL ssl;
    const QByteArray dados = "mensagem";
    for (const QByteArray& chave : {QByteArray("chave"), QByteArray(100, 'k'), QByteArray(64, 'x')}) {
        EXPECT_EQ(ssl.CalcHMAC(dados, chave, TSSLDgst::dgstSHA1), HmacOpenSSL(EVP_sha1(), chave, dados));
        EXPECT_EQ(ssl.CalcHMAC(dados, chave, TSSLDgst::dgstSHA256), HmacOpenSSL(EVP_sha256(), chave, dados));
        EXPECT_EQ(ssl.CalcHMAC(dados, chave, TSSLDgst::dgstMD5), HmacOpenSSL(EVP_md5(), chave, dados));
    }
}
