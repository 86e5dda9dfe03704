#include "printing/Code128ChaveAcesso.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace
{

// Bar and space widths of every symbol value of the Code 128 standard
// (ISO/IEC 15417), bar first; 106 is the stop symbol with its final bar.
constexpr const char *kPadroes[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int kStartC = 105;
constexpr int kCodeA = 101; // in subset C
constexpr int kCodeC = 99;  // in subset A
constexpr int kStop = 106;

bool Digito(QChar c)
{
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

namespace Code128ChaveAcesso
{

QList<int> Simbolos(const QString &chave)
{
  static const QRegularExpression forma(u"^[0-9]{6}[A-Z0-9]{12}[0-9]{26}$"_s);
  if (!forma.match(chave).hasMatch())
    return {};

  QList<int> s{kStartC};
  bool subconjuntoC = true;
  const qsizetype n = chave.size();
  qsizetype i = 0;
  while (i < n) {
    if (subconjuntoC) {
      if (i + 1 < n && Digito(chave[i]) && Digito(chave[i + 1])) {
        s.append((chave[i].unicode() - u'0') * 10 + (chave[i + 1].unicode() - u'0'));
        i += 2;
      } else {
        s.append(kCodeA);
        subconjuntoC = false;
      }
      continue;
    }
    // Subset A: a run of four or more digits goes to subset C (an odd run
    // leaves its first digit here); letters and shorter runs stay.
    qsizetype r = 0;
    while (i + r < n && Digito(chave[i + r]))
      ++r;
    if (r >= 4) {
      if (r % 2 != 0) {
        s.append(chave[i].unicode() - 32);
        ++i;
      }
      s.append(kCodeC);
      subconjuntoC = true;
    } else {
      s.append(chave[i].unicode() - 32);
      ++i;
    }
  }

  int soma = s.first();
  for (qsizetype p = 1; p < s.size(); ++p)
    soma += int(p) * s[p];
  s.append(soma % 103);
  return s;
}

QList<int> Larguras(const QList<int> &simbolos)
{
  if (simbolos.isEmpty())
    return {};
  QList<int> l;
  for (int v : simbolos) {
    if (v < 0 || v > 105)
      return {};
    for (const char *c = kPadroes[v]; *c; ++c)
      l.append(*c - '0');
  }
  for (const char *c = kPadroes[kStop]; *c; ++c)
    l.append(*c - '0');
  return l;
}

} // namespace Code128ChaveAcesso
