/*
 * Thin wrappers over the XML toolkit's CNPJ and CPF checks. A value is valid only when it has the
 * exact length, holds no other characters and the toolkit's check returns no message.
 */
#include "security/DocumentosFiscais.h"

#include "mdfe/xml/TKarvoValidador.h"
#include "mdfe/xml/TextoXML.h"

namespace DocumentosFiscais {

QString SomenteNumeros(const QString& ATexto)
{
    QString r;
    for (QChar c : ATexto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

QString SomenteAlfanumericos(const QString& ATexto)
{
    return ManterAlfanumericos(ATexto);
}

bool CNPJValido(const QString& ADigitos)
{
    return ADigitos.size() == 14 && ManterAlfanumericos(ADigitos) == ADigitos &&
           ConferirCNPJ(ADigitos).isEmpty();
}

bool CPFValido(const QString& ADigitos)
{
    return ADigitos.size() == 11 && SomenteNumeros(ADigitos) == ADigitos && ConferirCPF(ADigitos).isEmpty();
}

} // namespace DocumentosFiscais
