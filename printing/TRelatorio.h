#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QMarginsF>
#include <QString>

#include "printing/TBandaRelatorio.h"

class QPagedPaintDevice;
class QPaintDevice;
class QPrinter;
class IVisualizadorImpressao;

// A banded report on A4 portrait pages. The caller adds bands in order
// (headers, details, summary, page footer); Preparar lays them out on pages,
// repeating the header bands marked for every page above the details that
// continue on a new page, and the painting fills in the page number and the
// page count. Geometry is in millimetres inside the margins.
//
// Output goes to a PDF file (ExportarPDF) or to a printer (Imprimir, with the
// optional printer dialog and preview of an IVisualizadorImpressao). Errors of
// the file or the printer are thrown as EKarvoDFeException with a Portuguese
// message naming the file or printer.
class TRelatorio
{
public:
  TRelatorio();
  ~TRelatorio();

  QString Titulo;
  QString PalavrasChave; // PDF keywords
  QString Criador;       // PDF creator (the issuing software)
  QMarginsF MargensMm{6.0, 8.0, 5.1, 8.0};

  TBandaRelatorio &AdicionarBanda(TTipoBanda tipo, double alturaMm);
  const std::vector<std::unique_ptr<TBandaRelatorio>> &Bandas() const { return FBandas; }

  double LarguraUtilMm() const;
  double AlturaUtilMm() const;

  // Lays the bands out for the fonts of dispositivo; returns the page count.
  int Preparar(QPaintDevice &dispositivo);
  int NumeroPaginas() const { return int(FPaginas.size()); }

  // Paints every page on dispositivo, which must already hold this report's
  // page layout (see ConfigurarPagina); lays the report out first.
  void Pintar(QPagedPaintDevice &dispositivo, const std::function<void(int, int)> &progresso = {});

  // Sets A4 portrait and the margins on a PDF writer or a printer.
  void ConfigurarPagina(QPagedPaintDevice &dispositivo) const;

  // The report as a PDF document with its title and keywords, drawn in memory.
  QByteArray GerarPDF(const std::function<void(int, int)> &progresso = {});
  // Writes the report as a PDF file with its title and keywords, completely
  // or not at all (GravarArquivoCompleto). Throws EKarvoDFeException with the
  // reason when the file cannot be written.
  void ExportarPDF(const QString &arquivo, const std::function<void(int, int)> &progresso = {});

  // Prints on impressora. With a visualizador, the printer dialog (when
  // mostrarDialogo) comes first and a cancelled dialog prints nothing; with
  // mostrarPreview the pages open in its preview instead of printing at once.
  // Returns false when the user cancelled the dialog.
  bool Imprimir(QPrinter &impressora, IVisualizadorImpressao *visualizador, bool mostrarDialogo,
                bool mostrarPreview);

  // Bands placed on one page: band, top (mm) and height (mm).
  struct TColocacao
  {
    const TBandaRelatorio *Banda;
    double Topo;
    double Altura;
  };
  const std::vector<std::vector<TColocacao>> &Paginas() const { return FPaginas; }

private:
  std::vector<std::unique_ptr<TBandaRelatorio>> FBandas;
  std::vector<std::vector<TColocacao>> FPaginas;
};

// Adds the keywords (and the title and creator again) to the document
// information of a finished PDF file by an incremental update, since the PDF
// writer has no keywords of its own. Throws EKarvoDFeException when the file
// cannot be read, is not a PDF written by that writer, or cannot be written.
void GravarInformacoesPDF(const QString &arquivo, const QString &titulo, const QString &palavrasChave,
                          const QString &criador);
// The same on a PDF document in memory: returns it with the update appended.
// Throws EKarvoDFeException when it is not a PDF written by that writer.
QByteArray InformacoesPDF(const QByteArray &conteudo, const QString &titulo, const QString &palavrasChave,
                          const QString &criador);
