#pragma once

#include "security/TDFeSSLXmlSignClass.h"

// XML back-end on libxml2: canonicalisation and schema validation by libxml2,
// digest and signature by the certificate back-end, so that it signs with any
// key the certificate back-end holds (a token key included). Its output is
// byte-identical to the xmlsec back-end's for the same key.
class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass
{
public:
    explicit TDFeSSLXmlSignLibXml2(TDFeSSL& AOwner);

    QString NomeClasse() const override;
    QByteArray Assinar(const QByteArray& ConteudoXML, const QString& docElement, const QString& infElement,
                       const QString& SignatureNode, const QString& SelectionNamespaces,
                       const QString& IdSignature, const QString& IdAttr) override;
    // Validates with a compiled schema kept per file for the whole process (it
    // is compiled again when the file changes).
    bool Validar(const QByteArray& ConteudoXML, const QString& ArqSchema, QString& MsgErro) override;

protected:
    QByteArray AssinarComLibXml2(const QByteArray& ConteudoXML, const QString& docElement,
                                 const QString& infElement, const QString& SignatureNode,
                                 const QString& IdSignature, const QString& IdAttr);
};
