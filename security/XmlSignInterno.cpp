/*
 * Shared libxml2 helpers for signing and verifying: preparing the text, parsing with errors
 * captured, registering Id attributes, locating the Signature element and its certificate,
 * checking that its single reference points at the only group of its kind, and writing the
 * document back. RegistrarAtributoId must run before anything resolves a "#Id" reference.
 * SalvarXml drops the internal subset that DeclararAtributoId may have added. Tests on signature
 * elements require the XML-DSig namespace; the others compare local names only.
 */
#include "security/XmlSignInterno.h"

#include <algorithm>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>

#include "mdfe/xml/EKarvoDFeException.h"

using namespace Qt::Literals::StringLiterals;

namespace XmlSignInterno {

namespace {
// Namespace URI that Casa demands, so a look-alike element in another namespace is never taken for
// a signature part.
constexpr xmlChar cDSigNs[] = "http://www.w3.org/2000/09/xmldsig#";

// Callback for libxml2's structured errors; the context pointer is the TCapturaErrosXml that
// installed it.
void CapturarErro(void* ACtx, xmlError* AErro)
{
    static_cast<TCapturaErrosXml*>(ACtx)->Registrar(AErro);
}

// Strips any prefix and path: "ds:Signature" and ".//ds:Signature" both give "Signature". An empty
// ANome falls back to APadrao.
QString NomeLocal(const QString& ANome, const QString& APadrao)
{
    QString n = ANome.isEmpty() ? APadrao : ANome;
    const qsizetype p = n.lastIndexOf(u':');
    if (p >= 0)
        n = n.mid(p + 1);
    // ".//ds:Signature" style selections name the element last.
    const qsizetype b = n.lastIndexOf(u'/');
    if (b >= 0)
        n = n.mid(b + 1);
    return n;
}

// Matches an element named ANome in the XML-DSig namespace; an element without a namespace never
// matches.
bool Casa(const xmlNode* ANo, const QByteArray& ANome)
{
    return ANo && ANo->type == XML_ELEMENT_NODE &&
           xmlStrEqual(ANo->name, reinterpret_cast<const xmlChar*>(ANome.constData())) && ANo->ns &&
           xmlStrEqual(ANo->ns->href, cDSigNs);
}

// Returns the last element child, skipping trailing text or comment nodes; null when there is
// none.
xmlNode* UltimoFilho(xmlNode* ANo)
{
    xmlNode* u = nullptr;
    for (xmlNode* c = ANo ? ANo->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            u = c;
    return u;
}

// Searches only the siblings after ANo, never ANo itself or its children.
xmlNode* IrmaoSeguinte(xmlNode* ANo, const QByteArray& ANome)
{
    for (xmlNode* s = ANo ? ANo->next : nullptr; s; s = s->next)
        if (Casa(s, ANome))
            return s;
    return nullptr;
}

// Recursive depth-first search by name, ignoring namespaces; the first match in document order
// wins.
xmlNode* Buscar(xmlNode* ANo, const QByteArray& ANome)
{
    for (xmlNode* n = ANo; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(ANome.constData())))
            return n;
        if (xmlNode* f = Buscar(n->children, ANome))
            return f;
    }
    return nullptr;
}
} // namespace

void InicializarLibXml2()
{
    static std::once_flag uma;
    std::call_once(uma, [] { xmlInitParser(); });
}

// Saves the handler in force and installs this object. Captures must be destroyed in reverse order
// of creation so each one restores the right predecessor.
TCapturaErrosXml::TCapturaErrosXml() : FAnterior(xmlStructuredError), FAnteriorCtx(xmlStructuredErrorContext)
{
    xmlSetStructuredErrorFunc(this, CapturarErro);
}

TCapturaErrosXml::~TCapturaErrosXml()
{
    xmlSetStructuredErrorFunc(FAnteriorCtx, FAnterior);
}

void TCapturaErrosXml::Registrar(const xmlError* AErro)
{
    // Only the first error is kept; later ones and null pointers are ignored.
    if (FHouve || !AErro)
        return;
    FHouve = true;
    FCodigo = AErro->code;
    FLinha = AErro->line;
    FColuna = AErro->int2;
    FMensagem = QString::fromUtf8(AErro->message).trimmed();
}

