/*
 * Formats the manifest's values for the printed documents: CNPJ/CPF, postal code, telephone,
 * plate, access key, document number, decimals and dates. Most formatters reduce the input to its
 * digits, pad it with zeros to a fixed length and pass it to AplicarMascara, which fills each "*"
 * of a mask from the right. No state is shared between calls apart from a static locale and a
 * static regular expression, each built on first use.
 */
#include "printing/FormatacaoDAMDFe.h"

#include <QLocale>
#include <QRegularExpression>

#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace FormatacaoDAMDFe
{

namespace
{

// Applies a mask whose "*" take the digits from the right; when the digits
// run out, "0" fills the remaining positions.
QString AplicarMascara(const QString &digitos, const QString &mascara)
{
  QString resultado = mascara;
  // d walks the digits from the right. For example, "12345" with "***-**" gives "123-45", and
  // "123" gives "001-23". Digits beyond the mask's count of "*" are dropped from the left.
  qsizetype d = digitos.size() - 1;
  for (qsizetype i = mascara.size() - 1; i >= 0; --i) {
    if (mascara[i] != QLatin1Char('*'))
      continue;
    resultado[i] = d >= 0 ? digitos[d--] : QLatin1Char('0');
  }
  return resultado;
}

QString SemZerosAEsquerda(const QString &digitos)
{
  qsizetype i = 0;
  while (i < digitos.size() && digitos[i] == QLatin1Char('0'))
    ++i;
  return digitos.mid(i);
}

QString PreencherZeros(const QString &digitos, int tamanho)
{
  // Never shortens the text, so callers cut with left() after padding.
  return digitos.size() >= tamanho ? digitos : QString(tamanho - digitos.size(), QLatin1Char('0')) + digitos;
}

} // namespace

QString SomenteDigitos(const QString &texto)
{
  QString r;
  r.reserve(texto.size());
  for (QChar c : texto) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
      r.append(c);
  }
  return r;
}

QString CNPJCPF(const QString &valor)
{
  // A CNPJ may hold letters; a CPF never does.
  const QString d = ManterAlfanumericos(valor);
  if (d.size() == 14)
    return AplicarMascara(d, u"**.***.***/****-**"_s);
  if (d.size() == 11 && EhNumerico(d))
    return AplicarMascara(d, u"***.***.***-**"_s);
  return valor.trimmed();
}

QString CNPJ(const QString &valor)
{
  // Only a numeric value is padded: the letters of a CNPJ are never dropped.
  const QString d = ManterAlfanumericos(valor);
  if (!d.isEmpty() && !EhNumerico(d))
    return AplicarMascara(d.left(14), u"**.***.***/****-**"_s);
  // "123" becomes "00000000000123", then "00.000.000/0001-23". With more than 14 digits, left()
  // keeps the first 14.
  return AplicarMascara(PreencherZeros(SomenteDigitos(valor), 14).left(14), u"**.***.***/****-**"_s);
}

QString CPF(const QString &valor)
{
  return AplicarMascara(PreencherZeros(SomenteDigitos(valor), 11).left(11), u"***.***.***-**"_s);
}

QString CEP(int cep)
{
  // Zero and negative values print nothing.
  if (cep <= 0)
    return {};
  // 1310100 is padded to "01310100" and prints as "01310-100".
  return AplicarMascara(PreencherZeros(QString::number(cep), 8), u"*****-***"_s);
}

QString Telefone(const QString &fone)
{
  QString digitos = SomenteDigitos(fone);
  // Taken before the leading zeros are stripped, because stripping erases it. Only the 10-digit
  // case reads it.
  const bool comecouComZero = digitos.startsWith(QLatin1Char('0'));
  digitos = SemZerosAEsquerda(digitos);
  if (digitos.isEmpty())
    return {};
  // An international number keeps its country code and loses the zeros of
  // the long-distance prefix that follow it.
  if (digitos.size() > 12)
    digitos = digitos.left(2) + SemZerosAEsquerda(digitos.mid(2));
  QString mascara;
  switch (digitos.size()) {
  case 9:
    mascara = u"*****-****"_s;
    break;
  case 10:
    // "08001234567" loses its zero, leaving 10 digits with "00" after the first digit. The 11-star
    // mask puts the zero back as filler: "0800-123-4567".
    mascara = (comecouComZero && digitos.mid(1, 2) == u"00"_s) ? u"****-***-****"_s : u"(**)****-****"_s;
    break;
  case 11:
    mascara = u"(**)*****-****"_s;
    break;
  case 12:
    mascara = u"+**(**)****-****"_s;
    break;
  default:
    // Counts below 9 fall here, and missing digits become "0": "1234" prints as "0000-1234".
    mascara = digitos.size() >= 13 ? u"+**(**)*****-****"_s : u"****-****"_s;
    break;
  }
  return AplicarMascara(digitos, mascara);
}

QString Placa(const QString &placa)
{
  const QString p = placa.trimmed();
  if (p.isEmpty())
    return {};
  // Characters past the seventh are dropped: "ABC1D23X" prints as "ABC-1D23".
  return p.left(3) + QLatin1Char('-') + p.mid(3, 4);
}

QString ChaveEmGrupos(const QString &chave)
{
  const QString d = chave.trimmed();
  QString r;
  r.reserve(d.size() + d.size() / 4);
  // A 44-character key gives 11 groups with 10 spaces between them.
  for (qsizetype i = 0; i < d.size(); i += 4) {
    if (i > 0)
      r.append(QLatin1Char(' '));
    r.append(d.mid(i, 4));
  }
  return r;
}

QString ChaveDoId(const QString &id)
{
  return ChaveDoTexto(id);
}

QString Decimal(double valor, int casas)
{
  // Built once and reused. The Brazilian locale supplies "," as the decimal separator and "."
  // between thousands.
  static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
  return brasil.toString(valor, 'f', casas);
}

QString NumeroDocumento(int numero)
{
  const QString d = PreencherZeros(QString::number(qAbs(numero)), 9);
  QString r;
  for (qsizetype i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0)
      r.append(QLatin1Char('.'));
    r.append(d[i]);
  }
  return r;
}

QString DataHora(const QDateTime &dh)
{
  // An invalid date prints as an empty string.
  return dh.isValid() ? dh.toString(u"dd/MM/yyyy HH:mm:ss"_s) : QString();
}

QString DataHoraMinutos(const QDateTime &dh)
{
  return dh.isValid() ? dh.toString(u"dd/MM/yyyy HH:mm"_s) : QString();
}

QString Data(const QDateTime &dh)
{
  return dh.isValid() ? dh.toString(u"dd/MM/yyyy"_s) : QString();
}

QString Observacao(const QString &infCpl)
{
  // Matches the escaped text "&lt;BR&gt;" as it stands in the string, not a real tag. The
  // expression is compiled once.
  static const QRegularExpression quebra(u"&lt;BR&gt;|;"_s, QRegularExpression::CaseInsensitiveOption);
  QString t = infCpl;
  t.replace(quebra, u"\n"_s);
  return t;
}

} // namespace FormatacaoDAMDFe
