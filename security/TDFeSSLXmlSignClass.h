#pragma once

#include <QByteArray>
#include <QString>

#include "security/TDFeSSLTipos.h"

class TDFeSSL;

// Base of the XML signature and validation back-ends. It owns the text rules
// shared by every back-end: the signature template, where it is inserted, the
// reference URI and the normalisation of the signed text. The operations raise
// "not supported" here; the real back-ends override them.
class TDFeSSLXmlSignClass
{
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL& AOwner);
    virtual ~TDFeSSLXmlSignClass();
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
    TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

    virtual QString NomeClasse() const;

    virtual QByteArray Assinar(const QByteArray& ConteudoXML, const QString& docElement,
                               const QString& infElement, const QString& SignatureNode,
                               const QString& SelectionNamespaces, const QString& IdSignature,
                               const QString& IdAttr);
    virtual bool Validar(const QByteArray& ConteudoXML, const QString& ArqSchema, QString& MsgErro);
    virtual bool VerificarAssinatura(const QByteArray& ConteudoXML, QString& MsgErro,
                                     const QString& infElement, const QString& SignatureNode,
                                     const QString& SelectionNamespaces, const QString& IdSignature,
                                     const QString& IdAttr);

    // The empty signature template for AURI (without "#"), with or without the
    // X509Data placeholder; IdSignature is inserted as it comes after the
    // namespace declaration and so must begin with a blank.
    static QByteArray MontarElementoAssinatura(const QString& AURI, bool AddX509Data,
                                               const QString& IdSignature, TSSLDgst ADgst);
    // The text with the template as last child of the last docElement; anything
    // after that element's closing tag is dropped. Raises when the tag is absent.
    static QByteArray InserirModeloAssinatura(const QByteArray& ConteudoXML, const QString& docElement,
                                              const QString& IdSignature, const QString& IdAttr,
                                              bool AddX509Data, TSSLDgst ADgst);
    // Value of the first IdAttr ("Id" by default) attribute; empty when absent.
    static QString ExtrairUriReferencia(const QByteArray& ConteudoXML, const QString& IdAttr);
    // Line breaks out, exactly one X509Certificate (ADERBase64 when given) and no
    // blanks inside the Base64 values.
    static QByteArray NormalizarXmlAssinado(const QByteArray& ConteudoXML, const QString& ADERBase64);

protected:
    TDFeSSL& FpDFeSSL;
};
