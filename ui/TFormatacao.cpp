/*
 * Turns raw document numbers into their display forms using only QString operations. The live
 * Mascara functions first cut what was typed down to the characters the field keeps. A Regra
 * function then re-inserts separators according to how many characters remain, and ComCursor or
 * the caller places the caret. The Formato functions instead fit stored values into '*' templates
 * through AjustarTamanho and PreencherTemplate. The only shared state is the read-only table of
 * state registration templates.
 */
#include "ui/TFormatacao.h"

#include <initializer_list>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Inserts each separator after the k-th digit; a separator whose digit is the
// last one stands at the end of the text.
QString InserirSeparadores(const QString& aDigitos, std::initializer_list<std::pair<int, QChar>> aSeparadores)
{
    // Example: "12345" with {{2, '.'}} gives "12.345". A position past the text's length adds
    // nothing.
    QString lResultado;
    for (int i = 0; i < aDigitos.size(); ++i) {
        lResultado += aDigitos.at(i);
        for (const auto& [lPosicao, lSeparador] : aSeparadores)
            if (lPosicao == i + 1)
                lResultado += lSeparador;
    }
    return lResultado;
}

// The caret stands at the end of the text, or one position before the end when
// the text's length is one of the formatter's step-back lengths, so it stays
// right after the last digit when a separator closes the text.
TTextoMascara ComCursor(const QString& aTexto, std::initializer_list<int> aRecuos)
{
    // The caret steps back only on an exact length match. An empty list of step-back lengths
    // always leaves it at the end.
    int lCursor = aTexto.size();
    for (int lRecuo : aRecuos)
        if (aTexto.size() == lRecuo)
            lCursor = aTexto.size() - 1;
    return {aTexto, lCursor};
}

QString RegraCNPJ(const QString& d)
{
    // Each dot or slash appears only once a character follows it: "123" gives "12.3" and
    // "123456789" gives "12.345.678/9". The hyphen is the exception, because twelve characters
    // give "12.345.678/9012-".
    const int n = d.size();
    if (n >= 3 && n <= 5)
        return InserirSeparadores(d, {{2, u'.'}});
    if (n >= 6 && n <= 8)
        return InserirSeparadores(d, {{2, u'.'}, {5, u'.'}});
    if (n >= 9 && n <= 11)
        return InserirSeparadores(d, {{2, u'.'}, {5, u'.'}, {8, u'/'}});
    if (n >= 12 && n <= 14)
        return InserirSeparadores(d, {{2, u'.'}, {5, u'.'}, {8, u'/'}, {12, u'-'}});
    return d;
}

// The characters a CNPJ box keeps of what was typed: letters (in capitals)
// and digits in the first twelve positions, digits only in the two check
// positions (a letter typed there is dropped), fourteen at most.
QString CaracteresCNPJ(const QString& aTexto)
{
    // Example: "ab.12-3" keeps "AB123". A letter that arrives after twelve characters are kept is
    // skipped, and reading stops once fourteen are kept.
    QString lKept;
    for (QChar c : aTexto) {
        if (lKept.size() == 14)
            break;
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
        const bool lDigito = c >= u'0' && c <= u'9';
        if (lDigito || (c >= u'A' && c <= u'Z' && lKept.size() < 12))
            lKept += c;
    }
    return lKept;
}

// Only capitals count, so this must be called on text that is already upper-cased, as produced by
// CaracteresCNPJ and SomenteAlfanumericos.
bool TemLetra(const QString& aTexto)
{
    for (QChar c : aTexto)
        if (c >= u'A' && c <= u'Z')
            return true;
    return false;
}

QString RegraCPF(const QString& d)
{
    // Separators go after digits 3, 6 and 9, so "123456789" gives "123.456.789-". More than eleven
    // digits come back without separators.
    const int n = d.size();
    if (n >= 3 && n <= 5)
        return InserirSeparadores(d, {{3, u'.'}});
    if (n >= 6 && n <= 8)
        return InserirSeparadores(d, {{3, u'.'}, {6, u'.'}});
    if (n >= 9 && n <= 11)
        return InserirSeparadores(d, {{3, u'.'}, {6, u'.'}, {9, u'-'}});
    return d;
}

QString RegraCEP(const QString& d)
{
    // Example: "01310100" gives "01310-100". Five or fewer digits, or more than eight, stay bare.
    if (d.size() >= 6 && d.size() <= 8)
        return InserirSeparadores(d, {{5, u'-'}});
    return d;
}

QString TemplateNCM(const QString& aDigitos)
{
    // Seven digits take the template with seven '*' positions. Any other count takes the
    // eight-position one.
    return aDigitos.size() == 7 ? u"**.**.**.*"_s : u"**.**.**.*.*"_s;
}

