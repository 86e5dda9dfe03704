#pragma once

#include <QDateTime>
#include <QString>

#include "security/TDFeSSLTipos.h"

// Data read from one certificate. The company name, the CNPJ and the
// certification authority are derived from the subject and issuer names as
// they are assigned; the CNPJ may also be given from the certificate's
// alternative-name extension when the subject does not carry it.
class TDadosCertificado
{
public:
    TDadosCertificado() = default;

    void Clear();

    const QString& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const QString& AValue) { FNumeroSerie = AValue; }
    const QString& ThumbPrint() const { return FThumbPrint; }
    void SetThumbPrint(const QString& AValue) { FThumbPrint = AValue; }
    const QString& SubjectName() const { return FSubjectName; }
    // A different subject recomputes RazaoSocial and CNPJ.
    void SetSubjectName(const QString& AValue);
    const QString& RazaoSocial() const { return FRazaoSocial; }
    const QString& CNPJ() const { return FCNPJ; }
    void SetCNPJ(const QString& AValue) { FCNPJ = AValue; }
    const QString& IssuerName() const { return FIssuerName; }
    // A different issuer recomputes Certificadora.
    void SetIssuerName(const QString& AValue);
    const QString& Certificadora() const { return FCertificadora; }
    const QDateTime& DataVenc() const { return FDataVenc; }
    void SetDataVenc(const QDateTime& AValue) { FDataVenc = AValue; }
    TSSLTipoCertificado Tipo() const { return FTipo; }
    void SetTipo(TSSLTipoCertificado AValue) { FTipo = AValue; }
    const QString& DERBase64() const { return FDERBase64; }
    void SetDERBase64(const QString& AValue) { FDERBase64 = AValue; }

    // Derivations, public for the store listing and for tests.
    static QString RazaoSocialDoSubject(const QString& ASubject);
    static QString CNPJDoSubject(const QString& ASubject);
    static QString CertificadoraDoIssuer(const QString& AIssuer);

private:
    QString FNumeroSerie;
    QString FThumbPrint;
    QString FSubjectName;
    QString FRazaoSocial;
    QString FCNPJ;
    QString FIssuerName;
    QString FCertificadora;
    QDateTime FDataVenc;
    TSSLTipoCertificado FTipo = TSSLTipoCertificado::tpcDesconhecido;
    QString FDERBase64;
};
