/*
 * Wraps command-line PDF and barcode tools for the tests. Executar runs a tool, waits for it,
 * turns a timeout or failure into a gtest failure, and returns its standard output. The other
 * functions build the arguments and parse that output.
 */
#include "FerramentasPDF.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace FerramentasPDF
{

namespace
{

QString Executar(const QString &programa, const QStringList &args, bool aceitarFalha = false)
{
  QProcess p;
  p.start(programa, args);
  // The wait is limited to 120000 ms. If a tool does not finish in that time, the test fails and
  // an empty text is returned.
  if (!p.waitForFinished(120000)) {
    ADD_FAILURE() << programa.toStdString() << " did not finish";
    return {};
  }
  // A crash or a non-zero exit adds a failure with the tool's stderr, but the stdout is still
  // returned.
  if (!aceitarFalha && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0))
    ADD_FAILURE() << programa.toStdString() << " failed: " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString Texto(const QString &pdf, int pagina)
{
  QStringList args{u"-layout"_s, u"-enc"_s, u"UTF-8"_s};
  if (pagina > 0)
    args << u"-f"_s << QString::number(pagina) << u"-l"_s << QString::number(pagina);
  // The file name "-" makes pdftotext write to standard output, which Executar captures. A page
  // above zero limits the output to that one page.
  args << pdf << u"-"_s;
  return Executar(u"pdftotext"_s, args);
}

QString Info(const QString &pdf)
{
  return Executar(u"pdfinfo"_s, {u"-enc"_s, u"UTF-8"_s, pdf});
}

QString CampoInfo(const QString &pdf, const QString &campo)
{
  const QStringList linhas = Info(pdf).split(QLatin1Char('\n'));
  for (const QString &l : linhas) {
    // Matching "campo:" as a prefix keeps "Page" from matching "Pages:". A missing field gives an
    // empty text, which Paginas turns into 0.
    if (l.startsWith(campo + QLatin1Char(':')))
      return l.mid(campo.size() + 1).trimmed();
  }
  return {};
}

int Paginas(const QString &pdf)
{
  return CampoInfo(pdf, u"Pages"_s).toInt();
}

int Imagens(const QString &pdf)
{
  // Two header lines, then one line per image.
  const QStringList linhas = Executar(u"pdfimages"_s, {u"-list"_s, pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // For example, three images give five non-empty lines, so the result is 3. An empty output gives
  // -2.
  return int(linhas.size()) - 2;
}

QString PaginaPNG(const QString &pdf, int pagina, int dpi, const QString &prefixo)
{
  // -singlefile makes pdftoppm name the file prefixo plus ".png" with no page number, which is the
  // path checked below.
  Executar(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, QString::number(dpi), u"-f"_s, QString::number(pagina), u"-l"_s,
                           QString::number(pagina), u"-singlefile"_s, pdf, prefixo});
  const QString png = prefixo + u".png"_s;
  EXPECT_TRUE(QFile::exists(png)) << png.toStdString();
  return png;
}

QStringList CodigosLidos(const QString &png)
{
  // zbarimg exits with 4 when it finds no symbol: the caller's expectation
  // on the list reports that.
  return Executar(u"zbarimg"_s, {u"--quiet"_s, png}, true).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace FerramentasPDF