QString TemplateIE(const QString& aUF)
{
    // Holds the '*' positions for each state. A code missing from the table yields an empty
    // template from QHash::value.
    static const QHash<QString, QString> lTemplates = {
        {u"AC"_s, u"**.***.***/***-**"_s}, {u"AL"_s, u"*********"_s},          {u"AP"_s, u"*********"_s},
        {u"AM"_s, u"**.***.***-*"_s},      {u"BA"_s, u"******-**"_s},          {u"CE"_s, u"********-*"_s},
        {u"DF"_s, u"***********-**"_s},    {u"ES"_s, u"*********"_s},          {u"GO"_s, u"**.***.***-*"_s},
        {u"MA"_s, u"*********"_s},         {u"MT"_s, u"**********-*"_s},       {u"MS"_s, u"*********"_s},
        {u"MG"_s, u"***.***.***/****"_s},  {u"PA"_s, u"**-******-*"_s},        {u"PB"_s, u"********-*"_s},
        {u"PR"_s, u"********-**"_s},       {u"PE"_s, u"**.*.***.*******-*"_s}, {u"PI"_s, u"*********"_s},
        {u"RJ"_s, u"**.***.**-*"_s},       {u"RN"_s, u"**.***.***-*"_s},       {u"RS"_s, u"***/*******"_s},
        {u"RO"_s, u"***.*****-*"_s},       {u"RR"_s, u"********-*"_s},         {u"SC"_s, u"***.***.***"_s},
        {u"SP"_s, u"***.***.***.***"_s},   {u"SE"_s, u"*********-*"_s},        {u"TO"_s, u"***********"_s},
    };
    return lTemplates.value(aUF);
}

} // namespace

QString TFormatacao::SomenteDigitos(const QString& aTexto)
{
    QString lDigitos;
    for (QChar c : aTexto)
        if (c >= u'0' && c <= u'9')
            lDigitos += c;
    return lDigitos;
}

QString TFormatacao::SomenteAlfanumericos(const QString& aTexto)
{
    QString lTexto;
    for (QChar c : aTexto) {
        // Only ASCII letters are upper-cased and kept, and accented letters and symbols are
        // dropped. For example, "a1-b2" gives "A1B2".
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            lTexto += c;
    }
    return lTexto;
}

QString TFormatacao::AjustarTamanho(const QString& aValor, int aTamanho)
{
    // Example: ("12", 4) gives "12  " and ("12345", 4) gives "1234".
    if (aValor.size() >= aTamanho)
        return aValor.left(aTamanho);
    return aValor + QString(aTamanho - aValor.size(), u' ');
}

QString TFormatacao::PreencherTemplate(const QString& aTemplate, const QString& aValor)
{
    QString lResultado;
    int lProximo = 0;
    for (QChar c : aTemplate) {
        // Example: "**-**" with "123" gives "12-3". Separators are still copied after the value
        // runs out, so "12" gives "12-".
        if (c != u'*') {
            lResultado += c;
            continue;
        }
        if (lProximo < aValor.size())
            lResultado += aValor.at(lProximo++);
    }
    return lResultado;
}

QString TFormatacao::RegraTelefone(const QString& d)
{
    // Examples: 7 digits give "123-4567", 8 give "1234-5678", 10 give "(11)2345-6789" and 11 give
    // "(11)98765-4321".
    switch (d.size()) {
    case 7:
        return InserirSeparadores(d, {{3, u'-'}});
    case 8:
        return InserirSeparadores(d, {{4, u'-'}});
    case 10:
        return u'(' + d.left(2) + u')' + d.mid(2, 4) + u'-' + d.mid(6);
    case 11:
        return u'(' + d.left(2) + u')' + d.mid(2, 5) + u'-' + d.mid(7);
    default:
        // Fewer than five digits end with the hyphen: "12" gives "12-" and empty input gives "-".
        // Otherwise the hyphen follows the fifth digit, so nine digits give "12345-6789".
        if (d.size() < 5)
            return d + u'-';
        return d.left(5) + u'-' + d.mid(5);
    }
}

TTextoMascara TFormatacao::MascaraCNPJ(const QString& aTexto)
{
    // Twelve characters make the 16-long form that ends in "-", so the caret is put before that
    // hyphen.
    return ComCursor(RegraCNPJ(CaracteresCNPJ(aTexto)), {3, 7, 11, 16});
}

TTextoMascara TFormatacao::MascaraCPF(const QString& aTexto)
{
    // Three, six and nine digits end in a separator (lengths 4, 8 and 12), and the caret stays
    // before it. For example, "123" gives "123." with the caret at 3.
    return ComCursor(RegraCPF(SomenteDigitos(aTexto)), {4, 8, 12, 16});
}

TTextoMascara TFormatacao::MascaraCEP(const QString& aTexto)
{
    // The hyphen appears only with the sixth digit, so the text never ends in a separator here.
    return ComCursor(RegraCEP(SomenteDigitos(aTexto)), {6});
}

TTextoMascara TFormatacao::MascaraCPFCNPJ(const QString& aTexto)
{
    // A CPF never holds letters: a letter, or more than 11 characters, is a CNPJ.
    const QString lKept = CaracteresCNPJ(aTexto);
    // Example: eleven digits stay a CPF, giving "123.456.789-01". A twelfth character or any
    // letter switches to the CNPJ form.
    if (lKept.size() > 11 || TemLetra(lKept))
        return MascaraCNPJ(lKept);
    return MascaraCPF(lKept);
}

