#pragma once

#include <QString>

#include "mdfe/model/TiposMDFe.h"
#include "security/TDFeSSLTipos.h"

class TConfiguracoes;

// General settings: the security back-ends (forwarded to the facade), the
// emission form and the options of the XML generator.
class TGeralConf
{
public:
    explicit TGeralConf(TConfiguracoes& AOwner);
    virtual ~TGeralConf();
    TGeralConf(const TGeralConf&) = delete;
    TGeralConf& operator=(const TGeralConf&) = delete;

    virtual void Assign(const TGeralConf& AOrigem);

    // Preset: assigning it sets the three back-ends; it then reads the value
    // assigned. Assigning one back-end recomputes it (libCustom when the three
    // match no preset). Raises when a back-end of another platform is chosen
    // while a component owns the configuration.
    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib AValue);
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib AValue);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib AValue);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib AValue);

    TpcnTipoEmissao FormaEmissao() const { return FFormaEmissao; }
    void SetFormaEmissao(TpcnTipoEmissao AValue) { FFormaEmissao = AValue; }
    int FormaEmissaoCodigo() const;
    bool Salvar() const { return FSalvar; }
    void SetSalvar(bool AValue) { FSalvar = AValue; }
    bool ExibirErroSchema() const { return FExibirErroSchema; }
    void SetExibirErroSchema(bool AValue) { FExibirErroSchema = AValue; }
    // Reads the default when the stored text has none of the placeholders.
    QString FormatoAlerta() const;
    void SetFormatoAlerta(const QString& AValue) { FFormatoAlerta = AValue; }
    bool RetirarAcentos() const { return FRetirarAcentos; }
    void SetRetirarAcentos(bool AValue) { FRetirarAcentos = AValue; }
    bool RetirarEspacos() const { return FRetirarEspacos; }
    void SetRetirarEspacos(bool AValue) { FRetirarEspacos = AValue; }
    bool IdentarXML() const { return FIdentarXML; }
    void SetIdentarXML(bool AValue) { FIdentarXML = AValue; }
    bool ValidarDigest() const { return FValidarDigest; }
    void SetValidarDigest(bool AValue) { FValidarDigest = AValue; }

    static QString FormatoAlertaPadrao();

protected:
    TConfiguracoes& FpConfiguracoes;

private:
    void RecalcularSSLLib();

    TSSLLib FSSLLib = TSSLLib::libNone;
    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    bool FAplicandoPreset = false;
    TpcnTipoEmissao FFormaEmissao = TpcnTipoEmissao::teNormal;
    bool FSalvar = true;
    bool FExibirErroSchema = true;
    QString FFormatoAlerta;
    bool FRetirarAcentos = true;
    bool FRetirarEspacos = true;
    bool FIdentarXML = false;
    bool FValidarDigest = true;
};
