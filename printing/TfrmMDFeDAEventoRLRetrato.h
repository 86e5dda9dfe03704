#pragma once

#include <memory>

#include <QDateTime>

#include "printing/TKarvoMDFeDAMDFeClass.h"

class TRelatorio;
struct TInfEventoCollectionItem;
struct TMDFe;

// The report of one manifest event (cancellation, closing, inclusion of a
// driver) on one A4 portrait page: title box, manifest and emitter boxes
// (only when the manifest is known), event box, description box and footer.
// The event and the manifest must outlive the report.
class TfrmMDFeDAEventoRLRetrato
{
public:
  TfrmMDFeDAEventoRLRetrato(const TInfEventoCollectionItem &evento, const TMDFe *MDFe,
                            const TOpcoesDAMDFe &opcoes, const QDateTime &agora = QDateTime::currentDateTime());

  // Lays the event out; the caller owns the result.
  std::unique_ptr<TRelatorio> Montar() const;

private:
  const TInfEventoCollectionItem &FEvento;
  const TMDFe *FMDFe;
  TOpcoesDAMDFe FOpcoes;
  QDateTime FAgora;
};
