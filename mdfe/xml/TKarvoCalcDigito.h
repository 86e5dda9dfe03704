#pragma once

#include <QString>

/// Formula of a check digit; modulo 11 is the one the documents use.
enum class TKarvoCalcDigFormula
{
    frModulo11
};

/// Check-digit calculator of registration numbers and keys: the characters
/// of `Documento`, from the rightmost leftwards, are weighted
/// MultiplicadorInicial, MultiplicadorInicial + 1, ... MultiplicadorFinal and
/// then again from MultiplicadorInicial. Each character counts as its code
/// minus 48: "0" to "9" are 0 to 9, "A" to "Z" (of an alphanumeric CNPJ or a
/// key that holds one) are 17 to 42. Other characters are ignored. With
/// frModulo11, r = sum mod 11 and the digit is 11 - r, or 0 when r is 0 or 1.
class TKarvoCalcDigito
{
public:
    QString Documento;
    int MultiplicadorInicial = 2;
    int MultiplicadorFinal = 9;
    TKarvoCalcDigFormula FormulaDigito = TKarvoCalcDigFormula::frModulo11;

    /// Weights 2 to 9 and modulo 11.
    void CalculoPadrao();
    /// Computes SomaDigitos, ModuloFinal and DigitoFinal from the properties.
    void Calcular();

    int SomaDigitos() const { return FSomaDigitos; }
    int ModuloFinal() const { return FModuloFinal; }
    int DigitoFinal() const { return FDigitoFinal; }

private:
    int FSomaDigitos = 0;
    int FModuloFinal = 0;
    int FDigitoFinal = 0;
};
