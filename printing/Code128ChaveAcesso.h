#pragma once

#include <QList>
#include <QString>

// The barcode of an access key on the printed documents, Code 128 by the
// rule of the tax administration: a key of digits only is 22 digit pairs of
// subset C; a key whose issuer's CNPJ holds letters mixes subsets C and A
// (runs of four or more digits go to subset C, an odd run leaving its first
// digit to subset A; letters and shorter runs stay in subset A). A general
// Code 128 routine would encode the letters in subset B: it reads back the
// same, but is not the prescribed symbol sequence, so the bars are drawn from
// this one.
namespace Code128ChaveAcesso
{

// Symbol values from the start symbol to the check symbol (the stop symbol
// is not included). Empty when `chave` is not 44 characters of the form
// [0-9]{6}[A-Z0-9]{12}[0-9]{26}.
QList<int> Simbolos(const QString &chave);

// The widths in modules of the bars and spaces of the symbols, alternately
// (a bar first), followed by the stop symbol with its final bar: 11 modules
// per symbol and 13 for the stop. No symbols, or a value outside 0-105,
// give an empty list.
QList<int> Larguras(const QList<int> &simbolos);

} // namespace Code128ChaveAcesso
