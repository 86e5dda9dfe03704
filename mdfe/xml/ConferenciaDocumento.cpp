/*
 * Checks an MDF-e or event document with QXmlStreamReader before the search-based readers get it.
 * ConferirDocumentoMDFe reads the whole input once, taking from Regra the root names, document
 * element and signed group of the kind asked for. It counts document elements and signed groups by
 * where they sit, and throws EKarvoDFeException as soon as a breach is known. Along the way it
 * notes anything a text search could misread; only then does Reescrever parse the input a second
 * time and write it out plainly. PosicaoCaractereProibidoXML stands apart and scans a QString for
 * characters XML 1.0 forbids.
 */
#include "mdfe/xml/ConferenciaDocumento.h"

#include <vector>

#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "mdfe/xml/EKarvoDFeException.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared exactly with the root element's namespace URI; any other URI, or none, is refused.
const QString cNamespaceMDFe = u"http://www.portalfiscal.inf.br/mdfe"_s;

// What tells one kind of document from the other: the names ConferirDocumentoMDFe compares
// elements against and puts into its messages.
struct TRegra
{
    QString Nome;       // the kind, as the messages name it
    QStringList Raizes; // root elements of the kind
    QString Documento;  // element that holds the signed group
    QString Grupo;      // the signed group
};

TRegra Regra(TTipoDocumentoMDFe ATipo)
{
    // Any value other than tdEvento gets the manifest rule.
    if (ATipo == TTipoDocumentoMDFe::tdEvento)
        return {
            u"evento de MDF-e"_s, {u"eventoMDFe"_s, u"procEventoMDFe"_s}, u"eventoMDFe"_s, u"infEvento"_s};
    return {u"MDF-e"_s, {u"MDFe"_s, u"mdfeProc"_s}, u"MDFe"_s, u"infMDFe"_s};
}

// The document written again: elements with default namespaces, their
// attributes without prefix, texts; comments and processing instructions
// left out, CDATA sections as escaped text. Empty elements keep a start and
// an end tag, as the readers look for "<tag>".
QString Reescrever(const QByteArray& AXml)
{
    QString saida;
    // Only a size guess; the writer grows the string as needed.
    saida.reserve(AXml.size());
    QXmlStreamWriter w(&saida);
    w.setAutoFormatting(false);
    QXmlStreamReader r(AXml);
    // Stack of the namespace in force at each open element, starting with none, so xmlns is
    // written only where it changes from the parent's: a root in the MDF-e namespace gets it, and
    // its children in the same namespace do not.
    std::vector<QString> namespaces{QString()};
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            w.writeStartDocument(u"1.0"_s);
            break;
        case QXmlStreamReader::StartElement: {
            const QString ns = r.namespaceUri().toString();
            w.writeStartElement(r.name().toString());
            if (ns != namespaces.back())
                w.writeAttribute(u"xmlns"_s, ns);
            namespaces.push_back(ns);
            // Only unprefixed attributes are copied; an attribute with a prefix is dropped, as
            // elements are written without prefixes.
            for (const QXmlStreamAttribute& a : r.attributes()) {
                if (a.prefix().isEmpty())
                    w.writeAttribute(a.name().toString(), a.value().toString());
            }
            // An empty text makes the writer finish the start tag with ">", so an element with no
            // content comes out as <tag></tag> instead of <tag/>.
            w.writeCharacters(QString());
            break;
        }
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            namespaces.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // CDATA content arrives here as plain Characters, so the writer escapes it; whitespace
            // between elements is copied as well.
            w.writeCharacters(r.text().toString());
            break;
        default:
            break;
        }
    }
    w.writeEndDocument();
    return saida;
}

} // namespace

