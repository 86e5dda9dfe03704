#pragma once

#include <QString>

// Small helpers over the CNPJ and CPF validators of the XML toolkit, as the
// certificate derivations use them.
namespace DocumentosFiscais {
/// True for exactly 14 digits or capitals that form a valid CNPJ (numeric or
/// alphanumeric); no punctuation.
bool CNPJValido(const QString& ADigitos);
/// True for exactly 11 digits that form a valid CPF.
bool CPFValido(const QString& ADigitos);
QString SomenteNumeros(const QString& ATexto);
/// Digits and capital letters of a CNPJ or CPF ("a" to "z" taken as capitals).
QString SomenteAlfanumericos(const QString& ATexto);
} // namespace DocumentosFiscais
