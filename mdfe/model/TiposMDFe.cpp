/*
 * Converts the layout version to and from its text and number, and derives the modal version
 * attribute. The text comes from the generic code table; the number comes from an explicit switch.
 */
#include "mdfe/model/TiposMDFe.h"

QString VersaoMDFeParaTexto(TVersaoMDFe versao)
{
    return ParaCodigo(versao);
}

double VersaoMDFeParaDecimal(TVersaoMDFe versao)
{
    switch (versao) {
    case TVersaoMDFe::ve100:
        return 1.0;
    case TVersaoMDFe::ve300:
        return 3.0;
    }
    return 0.0;
}

TVersaoMDFe DecimalParaVersaoMDFe(double versao, bool* ok)
{
    // Exact comparison on purpose: only the two published versions are known.
    const bool conhecida = versao == 1.0 || versao == 3.0;
    if (ok)
        *ok = conhecida;
    return versao == 3.0 ? TVersaoMDFe::ve300 : TVersaoMDFe::ve100;
}

QString VersaoModalMDFe(TVersaoMDFe versao, TModalMDFe modal)
{
    // ParaCodigo gives the empty text only for a modal outside its table, such as a value cast
    // from 7, so each declared modal gets the version text.
    if (ParaCodigo(modal).isEmpty())
        return {};
    return VersaoMDFeParaTexto(versao);
}
