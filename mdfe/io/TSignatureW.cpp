#include "mdfe/io/TSignatureW.h"

#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/TGerador.h"

using namespace Qt::Literals::StringLiterals;
using enum TpcnTipoCampo;

namespace {
const QString DSIG_NS = u"xmlns=\"http://www.w3.org/2000/09/xmldsig#\""_s;
const QString C14N = u"http://www.w3.org/TR/2001/REC-xml-c14n-20010315"_s;
const QString RSA_SHA1 = u"http://www.w3.org/2000/09/xmldsig#rsa-sha1"_s;
const QString ENVELOPED = u"http://www.w3.org/2000/09/xmldsig#enveloped-signature"_s;
const QString SHA1 = u"http://www.w3.org/2000/09/xmldsig#sha1"_s;

// Base64 values read from signed files often come wrapped in lines; the line
// breaks mean nothing in Base64 but would be written as ";" like any field
// text, so they are dropped.
QString Base64SemQuebras(const QString& valor)
{
    QString r;
    r.reserve(valor.size());
    for (const QChar c : valor) {
        if (!c.isSpace())
            r += c;
    }
    return r;
}
} // namespace

TSignatureW::TSignatureW(TSignature& signature)
    : FSignature(signature), FGerador(std::make_unique<TGerador>())
{
    // An empty value must stay an element with an opening and a closing tag:
    // that is where the signer puts the computed value.
    FGerador->Opcoes.TagVaziaNoFormatoResumido = false;
    FGerador->setIgnorarTagIdentacao(u"|Reference URI|SignatureMethod|Transform Algorithm=\""_s + C14N +
                                     u"|/Transforms|/Reference|"_s);
}

TSignatureW::~TSignatureW() = default;

bool TSignatureW::GerarXML()
{
    TGerador& g = *FGerador;
    g.ListaDeAlertas.clear();
    g.ArquivoFormatoXML.clear();

    g.wGrupo(u"Signature "_s + DSIG_NS, u"XS01"_s);
    g.wGrupo(u"SignedInfo"_s, u"XS02"_s);
    g.wGrupo(u"CanonicalizationMethod Algorithm=\""_s + C14N + u"\"/"_s, u"XS03"_s, false);
    g.wGrupo(u"SignatureMethod Algorithm=\""_s + RSA_SHA1 + u"\"/"_s, u"XS05"_s, false);
    g.wGrupo(u"Reference URI=\"#MDFe"_s + FSignature.URI + u"\""_s, u"XS07"_s);
    g.wGrupo(u"Transforms"_s, u"XS10"_s);
    g.wGrupo(u"Transform Algorithm=\""_s + ENVELOPED + u"\"/"_s, u"XS12"_s, false);
    g.wGrupo(u"Transform Algorithm=\""_s + C14N + u"\"/"_s, u"XS13"_s, false);
    g.wGrupo(u"/Transforms"_s);
    g.wGrupo(u"DigestMethod Algorithm=\""_s + SHA1 + u"\"/"_s, u"XS15"_s, false);
    g.wCampo(tcStr, u"XS17"_s, u"DigestValue"_s, 0, 999, 1, Base64SemQuebras(FSignature.DigestValue),
             u"Digest Value"_s);
    g.wGrupo(u"/Reference"_s);
    g.wGrupo(u"/SignedInfo"_s);
    g.wCampo(tcStr, u"XS18"_s, u"SignatureValue"_s, 0, 999, 1, Base64SemQuebras(FSignature.SignatureValue),
             u"Signature Value"_s);
    g.wGrupo(u"KeyInfo"_s, u"XS19"_s);
    g.wGrupo(u"X509Data"_s, u"XS20"_s);
    g.wCampo(tcStr, u"XS21"_s, u"X509Certificate"_s, 0, 999, 1, Base64SemQuebras(FSignature.X509Certificate),
             u"X509 Certificate"_s);
    g.wGrupo(u"/X509Data"_s);
    g.wGrupo(u"/KeyInfo"_s);
    g.wGrupo(u"/Signature"_s);

    return g.ListaDeAlertas.isEmpty();
}
