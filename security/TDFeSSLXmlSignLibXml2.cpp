#include "security/TDFeSSLXmlSignLibXml2.h"

#include <map>
#include <mutex>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TDFeSSL.h"
#include "security/TDFeSSLCryptClass.h"
#include "security/TSchemaSemAnotacoes.h"
#include "security/XmlSignInterno.h"

using namespace Qt::Literals::StringLiterals;
using namespace XmlSignInterno;

namespace {
// Compiled schemas by file, shared by every facade of the process. A schema is
// read-only once compiled, so validations may share it.
struct TSchemaCompilado
{
    xmlSchema* Schema = nullptr;
    QDateTime Modificado;
    qint64 Tamanho = 0;
};

std::mutex& MutexSchemas()
{
    static std::mutex m;
    return m;
}

std::map<QString, TSchemaCompilado>& Schemas()
{
    static auto* s = new std::map<QString, TSchemaCompilado>(); // NOLINT: kept until the process ends
    return *s;
}

// The loader in place while a schema compiles, and the one it replaced.
xmlExternalEntityLoader& CarregadorAnterior()
{
    static xmlExternalEntityLoader anterior = nullptr;
    return anterior;
}

// Reads a local .xsd file (the schema and every file it includes or imports)
// without its annotations, which are documentation only; anything else goes
// to the previous loader.
xmlParserInput* CarregarSchemaSemAnotacoes(const char* AURL, const char* AID, xmlParserCtxt* ACtxt)
{
    const QString url = QString::fromUtf8(AURL ? AURL : "");
    const QString caminho = url.startsWith(u"file:"_s) ? QUrl(url).toLocalFile() : url;
    const bool remoto = url.contains(u"://"_s) && !url.startsWith(u"file:"_s);
    QFile arquivo(caminho);
    if (!ACtxt || remoto || !caminho.endsWith(u".xsd"_s, Qt::CaseInsensitive) ||
        !arquivo.open(QIODevice::ReadOnly))
        return CarregadorAnterior()(AURL, AID, ACtxt);
    const QByteArray texto = SchemaSemAnotacoes(arquivo.readAll());
    xmlParserInputBuffer* buffer =
        xmlParserInputBufferCreateMem(texto.constData(), int(texto.size()), XML_CHAR_ENCODING_NONE);
    if (!buffer)
        return CarregadorAnterior()(AURL, AID, ACtxt);
    xmlParserInput* entrada = xmlNewIOInputStream(ACtxt, buffer, XML_CHAR_ENCODING_NONE);
    if (!entrada) {
        xmlFreeParserInputBuffer(buffer);
        return CarregadorAnterior()(AURL, AID, ACtxt);
    }
    // The name the includes of this file are resolved against.
    entrada->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(AURL)));
    return entrada;
}

// While alive, schemas are read without their annotations (the schema lock
// is held, so one schema compiles at a time).
class TLeituraSemAnotacoes
{
public:
    TLeituraSemAnotacoes()
    {
        CarregadorAnterior() = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(CarregarSchemaSemAnotacoes);
    }
    ~TLeituraSemAnotacoes() { xmlSetExternalEntityLoader(CarregadorAnterior()); }
    TLeituraSemAnotacoes(const TLeituraSemAnotacoes&) = delete;
    TLeituraSemAnotacoes& operator=(const TLeituraSemAnotacoes&) = delete;
};