TDocXml LerXml(const QByteArray& AXml, TCapturaErrosXml& ACaptura)
{
    InicializarLibXml2();
    xmlParserCtxt* ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    // XML_PARSE_NONET forbids network fetches of external resources; XML_PARSE_COMPACT packs short
    // text into the nodes.
    xmlDoc* doc = xmlCtxtReadMemory(ctxt, AXml.constData(), static_cast<int>(AXml.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_COMPACT);
    if (!doc) {
        // The context's last error covers failures the callback did not report, but it never
        // overwrites an error already captured.
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        if (e && !ACaptura.Houve())
            ACaptura.Registrar(e);
    }
    xmlFreeParserCtxt(ctxt);
    return TDocXml(doc);
}

QByteArray PrepararTexto(const QByteArray& AXml, bool& ADeclaracaoAdicionada)
{
    QByteArray xml = AXml;
    // Every CR and LF is removed, also inside text content, so the text that is signed carries no
    // line breaks.
    if (xml.contains('\r') || xml.contains('\n'))
        xml.erase(std::remove_if(xml.begin(), xml.end(), [](char c) { return c == '\r' || c == '\n'; }),
                  xml.end());
    ADeclaracaoAdicionada = false;
    // A declaration naming UTF-8, in any letter case, within the first 50 bytes keeps the text as
    // it is and leaves the flag false.
    if (xml.left(50).toLower().contains("encoding=\"utf-8\""))
        return xml;
    const qsizetype ini = xml.indexOf("<?");
    // A declaration with at most three non-blank bytes before it is replaced. For example, <?xml
    // version="1.0"?><MDFe/> loses its own declaration, gets the UTF-8 one, and sets the flag so
    // SalvarXml can omit it again.
    if (ini >= 0 && xml.left(ini).trimmed().size() <= 3) {
        const qsizetype fim = xml.indexOf("?>", ini);
        if (fim > ini)
            xml.remove(ini, fim + 2 - ini);
    }
    ADeclaracaoAdicionada = true;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml;
}

QByteArray DeclararAtributoId(const QByteArray& AXml, const QString& infElement, const QString& IdAttr)
{
    QString elemento = infElement;
    const qsizetype p = elemento.indexOf(u':');
    if (p >= 0)
        elemento = elemento.mid(p + 1);
    // Declares the attribute as an ID for the local element name. Infelement "ns:infMDFe" with an
    // empty IdAttr gives <!DOCTYPE test [<!ATTLIST infMDFe Id ID #IMPLIED>]>.
    const QByteArray dtd = "<!DOCTYPE test [<!ATTLIST " + elemento.toUtf8() + " " +
                           (IdAttr.isEmpty() ? u"Id"_s : IdAttr).toUtf8() + " ID #IMPLIED>]>";
    const qsizetype ini = AXml.indexOf("<?");
    const qsizetype fim = ini >= 0 ? AXml.indexOf("?>", ini) : -1;
    // The DTD goes right after a leading declaration, since a DOCTYPE may not precede one;
    // otherwise it goes at the very start.
    if (ini < 0 || fim < 0 || AXml.left(ini).trimmed().size() > 3)
        return dtd + AXml;
    QByteArray r = AXml;
    r.insert(fim + 2, dtd);
    return r;
}

void RegistrarAtributoId(xmlDoc* ADoc, const QString& infElement, const QString& IdAttr)
{
    // Registers the Id attributes directly, so "#Id" references resolve without a DTD in the text.
    const QByteArray elemento = NomeLocal(infElement, infElement).toUtf8();
    const QByteArray atributo = (IdAttr.isEmpty() ? u"Id"_s : IdAttr).toUtf8();
    const auto* nomeElemento = reinterpret_cast<const xmlChar*>(elemento.constData());
    const auto* nomeAtributo = reinterpret_cast<const xmlChar*>(atributo.constData());
    // Depth first, without recursion: documents may nest deeply.
    for (xmlNode* n = xmlDocGetRootElement(ADoc); n;) {
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, nomeElemento))
            if (xmlAttr* a = xmlHasProp(n, nomeAtributo); a && a->type == XML_ATTRIBUTE_NODE) {
                xmlChar* valor = xmlNodeListGetString(ADoc, a->children, 1);
                // A value already registered keeps its first element, so a duplicate Id never
                // redirects the reference.
                if (valor && !xmlGetID(ADoc, valor))
                    xmlAddID(nullptr, ADoc, valor, a);
                xmlFree(valor);
            }
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
        // With no next sibling, the walk climbs to the nearest ancestor that has one. Reaching the
        // root's parent, which is not an element, ends the walk.
        while (n && !n->next)
            n = n->parent && n->parent->type == XML_ELEMENT_NODE ? n->parent : nullptr;
        if (n)
            n = n->next;
    }
}

