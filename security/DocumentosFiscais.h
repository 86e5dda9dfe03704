#pragma once

#include <QString>

// Check digits of CNPJ and CPF used by the certificate derivations. The
// security layer keeps its own small copy so that it does not depend on the
// document writer.
namespace DocumentosFiscais {
bool CNPJValido(const QString &ADigitos);
bool CPFValido(const QString &ADigitos);
QString SomenteNumeros(const QString &ATexto);
} // namespace DocumentosFiscais
