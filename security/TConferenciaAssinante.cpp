/*
 * Checks the signer of a signed XML document in three ways. The signing certificate must chain to
 * the shipped ICP-Brasil roots or an optional PEM file, and it must have been valid at the
 * document's own emission time. Its CNPJ or CPF must also match the emitter. ConferirAssinante
 * reads the certificate from the signature and fills TConferenciaAssinante with each outcome and a
 * message. Failures come back as data; only an unusable CA file raises. Falhas then gathers the
 * messages of the checks that did not pass.
 */
#include "security/TConferenciaAssinante.h"

#include <ctime>
#include <memory>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <QDir>
#include <QFile>

#include "mdfe/xml/EKarvoDFeException.h"
#include "security/DocumentosFiscais.h"
#include "security/TCertificadoCarregado.h"
#include "security/TDadosCertificado.h"
#include "security/XmlSignInterno.h"

using namespace Qt::Literals::StringLiterals;
using namespace XmlSignInterno;

namespace {

struct TLiberarX509
{
    void operator()(X509* c) const { X509_free(c); }
};
struct TLiberarStore
{
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct TLiberarStoreCtx
{
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

// Adds every certificate of a PEM text to the store; the number added.
int AdicionarPem(X509_STORE* AStore, const QByteArray& APem)
{
    int n = 0;
    BIO* bio = BIO_new_mem_buf(APem.constData(), static_cast<int>(APem.size()));
    // Reads certificates until none is left; the final read leaves an error queued, which is
    // cleared below. Only certificates the store accepts are counted.
    while (X509* c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(AStore, c) == 1)
            ++n;
        X509_free(c);
    }
    BIO_free(bio);
    ERR_clear_error();
    return n;
}

QString Documento(const QString& ADigitos)
{
    if (ADigitos.size() == 14)
        return u"CNPJ "_s + ADigitos;
    if (ADigitos.size() == 11)
        return u"CPF "_s + ADigitos;
    return u"sem CNPJ nem CPF"_s;
}

QDateTime DataHora(const ASN1_TIME* ATempo)
{
    struct tm t = {};
    if (ASN1_TIME_to_tm(ATempo, &t) != 1)
        return {};
    // On failure this returns an invalid QDateTime, and the isValid tests then make the validity
    // check fail.
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                     Qt::UTC);
}

// The ICP-Brasil roots shipped with the application, PEM.
QByteArray RaizesICPBrasil()
{
    QByteArray r;
    const QDir pasta(u":/icp-brasil"_s);
    // Roots come from the :/icp-brasil resource folder in name order; a file that cannot be opened
    // is skipped.
    for (const QString& a : pasta.entryList({u"*.pem"_s}, QDir::Files, QDir::Name)) {
        QFile f(pasta.filePath(a));
        if (f.open(QIODevice::ReadOnly))
            r += f.readAll() + '\n';
    }
    return r;
}

void Falhar(TConferenciaAssinante& AR, const QString& AMotivo)
{
    // One reason fills all three messages when nothing can be checked; removeDuplicates in Falhas
    // then lists it once.
    AR.MsgCadeia = AR.MsgValidade = AR.MsgTitular = AMotivo;
}

} // namespace

QStringList TConferenciaAssinante::Falhas() const
{
    QStringList r;
    if (!Cadeia)
        r << MsgCadeia;
    if (!Validade)
        r << MsgValidade;
    if (!Titular)
        r << MsgTitular;
    r.removeDuplicates();
    return r;
}

