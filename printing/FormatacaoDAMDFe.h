#pragma once

#include <QDateTime>
#include <QString>

// How the printed documents show the manifest's values: Brazilian number and
// date forms, CNPJ/CPF, postal code, telephone, plate and access-key masks.
// Pure functions of their arguments.
namespace FormatacaoDAMDFe
{

QString SomenteDigitos(const QString &texto);

// Of the digits and capital letters: 14 characters (a CNPJ, letters allowed):
// 99.999.999/9999-99; 11 digits: 999.999.999-99; anything else is printed as
// given.
QString CNPJCPF(const QString &valor);
// A numeric value padded with zeros to 14 digits, then masked as a CNPJ; one
// with letters is masked as it is.
QString CNPJ(const QString &valor);
// Padded with zeros to 11 digits, then masked as a CPF.
QString CPF(const QString &valor);

// Eight digits (a leading zero kept) as 99999-999; 0 prints nothing.
QString CEP(int cep);

// Digits masked by their count: 9 *****-****, 10 (**)****-****, a 0800-style
// number ****-***-****, 11 (**)*****-****, 12 +**(**)****-****, 13 or more
// +**(**)*****-****, any other count ****-****. Empty or zero prints nothing.
QString Telefone(const QString &fone);

// First three characters, "-", the next four (ABC-1D23).
QString Placa(const QString &placa);

// Characters in groups of four separated by one space.
QString ChaveEmGrupos(const QString &chave);

// The key of a document identifier such as "MDFe3519..." (letters kept).
QString ChaveDoId(const QString &id);

// Number with a fixed count of decimals, "," as decimal separator and "." as
// thousands separator (1.234,5000).
QString Decimal(double valor, int casas);

// Nine digits in groups of three separated by "." (000.000.123).
QString NumeroDocumento(int numero);

QString DataHora(const QDateTime &dh);        // 05/03/2019 14:07:09; null prints nothing
QString DataHoraMinutos(const QDateTime &dh); // 05/03/2019 14:07
QString Data(const QDateTime &dh);            // 05/03/2019

// The text of an observation with its line breaks: every "&lt;BR&gt;" (any
// letter case) and every ";" starts a new line.
QString Observacao(const QString &infCpl);

} // namespace FormatacaoDAMDFe
