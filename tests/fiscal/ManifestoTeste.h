#pragma once

// Road manifests of the test company (CNPJ of the test PKI), filled as a
// shipper carrying its own cargo fills them.

#include <QString>

struct TMDFe;

namespace ManifestoTeste {

inline constexpr char16_t CNPJEmitente[] = u"11222333000181";

// A valid 44-digit key of an NF-e of the emitter with number ANumero.
QString ChaveNFe(int ANumero);

// Fills a road manifest from SP to RJ with ANFe NF-e, tractor plate APlaca and
// number AnMDF, issued now in the test environment.
void Preencher(TMDFe& AMDFe, int AnMDF, const QString& APlaca, int ANFe = 1);

// Makes the manifest a carrier's (a transport provider) carrying one CT-e of
// the current month, a full load, with a CIOT and a contracting party; with
// AComGrupos also the groups of the ANTT: the predominant product with its
// loading and unloading points, the contracting party's name and a payment in
// instalments by PIX.
void TornarTransportadora(TMDFe& AMDFe, bool AComGrupos);

} // namespace ManifestoTeste
