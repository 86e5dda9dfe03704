#pragma once

#include <QString>

#include "mdfe/model/TMDFe.h"

// Manifests filled in code as a carrier fills them, for the printing tests
// and benchmarks.
namespace ManifestosExemplo
{

inline const QString kChave = QStringLiteral("35190311222333000181580010000001231000001234");
inline const QString kQRCode =
    QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=35190311222333000181580010000001231000001234&tpAmb=1");

// A 44-digit document key made from a seed (not a valid check digit).
QString ChaveDocumento(int modelo, int semente);

// Identification, emitter, totals, protocol and QR code; no modal data and no
// documents.
void PreencherBase(TMDFe &m, TModalMDFe modal);

// A road manifest: traction vehicle and two trailers (the second without an
// owner RNTRC), two drivers, toll vouchers; `municipios` unloading
// municipalities sharing `documentos` documents of every kind.
void PreencherRodoviario(TMDFe &m, int municipios, int documentos);

void PreencherAereo(TMDFe &m);
void PreencherAquaviario(TMDFe &m);
void PreencherFerroviario(TMDFe &m);

} // namespace ManifestosExemplo