// The root's own checks run while abertos is empty; the count checks wait until the end, after any
// parse error has been reported.
TDocumentoConferido ConferirDocumentoMDFe(const QByteArray& AXml, TTipoDocumentoMDFe ATipo)
{
    const TRegra regra = Regra(ATipo);
    QXmlStreamReader r(AXml);
    QStringList abertos;
    QString raiz;
    // Set by anything a plain text search could misread; at the end it chooses between returning
    // the input as is and rewriting it.
    bool reescrever = false;
    int documentos = 0;
    int grupos = 0;            // signed groups anywhere
    int gruposNoDocumento = 0; // signed groups directly inside the document element
    // True when a signed-group element appeared outside the document element before the first one
    // inside it.
    bool outroGrupoAntes = false;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument: {
            const QString codificacao = r.documentEncoding().toString();
            // A missing encoding declaration counts as UTF-8. Any other declared encoding forces a
            // rewrite, because the path without rewriting decodes the bytes as UTF-8.
            if (!codificacao.isEmpty() && codificacao.compare(u"UTF-8"_s, Qt::CaseInsensitive) != 0)
                reescrever = true;
            break;
        }
        case QXmlStreamReader::DTD:
            throw EKarvoDFeException(
                u"O documento traz uma declaração DOCTYPE, que um %1 não tem."_s.arg(regra.Nome));
        // An entity reference the reader hands back unresolved is refused by its name.
        case QXmlStreamReader::EntityReference:
            throw EKarvoDFeException(
                u"O documento usa a entidade \"%1\", que não é declarada."_s.arg(r.name().toString()));
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            reescrever = true;
            break;
        case QXmlStreamReader::Characters:
            if (r.isCDATA())
                reescrever = true;
            break;
        case QXmlStreamReader::StartElement: {
            const QString nome = r.name().toString();
            if (!r.prefix().isEmpty())
                reescrever = true;
            // Empty stack means this is the root, the only element whose namespace and name are
            // checked.
            if (abertos.isEmpty()) {
                raiz = nome;
                const QString ns = r.namespaceUri().toString();
                if (ns != cNamespaceMDFe)
                    throw EKarvoDFeException(
                        u"O documento não é um %1: o elemento %2 está %3, não no do MDF-e (%4)."_s.arg(
                            regra.Nome, nome,
                            ns.isEmpty() ? u"sem namespace"_s : u"no namespace %1"_s.arg(ns),
                            cNamespaceMDFe));
                if (!regra.Raizes.contains(nome))
                    throw EKarvoDFeException(u"O documento não é um %1 (documento %2); informe um %3."_s.arg(
                        regra.Nome, nome, regra.Raizes.join(u" ou "_s)));
            }
            // Counted at any depth, so a second document element nested anywhere is caught.
            if (nome == regra.Documento)
                ++documentos;
            // A group counts as inside the document only when its direct parent, the top of
            // abertos, is the document element. For example, an event's eventoMDFe/infEvento sets
            // gruposNoDocumento to 1; a later infEvento under another parent adds only to grupos
            // and, with gruposNoDocumento already 1, leaves outroGrupoAntes false.
            if (nome == regra.Grupo) {
                ++grupos;
                if (!abertos.isEmpty() && abertos.back() == regra.Documento)
                    ++gruposNoDocumento;
                else if (gruposNoDocumento == 0)
                    outroGrupoAntes = true;
            }
            abertos.append(nome);
            break;
        }
        case QXmlStreamReader::EndElement:
            abertos.removeLast();
            break;
        default:
            break;
        }
    }
    if (r.hasError()) {
        // A premature end with no root seen means empty input or text without any element. It gets
        // its own message; every other parse error reports line and column.
        if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError && raiz.isEmpty())
            throw EKarvoDFeException(u"O documento está vazio ou não é XML."_s);
        throw EKarvoDFeException(u"O documento não é um XML bem formado (linha %1, coluna %2): %3"_s.arg(
            QString::number(r.lineNumber()), QString::number(r.columnNumber()), r.errorString()));
    }
    if (documentos != 1)
        throw EKarvoDFeException(u"O documento tem %1 elementos %2; um %3 tem exatamente um."_s.arg(
            QString::number(documentos), regra.Documento, regra.Nome));
    if (gruposNoDocumento != 1)
        throw EKarvoDFeException(u"O elemento %1 tem %2 grupos %3; um %4 tem exatamente um."_s.arg(
            regra.Documento, QString::number(gruposNoDocumento), regra.Grupo, regra.Nome));
    // A manifest has no other infMDFe; an event's reply has its own infEvento,
    // which comes after the signed one.
    if ((ATipo == TTipoDocumentoMDFe::tdManifesto && grupos != 1) || outroGrupoAntes)
        throw EKarvoDFeException(
            u"O documento tem um grupo %1 fora do elemento %2 assinado."_s.arg(regra.Grupo, regra.Documento));

    TDocumentoConferido conferido;
    conferido.Raiz = raiz;
    // Input that is not rewritten is decoded as UTF-8, and a leading U+FEFF is removed, so the
    // text starts with the declaration or the root.
    conferido.Texto = reescrever ? Reescrever(AXml) : QString::fromUtf8(AXml);
    if (!reescrever && conferido.Texto.startsWith(QChar(0xFEFF)))
        conferido.Texto.remove(0, 1);
    return conferido;
}

// Walks UTF-16 code units and skips a valid surrogate pair as one character, so the position
// returned is a code-unit index; for example, "a" followed by U+0001 gives 1.
qsizetype PosicaoCaractereProibidoXML(const QString& ATexto)
{
    const QChar* d = ATexto.constData();
    const qsizetype n = ATexto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        // Fast path: everything from the space up to just below the surrogate range is allowed.
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (c < 0x20) {
            if (c == 0x9 || c == 0xA || c == 0xD)
                continue;
            return i;
        }
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
                ++i;
                continue;
            }
            return i;
        }
        // What is left is the low-surrogate range and U+E000 to U+FFFF; of those, a stray low
        // surrogate, U+FFFE and U+FFFF are refused.
        if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            return i;
    }
    return -1;
}
