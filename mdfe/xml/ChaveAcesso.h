#pragma once

#include <QDateTime>
#include <QString>

// The 44-character access key of a fiscal document: state (2), year and month
// of issue (4), issuer CNPJ or "000" and a CPF (14), model (2), series (3),
// number (9), issue form (1), numeric code (8) and a modulo-11 check digit.
// Positions 7 to 20 hold the issuer's CNPJ as it is, so they may carry
// capital letters (an alphanumeric CNPJ); every other position is a digit.

/// The key inside `texto`: a leading "MDFe", "CTe" or "NFe" (so written) or
/// "ID" and six digits (the prefix of an event identifier) is removed, then
/// ManterAlfanumericos (letters in capitals, every other character dropped).
QString ChaveDoTexto(const QString& texto);

/// Composes the key; positions 7-20 are ManterAlfanumericos(cnpj) padded on
/// the left with "0" to 14. A `codigo` of 0 or -1 draws a random numeric code from
/// 1 to 99999998 from the system's secure random source; -2 stands for 0.
/// Numeric parts longer than their width keep their leading digits.
/// Throws EKarvoDFeException "Código Numérico inválido, Chave não Gerada"
/// when `codigo` is below -2.
QString MontarChaveAcesso(int codigoUF, const QDateTime& dataEmissao, const QString& cnpj, int serie,
                          int numero, int tipoEmissao, int codigo, int modelo);

/// Modulo-11 check digit of the digits and capital letters of `digitos`
/// (each its code minus 48), weighted 2 to 9 from the right; 0 when the
/// remainder is 0 or 1.
int DigitoModulo11(const QString& digitos);

/// The last character of ChaveDoTexto(id) as a digit; 0 when it is none.
int DigitoChaveAcesso(const QString& id);

/// Positions 36-43 of ChaveDoTexto(id) (38-43 for a valid key of model 59)
/// as an integer; 0 when they do not form a number.
int CodigoNumericoChaveAcesso(const QString& id);

/// Positions 21-22 of a valid key; empty for an invalid one.
QString ModeloChaveAcesso(const QString& id);

/// True when ChaveDoTexto(chave) is a well-formed key: six digits, twelve
/// digits or capitals, 26 digits, right check digit, valid state, month
/// 01-12 and a valid issuer ("000" and a CPF for the series 920 to 969, a
/// numeric or alphanumeric CNPJ otherwise).
bool ChaveAcessoValida(const QString& chave);