// The compiled schema of AArquivo, or null with AMsgErro filled.
xmlSchema* SchemaCompilado(const QString& AArquivo, QString& AMsgErro)
{
    const QFileInfo fi(AArquivo);
    const QString chave = fi.absoluteFilePath();
    std::lock_guard<std::mutex> g(MutexSchemas());
    auto it = Schemas().find(chave);
    if (it != Schemas().end() && it->second.Modificado == fi.lastModified() &&
        it->second.Tamanho == fi.size())
        return it->second.Schema;

    if (!fi.isReadable()) {
        AMsgErro = u"Erro: Schema não pode ser carregado ou está corrompido"_s;
        return nullptr;
    }
    TCapturaErrosXml captura;
    const TLeituraSemAnotacoes semAnotacoes;
    xmlSchemaParserCtxt* pctx = xmlSchemaNewParserCtxt(QFile::encodeName(chave).constData());
    if (!pctx) {
        AMsgErro = u"Erro: unable to create a parser context for the schema"_s;
        return nullptr;
    }
    xmlSchema* schema = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    if (!schema) {
        AMsgErro = u"Error: the schema itself is not valid"_s;
        if (captura.Houve())
            AMsgErro += u"\r\n"_s + captura.Mensagem();
        return nullptr;
    }
    if (it != Schemas().end()) {
        // A validation of another thread may still use the old schema; it is
        // kept rather than freed under it.
        it->second = {schema, fi.lastModified(), fi.size()};
    } else {
        Schemas()[chave] = {schema, fi.lastModified(), fi.size()};
    }
    return schema;
}

struct TVisibilidade
{
    xmlNode* Referencia;
    xmlNode* Excluido;
};

// The node set of a same-document reference: the referenced element's
// subtree with its attributes and namespace nodes (the signature itself left
// out when it sits inside). Namespace nodes come with their element as parent.
int Visivel(void* AVisibilidade, xmlNode* ANo, xmlNode* APai)
{
    const auto* v = static_cast<const TVisibilidade*>(AVisibilidade);
    for (xmlNode* n = (ANo && ANo->type != XML_NAMESPACE_DECL) ? ANo : APai; n; n = n->parent) {
        if (n == v->Excluido)
            return 0;
        if (n == v->Referencia)
            return 1;
    }
    return 0;
}

// Canonical form (Canonical XML 1.0 without comments) of AContexto's subtree,
// without AExcluido's.
QByteArray C14N(xmlDoc* ADoc, xmlNode* AContexto, xmlNode* AExcluido)
{
    TVisibilidade v{AContexto, AExcluido};
    xmlOutputBuffer* saida = xmlAllocOutputBuffer(nullptr);
    if (!saida)
        throw EKarvoDFeException(u"Erro ao aplicar transformação C14N"_s);
    const int r = xmlC14NExecute(ADoc, Visivel, &v, XML_C14N_1_0, nullptr, 0, saida);
    QByteArray texto;
    if (r >= 0)
        texto = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(saida)),
                           static_cast<qsizetype>(xmlOutputBufferGetSize(saida)));
    xmlOutputBufferClose(saida);
    if (r < 0)
        throw EKarvoDFeException(u"Erro ao aplicar transformação C14N"_s);
    if (texto.isEmpty())
        throw EKarvoDFeException(u"Nenhum elemento encontrado"_s);
    return texto;
}

// The element whose attribute ANome has the value AValor.
xmlNode* ElementoComId(xmlNode* ANo, const QByteArray& ANome, const QByteArray& AValor)
{
    for (xmlNode* n = ANo; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(ANome.constData()))) {
            const bool igual = xmlStrEqual(v, reinterpret_cast<const xmlChar*>(AValor.constData()));
            xmlFree(v);
            if (igual)
                return n;
        }
        if (xmlNode* f = ElementoComId(n->children, ANome, AValor))
            return f;
    }
    return nullptr;
}

xmlNode* Filho(xmlNode* ANo, const char* ANome)
{
    for (xmlNode* c = ANo ? ANo->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST ANome))
            return c;
    return nullptr;
}

xmlNode* Descendente(xmlNode* ANo, const char* ANome)
{
    for (xmlNode* c = ANo ? ANo->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(c->name, BAD_CAST ANome))
            return c;
        if (xmlNode* d = Descendente(c, ANome))
            return d;
    }
    return nullptr;
}

} // namespace

TDFeSSLXmlSignLibXml2::TDFeSSLXmlSignLibXml2(TDFeSSL& AOwner) : TDFeSSLXmlSignClass(AOwner) {}

QString TDFeSSLXmlSignLibXml2::NomeClasse() const
{
    return u"TDFeSSLXmlSignLibXml2"_s;
}

