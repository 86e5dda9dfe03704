/*
 * Wraps the outside checkers that the manifest tests compare the writer against. Schemas are
 * validated through libxml2, with each schema compiled once per process and cached. The xmllint
 * and xmlsec1 commands run through QProcess on files written to temporary directories. Plain text
 * is signed and verified with OpenSSL RSA-SHA1. Pki() creates the test certificate lazily, the
 * first time it is needed, and every signing or verifying routine calls it first. Checks return an
 * empty text on success and the first problem otherwise; setup failures throw std::runtime_error.
 */
#include "Conformidade.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/security/ApoioPki.h"

using namespace Qt::Literals::StringLiterals;

namespace conformidade {

namespace {

// Deleter that lets unique_ptr own a compiled schema, so the static cache frees each schema with
// xmlSchemaFree when it is destroyed at exit.
struct LiberaEsquema
{
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};

// Compiling a schema takes tens of milliseconds; each test process compiles
// each schema once.
xmlSchema* EsquemaCompilado(const QString& esquema)
{
    // Keyed by the path text exactly as given, so two spellings of one file compile twice. The
    // lock is held during compilation as well, so concurrent first callers of one path compile it
    // only once.
    static std::map<QString, std::unique_ptr<xmlSchema, LiberaEsquema>> cache;
    static std::mutex trava;
    std::lock_guard lock(trava);
    auto it = cache.find(esquema);
    if (it != cache.end())
        return it->second.get();
    // encodeName converts the path to the local 8-bit file name encoding that libxml2 takes for
    // paths.
    const QByteArray caminho = QFile::encodeName(esquema);
    xmlSchemaParserCtxt* pctx = xmlSchemaNewParserCtxt(caminho.constData());
    if (!pctx)
        throw std::runtime_error("schema parser context");
    xmlSchema* s = xmlSchemaParse(pctx);
    // The parser context is freed before the null check so it is released on failure too. A schema
    // that fails to compile is not cached, so each later call retries and throws again.
    xmlSchemaFreeParserCtxt(pctx);
    if (!s)
        throw std::runtime_error("schema does not compile: " + caminho.toStdString());
    cache.emplace(esquema, std::unique_ptr<xmlSchema, LiberaEsquema>(s));
    return s;
}

// libxml2 structured-error callback whose user data is the caller's QString. Once that text is
// non-empty, later errors are ignored, so the result holds the earliest error, formatted as the
// line number plus the message with its trailing newline trimmed.
void GuardaPrimeiroErro(void* dados, const xmlError* erro)
{
    auto* destino = static_cast<QString*>(dados);
    if (!destino->isEmpty() || !erro)
        return;
    *destino = u"line %1: %2"_s.arg(erro->line).arg(QString::fromUtf8(erro->message).trimmed());
}

// Merges stdout and stderr into one text so callers can search it for "validates" or "OK". Throws
// if the program does not start within 10 s, then waits up to 60 s. An abnormal exit such as a
// crash is reported as code -1.
QString Executar(const QString& programa, const QStringList& argumentos, int* codigo = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForStarted(10000))
        throw std::runtime_error("cannot start " + programa.toStdString());
    p.waitForFinished(60000);
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

struct LiberaPkey
{
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberaMdCtx
{
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

} // namespace

// KARVO_SOURCE_DIR comes from the build; "mdfe_v3.00.xsd" yields <source
// dir>/schemas/MDFe/3.00/mdfe_v3.00.xsd.
QString CaminhoEsquema(const QString& arquivo)
{
    return QStringLiteral(KARVO_SOURCE_DIR) + u"/schemas/MDFe/3.00/"_s + arquivo;
}

QString ValidarComLibxml2(const QByteArray& xml, const QString& esquema)
{
    xmlSchema* s = EsquemaCompilado(esquema);
    // XML_PARSE_NONET stops the parser from fetching anything over the network. "manifesto.xml" is
    // only the base name libxml2 attaches to the document.
    xmlDoc* doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), "manifesto.xml", nullptr,
                                XML_PARSE_NONET);
    if (!doc)
        return u"document is not well-formed XML"_s;
    QString erro;
    xmlSchemaValidCtxt* vctx = xmlSchemaNewValidCtxt(s);
    // erro is the callback's user data, so it must outlive xmlSchemaValidateDoc; it does, as a
    // local of this function.
    xmlSchemaSetValidStructuredErrors(vctx, reinterpret_cast<xmlStructuredErrorFunc>(&GuardaPrimeiroErro),
                                      &erro);
    const int rc = xmlSchemaValidateDoc(vctx, doc);
    xmlSchemaFreeValidCtxt(vctx);
    xmlFreeDoc(doc);
    // xmlSchemaValidateDoc returns 0 when the document is valid. A nonzero code with no message
    // from the callback is still reported, as its number.
    if (rc != 0 && erro.isEmpty())
        erro = u"validation failed with code %1"_s.arg(rc);
    return erro;
}

QString ValidarComXmllint(const QByteArray& xml, const QString& esquema)
{
    // The directory and doc.xml inside it are deleted when pasta leaves scope, after xmllint has
    // finished.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(u"doc.xml"_s);
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write temporary file");
    f.write(xml);
    f.close();
    int codigo = 0;
    const QString saida = Executar(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, esquema, arquivo}, &codigo);
    // Both conditions must hold: exit code 0 and the "validates" line. Any other outcome returns
    // the whole merged output, trimmed.
    if (codigo == 0 && saida.contains(u"validates"_s))
        return {};
    return saida.trimmed();
}

