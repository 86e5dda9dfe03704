#pragma once

#include "printing/TfrlDAMDFeRL.h"

class TBandaRelatorio;

// The DAMDFE on A4 portrait. Bands, top to bottom: manifest data (every
// page: emitter, identification strip, access-key barcode and QR code,
// protocol), road modal (first page, road manifests), modal title and totals
// (first page), document list heading (every page), waterway modal (first
// page, waterway manifests), the documents of each unloading municipality in
// two columns, and the observation footer after the last document.
class TfrlDAMDFeRLRetrato : public TfrlDAMDFeRL
{
public:
  using TfrlDAMDFeRL::TfrlDAMDFeRL;

  std::unique_ptr<TRelatorio> Montar() const override;

private:
  void BandaDadosMDFe(TRelatorio &r) const;
  void BandaRodoviario(TRelatorio &r) const;
  void BandaTituloModal(TRelatorio &r) const;
  void BandaTotais(TRelatorio &r) const;
  void BandaCabecalhoDocumentos(TRelatorio &r) const;
  void BandaAquaviario(TRelatorio &r) const;
  void BandasDocumentos(TRelatorio &r) const;
  void BandasRodape(TRelatorio &r) const;
};
