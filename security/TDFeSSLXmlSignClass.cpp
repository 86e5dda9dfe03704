/*
 * Text-level rules shared by the XML signature back-ends, working on raw bytes without parsing.
 * MontarElementoAssinatura builds an empty enveloped-signature template, using the reference URI
 * that ExtrairUriReferencia reads from the first Id attribute. InserirModeloAssinatura places that
 * template before the last closing tag of the document element, ahead of signing. After signing,
 * NormalizarXmlAssinado drops any declaration that is not UTF-8, strips line breaks, leaves
 * exactly one certificate and removes blanks from the Base64 values. The virtual operations only
 * raise EKarvoDFeException here.
 */
#include "security/TDFeSSLXmlSignClass.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "mdfe/xml/EKarvoDFeException.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Canonical XML 1.0 without comments; it serves both as the CanonicalizationMethod and as the
// second Transform of the reference.
constexpr char cC14N[] = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// Removes every byte of AQuais from ATexto in one pass.
// A text without any of them is left untouched (and unshared copies are not
// made); the search for the first one is a plain memchr per byte.
void RemoverBytes(QByteArray& ATexto, std::string_view AQuais)
{
    // Each memchr searches only up to the earliest hit found so far. For "a\r\nb" with "\r\n",
    // '\r' is found at 1, then '\n' is searched in [0,1) and not found, so the first hit is 1.
    const char* ini = ATexto.constData();
    const char* primeiro = ini + ATexto.size();
    for (char c : AQuais)
        if (const void* p = std::memchr(ini, c, static_cast<size_t>(primeiro - ini)))
            primeiro = static_cast<const char*>(p);
    // No byte to remove: the array is returned unmodified.
    if (primeiro == ini + ATexto.size())
        return;
    // Lookup table indexed by unsigned byte, so bytes of 0x80 and above map to 128..255 instead of
    // negative indexes.
    bool remover[256] = {};
    for (char c : AQuais)
        remover[static_cast<unsigned char>(c)] = true;
    // Compaction starts at the first hit, because the bytes before it are known to hold none of
    // AQuais.
    ATexto.erase(std::remove_if(ATexto.begin() + (primeiro - ini), ATexto.end(),
                                [&remover](char c) { return remover[static_cast<unsigned char>(c)]; }),
                 ATexto.end());
}

// The XML declaration at the start of the text ("<?" up to "?>"), or empty.
QByteArray Declaracao(const QByteArray& AXml)
{
    const qsizetype ini = AXml.indexOf("<?");
    // After trimming blanks, at most three bytes may precede "<?". A "<?" further into the text is
    // not treated as the declaration.
    if (ini < 0 || AXml.left(ini).trimmed().size() > 3) // a UTF-8 BOM may come first
        return {};
    const qsizetype fim = AXml.indexOf("?>", ini);
    if (fim < 0)
        return {};
    // The length includes the closing "?>", hence fim + 2 - ini.
    return AXml.mid(ini, fim + 2 - ini);
}
} // namespace

TDFeSSLXmlSignClass::TDFeSSLXmlSignClass(TDFeSSL& AOwner) : FpDFeSSL(AOwner) {}

TDFeSSLXmlSignClass::~TDFeSSLXmlSignClass() = default;

QString TDFeSSLXmlSignClass::NomeClasse() const
{
    return u"TDFeSSLXmlSignClass"_s;
}

QByteArray TDFeSSLXmlSignClass::Assinar(const QByteArray&, const QString&, const QString&, const QString&,
                                        const QString&, const QString&, const QString&)
{
    throw EKarvoDFeException(NomeClasse() + u".Assinar, não implementado"_s);
}

bool TDFeSSLXmlSignClass::Validar(const QByteArray&, const QString&, QString&)
{
    throw EKarvoDFeException(u"\"Validar\" não suportado em: "_s + NomeClasse());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const QByteArray&, QString&, const QString&, const QString&,
                                              const QString&, const QString&, const QString&)
{
    throw EKarvoDFeException(u"\"ValidarAssinatura\" não suportado em: "_s + NomeClasse());
}