QByteArray ExtrairModal(const QByteArray& xml, const QString& modal)
{
    const QByteArray abre = "<" + modal.toUtf8() + ">";
    const QByteArray fecha = "</" + modal.toUtf8() + ">";
    const qsizetype ini = xml.indexOf(abre);
    // The closing tag is searched from the opening tag onward. Tags are matched literally, without
    // attributes or a prefix, e.g. "<rodo>".
    const qsizetype fim = xml.indexOf(fecha, ini);
    if (ini < 0 || fim < 0)
        return {};
    // The opening tag is rebuilt with a default namespace declaration. mid() then copies from just
    // past the original opening tag through the end of the closing tag. With "<rodo>" at 100 (size
    // 6) and "</rodo>" at 200 (size 7), it copies mid(106, 101), that is bytes 106 to 206.
    QByteArray resultado =
        "<" + modal.toUtf8() + " xmlns=\"" + QString::fromUtf16(NamespaceMDFe).toUtf8() + "\">";
    resultado += xml.mid(ini + abre.size(), fim + fecha.size() - ini - abre.size());
    return resultado;
}

const TPkiTeste& Pki()
{
    // The directory is static so the generated files last until the process ends. call_once makes
    // concurrent first callers wait for a single generation; if the lambda throws, the flag stays
    // unset and the next call tries again.
    static std::unique_ptr<QTemporaryDir> pasta;
    static TPkiTeste pki;
    static std::once_flag feito;
    std::call_once(feito, [] {
        pasta = std::make_unique<QTemporaryDir>();
        QString saida;
        if (GerarPkiTeste(pasta->path(), {}, &saida) != 0)
            throw std::runtime_error("make-pki.sh failed: " + saida.toStdString());
        pki.Pasta = pasta->path();
        pki.P12 = pasta->filePath(u"empresa.p12"_s);
        pki.ChavePem = pasta->filePath(u"empresa.key"_s);
        pki.CertificadoPem = pasta->filePath(u"empresa.pem"_s);
        pki.Senha = QString::fromUtf8(SenhaPkiTeste(pasta->path()));
        // An empty password counts as a failed generation.
        if (pki.Senha.isEmpty())
            throw std::runtime_error("no senha.txt");
    });
    return pki;
}

