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
constexpr xmlChar cDSigNs[] = "http://www.w3.org/2000/09/xmldsig#";

void CapturarErro(void* ACtx, xmlError* AErro)
{
    static_cast<TCapturaErrosXml*>(ACtx)->Registrar(AErro);
}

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

bool Casa(const xmlNode* ANo, const QByteArray& ANome)
{
    return ANo && ANo->type == XML_ELEMENT_NODE &&
           xmlStrEqual(ANo->name, reinterpret_cast<const xmlChar*>(ANome.constData())) && ANo->ns &&
           xmlStrEqual(ANo->ns->href, cDSigNs);
}

xmlNode* UltimoFilho(xmlNode* ANo)
{
    xmlNode* u = nullptr;
    for (xmlNode* c = ANo ? ANo->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            u = c;
    return u;
}

xmlNode* IrmaoSeguinte(xmlNode* ANo, const QByteArray& ANome)
{
    for (xmlNode* s = ANo ? ANo->next : nullptr; s; s = s->next)
        if (Casa(s, ANome))
            return s;
    return nullptr;
}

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
    xmlDoc* doc = xmlCtxtReadMemory(ctxt, AXml.constData(), static_cast<int>(AXml.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_COMPACT);
    if (!doc) {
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
    if (xml.contains('\r') || xml.contains('\n'))
        xml.erase(std::remove_if(xml.begin(), xml.end(), [](char c) { return c == '\r' || c == '\n'; }),
                  xml.end());
    ADeclaracaoAdicionada = false;
    if (xml.left(50).toLower().contains("encoding=\"utf-8\""))
        return xml;
    const qsizetype ini = xml.indexOf("<?");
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
    const QByteArray dtd = "<!DOCTYPE test [<!ATTLIST " + elemento.toUtf8() + " " +
                           (IdAttr.isEmpty() ? u"Id"_s : IdAttr).toUtf8() + " ID #IMPLIED>]>";
    const qsizetype ini = AXml.indexOf("<?");
    const qsizetype fim = ini >= 0 ? AXml.indexOf("?>", ini) : -1;
    if (ini < 0 || fim < 0 || AXml.left(ini).trimmed().size() > 3)
        return dtd + AXml;
    QByteArray r = AXml;
    r.insert(fim + 2, dtd);
    return r;
}

void RegistrarAtributoId(xmlDoc* ADoc, const QString& infElement, const QString& IdAttr)
{
    const QByteArray elemento = NomeLocal(infElement, infElement).toUtf8();
    const QByteArray atributo = (IdAttr.isEmpty() ? u"Id"_s : IdAttr).toUtf8();
    const auto* nomeElemento = reinterpret_cast<const xmlChar*>(elemento.constData());
    const auto* nomeAtributo = reinterpret_cast<const xmlChar*>(atributo.constData());
    // Depth first, without recursion: documents may nest deeply.
    for (xmlNode* n = xmlDocGetRootElement(ADoc); n;) {
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, nomeElemento))
            if (xmlAttr* a = xmlHasProp(n, nomeAtributo); a && a->type == XML_ATTRIBUTE_NODE) {
                xmlChar* valor = xmlNodeListGetString(ADoc, a->children, 1);
                if (valor && !xmlGetID(ADoc, valor))
                    xmlAddID(nullptr, ADoc, valor, a);
                xmlFree(valor);
            }
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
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
    if (nome.isEmpty())
        return AXml.contains("< ") || AXml.contains("<>") || AXml.contains(": ") || AXml.contains(":>");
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
        if (inf && inf->parent && inf->parent->type == XML_ELEMENT_NODE && inf->parent->name &&
            inf->parent->name[0] != 0)
            inicio = inf->parent;
    }
    if (inicio) {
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

QByteArray SalvarXml(xmlDoc* ADoc, bool ASemDeclaracao)
{
    if (ADoc->intSubset) {
        xmlDtd* dtd = ADoc->intSubset;
        xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
        ADoc->intSubset = nullptr;
        xmlFreeDtd(dtd);
    }
    xmlBuffer* buf = xmlBufferCreate();
    int opcoes = XML_SAVE_NO_EMPTY | XML_SAVE_AS_XML;
    if (ASemDeclaracao)
        opcoes |= XML_SAVE_NO_DECL;
    xmlSaveCtxt* ctx = xmlSaveToBuffer(buf, "UTF-8", opcoes);
    xmlSaveDoc(ctx, ADoc);
    xmlSaveClose(ctx);
    QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    while (r.endsWith('\n'))
        r.chop(1);
    return r;
}

} // namespace XmlSignInterno