bool TemAssinatura(const QByteArray& AXml, const QString& SignatureNode)
{
    // "<name" or ":name" followed by a blank or ">".
    const QByteArray nome = NomeLocal(SignatureNode, u"Signature"_s).toUtf8();
    // An empty local name, from a SignatureNode ending in ':' or '/', falls back to matching a
    // bare "< ", "<>", ": " or ":>".
    if (nome.isEmpty())
        return AXml.contains("< ") || AXml.contains("<>") || AXml.contains(": ") || AXml.contains(":>");
    // The search starts at index 1 so p - 1 stays inside the text. "<ds:Signature xmlns=" matches,
    // while "<SignatureValue>" and "</Signature>" do not.
    for (qsizetype p = AXml.indexOf(nome, 1); p > 0; p = AXml.indexOf(nome, p + 1)) {
        const char antes = AXml.at(p - 1);
        const qsizetype fim = p + nome.size();
        const char depois = fim < AXml.size() ? AXml.at(fim) : '\0';
        if ((antes == '<' || antes == ':') && (depois == ' ' || depois == '>'))
            return true;
    }
    return false;
}

xmlNode* LocalizarNoAssinatura(xmlDoc* ADoc, const QString& infElement, const QString& SignatureNode)
{
    xmlNode* raiz = xmlDocGetRootElement(ADoc);
    if (!raiz)
        throw EKarvoDFeException(u"Erro: Falha ao localizar o nó Raiz"_s);
    const QByteArray nome = NomeLocal(SignatureNode, u"Signature"_s).toUtf8();

    xmlNode* inicio = nullptr;
    if (!infElement.isEmpty()) {
        xmlNode* inf = Buscar(raiz, NomeLocal(infElement, infElement).toUtf8());
        // The parent of the first infElement, if it is a named element, is where a signature
        // beside the signed group is looked for.
        if (inf && inf->parent && inf->parent->type == XML_ELEMENT_NODE && inf->parent->name &&
            inf->parent->name[0] != 0)
            inicio = inf->parent;
    }
    if (inicio) {
        // Tried in order: the last element child of that parent, then its later siblings, then the
        // last element child of the root, then the root's later siblings. Each must be a DSig
        // element with the given name.
        if (xmlNode* u = UltimoFilho(inicio); Casa(u, nome))
            return u;
        if (xmlNode* s = IrmaoSeguinte(inicio, nome))
            return s;
    }
    if (xmlNode* u = UltimoFilho(raiz); Casa(u, nome))
        return u;
    if (xmlNode* s = IrmaoSeguinte(raiz, nome))
        return s;
    throw EKarvoDFeException(u"Erro: Falha ao localizar o nó de Assinatura"_s);
}

namespace {
bool Elemento(const xmlNode* ANo, const xmlChar* ANome)
{
    return ANo && ANo->type == XML_ELEMENT_NODE && xmlStrEqual(ANo->name, ANome);
}

// Elements named ANome in the whole document (depth first, without
// recursion), and the first of them in document order.
int ContarElementos(xmlDoc* ADoc, const xmlChar* ANome, xmlNode** APrimeiro)
{
    int n = 0;
    if (APrimeiro)
        *APrimeiro = nullptr;
    for (xmlNode* no = xmlDocGetRootElement(ADoc); no;) {
        if (Elemento(no, ANome)) {
            if (n == 0 && APrimeiro)
                *APrimeiro = no;
            ++n;
        }
        if (no->type == XML_ELEMENT_NODE && no->children) {
            no = no->children;
            continue;
        }
        while (no && !no->next)
            no = no->parent && no->parent->type == XML_ELEMENT_NODE ? no->parent : nullptr;
        if (no)
            no = no->next;
    }
    return n;
}
} // namespace

