#pragma once

#include <QString>

// Small helpers over the CNPJ and CPF validators of the XML toolkit, as the
// certificate derivations use them.
namespace DocumentosFiscais {
bool CNPJValido(const QString& ADigitos);
bool CPFValido(const QString& ADigitos);
QString SomenteNumeros(const QString& ATexto);
} // namespace DocumentosFiscais