TConferenciaAssinante ConferirAssinante(const QByteArray& ConteudoXML, const QString& infElement,
                                        const QString& ArquivoCA)
{
    QByteArray ca;
    // The CA file is read first, so an unreadable one raises before the document is parsed.
    if (!ArquivoCA.isEmpty()) {
        QFile f(ArquivoCA);
        if (!f.open(QIODevice::ReadOnly))
            throw EKarvoDFeException(
                u"Não foi possível ler o arquivo de certificados confiáveis %1: %2"_s.arg(ArquivoCA,
                                                                                          f.errorString()));
        ca = f.readAll();
    }

    TConferenciaAssinante r;
    TCapturaErrosXml captura;
    TDocXml doc = LerXml(ConteudoXML, captura);
    // Malformed XML, a missing signature or an unreadable certificate end the check early with a
    // result, not an exception.
    if (!doc) {
        Falhar(r, u"O documento não é um XML bem formado."_s);
        return r;
    }
    RegistrarAtributoId(doc.get(), infElement, {});
    xmlNode* assinatura = nullptr;
    try {
        assinatura = LocalizarNoAssinatura(doc.get(), infElement, {});
    } catch (const EKarvoDFeException& e) {
        Falhar(r, e.Message());
        return r;
    }
    const QByteArray der = QByteArray::fromBase64(CertificadoDaAssinatura(assinatura));
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    // An empty Base64 value skips d2i_X509 and counts as an unreadable certificate.
    std::unique_ptr<X509, TLiberarX509> cert(der.isEmpty() ? nullptr : d2i_X509(nullptr, &p, der.size()));
    ERR_clear_error();
    if (!cert) {
        Falhar(r, u"A assinatura não traz um certificado legível."_s);
        return r;
    }
    TDadosCertificado dados;
    LerDadosCertificado(cert.get(), dados);
    r.SubjectName = dados.SubjectName();
    // Both documents are reduced to digits and capitals, so they compare without punctuation.
    r.DocumentoCertificado = DocumentosFiscais::SomenteAlfanumericos(dados.CNPJ());
    const TAutoriaDocumento autoria = AutoriaDoDocumento(doc.get(), infElement);
    r.DocumentoEmitente = DocumentosFiscais::SomenteAlfanumericos(autoria.Emitente);
    r.DataAssinatura = QDateTime::fromString(autoria.DataHora, Qt::ISODate);

    // Chain: only the trust of the issuers here; the dates are the next check.
    std::unique_ptr<X509_STORE, TLiberarStore> store(X509_STORE_new());
    AdicionarPem(store.get(), RaizesICPBrasil());
    // A given CA file must add at least one certificate; the built-in roots are not checked this
    // way.
    if (!ca.isEmpty() && AdicionarPem(store.get(), ca) == 0)
        throw EKarvoDFeException(
            u"O arquivo de certificados confiáveis %1 não contém nenhum certificado PEM."_s.arg(ArquivoCA));
    std::unique_ptr<X509_STORE_CTX, TLiberarStoreCtx> ctx(X509_STORE_CTX_new());
    if (ctx && X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr) == 1) {
        // Dates are ignored in the chain test, because validity is judged against the signing time
        // instead of the current time.
        X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_NO_CHECK_TIME);
        r.Cadeia = X509_verify_cert(ctx.get()) == 1;
        if (!r.Cadeia)
            r.MsgCadeia =
                u"O certificado do assinante (emitido por %1) não pertence a uma cadeia confiável da ICP-Brasil: %2."_s
                    .arg(dados.IssuerName(), QString::fromUtf8(X509_verify_cert_error_string(
                                                 X509_STORE_CTX_get_error(ctx.get()))));
    } else {
        r.MsgCadeia = u"Não foi possível verificar a cadeia do certificado do assinante."_s;
    }
    ERR_clear_error();

    const QDateTime inicio = DataHora(X509_get0_notBefore(cert.get()));
    const QDateTime fim = DataHora(X509_get0_notAfter(cert.get()));
    const QString periodo = u"válido de %1 a %2"_s.arg(inicio.toString(u"dd/MM/yyyy HH:mm:ss 'UTC'"_s),
                                                       fim.toString(u"dd/MM/yyyy HH:mm:ss 'UTC'"_s));
    // A missing or non-ISO emission time leaves Validade as it was, with its own message.
    if (!r.DataAssinatura.isValid()) {
        r.MsgValidade = u"O documento não informa a data e hora de emissão; não é possível saber se o "
                        u"certificado (%1) era válido ao assinar."_s.arg(periodo);
    } else {
        // Both bounds are inclusive, and a certificate date that cannot be read makes this false.
        r.Validade =
            inicio.isValid() && fim.isValid() && inicio <= r.DataAssinatura && r.DataAssinatura <= fim;
        if (!r.Validade)
            r.MsgValidade =
                u"O certificado do assinante não era válido em %1, data da emissão do documento (%2)."_s.arg(
                    autoria.DataHora, periodo);
    }

    const QString& emitente = r.DocumentoEmitente;
    const QString& titular = r.DocumentoCertificado;
    // For a 14-character emitter only the first eight characters must match, e.g. 12345678000199
    // and 12345678000270. An 11-digit emitter must match exactly, and any other length leaves
    // Titular as it was.
    if (emitente.size() == 14)
        r.Titular = titular.size() == 14 && titular.left(8) == emitente.left(8);
    else if (emitente.size() == 11)
        r.Titular = titular == emitente;
    if (!r.Titular)
        r.MsgTitular =
            emitente.isEmpty()
                ? u"O documento não informa o CNPJ ou CPF do emitente."_s
                : u"O certificado do assinante (%1, %2) não é do emitente do documento (%3)."_s.arg(
                      dados.RazaoSocial(), Documento(titular), Documento(emitente));
    return r;
}