QByteArray TDFeSSLXmlSignLibXml2::Assinar(const QByteArray& ConteudoXML, const QString& docElement,
                                          const QString& infElement, const QString& SignatureNode,
                                          const QString&, const QString& IdSignature, const QString& IdAttr)
{
    return AssinarComLibXml2(ConteudoXML, docElement, infElement, SignatureNode, IdSignature, IdAttr);
}

QByteArray TDFeSSLXmlSignLibXml2::AssinarComLibXml2(const QByteArray& ConteudoXML, const QString& docElement,
                                                    const QString& infElement, const QString& SignatureNode,
                                                    const QString& IdSignature, const QString& IdAttr)
{
    InicializarLibXml2();
    FpDFeSSL.CarregarCertificadoSeNecessario();
    TDFeSSLCryptClass& crypt = FpDFeSSL.SSLCryptClass();

    bool declaracaoAdicionada = false;
    QByteArray xml = PrepararTexto(ConteudoXML, declaracaoAdicionada);
    const bool jaAssinado = TemAssinatura(xml, SignatureNode);
    if (!jaAssinado)
        xml = InserirModeloAssinatura(xml, docElement, IdSignature, IdAttr, true, FpDFeSSL.SSLDgst());

    TCapturaErrosXml captura;
    TDocXml doc = LerXml(xml, captura);
    if (!doc)
        throw EKarvoDFeException(u"Erro: Falha ao interpretar o XML \"xmlParseDoc\""_s);

    xmlNode* assinatura = nullptr;
    if (jaAssinado) {
        // The old signature goes; a new template takes its place.
        xmlNode* velha = LocalizarNoAssinatura(doc.get(), infElement, SignatureNode);
        xmlNode* pai = velha->parent;
        xmlUnlinkNode(velha);
        xmlFreeNode(velha);
        const QString uri = ExtrairUriReferencia(xml, IdAttr);
        const QByteArray modelo = MontarElementoAssinatura(uri, true, IdSignature, FpDFeSSL.SSLDgst());
        xmlNode* lista = nullptr;
        if (xmlParseInNodeContext(pai, modelo.constData(), static_cast<int>(modelo.size()), 0, &lista) !=
                XML_ERR_OK ||
            !lista)
            throw EKarvoDFeException(u"Erro ao criar Elemento para Assinatura"_s);
        assinatura = xmlAddChild(pai, lista);
    } else {
        assinatura = LocalizarNoAssinatura(doc.get(), infElement, SignatureNode);
    }

    const QString uri = ExtrairUriReferencia(xml, IdAttr);
    xmlNode* referencia = uri.isEmpty()
                              ? xmlDocGetRootElement(doc.get())
                              : ElementoComId(xmlDocGetRootElement(doc.get()),
                                              (IdAttr.isEmpty() ? u"Id"_s : IdAttr).toUtf8(), uri.toUtf8());
    if (!referencia)
        throw EKarvoDFeException(u"Nenhum elemento encontrado"_s);
    // With an empty URI the whole document is signed; the enveloped transform
    // then leaves the signature itself out.
    const QByteArray canonico = C14N(doc.get(), referencia, uri.isEmpty() ? assinatura : nullptr);

    xmlNode* digestValue = Descendente(assinatura, "DigestValue");
    if (!digestValue)
        throw EKarvoDFeException(u"Node DigestValue não encontrado"_s);
    const QByteArray digest = crypt.CalcHash(canonico, FpDFeSSL.SSLDgst(), TSSLHashOutput::outBase64, false);
    xmlNodeSetContent(digestValue, reinterpret_cast<const xmlChar*>(digest.constData()));

    xmlNode* signedInfo = Filho(assinatura, "SignedInfo");
    if (!signedInfo)
        throw EKarvoDFeException(u"Erro ao encontrar nó para Assinatura"_s);
    const QByteArray infoCanonica = C14N(doc.get(), signedInfo, nullptr);

    xmlNode* signatureValue = Filho(assinatura, "SignatureValue");
    if (!signatureValue)
        throw EKarvoDFeException(u"Node SignatureValue não encontrado"_s);
    const QByteArray valor =
        crypt.CalcHash(infoCanonica, FpDFeSSL.SSLDgst(), TSSLHashOutput::outBase64, true);
    xmlNodeSetContent(signatureValue, reinterpret_cast<const xmlChar*>(valor.constData()));

    xmlNode* x509 = Descendente(assinatura, "X509Certificate");
    if (!x509)
        throw EKarvoDFeException(u"X509Certificate não encontrado"_s);
    const QByteArray der = crypt.DadosCertificado().DERBase64().toLatin1();
    xmlNodeSetContent(x509, reinterpret_cast<const xmlChar*>(der.constData()));

    const QByteArray saida = SalvarXml(doc.get(), declaracaoAdicionada);
    return NormalizarXmlAssinado(saida, crypt.DadosCertificado().DERBase64());
}