QString ConferirReferencia(xmlDoc* ADoc, xmlNode* ASignature, const QString& infElement)
{
    const QByteArray nome = NomeLocal(infElement, infElement).toUtf8();
    const auto* nomeInf = reinterpret_cast<const xmlChar*>(nome.constData());
    xmlNode* signedInfo = nullptr;
    // If several SignedInfo children exist, the last one is the one inspected.
    for (xmlNode* c = ASignature->children; c; c = c->next)
        if (Casa(c, "SignedInfo"))
            signedInfo = c;
    xmlNode* referencia = nullptr;
    int referencias = 0;
    for (xmlNode* c = signedInfo ? signedInfo->children : nullptr; c; c = c->next)
        if (Casa(c, "Reference")) {
            referencia = c;
            ++referencias;
        }
    // Exactly one Reference is required, so a second group cannot be covered by the same
    // signature.
    if (referencias != 1)
        return u"A assinatura tem %1 referências; deve ter exatamente uma, ao grupo %2."_s.arg(referencias)
            .arg(QString::fromUtf8(nome));
    xmlChar* uri = xmlGetProp(referencia, BAD_CAST "URI");
    const QByteArray valor = uri ? QByteArray(reinterpret_cast<const char*>(uri)) : QByteArray();
    xmlFree(uri);
    // Only a same-document reference "#x" with a non-empty Id is accepted. An empty URI, which
    // would cover the whole document, is refused.
    if (!valor.startsWith('#') || valor.size() < 2)
        return u"A assinatura não referencia o grupo %1 pelo seu Id (URI \"%2\")."_s.arg(
            QString::fromUtf8(nome), QString::fromUtf8(valor));
    // Resolves through the IDs registered by RegistrarAtributoId; the owning element must carry
    // infElement's name.
    xmlAttr* id = xmlGetID(ADoc, reinterpret_cast<const xmlChar*>(valor.constData() + 1));
    xmlNode* assinado = id ? id->parent : nullptr;
    if (!Elemento(assinado, nomeInf))
        return u"A assinatura referencia \"%1\", que não é o Id de um grupo %2."_s.arg(
            QString::fromUtf8(valor), QString::fromUtf8(nome));
    xmlNode* pai = assinado->parent;
    if (!pai || pai->type != XML_ELEMENT_NODE || ASignature->parent != pai)
        return u"A assinatura não está no elemento que contém o grupo %1 assinado."_s.arg(
            QString::fromUtf8(nome));
    // These tests refuse wrapped content. An MDFe holding two infMDFe groups, a second MDFe
    // anywhere in the document, or an unsigned infMDFe placed before the signed one each return a
    // message.
    int irmaos = 0;
    for (xmlNode* c = pai->children; c; c = c->next)
        if (Elemento(c, nomeInf))
            ++irmaos;
    const QString nomePai = QString::fromUtf8(reinterpret_cast<const char*>(pai->name));
    if (irmaos != 1)
        return u"O elemento %1 tem %2 grupos %3; deve ter exatamente um, o assinado."_s.arg(nomePai)
            .arg(irmaos)
            .arg(QString::fromUtf8(nome));
    if (const int n = ContarElementos(ADoc, pai->name, nullptr); n != 1)
        return u"O documento tem %1 elementos %2; deve ter exatamente um, o assinado."_s.arg(n).arg(nomePai);
    xmlNode* primeiro = nullptr;
    ContarElementos(ADoc, nomeInf, &primeiro);
    if (primeiro != assinado)
        return u"O documento tem um grupo %1 antes do grupo assinado."_s.arg(QString::fromUtf8(nome));
    return {};
}

