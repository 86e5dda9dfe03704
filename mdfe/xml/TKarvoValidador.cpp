/*
 * Validates a CNPJ or CPF number. Validar removes the IgnorarChar characters, upper-cases and
 * trims the text, then ValidarCNPJ or ValidarCPF checks its shape and recomputes both check digits
 * with TKarvoCalcDigito, leaving any failure text in FMsgErro. A failure then goes to OnMsgErro
 * and, with RaiseExcept, becomes an exception. ConferirCNPJ and ConferirCPF each run one throwaway
 * validator and return only its message.
 */
#include "mdfe/xml/TKarvoValidador.h"

#include <algorithm>

#include "mdfe/xml/EKarvoDFeException.h"
#include "mdfe/xml/TKarvoCalcDigito.h"
#include "mdfe/xml/TextoXML.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives the modulo-11 check digit of `base`, with weights from 2 up to `multiplicadorFinal`
// counted from the right. The CNPJ passes 9, so its weights cycle through 2..9. The CPF passes 11,
// and because its texts have at most 10 characters, the weights run 2..10 and then 2..11 without
// cycling.
int Digito(const QString& base, int multiplicadorFinal)
{
    TKarvoCalcDigito calc;
    calc.Documento = base;
    calc.CalculoPadrao();
    calc.MultiplicadorFinal = multiplicadorFinal;
    calc.Calcular();
    return calc.DigitoFinal();
}

} // namespace

void TKarvoValidador::setDocumento(const QString& documento)
{
    // A changed number gets a non-empty message, so MsgErro cannot report a pass for text that has
    // not been checked yet.
    if (documento != FDocumento)
        FMsgErro = u"Função Validar não foi chamada"_s;
    FDocumento = documento;
}

bool TKarvoValidador::Validar()
{
    FMsgErro.clear();
    QString texto;
    texto.reserve(FDocumento.size());
    for (QChar c : FDocumento)
        if (!IgnorarChar.contains(c))
            texto.append(c);
    texto = Aparar(texto.toUpper());

    // An empty text is checked here and never reaches the digit checks. With PermiteVazio it
    // passes, because FMsgErro stays cleared.
    if (texto.isEmpty()) {
        if (!PermiteVazio)
            FMsgErro =
                (TipoDocto == TKarvoValTipoDocto::docCNPJ ? u"CNPJ"_s : u"CPF"_s) + u" não pode ser vazio."_s;
    } else if (TipoDocto == TKarvoValTipoDocto::docCNPJ) {
        ValidarCNPJ(texto);
    } else {
        ValidarCPF(texto);
    }

    if (FMsgErro.isEmpty())
        return true;
    if (OnMsgErro)
        OnMsgErro(FMsgErro);
    if (RaiseExcept)
        throw EKarvoDFeException(FMsgErro);
    return false;
}

void TKarvoValidador::ValidarCNPJ(QString& texto)
{
    // rightJustified pads on the left and never truncates, so a 15-character text still fails the
    // length checks below.
    if (AjustarTamanho)
        texto = texto.rightJustified(14, u'0');
    const bool temLetra =
        std::any_of(texto.cbegin(), texto.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
    if (temLetra) {
        // An alphanumeric CNPJ: twelve letters or digits and two check digits.
        bool forma = texto.size() == 14;
        for (qsizetype i = 0; forma && i < 14; ++i) {
            const QChar c = texto[i];
            const bool digito = c >= u'0' && c <= u'9';
            forma = i < 12 ? digito || (c >= u'A' && c <= u'Z') : digito;
        }
        if (!forma) {
            FMsgErro = u"CNPJ deve ter 14 posições: 12 letras ou números e 2 dígitos verificadores."_s;
            return;
        }
    } else if (texto.size() != 14 || !EhNumerico(texto)) {
        FMsgErro = u"CNPJ deve ter 14 dígitos. (Apenas números)"_s;
        return;
    }
    // An all-zero CNPJ would pass the formula, because its sum is 0 and both digits come out as 0.
    // It is rejected here instead.
    if (texto == u"00000000000000") {
        FMsgErro = u"CNPJ inválido."_s;
        return;
    }
    const QString base = texto.left(12);
    // For example, with 11222333000181 the base 112223330001 weighs to 102, and 102 mod 11 = 3, so
    // d1 = 8. The base plus 8 weighs to 120, with remainder 10, so d2 = 1, which matches the final
    // 81.
    const int d1 = Digito(base, 9);
    const int d2 = Digito(base + QString::number(d1), 9);
    if (d1 != texto[12].unicode() - u'0' || d2 != texto[13].unicode() - u'0') {
        FMsgErro = u"CNPJ inválido."_s;
        if (ExibeDigitoCorreto)
            FMsgErro += u".. Digito calculado: "_s + QString::number(d1) + QString::number(d2);
    }
}

void TKarvoValidador::ValidarCPF(QString& texto)
{
    if (AjustarTamanho)
        texto = texto.rightJustified(11, u'0');
    if (texto.size() != 11 || !EhNumerico(texto)) {
        FMsgErro = u"CPF deve ter 11 dígitos. (Apenas números)"_s;
        return;
    }
    // Rejects eleven equal digits. 11111111111 would otherwise pass, because both of its sums (54
    // and 65) leave remainder 10, which gives digits 1 and 1.
    if (texto == QString(11, texto[0])) {
        FMsgErro = u"CPF inválido !"_s;
        return;
    }
    const QString base = texto.left(9);
    const int d1 = Digito(base, 11);
    const int d2 = Digito(base + QString::number(d1), 11);
    if (d1 != texto[9].unicode() - u'0' || d2 != texto[10].unicode() - u'0') {
        FMsgErro = u"CPF inválido."_s;
        if (ExibeDigitoCorreto)
            FMsgErro += u".. Dígito calculado: "_s + QString::number(d1) + QString::number(d2);
    }
}

QString ConferirCNPJ(const QString& documento)
{
    TKarvoValidador validador;
    validador.TipoDocto = TKarvoValTipoDocto::docCNPJ;
    validador.setDocumento(documento);
    // RaiseExcept keeps its default of false, so a failure returns its message instead of
    // throwing.
    validador.Validar();
    return validador.MsgErro();
}

QString ConferirCPF(const QString& documento)
{
    TKarvoValidador validador;
    validador.TipoDocto = TKarvoValTipoDocto::docCPF;
    validador.setDocumento(documento);
    validador.Validar();
    return validador.MsgErro();
}