QByteArray AssinarComXmlsec(const QByteArray& modelo)
{
    const TPkiTeste& pki = Pki();
    QTemporaryDir pasta;
    const QString entrada = pasta.filePath(u"modelo.xml"_s);
    const QString saida = pasta.filePath(u"assinado.xml"_s);
    QFile f(entrada);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write template");
    f.write(modelo);
    f.close();
    int codigo = 0;
    // --privkey-pem takes the key and the certificate separated by a comma. --id-attr:Id with
    // namespace:infMDFe declares infMDFe's Id attribute as an XML ID, so the signature's reference
    // to it resolves.
    const QString log = Executar(u"xmlsec1"_s,
                                 {u"--sign"_s, u"--privkey-pem"_s, pki.ChavePem + u","_s + pki.CertificadoPem,
                                  u"--id-attr:Id"_s, QString::fromUtf16(NamespaceMDFe) + u":infMDFe"_s,
                                  u"--output"_s, saida, entrada},
                                 &codigo);
    QFile r(saida);
    // A nonzero exit code and a missing output file are both treated as failure, reported with the
    // command's log.
    if (codigo != 0 || !r.open(QIODevice::ReadOnly))
        throw std::runtime_error("xmlsec1 --sign failed: " + log.toStdString());
    return r.readAll();
}

QString VerificarComXmlsec(const QByteArray& assinado)
{
    const TPkiTeste& pki = Pki();
    QTemporaryDir pasta;
    const QString entrada = pasta.filePath(u"assinado.xml"_s);
    QFile f(entrada);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write signed file");
    f.write(assinado);
    f.close();
    int codigo = 0;
    const QString log = Executar(
        u"xmlsec1"_s,
        {u"--verify"_s, u"--id-attr:Id"_s, QString::fromUtf16(NamespaceMDFe) + u":infMDFe"_s,
         u"--trusted-pem"_s, pki.Pasta + u"/ca.pem"_s, u"--untrusted-pem"_s, pki.CertificadoPem, entrada},
        &codigo);
    if (codigo == 0 && log.contains(u"OK"_s))
        return {};
    return log.trimmed();
}

namespace {
// Loads a private key from a PEM file, or the public key of a PEM certificate. The memory BIO
// reads pem in place, so pem must outlive the BIO; it does, since BIO_free comes before the
// return. Throws when the file cannot be read or no key parses.
std::unique_ptr<EVP_PKEY, LiberaPkey> LerPem(const QString& caminho, bool privada)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + caminho.toStdString());
    const QByteArray pem = f.readAll();
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    EVP_PKEY* k = nullptr;
    if (privada) {
        k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    } else {
        X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        if (cert) {
            // X509_get_pubkey returns its own reference, so the key stays valid after X509_free.
            k = X509_get_pubkey(cert);
            X509_free(cert);
        }
    }
    BIO_free(bio);
    if (!k)
        throw std::runtime_error("cannot load key from " + caminho.toStdString());
    return std::unique_ptr<EVP_PKEY, LiberaPkey>(k);
}
} // namespace

QString AssinarTextoRsaSha1(const QByteArray& texto)
{
    auto chave = LerPem(Pki().ChavePem, true);
    std::unique_ptr<EVP_MD_CTX, LiberaMdCtx> ctx(EVP_MD_CTX_new());
    size_t tamanho = 0;
    // EVP_DigestSign is first called with a null buffer, which only reports the maximum signature
    // size in tamanho.
    if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &tamanho,
                       reinterpret_cast<const unsigned char*>(texto.constData()),
                       static_cast<size_t>(texto.size())) != 1)
        throw std::runtime_error("EVP_DigestSign");
    QByteArray assinatura(static_cast<qsizetype>(tamanho), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                       reinterpret_cast<const unsigned char*>(texto.constData()),
                       static_cast<size_t>(texto.size())) != 1)
        throw std::runtime_error("EVP_DigestSign");
    // The second call stores the bytes actually written in tamanho. For a 2048-bit key that is 256
    // bytes, which Base64 turns into 344 characters.
    assinatura.resize(static_cast<qsizetype>(tamanho));
    return QString::fromLatin1(assinatura.toBase64());
}

bool VerificarTextoRsaSha1(const QByteArray& texto, const QString& assinaturaBase64)
{
    auto chave = LerPem(Pki().CertificadoPem, false);
    const QByteArray assinatura = QByteArray::fromBase64(assinaturaBase64.toLatin1());
    std::unique_ptr<EVP_MD_CTX, LiberaMdCtx> ctx(EVP_MD_CTX_new());
    // Every failure here returns false; only an unreadable certificate throws, from LerPem.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.constData()),
                            static_cast<size_t>(assinatura.size()),
                            reinterpret_cast<const unsigned char*>(texto.constData()),
                            static_cast<size_t>(texto.size())) == 1;
}

} // namespace conformidade