namespace {
QString MensagemCarga(const TCapturaErrosXml& ACaptura)
{
    return u"Não foi possível carregar o arquivo.\r\nErr: "_s + QString::number(ACaptura.Codigo()) +
           u", Lin: "_s + QString::number(ACaptura.Linha()) + u", Pos: "_s +
           QString::number(ACaptura.Coluna()) + u" - "_s + ACaptura.Mensagem();
}
} // namespace

bool TDFeSSLXmlSignLibXml2::Validar(const QByteArray& ConteudoXML, const QString& ArqSchema, QString& MsgErro)
{
    InicializarLibXml2();
    MsgErro.clear();
    QString erroSchema;
    xmlSchema* schema = SchemaCompilado(ArqSchema, erroSchema);
    if (!schema) {
        // A document that does not parse is reported as such before the schema.
        TCapturaErrosXml capturaDoc;
        MsgErro = LerXml(ConteudoXML, capturaDoc) ? erroSchema : MensagemCarga(capturaDoc);
        return false;
    }
    xmlSchemaValidCtxt* vctx = xmlSchemaNewValidCtxt(schema);
    if (!vctx) {
        MsgErro = u"Error: unable to create a validation context for the schema"_s;
        return false;
    }
    // The document is validated while it is parsed, without building a tree:
    // a SAX handler with no callbacks of its own, the validator plugged in.
    // External entities are never loaded (no substitution, no DTD loading).
    // Errors of the parser reach the global handler, those of the schema the
    // context's; a parser error wins, as it would if the document were read
    // before being validated (a refused document is read again below).
    TCapturaErrosXml capturaDoc;
    TCapturaErrosXml captura;
    xmlSchemaSetValidStructuredErrors(
        vctx, [](void* c, xmlError* e) { static_cast<TCapturaErrosXml*>(c)->Registrar(e); }, &captura);
    xmlSAXHandler semArvore{};
    semArvore.initialized = XML_SAX2_MAGIC;
    xmlParserInputBuffer* entrada = xmlParserInputBufferCreateMem(
        ConteudoXML.constData(), static_cast<int>(ConteudoXML.size()), XML_CHAR_ENCODING_NONE);
    const int r =
        entrada ? xmlSchemaValidateStream(vctx, entrada, XML_CHAR_ENCODING_NONE, &semArvore, nullptr) : -1;
    xmlSchemaFreeValidCtxt(vctx);
    if (capturaDoc.Houve()) {
        MsgErro = MensagemCarga(capturaDoc);
        return false;
    }
    if (r == 0)
        return true;
    // The validator may stop the parser at the first invalid element, before a
    // later fault of the text itself: a refused document is read whole once
    // more, so that one that does not parse is reported as such.
    if (TCapturaErrosXml capturaTexto; !LerXml(ConteudoXML, capturaTexto)) {
        MsgErro = MensagemCarga(capturaTexto);
        return false;
    }
    MsgErro = captura.Houve() ? QString::number(captura.Codigo()) + u" - "_s + captura.Mensagem()
                              : u"Erro: unable to parse"_s;
    return false;
}
