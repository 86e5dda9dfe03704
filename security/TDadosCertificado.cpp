/*
 * Holds the fields of one certificate and derives the company name, the CNPJ or CPF, and the
 * authority name by scanning the text of the subject and issuer names when they are assigned.
 */
#include "security/TDadosCertificado.h"

#include <algorithm>

#include "security/DocumentosFiscais.h"

using namespace Qt::Literals::StringLiterals;

void TDadosCertificado::Clear()
{
    *this = TDadosCertificado();
}

void TDadosCertificado::SetSubjectName(const QString& AValue)
{
    // An unchanged subject returns early, so a CNPJ given by SetCNPJ survives reassigning the same
    // subject.
    if (AValue == FSubjectName)
        return;
    FSubjectName = AValue;
    FRazaoSocial = RazaoSocialDoSubject(AValue);
    FCNPJ = CNPJDoSubject(AValue);
}

void TDadosCertificado::SetIssuerName(const QString& AValue)
{
    if (AValue == FIssuerName)
        return;
    FIssuerName = AValue;
    FCertificadora = CertificadoraDoIssuer(AValue);
}

QString TDadosCertificado::RazaoSocialDoSubject(const QString& ASubject)
{
    const qsizetype p = ASubject.indexOf(u"CN="_s);
    if (p < 0)
        return {};
    // The name runs from after "CN=" to the first ':' after it, else the first ',', else the end:
    // "CN=EMPRESA X:12345678000190, C=BR" gives "EMPRESA X".
    const qsizetype ini = p + 3;
    qsizetype fim = ASubject.indexOf(u':', ini);
    if (fim < 0)
        fim = ASubject.indexOf(u',', ini);
    if (fim < 0)
        fim = ASubject.size();
    return ASubject.mid(ini, fim - ini);
}

QString TDadosCertificado::CNPJDoSubject(const QString& ASubject)
{
    const qsizetype p = ASubject.indexOf(u"CN="_s);
    if (p < 0)
        return {};
    const qsizetype doisPontos = ASubject.indexOf(u':', p + 3);
    if (doisPontos < 0)
        return {};
    // The CNPJ after ":" may hold letters (an alphanumeric CNPJ), so the next
    // attribute (", C=BR" after an 11-digit CPF) must not lend it its own.
    qsizetype fim = ASubject.indexOf(u',', doisPontos + 1);
    if (fim < 0)
        fim = ASubject.size();
    // At most 14 characters after ':' and before the next ',' are taken and stripped to letters
    // and digits. They are returned only if they pass the CNPJ or CPF check, otherwise empty.
    const QString digitos = DocumentosFiscais::SomenteAlfanumericos(
        ASubject.mid(doisPontos + 1, std::min<qsizetype>(14, fim - doisPontos - 1)));
    if (DocumentosFiscais::CNPJValido(digitos) || DocumentosFiscais::CPFValido(digitos))
        return digitos;
    return {};
}

QString TDadosCertificado::CertificadoraDoIssuer(const QString& AIssuer)
{
    const qsizetype p = AIssuer.indexOf(u"CN="_s);
    if (p < 0)
        return {};
    const qsizetype ini = p + 3;
    // The authority name stops before "RFB" or the first ',': "CN=AC EXEMPLO RFB v5, O=X" gives
    // "AC EXEMPLO" once trimmed.
    qsizetype fim = AIssuer.indexOf(u"RFB"_s, ini);
    if (fim < 0)
        fim = AIssuer.indexOf(u',', ini);
    if (fim < 0)
        fim = AIssuer.size();
    return AIssuer.mid(ini, fim - ini).trimmed();
}