QByteArray TDFeSSLXmlSignClass::MontarElementoAssinatura(const QString& AURI, bool AddX509Data,
                                                         const QString& IdSignature, TSSLDgst ADgst)
{
    QByteArray metodoAssinatura, metodoDigest;
    // Only SHA-256 and SHA-512 get their own URIs; every other TSSLDgst value, MD5 and SHA
    // included, falls back to the SHA-1 URIs.
    switch (ADgst) {
    case TSSLDgst::dgstSHA256:
        metodoAssinatura = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
        metodoDigest = "http://www.w3.org/2001/04/xmlenc#sha256";
        break;
    case TSSLDgst::dgstSHA512:
        metodoAssinatura = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
        metodoDigest = "http://www.w3.org/2001/04/xmlenc#sha512";
        break;
    default:
        metodoAssinatura = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
        metodoDigest = "http://www.w3.org/2000/09/xmldsig#sha1";
        break;
    }
    QByteArray r;
    // IdSignature is inserted verbatim; for example ` Id="S1"` yields `<Signature xmlns="…"
    // Id="S1">`.
    r += "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"" + IdSignature.toUtf8() + ">";
    r += "<SignedInfo>";
    r += QByteArray("<CanonicalizationMethod Algorithm=\"") + cC14N + "\" />";
    r += "<SignatureMethod Algorithm=\"" + metodoAssinatura + "\" />";
    // An empty URI gives URI="" (the whole document); "NFe1" gives URI="#NFe1".
    r += "<Reference URI=\"" + (AURI.isEmpty() ? QByteArray() : "#" + AURI.toUtf8()) + "\">";
    r += "<Transforms>";
    r += "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />";
    r += QByteArray("<Transform Algorithm=\"") + cC14N + "\" />";
    r += "</Transforms>";
    r += "<DigestMethod Algorithm=\"" + metodoDigest + "\" />";
    // DigestValue, SignatureValue and X509Certificate are left empty for the signing back-end to
    // fill.
    r += "<DigestValue></DigestValue>";
    r += "</Reference>";
    r += "</SignedInfo>";
    r += "<SignatureValue></SignatureValue>";
    r += "<KeyInfo>";
    if (AddX509Data)
        r += "<X509Data><X509Certificate></X509Certificate></X509Data>";
    r += "</KeyInfo>";
    r += "</Signature>";
    return r;
}

QString TDFeSSLXmlSignClass::ExtrairUriReferencia(const QByteArray& ConteudoXML, const QString& IdAttr)
{
    // The first raw occurrence of `Id=` (or `IdAttr=`) anywhere in the bytes is used. The value
    // lies between the next two double quotes, so Id="NFe1" gives NFe1.
    const QByteArray nome = (IdAttr.isEmpty() ? u"Id"_s : IdAttr).toUtf8() + "=";
    const qsizetype p = ConteudoXML.indexOf(nome);
    if (p < 0)
        return {};
    // A missing attribute gives an empty result, but an attribute without both quotes raises.
    const qsizetype aspa1 = ConteudoXML.indexOf('"', p + nome.size());
    if (aspa1 < 0)
        throw EKarvoDFeException(u"Não encontrei inicio do URI: aspas inicial"_s);
    const qsizetype aspa2 = ConteudoXML.indexOf('"', aspa1 + 1);
    if (aspa2 < 0)
        throw EKarvoDFeException(u"Não encontrei inicio do URI: aspas final"_s);
    return QString::fromUtf8(ConteudoXML.mid(aspa1 + 1, aspa2 - aspa1 - 1));
}

