#pragma once

// Manifests filled as carriers fill them, for the writer and reader tests.

#include <ostream>

#include <QString>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

struct TMDFe;

namespace modelos {

// Emitter of every manifest (the test company of the test PKI).
inline constexpr char16_t CNPJEmitente[] = u"11222333000181";

// A CT-e, NF-e or MDF-e key with a right check digit.
QString Chave(int cUF, int modelo, const QString& cnpjEmitente, int numero);

// Road manifest of a carrier: several loading and unloading municipalities,
// CT-e with transport and cargo units, seals and dangerous goods, insurance
// with endorsements, traction vehicle of another owner, trailers (one of them
// owned by a person), two drivers, CIOT, toll vouchers, contracting parties,
// road seals, authorised downloaders and the technical contact.
void PreencherRodoviario(TMDFe& m);

// Road manifest of a shipper carrying its own cargo: NF-e with transport units
// and dangerous goods.
void PreencherRodoviarioCargaPropria(TMDFe& m);

// Air manifest of a carrier, with a partial delivery.
void PreencherAereo(TMDFe& m);

// Waterway manifest with terminals, convoy, empty units and carried manifests.
void PreencherAquaviario(TMDFe& m);

// Rail manifest with two wagons.
void PreencherFerroviario(TMDFe& m);

// A road manifest of a shipper with `quantidade` NF-e, each with one transport
// unit and one cargo unit (the size the speed benchmark and tests use).
void PreencherComNFe(TMDFe& m, int quantidade);

} // namespace modelos
