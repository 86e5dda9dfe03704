#pragma once

// Oracles the manifest tests check the writer against: the official schemas
// (through libxml2 and, as a second opinion, the xmllint command), and the
// xmlsec1 command that signs a manifest with a throw-away test certificate.

#include <QByteArray>
#include <QString>

namespace conformidade {

inline constexpr char16_t NamespaceMDFe[] = u"http://www.portalfiscal.inf.br/mdfe";

// Path of a schema file of the official package, e.g. "mdfe_v3.00.xsd".
QString CaminhoEsquema(const QString& arquivo);

// Validates a document with libxml2 against a schema file. Returns the first
// error ("line N: message") or an empty text when the document is valid.
QString ValidarComLibxml2(const QByteArray& xml, const QString& esquema);

// The same with the xmllint command; returns its output on failure, an empty
// text when it prints "validates".
QString ValidarComXmllint(const QByteArray& xml, const QString& esquema);

// Cuts the modal element (rodo, aereo, aquav, ferrov) out of a manifest and
// makes it a document of its own in the manifest namespace, the form in which
// the modal schemas validate it. Empty when the element is not found.
QByteArray ExtrairModal(const QByteArray& xml, const QString& modal);

// Test certificate of the emitter, generated once per test process.
struct TPkiTeste
{
    QString Pasta;
    QString P12;
    QString Senha;
    QString ChavePem;
    QString CertificadoPem;
};
// Throws std::runtime_error when the generator fails.
const TPkiTeste& Pki();

// Signs a manifest with xmlsec1. The text must already hold an empty Signature
// template (empty DigestValue, SignatureValue and X509Certificate). Throws
// std::runtime_error with the command's output when signing fails.
QByteArray AssinarComXmlsec(const QByteArray& modelo);

// Verifies the signature with xmlsec1 against the test CA; empty when "OK".
QString VerificarComXmlsec(const QByteArray& assinado);

// Base64 RSA-SHA1 signature of a text with the test emitter's key (OpenSSL).
QString AssinarTextoRsaSha1(const QByteArray& texto);
// True when the Base64 signature of the text verifies with the emitter's certificate.
bool VerificarTextoRsaSha1(const QByteArray& texto, const QString& assinaturaBase64);

} // namespace conformidade
