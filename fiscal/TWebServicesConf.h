/*
 * Declares the settings object that one TConfiguracoes holds by reference. Its getters return
 * stored fields directly. Tentativas and IntervaloTentativas clamp their input inline, and the
 * time-out, proxy and TLS setters (defined in the .cpp) also push the value to the owner's SSL
 * object. Copying goes only through Assign, because copy construction and copy assignment are
 * deleted.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "mdfe/model/TiposMDFe.h"
#include "mdfe/xml/TTimeZoneConf.h"
#include "security/TDFeSSLTipos.h"

class TConfiguracoes;

// Web-service settings: state and environment, time-outs and retries of the
// receipt queries, proxy and TLS version (forwarded to the facade), and the
// services address resource.
class TWebServicesConf
{
public:
    explicit TWebServicesConf(TConfiguracoes& AOwner);
    virtual ~TWebServicesConf();
    // Copying is disabled because the object holds a reference to its owner; use Assign to copy
    // the settings.
    TWebServicesConf(const TWebServicesConf&) = delete;
    TWebServicesConf& operator=(const TWebServicesConf&) = delete;

    // Virtual so a derived settings class can extend the copy with its own fields.
    virtual void Assign(const TWebServicesConf& AOrigem);

    const QString& UF() const { return FUF; }
    // One of the 27 abbreviations, exactly (upper case); anything else is
    // ignored and the previous state stays.
    void SetUF(const QString& AValue);
    // Always paired with UF(): the constructor, SetUF and Assign are the only writers and keep
    // both in step.
    int UFCodigo() const { return FUFCodigo; }
    TpcnTipoAmbiente Ambiente() const { return FAmbiente; }
    void SetAmbiente(TpcnTipoAmbiente AValue) { FAmbiente = AValue; }
    // Numeric form of Ambiente() for service requests: 1 for production, 2 otherwise.
    int AmbienteCodigo() const;
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int AValue);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool AValue);
    // Below 1 stores 5.
    int Tentativas() const { return FTentativas; }
    // For example, 0 or -3 store 5, and 3 stores 3.
    void SetTentativas(int AValue) { FTentativas = AValue < 1 ? 5 : AValue; }
    // 1000 or less stores 1000.
    int IntervaloTentativas() const { return FIntervaloTentativas; }
    // For example, 500 stores 1000, and 1500 stores 1500; the value is used as given.
    void SetIntervaloTentativas(int AValue) { FIntervaloTentativas = AValue <= 1000 ? 1000 : AValue; }
    int AguardarConsultaRet() const { return FAguardarConsultaRet; }
    // Stored without any range check, unlike the two retry settings above.
    void SetAguardarConsultaRet(int AValue) { FAguardarConsultaRet = AValue; }
    bool AjustaAguardaConsultaRet() const { return FAjustaAguardaConsultaRet; }
    void SetAjustaAguardaConsultaRet(bool AValue) { FAjustaAguardaConsultaRet = AValue; }
    bool Salvar() const { return FSalvar; }
    void SetSalvar(bool AValue) { FSalvar = AValue; }
    bool Visualizar() const { return FVisualizar; }
    void SetVisualizar(bool AValue) { FVisualizar = AValue; }
    const QString& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const QString& AValue);
    const QString& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const QString& AValue);
    const QString& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const QString& AValue);
    const QString& ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const QString& AValue);
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType AValue);
    // The mutable overload lets callers change the time zone in place, bypassing any setter.
    TTimeZoneConf& TimeZoneConf() { return FTimeZoneConf; }
    const TTimeZoneConf& TimeZoneConf() const { return FTimeZoneConf; }
    const QString& QuebradeLinha() const { return FQuebradeLinha; }
    void SetQuebradeLinha(const QString& AValue) { FQuebradeLinha = AValue; }
    const QString& ResourceName() const { return FResourceName; }
    void SetResourceName(const QString& AValue) { FResourceName = AValue; }
    // Mutable overload: callers edit the list directly.
    QStringList& Params() { return FParams; }
    const QStringList& Params() const { return FParams; }

protected:
    // A reference, so the owning TConfiguracoes must outlive this object. The forwarding setters
    // reach the SSL object through its Owner().
    TConfiguracoes& FpConfiguracoes;

private:
    QString FUF;
    // Default code paired with the "SP" set in the constructor; change both together.
    int FUFCodigo = 35;
    TpcnTipoAmbiente FAmbiente = TpcnTipoAmbiente::taHomologacao;
    // Matches the value a forwarding setter compares against, so a first SetTimeOut(5000) is not
    // forwarded.
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    // Defaults equal the clamp results of their setters (5 attempts, 1000 interval).
    int FTentativas = 5;
    int FIntervaloTentativas = 1000;
    int FAguardarConsultaRet = 0;
    bool FAjustaAguardaConsultaRet = false;
    bool FSalvar = false;
    bool FVisualizar = false;
    QString FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    // Default TLS type; a forwarding SetSSLType(LT_all) on a fresh object is skipped as unchanged.
    TSSLType FSSLType = TSSLType::LT_all;
    TTimeZoneConf FTimeZoneConf;
    QString FQuebradeLinha;
    QString FResourceName;
    QStringList FParams;
};
