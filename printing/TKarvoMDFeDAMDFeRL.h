#pragma once

#include "printing/TKarvoMDFeDAMDFeClass.h"

class IVisualizadorImpressao;

// The DAMDFE printing component: prints each manifest on A4 portrait to a
// printer (with the printer dialog and the preview of the installed
// IVisualizadorImpressao) or exports it to a PDF file.
class TKarvoMDFeDAMDFeRL : public TKarvoMDFeDAMDFeClass
{
public:
  bool PrintDialog = true; // show the printer dialog before printing

  // The desktop's printer dialog and preview; none (the default) prints at
  // once. Not owned: the caller keeps it alive while this component prints.
  IVisualizadorImpressao *Visualizador = nullptr;

  // Throws EKarvoDFeException when the printer is not available or fails.
  void ImprimirDAMDFe(const TMDFe *MDFe = nullptr) override;

  // Writes GetPathPDF() + the 44-digit key + "-mdfe.pdf" for each manifest,
  // creating the folder when missing. Throws EKarvoDFeException when a file
  // cannot be written.
  void ImprimirDAMDFePDF(const TMDFe *MDFe = nullptr) override;

  // The file ImprimirDAMDFePDF writes for a manifest.
  QString ArquivoPDF(const TMDFe &MDFe) const;
  // The PDF document ImprimirDAMDFePDF writes for a manifest, in memory.
  QByteArray DAMDFePDF(const TMDFe &MDFe);

  void ImprimirEVENTO(const TMDFe *MDFe = nullptr) override;
  // Writes GetPathPDF() + the digits of the event's Id +
  // "-procEventoMDFe.pdf" for each event.
  void ImprimirEVENTOPDF(const TMDFe *MDFe = nullptr) override;
  QString ArquivoPDFEvento(const TInfEventoCollectionItem &evento) const;
  // The PDF document ImprimirEVENTOPDF writes for the first event it selects
  // (of MDFe, or of the whole event list), in memory. Throws
  // EKarvoDFeException when there is no such event.
  QByteArray EventoPDF(const TMDFe *MDFe = nullptr);

private:
  QByteArray PDFEvento(const TInfEventoCollectionItem &evento, const TMDFe *manifesto);
};
