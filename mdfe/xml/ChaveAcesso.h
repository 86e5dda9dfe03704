#pragma once

#include <QDateTime>
#include <QString>

// The 44-digit access key of a fiscal document: state (2), year and month of
// issue (4), issuer CNPJ or CPF (14), model (2), series (3), number (9), issue
// form (1), numeric code (8) and a modulo-11 check digit.

/// Composes the key. A `codigo` of 0 or -1 draws a random numeric code from
/// 1 to 99999998 from the system's secure random source; -2 stands for 0.
/// Numeric parts longer than their width keep their leading digits.
/// Throws EKarvoDFeException "Código Numérico inválido, Chave não Gerada"
/// when `codigo` is below -2.
QString MontarChaveAcesso(int codigoUF, const QDateTime& dataEmissao, const QString& cnpj, int serie,
                          int numero, int tipoEmissao, int codigo, int modelo);

/// Modulo-11 check digit of the digits of `digitos`, weighted 2 to 9 from
/// the right; 0 when the remainder is 0 or 1.
int DigitoModulo11(const QString& digitos);

/// The last digit of the digits of `id`; 0 when it has none.
int DigitoChaveAcesso(const QString& id);

/// Positions 36-43 of the digits of `id` (38-43 for a valid key of model
/// 59) as an integer; 0 when they do not form a number.
int CodigoNumericoChaveAcesso(const QString& id);

/// Positions 21-22 of a valid key; empty for an invalid one.
QString ModeloChaveAcesso(const QString& id);

/// True when the digits of `chave` are a well-formed key: 44 digits, right
/// check digit, valid state, month 01-12 and a valid issuer (a CPF for the
/// series 920 to 969, a CNPJ otherwise). Other characters are ignored.
bool ChaveAcessoValida(const QString& chave);
