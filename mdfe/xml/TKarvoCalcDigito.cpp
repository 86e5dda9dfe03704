#include "mdfe/xml/TKarvoCalcDigito.h"

void TKarvoCalcDigito::CalculoPadrao()
{
    MultiplicadorInicial = 2;
    MultiplicadorFinal = 9;
    FormulaDigito = TKarvoCalcDigFormula::frModulo11;
}

void TKarvoCalcDigito::Calcular()
{
    // A range that cannot cycle (final below initial) weighs every digit with
    // the initial multiplier instead of looping forever.
    const int inicial = MultiplicadorInicial;
    const int final_ = MultiplicadorFinal < inicial ? inicial : MultiplicadorFinal;
    int peso = inicial;
    FSomaDigitos = 0;
    for (qsizetype i = Documento.size() - 1; i >= 0; --i) {
        const QChar c = Documento[i];
        const bool digito = c >= u'0' && c <= u'9';
        if (!digito && (c < u'A' || c > u'Z'))
            continue;
        FSomaDigitos += (c.unicode() - u'0') * peso;
        peso = peso >= final_ ? inicial : peso + 1;
    }
    FModuloFinal = FSomaDigitos % 11;
    FDigitoFinal = FModuloFinal <= 1 ? 0 : 11 - FModuloFinal;
}
