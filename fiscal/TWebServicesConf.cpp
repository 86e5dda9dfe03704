/*
 * Holds the web-service settings of a TConfiguracoes and keeps part of them in step with the
 * owner's SSL object. The setters for time-outs, proxy data and TLS type store the value and, when
 * the TConfiguracoes reports an IDonoConfiguracoes, pass the same value to that owner's SSL().
 * Assign copies each private field from another instance and leaves the owner reference alone. It
 * sends the forwarded fields through those setters, so the SSL object follows the copy too. SetUF
 * changes FUF and FUFCodigo only as a checked pair.
 */
#include "fiscal/TWebServicesConf.h"

#include "fiscal/IDonoConfiguracoes.h"
#include "fiscal/TConfiguracoes.h"
#include "mdfe/xml/Estados.h"
#include "security/TDFeSSL.h"

using namespace Qt::Literals::StringLiterals;

// The initial "SP" must agree with the FUFCodigo default in the header, because this path skips
// SetUF and its check.
TWebServicesConf::TWebServicesConf(TConfiguracoes& AOwner)
    : FpConfiguracoes(AOwner), FUF(u"SP"_s), FQuebradeLinha(u"|"_s), FResourceName(u"KarvoServicos"_s)
{}

TWebServicesConf::~TWebServicesConf() = default;

// FUF and FUFCodigo are copied together without SetUF's check, so the pair stays as the origin
// held it. Plain fields are assigned directly, which never reaches the SSL object.
void TWebServicesConf::Assign(const TWebServicesConf& AOrigem)
{
    FUF = AOrigem.FUF;
    FUFCodigo = AOrigem.FUFCodigo;
    FAmbiente = AOrigem.FAmbiente;
    // The setter forwards only when the value differs from the current one. If both objects
    // already hold the same time-out, the SSL object is not touched.
    SetTimeOut(AOrigem.FTimeOut);
    SetTimeOutPorThread(AOrigem.FTimeOutPorThread);
    FTentativas = AOrigem.FTentativas;
    FIntervaloTentativas = AOrigem.FIntervaloTentativas;
    FAguardarConsultaRet = AOrigem.FAguardarConsultaRet;
    FAjustaAguardaConsultaRet = AOrigem.FAjustaAguardaConsultaRet;
    FSalvar = AOrigem.FSalvar;
    FVisualizar = AOrigem.FVisualizar;
    SetProxyHost(AOrigem.FProxyHost);
    SetProxyPort(AOrigem.FProxyPort);
    SetProxyUser(AOrigem.FProxyUser);
    SetProxyPass(AOrigem.FProxyPass);
    SetSSLType(AOrigem.FSSLType);
    // TTimeZoneConf is copied through its own Assign, not field by field here.
    FTimeZoneConf.Assign(AOrigem.FTimeZoneConf);
    FQuebradeLinha = AOrigem.FQuebradeLinha;
    FResourceName = AOrigem.FResourceName;
    FParams = AOrigem.FParams;
}

void TWebServicesConf::SetUF(const QString& AValue)
{
    // A non-positive code means the text matched no state. The round trip through SiglaDaUF then
    // rejects a text that maps to a code but is not spelled exactly like the abbreviation.
    const int codigo = CodigoDaUF(AValue);
    // Exactly one of the 27 states, with case: "rs" or "EX" change nothing.
    if (codigo <= 0 || SiglaDaUF(codigo) != AValue)
        return;
    // Both fields change together, so UFCodigo() always belongs to UF() after a successful call.
    FUF = AValue;
    FUFCodigo = codigo;
}

int TWebServicesConf::AmbienteCodigo() const
{
    // Only taProducao gives 1; homologation and any other enum value give 2.
    return FAmbiente == TpcnTipoAmbiente::taProducao ? 1 : 2;
}

// Generates Set<Name>: an equal value returns early, otherwise the field is stored and forwarded
// to dono->SSL() when Owner() is non-null. Without an owner only the local field changes. For
// example, SetTimeOut(5000) on a fresh object does nothing, since 5000 is already the default, so
// the SSL object keeps whatever time-out it had.
#define KARVO_REPASSAR(Tipo, Nome)                                                                           \
    void TWebServicesConf::Set##Nome(Tipo AValue)                                                            \
    {                                                                                                        \
        if (AValue == F##Nome)                                                                               \
            return;                                                                                          \
        F##Nome = AValue;                                                                                    \
        if (IDonoConfiguracoes* dono = FpConfiguracoes.Owner())                                              \
            dono->SSL().Set##Nome(AValue);                                                                   \
    }
KARVO_REPASSAR(int, TimeOut)
KARVO_REPASSAR(bool, TimeOutPorThread)
KARVO_REPASSAR(const QString&, ProxyHost)
KARVO_REPASSAR(const QString&, ProxyPort)
KARVO_REPASSAR(const QString&, ProxyUser)
KARVO_REPASSAR(const QString&, ProxyPass)
KARVO_REPASSAR(TSSLType, SSLType)
#undef KARVO_REPASSAR
