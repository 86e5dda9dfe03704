#pragma once

#include <QString>

struct TProcMDFe;

// Text of the protocol element (protMDFe with its infProt) built from the
// protocol fields of a manifest, as the processed manifest carries it.
// `atributoVersao` is the version attribute text, such as versao="3.00".
// The reception time carries the time zone of the state `codigoUF` (layout
// 3.00 requires it) unless `comFuso` is false (layout 1.00). Values are
// escaped, so a reason text with "&" or "<" keeps the document well formed.
QString TextoProtocoloMDFe(const TProcMDFe& protocolo, const QString& atributoVersao, int codigoUF,
                           bool comFuso);

class TGerador;

// Adds an alert ("XR07") to the generator when its text holds a character
// that XML does not allow: texts written without the fields' cleaning (the
// protocol, the signature values, a stored document) must not make the
// document not well formed unnoticed.
void AlertarCaractereProibido(TGerador& gerador);