QByteArray CertificadoDaAssinatura(xmlNode* ASignature)
{
    xmlNode* no = ASignature;
    // Descends KeyInfo, then X509Data, then X509Certificate, taking the first DSig child of each
    // name; a missing level yields an empty result.
    for (const char* nome : {"KeyInfo", "X509Data", "X509Certificate"}) {
        xmlNode* achado = nullptr;
        for (xmlNode* c = no ? no->children : nullptr; c && !achado; c = c->next)
            if (Casa(c, nome))
                achado = c;
        no = achado;
    }
    if (!no)
        return {};
    xmlChar* texto = xmlNodeGetContent(no);
    QByteArray r(texto ? reinterpret_cast<const char*>(texto) : "");
    xmlFree(texto);
    // Blanks and line breaks are stripped so the Base64 text decodes as one run.
    r.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
    return r;
}

namespace {
// The first element named ANome among ARaiz and its descendants, in
// document order (without recursion: documents may nest deeply).
xmlNode* PrimeiroElemento(xmlNode* ARaiz, const QByteArray& ANome)
{
    const auto* nome = reinterpret_cast<const xmlChar*>(ANome.constData());
    for (xmlNode* no = ARaiz; no;) {
        if (Elemento(no, nome))
            return no;
        if (no->type == XML_ELEMENT_NODE && no->children) {
            no = no->children;
            continue;
        }
        // The climb stops at ARaiz, so the search never leaves its subtree; ARaiz itself is tested
        // first.
        while (no != ARaiz && !no->next)
            no = no->parent;
        if (no == ARaiz)
            return nullptr;
        no = no->next;
    }
    return nullptr;
}

QString TextoDoFilho(xmlNode* ANo, const char* ANome)
{
    for (xmlNode* c = ANo ? ANo->children : nullptr; c; c = c->next)
        if (Elemento(c, BAD_CAST ANome)) {
            xmlChar* t = xmlNodeGetContent(c);
            const QString r = QString::fromUtf8(t ? reinterpret_cast<const char*>(t) : "").trimmed();
            xmlFree(t);
            return r;
        }
    return {};
}
} // namespace

TAutoriaDocumento AutoriaDoDocumento(xmlDoc* ADoc, const QString& infElement)
{
    TAutoriaDocumento r;
    xmlNode* inf = PrimeiroElemento(xmlDocGetRootElement(ADoc), NomeLocal(infElement, infElement).toUtf8());
    if (!inf)
        return r;
    // CNPJ, then CPF, is read from the first emit group when one exists, otherwise directly under
    // the group.
    xmlNode* grupoEmit = PrimeiroElemento(inf, "emit");
    xmlNode* dono = grupoEmit ? grupoEmit : inf;
    r.Emitente = TextoDoFilho(dono, "CNPJ");
    if (r.Emitente.isEmpty())
        r.Emitente = TextoDoFilho(dono, "CPF");
    xmlNode* ide = PrimeiroElemento(inf, "ide");
    // The date comes from ide/dhEmi when an ide group exists, otherwise from dhEvento directly
    // under the group.
    r.DataHora = TextoDoFilho(ide ? ide : inf, ide ? "dhEmi" : "dhEvento");
    return r;
}

QByteArray SalvarXml(xmlDoc* ADoc, bool ASemDeclaracao)
{
    // The internal subset that DeclararAtributoId inserts is removed first, so it never reaches
    // the output.
    if (ADoc->intSubset) {
        xmlDtd* dtd = ADoc->intSubset;
        xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
        ADoc->intSubset = nullptr;
        xmlFreeDtd(dtd);
    }
    xmlBuffer* buf = xmlBufferCreate();
    // XML_SAVE_NO_EMPTY writes empty elements as start and end tag pairs instead of self-closing
    // tags.
    int opcoes = XML_SAVE_NO_EMPTY | XML_SAVE_AS_XML;
    if (ASemDeclaracao)
        opcoes |= XML_SAVE_NO_DECL;
    xmlSaveCtxt* ctx = xmlSaveToBuffer(buf, "UTF-8", opcoes);
    xmlSaveDoc(ctx, ADoc);
    xmlSaveClose(ctx);
    QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    // Trailing line breaks after the root's end tag are chopped.
    while (r.endsWith('\n'))
        r.chop(1);
    return r;
}

} // namespace XmlSignInterno
