#pragma once

#include <QSet>
#include <QString>

// Text and caret position that a live formatter puts back into a text box.
struct TTextoMascara
{
    QString Texto;
    int Cursor = 0;
};

// The formatting rules of document numbers, shared by the live formatters of
// text boxes (run on every change, they also place the caret) and by the
// display formatters of stored values. Pure text functions: no widget, no
// database; the window handlers of TfrmDefault call them.
class TFormatacao
{
public:
    // Only the characters "0" to "9" of aTexto.
    static QString SomenteDigitos(const QString& aTexto);
    // Digits and letters "A" to "Z" of aTexto, "a" to "z" taken as capitals
    // (a CNPJ may hold letters in its first twelve positions).
    static QString SomenteAlfanumericos(const QString& aTexto);

    // Live formatters: aTexto is the box's text as typed (separators and all).
    // The CNPJ boxes keep letters (upper-cased) in the first twelve positions
    // and digits in the last two, fourteen characters at most.
    static TTextoMascara MascaraCNPJ(const QString& aTexto);
    static TTextoMascara MascaraCPF(const QString& aTexto);
    static TTextoMascara MascaraCEP(const QString& aTexto);
    static TTextoMascara MascaraCPFCNPJ(const QString& aTexto);
    static TTextoMascara MascaraTELEFONE(const QString& aTexto);
    static TTextoMascara MascaraCEST(const QString& aTexto);
    static TTextoMascara MascaraIBPT(const QString& aTexto);
    // An access key: a leading "MDFe", "CTe" or "NFe" (so written) dropped,
    // then letters in capitals and digits only, 44 at most (a key typed, read
    // by a barcode reader or pasted with its spaces).
    static TTextoMascara MascaraChave(const QString& aTexto);

    // Display formatters of stored values.
    static QString FormatoCPFCNPJ(const QString& aValor);
    static QString FormatoFone(const QString& aValor);
    static QString FormatoCEP(const QString& aValor);
    static QString FormatoCNAE(const QString& aValor);
    static QString FormatoCEST(const QString& aValor);
    static QString FormatoNCM(const QString& aValor);
    // State registration, by the template of the state aUF (two letters).
    static QString FormatoIE(const QString& aValor, const QString& aUF);

    // Telephone rule on digits only: 7, 8, 10 and 11 digits have their own
    // forms; any other count gets "-" after the fifth digit (or at the end).
    static QString RegraTelefone(const QString& aDigitos);
    // Fills the "*" positions of aTemplate with the characters of aValor in
    // order; once aValor is exhausted a "*" takes nothing. Every other
    // template character is copied.
    static QString PreencherTemplate(const QString& aTemplate, const QString& aValor);
    // aValor padded at the end with spaces, or cut, to aTamanho characters.
    static QString AjustarTamanho(const QString& aValor, int aTamanho);
};
