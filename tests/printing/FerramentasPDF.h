#pragma once

#include <QString>
#include <QStringList>

// Independent readers of the PDF files the tests write: poppler's pdftotext,
// pdfinfo, pdfimages and pdftoppm, and zbar's zbarimg. Each returns the
// tool's output; a tool that fails makes the calling test fail.
namespace FerramentasPDF
{

QString Texto(const QString &pdf, int pagina = 0); // 0: every page
QString Info(const QString &pdf);
QString CampoInfo(const QString &pdf, const QString &campo);
int Paginas(const QString &pdf);
int Imagens(const QString &pdf);
QString PaginaPNG(const QString &pdf, int pagina, int dpi, const QString &prefixo);
QStringList CodigosLidos(const QString &png); // "TYPE:data" lines from zbarimg

} // namespace FerramentasPDF
