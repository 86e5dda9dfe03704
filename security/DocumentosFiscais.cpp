#include "security/DocumentosFiscais.h"

namespace DocumentosFiscais {

QString SomenteNumeros(const QString &ATexto)
{
  QString r;
  for (QChar c : ATexto)
    if (c >= u'0' && c <= u'9')
      r += c;
  return r;
}

namespace {
bool TodosIguais(const QString &s)
{
  for (QChar c : s)
    if (c != s.at(0))
      return false;
  return true;
}

int Modulo11(const QString &s, int n, int pesoMax)
{
  int soma = 0, peso = 2;
  for (int i = n - 1; i >= 0; --i) {
    soma += (s.at(i).unicode() - u'0') * peso;
    peso = peso == pesoMax ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}
} // namespace

bool CNPJValido(const QString &ADigitos)
{
  if (ADigitos.size() != 14 || SomenteNumeros(ADigitos) != ADigitos || ADigitos == QString(14, u'0'))
    return false;
  return Modulo11(ADigitos, 12, 9) == ADigitos.at(12).unicode() - u'0'
      && Modulo11(ADigitos, 13, 9) == ADigitos.at(13).unicode() - u'0';
}

bool CPFValido(const QString &ADigitos)
{
  if (ADigitos.size() != 11 || SomenteNumeros(ADigitos) != ADigitos || TodosIguais(ADigitos))
    return false;
  return Modulo11(ADigitos, 9, 11) == ADigitos.at(9).unicode() - u'0'
      && Modulo11(ADigitos, 10, 11) == ADigitos.at(10).unicode() - u'0';
}

} // namespace DocumentosFiscais
