#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Who signed a signed manifest or event, checked apart from the signature's
// integrity (which VerificarAssinatura checks): a signature that verifies
// says only that the text was not changed after signing with the key of the
// embedded certificate, not that the certificate is trustworthy or the
// emitter's.
struct TConferenciaAssinante
{
    // The certificate chains to a trusted root: the ICP-Brasil roots shipped
    // with the application, or a certificate of the extra CA file.
    bool Cadeia = false;
    QString MsgCadeia;
    // The certificate was valid at the time of signing (the document's
    // dhEmi or dhEvento, as the signer wrote it).
    bool Validade = false;
    QString MsgValidade;
    // The certificate belongs to the emitter: same CNPJ root (first 8 digits)
    // or, for a person, the same CPF.
    bool Titular = false;
    QString MsgTitular;

    QString SubjectName;          // of the certificate
    QString DocumentoCertificado; // CNPJ or CPF the certificate carries
    QString DocumentoEmitente;    // CNPJ or CPF of the document's emitter
    QDateTime DataAssinatura;     // time of signing as the document gives it

    bool Aprovado() const { return Cadeia && Validade && Titular; }
    // The messages of the checks that failed.
    QStringList Falhas() const;
};

// Checks the certificate of the signature of the document's infElement (the
// certificate inside that Signature, the one VerificarAssinatura uses).
// ArquivoCA, when not empty, is a PEM file whose certificates are trusted
// beside the ICP-Brasil roots (a private CA for tests, or the intermediate
// certificates of an authority). A document that cannot be read, or has no
// certificate, fails every check with the reason. Throws EKarvoDFeException
// only when ArquivoCA cannot be read.
TConferenciaAssinante ConferirAssinante(const QByteArray& ConteudoXML, const QString& infElement,
                                        const QString& ArquivoCA = {});
