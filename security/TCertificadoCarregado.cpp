/*
 * Ties a key, a certificate and an optional chain to one object, which releases those references
 * when destroyed. The same file reads a certificate into TDadosCertificado and drains OpenSSL's
 * error queue. LerDadosCertificado builds each field through the helpers of the anonymous
 * namespace. Asn1Texto and NomeX500 render names, Hexa formats serial and thumbprint, and
 * OutroNome searches the alternative names when the subject gives no CNPJ.
 */
#include "security/TCertificadoCarregado.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

TCertificadoCarregado::TCertificadoCarregado(EVP_PKEY* AChave, X509* ACertificado, STACK_OF(X509) * ACadeia)
    : FChave(AChave), FCertificado(ACertificado), FCadeia(ACadeia)
{}

TCertificadoCarregado::~TCertificadoCarregado()
{
    // The chain is optional, so it is freed only when present, along with each certificate it
    // holds.
    EVP_PKEY_free(FChave);
    X509_free(FCertificado);
    if (FCadeia)
        sk_X509_pop_free(FCadeia, X509_free);
}

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "security/DocumentosFiscais.h"
#include "security/TDadosCertificado.h"

using namespace Qt::Literals::StringLiterals;

namespace {
QString Asn1Texto(const ASN1_STRING* s)
{
    unsigned char* utf8 = nullptr;
    // ASN1_STRING_to_UTF8 converts any string type into a new buffer; a negative count yields
    // empty text.
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    if (n < 0)
        return {};
    QString r = QString::fromUtf8(reinterpret_cast<const char*>(utf8), n);
    OPENSSL_free(utf8);
    return r;
}

QString NomeX500(const X509_NAME* ANome)
{
    QStringList partes;
    // Entries are walked from last to first, so a name stored as C, O, CN prints as "CN=...,
    // O=..., C=...".
    for (int i = X509_NAME_entry_count(ANome) - 1; i >= 0; --i) {
        const X509_NAME_ENTRY* e = X509_NAME_get_entry(ANome, i);
        const ASN1_OBJECT* obj = X509_NAME_ENTRY_get_object(e);
        const int nid = OBJ_obj2nid(obj);
        QString chave;
        if (nid != NID_undef) {
            chave = QString::fromLatin1(OBJ_nid2sn(nid));
        } else {
            char buf[128];
            OBJ_obj2txt(buf, sizeof buf, obj, 1);
            chave = u"OID."_s + QString::fromLatin1(buf);
        }
        partes << chave + u'=' + Asn1Texto(X509_NAME_ENTRY_get_data(e));
    }
    return partes.join(u", "_s);
}

QString Hexa(const unsigned char* p, int n)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), n).toHex().toUpper());
}

// Value of the other-name of the alternative names with the given OID.
QString OutroNome(X509* ACert, const char* AOid)
{
    auto* nomes =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(ACert, NID_subject_alt_name, nullptr, nullptr));
    if (!nomes)
        return {};
    QString r;
    ASN1_OBJECT* alvo = OBJ_txt2obj(AOid, 1);
    // Stops at the first other-name with this OID and a string value; other value types are passed
    // over.
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && r.isEmpty(); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        if (g->type != GEN_OTHERNAME || OBJ_cmp(g->d.otherName->type_id, alvo) != 0)
            continue;
        const ASN1_TYPE* v = g->d.otherName->value;
        if (v->type == V_ASN1_OCTET_STRING || v->type == V_ASN1_PRINTABLESTRING ||
            v->type == V_ASN1_UTF8STRING || v->type == V_ASN1_IA5STRING || v->type == V_ASN1_T61STRING ||
            v->type == V_ASN1_VISIBLESTRING) {
            const ASN1_STRING* s = v->value.asn1_string;
            r = QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                    ASN1_STRING_length(s));
        }
    }
    ASN1_OBJECT_free(alvo);
    GENERAL_NAMES_free(nomes);
    return r.trimmed();
}
} // namespace

void LerDadosCertificado(X509* ACertificado, TDadosCertificado& ADados)
{
    // Clear would also reset the type, so it is saved and restored; callers set it beforehand.
    const TSSLTipoCertificado tipo = ADados.Tipo();
    ADados.Clear();
    ADados.SetTipo(tipo);

    const ASN1_INTEGER* serie = X509_get0_serialNumber(ACertificado);
    ADados.SetNumeroSerie(Hexa(ASN1_STRING_get0_data(serie), ASN1_STRING_length(serie)));

    unsigned char sha1[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // SHA-1 of the DER form: 20 bytes, shown as 40 uppercase hex characters.
    X509_digest(ACertificado, EVP_sha1(), sha1, &n);
    ADados.SetThumbPrint(Hexa(sha1, static_cast<int>(n)));

    ADados.SetSubjectName(NomeX500(X509_get_subject_name(ACertificado)));
    // Only when setting the subject left CNPJ empty are the alternative names read.
    if (ADados.CNPJ().isEmpty()) {
        // The first OID gives its first 14 characters in capitals. Failing that, the second OID
        // gives 11 characters from index 8, i.e. characters 9 to 19 of its value.
        QString cnpj = OutroNome(ACertificado, "2.16.76.1.3.3").left(14).toUpper();
        if (cnpj.isEmpty())
            cnpj = OutroNome(ACertificado, "2.16.76.1.3.1").mid(8, 11);
        ADados.SetCNPJ(cnpj);
    }

    struct tm t = {};
    // tm_year counts from 1900 and tm_mon from zero, hence the corrections; the UTC time is stored
    // as local time. On failure no date is set.
    if (ASN1_TIME_to_tm(X509_get0_notAfter(ACertificado), &t) == 1) {
        const QDateTime utc(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                            QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC);
        ADados.SetDataVenc(utc.toLocalTime());
    }
    ADados.SetIssuerName(NomeX500(X509_get_issuer_name(ACertificado)));

    unsigned char* der = nullptr;
    const int tam = i2d_X509(ACertificado, &der);
    if (tam > 0) {
        ADados.SetDERBase64(
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(der), tam).toBase64()));
        OPENSSL_free(der);
    }
}

QString ErrosOpenSSL()
{
    QStringList r;
    unsigned long e;
    // Pops every queued error, oldest first, leaving the queue empty; each text is cut to 255
    // characters.
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        r << QString::fromLatin1(buf);
    }
    return r.join(u"; "_s);
}