TTextoMascara TFormatacao::MascaraChave(const QString& aTexto)
{
    // Prefixes are matched case-sensitively and at most one is removed. Trimming first lets a
    // pasted key with leading spaces still match.
    QString lTexto = aTexto.trimmed();
    for (const QString& lPrefixo : {u"MDFe"_s, u"CTe"_s, u"NFe"_s})
        if (lTexto.startsWith(lPrefixo)) {
            lTexto.remove(0, lPrefixo.size());
            break;
        }
    lTexto = SomenteAlfanumericos(lTexto).left(44);
    // The caret always goes to the end.
    return {lTexto, int(lTexto.size())};
}

TTextoMascara TFormatacao::MascaraTELEFONE(const QString& aTexto)
{
    // Example: "12" gives "12-" with the caret at 2. Six digits give "12345-6", seven characters
    // long, so the caret stays at the end.
    const QString lTexto = RegraTelefone(SomenteDigitos(aTexto));
    // Short numbers end with the hyphen: the caret stays before it.
    return {lTexto, lTexto.size() <= 6 ? int(lTexto.size()) - 1 : int(lTexto.size())};
}

TTextoMascara TFormatacao::MascaraCEST(const QString& aTexto)
{
    // The caret goes to the end of the formatted text, which FormatoCEST pads with spaces up to
    // seven digits.
    return ComCursor(FormatoCEST(aTexto), {});
}

TTextoMascara TFormatacao::MascaraIBPT(const QString& aTexto)
{
    // Uses the NCM display rule, padding included.
    return ComCursor(FormatoNCM(aTexto), {});
}

QString TFormatacao::FormatoCPFCNPJ(const QString& aValor)
{
    const QString lDigitos = SomenteAlfanumericos(aValor);
    QString lTemplate;
    // Cases by character count: 11 without letters is a CPF, and 14 and 15 take the two separated
    // forms. Anything else, including 11 with a letter, shows bare, cut or padded with spaces to
    // fourteen.
    switch (lDigitos.size()) {
    case 11:
        lTemplate = TemLetra(lDigitos) ? u"**************"_s : u"***.***.***-**"_s;
        break;
    case 14:
        lTemplate = u"**.***.***/****-**"_s;
        break;
    case 15:
        lTemplate = u"***.***.***/****-**"_s;
        break;
    default:
        lTemplate = u"**************"_s;
    }
    // Example: "12345678000190" gives "12.345.678/0001-90".
    return PreencherTemplate(lTemplate, AjustarTamanho(lDigitos, lTemplate.size()));
}

QString TFormatacao::FormatoFone(const QString& aValor)
{
    return RegraTelefone(SomenteDigitos(aValor));
}

QString TFormatacao::FormatoCEP(const QString& aValor)
{
    QString lValor = aValor;
    // Padding to 8, 11 or 14 is removed again by trimmed below. Only a value whose trimmed length
    // is 8, 11, 14 or 15 gets a template. For example, "01310100" gives "01310-100", while "12345"
    // comes back unchanged.
    if (lValor.size() <= 14) {
        for (int lTamanho : {8, 11, 14})
            if (lValor.size() <= lTamanho) {
                lValor = AjustarTamanho(lValor, lTamanho);
                break;
            }
    }
    const QString lTexto = lValor.trimmed();
    switch (lTexto.size()) {
    case 8:
        return PreencherTemplate(u"*****-***"_s, lTexto);
    case 11:
        return PreencherTemplate(u"***.***.***-**"_s, lTexto);
    case 14:
        return PreencherTemplate(u"**.***.***/****-**"_s, lTexto);
    case 15:
        return PreencherTemplate(u"***.***.***/****-**"_s, lTexto);
    default:
        return aValor;
    }
}

QString TFormatacao::FormatoCNAE(const QString& aValor)
{
    // Example: "6201501" gives "6201-5/01", and four digits give "6201-".
    return InserirSeparadores(SomenteDigitos(aValor), {{4, u'-'}, {5, u'/'}});
}

QString TFormatacao::FormatoCEST(const QString& aValor)
{
    // Seven digits fill "**.***.**". Fewer digits leave spaces in the unfilled positions, so "12"
    // gives "12.   .  ".
    return PreencherTemplate(u"**.***.**"_s, AjustarTamanho(SomenteDigitos(aValor), 7));
}

QString TFormatacao::FormatoNCM(const QString& aValor)
{
    const QString lDigitos = SomenteDigitos(aValor);
    return PreencherTemplate(TemplateNCM(lDigitos), AjustarTamanho(lDigitos, 8));
}

QString TFormatacao::FormatoIE(const QString& aValor, const QString& aUF)
{
    // Four more positions after every state's template let a longer
    // registration show its remaining characters.
    const QString lTemplate = TemplateIE(aUF.trimmed().toUpper()) + u"****"_s;
    // The state code was trimmed and upper-cased for the lookup. A state missing from the table
    // leaves only the four extra positions, so just the first four characters show.
    return PreencherTemplate(lTemplate, aValor).trimmed();
}
