#pragma once

#include <QString>

// State, municipality and registration-number codes of the documents.
// None of these functions throws; an unknown code is simply not valid.

/// Two-letter abbreviation of the IBGE state code; 90 and 91 (national
/// environments) give "DF"; any other code gives an empty text.
QString SiglaDaUF(int codigo);

/// IBGE code of the abbreviation; 0 for an unknown one and for "EX".
int CodigoDaUF(const QString& sigla);

/// One of the 27 state codes, or 90 or 91.
bool CodigoUFValido(int codigo);

/// One of the 27 abbreviations, or "EX" (abroad).
bool SiglaUFValida(const QString& sigla);

/// IBGE municipality code with a valid state prefix and check digit;
/// 9999999 (abroad) and the few official codes outside the rule are valid.
bool MunicipioValido(int codigo);

/// True exactly when ConferirCNPJ(texto) gives no message.
bool CNPJValido(const QString& texto);

/// True exactly when ConferirCPF(texto) gives no message.
bool CPFValido(const QString& texto);
