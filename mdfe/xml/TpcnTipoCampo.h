#pragma once

/// Type of a field written by TGerador or read by TLeitor; it fixes the text
/// format (dates, times, decimals with 2 to 10 places, digit-only texts).
enum class TpcnTipoCampo
{
    tcStr,
    tcInt,
    tcDat,
    tcDatHor,
    tcEsp,
    tcDe2,
    tcDe3,
    tcDe4,
    tcDe10,
    tcHor,
    tcDe6,
    tcDatCFe,
    tcHorCFe,
    tcDatVcto,
    tcDatHorCFe,
    tcBoolStr,
    tcStrOrig,
    tcNumStr
};

/// Output of TGerador::SalvarArquivo: the XML text or the fixed-layout text.
enum class TpcnFormatoGravacao
{
    fgXML,
    fgTXT
};
