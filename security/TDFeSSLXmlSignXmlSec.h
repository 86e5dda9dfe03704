#pragma once

#include "security/TDFeSSLXmlSignLibXml2.h"

// XML back-end on xmlsec (OpenSSL engine): signs with the key of a PKCS#12
// certificate and verifies signatures with the certificate they carry.
// xmlsec cannot sign with a key that never leaves a token, so such keys sign
// through the libxml2 path of the base class, with identical output.
class TDFeSSLXmlSignXmlSec : public TDFeSSLXmlSignLibXml2
{
public:
    explicit TDFeSSLXmlSignXmlSec(TDFeSSL& AOwner);

    QString NomeClasse() const override;
    QByteArray Assinar(const QByteArray& ConteudoXML, const QString& docElement, const QString& infElement,
                       const QString& SignatureNode, const QString& SelectionNamespaces,
                       const QString& IdSignature, const QString& IdAttr) override;
    bool VerificarAssinatura(const QByteArray& ConteudoXML, QString& MsgErro, const QString& infElement,
                             const QString& SignatureNode, const QString& SelectionNamespaces,
                             const QString& IdSignature, const QString& IdAttr) override;

    // Name of the engine xmlsec was initialised with; empty before the first use.
    static QString MotorCriptografico();
};
