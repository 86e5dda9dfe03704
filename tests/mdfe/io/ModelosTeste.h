#pragma once

// Manifests filled as carriers fill them, for the writer and reader tests.

#include <ostream>

#include <QString>

#ifndef KARVO_TESTE_PRINTTO_QSTRING
#define KARVO_TESTE_PRINTTO_QSTRING
// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
#endif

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
// road seals, authorised downloaders and the technical contact; the groups of
// the ANTT: toll-voucher type and vehicle category, contracting parties with
// name, contract or foreign identifier, a cash payment through a bank and a
// foreign payer through an electronic payment institution, the predominant
// product.
void PreencherRodoviario(TMDFe& m);

// Road manifest of an autonomous carrier (TAC, owner of the tractor): CIOT
// without its code, one CT-e (a full load) with its loading point by postal
// code and its unloading point by coordinates, a payment in instalments with
// an advance, paid by PIX.
void PreencherRodoviarioTAC(TMDFe& m);

// Road manifest of a shipper carrying its own cargo: NF-e with transport units
// and dangerous goods.
void PreencherRodoviarioCargaPropria(TMDFe& m);

// The road manifests above where every other party holds an alphanumeric
// CNPJ (some typed in lower case, with punctuation): owner of the tractor,
// contracting party and payer, CIOT, toll-voucher supplier and payer,
// insurer and insurance holder, authorised downloader; the listed CT-e and
// NF-e are of emitters whose CNPJ holds letters. The emitter stays numeric.
void PreencherRodoviarioAlfanumerico(TMDFe& m);
void PreencherRodoviarioCargaPropriaAlfanumerico(TMDFe& m);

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
