#pragma once

#include <memory>

#include <QDateTime>
#include <QImage>
#include <QString>

#include "printing/TKarvoMDFeDAMDFeClass.h"

class TRelatorio;
struct TMDFe;

// Base of the DAMDFE page layouts: one manifest, a copy of the printing
// settings, the process-wide protocol text and the moment of printing. A
// report object is made for one print or export and dropped afterwards; the
// manifest must outlive it.
class TfrlDAMDFeRL
{
public:
  TfrlDAMDFeRL(const TMDFe &MDFe, const TOpcoesDAMDFe &opcoes,
               const QDateTime &agora = QDateTime::currentDateTime());
  virtual ~TfrlDAMDFeRL();

  // Lays the manifest out as a banded report (A4 portrait, the settings'
  // margins, titled). The caller owns the result.
  virtual std::unique_ptr<TRelatorio> Montar() const = 0;

  static inline const QString TituloRelatorio = QStringLiteral("Manifesto Eletrônico de Documentos Fiscais - MDF-e");

  // Values shared by every layout.
  QString Chave() const;          // the 44 digits of infMDFe.Id
  QString LinhaProtocolo() const; // protocol or contingency sentence
  bool EmContingencia() const;
  QString TextoStatus() const;    // test environment, not sent, cancelled, closed, denied, or empty
  QImage Logo() const;            // null when Logo is neither a readable file nor image data

protected:
  const TMDFe &FMDFe;
  TOpcoesDAMDFe FOpcoes;
  QString FProtocolo;
  QDateTime FAgora;
};
