#pragma once

#include <QString>

// Text helpers shared by the XML generator and reader: the number and date
// formats of the documents, accent removal, the Windows-1252 repertoire and
// XML escaping. Positions in these helpers are 1-based, as in the documents'
// own field descriptions. None of them throws.

/// Only the characters "0" to "9" of `texto`.
QString ManterDigitos(const QString& texto);

/// Only the characters "0" to "9" and the letters "A" to "Z" of `texto`,
/// with "a" to "z" taken as capitals: the form a CNPJ or an access key is
/// stored and written in ("12.abc.345/01de-35" gives "12ABC34501DE35").
QString ManterAlfanumericos(const QString& texto);

/// True when `texto` is not empty and every character is a digit "0" to "9".
bool EhNumerico(const QString& texto);

/// Pads `texto` on the left with `caractere` up to `tamanho`; a text that is
/// already as long or longer is cut to its first `tamanho` characters.
QString PreencherEsquerda(const QString& texto, int tamanho, QChar caractere);

/// The decimal digits of `valor` padded (or cut) with PreencherEsquerda and "0".
QString InteiroComZeros(qint64 valor, int tamanho);

/// "0" when `casas` < 1, else "0." followed by `casas` zeros.
QString MascaraDecimal(int casas);

/// `valor` formatted with the mask ("0", "0.00", "0.0##"...): rounded to the
/// nearest with halves away from zero, decided on the exact stored double;
/// no thousands separator; `separador` as the decimal separator. An empty
/// mask gives the shortest text that reads back as the same double.
QString FormatarDecimal(const QString& separador, const QString& mascara, double valor);

/// `texto` trimmed and read as a number with "." or "," as decimal separator;
/// `padrao` when it is empty or does not convert.
double TextoParaDecimal(const QString& texto, double padrao);

/// The text after the first `inicio` and before the first following `fim`;
/// empty when `inicio` is absent.
QString TextoEntre(const QString& texto, const QString& inicio, const QString& fim);

/// Removes leading and trailing characters up to the space (control
/// characters included), the trimming rule of every field text.
QString Aparar(const QString& texto);

/// What survives a round trip through the Windows-1252 character set: every
/// character the set cannot hold becomes "?" (one per code point).
QString ConverterParaWindows1252(const QString& texto);

/// Plain letters for accented ones, over the Windows-1252 repertoire; every
/// character outside backspace, LF, CR and " " to "~" afterwards becomes a space.
QString RemoverAcentos(const QString& texto);

/// "&", "<", ">", double quote and apostrophe as entity references; the
/// characters XML does not allow in a document (C0 controls other than tab,
/// LF and CR, U+FFFE, U+FFFF, unpaired surrogates) are left out, so that the
/// text can never make a document not well formed.
QString EscaparXML(const QString& texto);

/// Decodes the five entity references in sequence, "&amp;" twice (so
/// "&amp;amp;" gives "&" and "&amp;lt;" gives "<"),
/// then hexadecimal character references "&#x..;", and trims the result.
/// A hexadecimal reference that names no valid XML character is left as is.
QString DesescaparXML(const QString& texto);

/// The pipeline applied to the text of every written field: accent removal
/// (optional), Windows-1252 repertoire, escaping, collapsing of repeated
/// spaces (optional), line breaks as ";", trimming.
QString PrepararTextoCampo(const QString& texto, bool retirarEspacos, bool retirarAcentos);

/// `nro` trimmed; when `ajustar`, a numeric one- or two-digit number gets
/// leading zeros up to three digits.
QString AjustarNumeroEndereco(bool ajustar, const QString& nro);
