#pragma once

// Helpers shared by the libxml2-based XML back-ends. Private to this folder:
// only the back-ends' .cpp files include it.

#include <memory>

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QByteArray>
#include <QString>

namespace XmlSignInterno {

// Initialises the libxml2 parser once per process.
void InicializarLibXml2();

// While alive, libxml2 errors of this thread are kept (the first one) instead
// of being printed.
class TCapturaErrosXml
{
public:
    TCapturaErrosXml();
    ~TCapturaErrosXml();
    TCapturaErrosXml(const TCapturaErrosXml&) = delete;
    TCapturaErrosXml& operator=(const TCapturaErrosXml&) = delete;

    bool Houve() const { return FHouve; }
    int Codigo() const { return FCodigo; }
    int Linha() const { return FLinha; }
    int Coluna() const { return FColuna; }
    const QString& Mensagem() const { return FMensagem; }
    void Registrar(const xmlError* AErro);

private:
    xmlStructuredErrorFunc FAnterior;
    void* FAnteriorCtx;
    bool FHouve = false;
    int FCodigo = 0;
    int FLinha = 0;
    int FColuna = 0;
    QString FMensagem;
};

struct TLiberarDoc
{
    void operator()(xmlDoc* ADoc) const { xmlFreeDoc(ADoc); }
};
using TDocXml = std::unique_ptr<xmlDoc, TLiberarDoc>;

// Parses UTF-8 text without any network access; null on failure (the reason
// is in ACaptura).
TDocXml LerXml(const QByteArray& AXml, TCapturaErrosXml& ACaptura);

// The text prepared for signing: line breaks removed (they would otherwise be
// removed after signing, breaking the digest) and, when the text does not
// declare UTF-8, its declaration replaced by a UTF-8 one (ADeclaracaoAdicionada).
QByteArray PrepararTexto(const QByteArray& AXml, bool& ADeclaracaoAdicionada);

// Declares IdAttr ("Id" when empty) of infElement as an ID attribute through
// an internal DTD placed right after the XML declaration.
QByteArray DeclararAtributoId(const QByteArray& AXml, const QString& infElement, const QString& IdAttr);

// Registers IdAttr ("Id" when empty) of every infElement of a parsed document
// as an ID attribute, as DeclararAtributoId does through a DTD, without one.
void RegistrarAtributoId(xmlDoc* ADoc, const QString& infElement, const QString& IdAttr);

// True when the text holds a signature element named by SignatureNode.
bool TemAssinatura(const QByteArray& AXml, const QString& SignatureNode);

// The signature node: last child of infElement's parent (or a following
// sibling), else of the root. Raises EKarvoDFeException when absent.
xmlNode* LocalizarNoAssinatura(xmlDoc* ADoc, const QString& infElement, const QString& SignatureNode);

// Empty when the signature node ASignature (its only Reference, "#" and an
// Id) signs the element named infElement that the readers take: that element
// is the first of its name in the document, the only one of its name inside
// its parent, its parent's name occurs once in the document, and the
// signature is a child of that parent. Otherwise the reason, in Portuguese.
// The Id attributes must be registered already (RegistrarAtributoId).
QString ConferirReferencia(xmlDoc* ADoc, xmlNode* ASignature, const QString& infElement);

// Base64 text of KeyInfo/X509Data/X509Certificate of the signature node,
// without blanks; empty when absent.
QByteArray CertificadoDaAssinatura(xmlNode* ASignature);

// Who issued the first infElement of the document and when, as its text
// says: the CNPJ or CPF of its emit group (a manifest) or its own CNPJ or CPF
// (an event), and its dhEmi or dhEvento. Empty texts when absent.
struct TAutoriaDocumento
{
    QString Emitente;
    QString DataHora;
};
TAutoriaDocumento AutoriaDoDocumento(xmlDoc* ADoc, const QString& infElement);

// Serialises without the internal DTD (and without the XML declaration when
// ASemDeclaracao); empty elements as start and end tags.
QByteArray SalvarXml(xmlDoc* ADoc, bool ASemDeclaracao);

} // namespace XmlSignInterno