QByteArray TDFeSSLXmlSignClass::InserirModeloAssinatura(const QByteArray& ConteudoXML,
                                                        const QString& docElement, const QString& IdSignature,
                                                        const QString& IdAttr, bool AddX509Data,
                                                        TSSLDgst ADgst)
{
    const QString uri = ExtrairUriReferencia(ConteudoXML, IdAttr);
    const QByteArray modelo = MontarElementoAssinatura(uri, AddX509Data, IdSignature, ADgst);
    const QByteArray fechamento = "</" + docElement.toUtf8() + ">";
    const qsizetype p = ConteudoXML.lastIndexOf(fechamento);
    if (p < 0)
        throw EKarvoDFeException(u"Não encontrei final do elemento: "_s + QString::fromUtf8(fechamento));
    QByteArray r;
    // Exact final size: the prefix before the closing tag, then the template, then the tag.
    r.reserve(p + modelo.size() + fechamento.size());
    r.append(ConteudoXML.constData(), p).append(modelo).append(fechamento);
    return r;
}

QByteArray TDFeSSLXmlSignClass::NormalizarXmlAssinado(const QByteArray& ConteudoXML,
                                                      const QString& ADERBase64)
{
    QByteArray xml = ConteudoXML;

    // The declaration is kept only when it names UTF-8 in either quote style and any letter case;
    // any other declaration is cut out.
    const QByteArray decl = Declaracao(xml);
    if (!decl.isEmpty()) {
        const QByteArray d = decl.toLower();
        if (!d.contains("encoding=\"utf-8\"") && !d.contains("encoding='utf-8'"))
            xml.remove(xml.indexOf(decl), decl.size());
    }

    // CR and LF are removed from the whole document, not only from the signature.
    RemoverBytes(xml, "\r\n");

    const qsizetype posSV = xml.lastIndexOf("<SignatureValue>");
    // Text with no signature: only the declaration and the line breaks are handled.
    if (posSV < 0)
        return xml;

    // With a certificate given, the content of X509Data (first after SignatureValue to the last
    // closing tag) becomes a single X509Certificate. Without X509Data, the content of KeyInfo is
    // replaced instead.
    if (!ADERBase64.isEmpty()) {
        QByteArray cert = ADERBase64.toLatin1();
        cert.prepend("<X509Certificate>").append("</X509Certificate>");
        const qsizetype ini = xml.indexOf("<X509Data>", posSV);
        const qsizetype fim = xml.lastIndexOf("</X509Data>");
        if (ini >= 0 && fim > ini) {
            // sizeof counts the terminating NUL, so subtracting 1 gives the tag length of 10.
            const qsizetype c = ini + qsizetype(sizeof("<X509Data>") - 1);
            xml.replace(c, fim - c, cert);
        } else {
            const qsizetype ki = xml.indexOf("<KeyInfo>", posSV);
            const qsizetype kf = xml.lastIndexOf("</KeyInfo>");
            if (ki >= 0 && kf > ki) {
                const qsizetype c = ki + qsizetype(sizeof("<KeyInfo>") - 1);
                xml.replace(c, kf - c, QByteArray("<X509Data>" + cert + "</X509Data>"));
            }
        }
    } else {
        // Keep only the last certificate: the signer's one is written last.
        for (;;) {
            // Each pass drops the first certificate after SignatureValue until first equals last;
            // three certificates take two passes.
            const qsizetype primeiro = xml.indexOf("<X509Certificate>", posSV);
            const qsizetype ultimo = xml.lastIndexOf("<X509Certificate>");
            if (primeiro < 0 || primeiro == ultimo)
                break;
            const qsizetype fim = xml.indexOf("</X509Certificate>", primeiro);
            // A certificate without a closing tag stops the loop, and the remaining copies stay.
            if (fim < 0)
                break;
            xml.remove(primeiro, fim + qsizetype(sizeof("</X509Certificate>") - 1) - primeiro);
        }
    }

    // Searched again, because the replacements above shifted the offsets.
    const qsizetype ini = xml.lastIndexOf("<SignatureValue>");
    const qsizetype fim = xml.indexOf("</KeyInfo>", ini);
    if (ini >= 0 && fim > ini) {
        QByteArray meio = xml.mid(ini, fim - ini);
        // Only the span from the last SignatureValue up to the following KeyInfo close is
        // stripped, so blanks elsewhere in the document survive.
        RemoverBytes(meio, " \t");
        xml.replace(ini, fim - ini, meio);
    }
    return xml;
}
