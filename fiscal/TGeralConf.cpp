/*
 * Keeps the general settings and keeps the preset FSSLLib in step with the three security
 * back-ends. Each back-end setter passes a changed value to the SSL facade of the owning
 * component, when there is one, then recomputes the preset from cPresets. SetSSLLib applies a
 * preset's back-ends with FAplicandoPreset set, so those recomputations are skipped, and stores
 * the requested preset last.
 */
#include "fiscal/TGeralConf.h"

#include "fiscal/IDonoConfiguracoes.h"
#include "fiscal/TConfiguracoes.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

namespace {
struct TPreset
{
    TSSLLib Lib;
    TSSLCryptLib Crypt;
    TSSLHttpLib Http;
    TSSLXmlSignLib Xml;
};

// Each row is one preset with its three back-ends; libCustom has no row, so RecalcularSSLLib gives
// it only when nothing matches.
constexpr TPreset cPresets[] = {
    {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
    {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsXmlSec},
    {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libCapicomSoap, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy,
     TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
};
} // namespace

TGeralConf::TGeralConf(TConfiguracoes& AOwner)
    : FpConfiguracoes(AOwner), FFormatoAlerta(FormatoAlertaPadrao())
{}

TGeralConf::~TGeralConf() = default;

QString TGeralConf::FormatoAlertaPadrao()
{
    return u"TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."_s;
}

// Back-ends go through the setters so the owner's facade follows them; FSSLLib is copied after
// them because each setter recomputes it, so a source set to libCustom stays libCustom.
void TGeralConf::Assign(const TGeralConf& AOrigem)
{
    SetSSLCryptLib(AOrigem.FSSLCryptLib);
    SetSSLHttpLib(AOrigem.FSSLHttpLib);
    SetSSLXmlSignLib(AOrigem.FSSLXmlSignLib);
    FSSLLib = AOrigem.FSSLLib;
    FFormaEmissao = AOrigem.FFormaEmissao;
    FSalvar = AOrigem.FSalvar;
    FExibirErroSchema = AOrigem.FExibirErroSchema;
    FFormatoAlerta = AOrigem.FFormatoAlerta;
    FRetirarAcentos = AOrigem.FRetirarAcentos;
    FRetirarEspacos = AOrigem.FRetirarEspacos;
    FIdentarXML = AOrigem.FIdentarXML;
    FValidarDigest = AOrigem.FValidarDigest;
}

void TGeralConf::SetSSLLib(TSSLLib AValue)
{
    for (const TPreset& p : cPresets) {
        if (p.Lib != AValue)
            continue;
        FAplicandoPreset = true;
        try {
            SetSSLCryptLib(p.Crypt);
            SetSSLHttpLib(p.Http);
            SetSSLXmlSignLib(p.Xml);
        } catch (...) {
            FAplicandoPreset = false;
            RecalcularSSLLib();
            throw;
        }
        FAplicandoPreset = false;
    }
    FSSLLib = AValue;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib AValue)
{
    if (AValue != FSSLCryptLib) {
        if (IDonoConfiguracoes* dono = FpConfiguracoes.Owner())
            dono->SSL().SetSSLCryptLib(AValue);
        FSSLCryptLib = AValue;
    }
    // Runs even when the value is unchanged, so a preset stored by SetSSLLib gives way to the one
    // the three back-ends match.
    RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib AValue)
{
    if (AValue != FSSLHttpLib) {
        if (IDonoConfiguracoes* dono = FpConfiguracoes.Owner())
            dono->SSL().SetSSLHttpLib(AValue);
        FSSLHttpLib = AValue;
    }
    RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib AValue)
{
    if (AValue != FSSLXmlSignLib) {
        if (IDonoConfiguracoes* dono = FpConfiguracoes.Owner())
            dono->SSL().SetSSLXmlSignLib(AValue);
        FSSLXmlSignLib = AValue;
    }
    RecalcularSSLLib();
}

// Example: cryOpenSSL, httpOpenSSL and xsXmlSec give libOpenSSL; changing only the HTTP back-end
// to httpWinINet then gives libCustom.
void TGeralConf::RecalcularSSLLib()
{
    if (FAplicandoPreset)
        return;
    FSSLLib = TSSLLib::libCustom;
    for (const TPreset& p : cPresets)
        if (p.Crypt == FSSLCryptLib && p.Http == FSSLHttpLib && p.Xml == FSSLXmlSignLib) {
            FSSLLib = p.Lib;
            return;
        }
}

int TGeralConf::FormaEmissaoCodigo() const
{
    return ParaCodigo(FFormaEmissao).toInt();
}

QString TGeralConf::FormatoAlerta() const
{
    // Example: "Erro %MSG%" is kept, while "Erro" or an empty text reads as the default.
    for (const QString& marca : {u"%TAGNIVEL%"_s, u"%TAG%"_s, u"%ID%"_s, u"%MSG%"_s, u"%DESCRICAO%"_s})
        if (FFormatoAlerta.contains(marca))
            return FFormatoAlerta;
    return FormatoAlertaPadrao();
}
