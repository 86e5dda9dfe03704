#pragma once

#include "fiscal/TArquivosConf.h"
#include "fiscal/TConfiguracoes.h"
#include "fiscal/TGeralConf.h"
#include "mdfe/model/TiposMDFe.h"

// General settings of the manifest: adds the layout version.
class TGeralConfMDFe : public TGeralConf
{
public:
    using TGeralConf::TGeralConf;
    void Assign(const TGeralConf& AOrigem) override;

    // The version asked of the services resource and of the schema files.
    TVersaoMDFe VersaoDF() const { return FVersaoDF; }
    void SetVersaoDF(TVersaoMDFe AValue) { FVersaoDF = AValue; }

private:
    TVersaoMDFe FVersaoDF = TVersaoMDFe::ve100;
};

// File settings of the manifest: the base folders of manifests and events.
class TArquivosConfMDFe : public TArquivosConf
{
public:
    using TArquivosConf::TArquivosConf;
    void Assign(const TArquivosConf& AOrigem) override;

    QString PathMDFe() const { return ComSeparador(FPathMDFe); }
    void SetPathMDFe(const QString& AValue) { FPathMDFe = AValue; }
    QString PathEvento() const { return ComSeparador(FPathEvento); }
    void SetPathEvento(const QString& AValue) { FPathEvento = AValue; }
    bool EmissaoPathMDFe() const { return FEmissaoPathMDFe; }
    void SetEmissaoPathMDFe(bool AValue) { FEmissaoPathMDFe = AValue; }
    bool SalvarApenasMDFeProcessados() const { return FSalvarApenasMDFeProcessados; }
    void SetSalvarApenasMDFeProcessados(bool AValue) { FSalvarApenasMDFeProcessados = AValue; }
    bool NormatizarMunicipios() const { return FNormatizarMunicipios; }
    void SetNormatizarMunicipios(bool AValue) { FNormatizarMunicipios = AValue; }
    QString PathArquivoMunicipios() const { return ComSeparador(FPathArquivoMunicipios); }
    void SetPathArquivoMunicipios(const QString& AValue) { FPathArquivoMunicipios = AValue; }

    // Folder of a manifest file (created).
    QString GetPathMDFe(const QString& CNPJ = {}, const QDateTime& Data = {});
    // Folder of an event file (created); with AdicionarLiteral it ends in the
    // event type's folder name (APastaTipoEvento: "Cancelamento",
    // "Encerramento", "InclusaoCondutor", as the event types name them).
    QString GetPathEvento(const QString& APastaTipoEvento, const QString& CNPJ = {},
                          const QDateTime& Data = {});

private:
    QString FPathMDFe;
    QString FPathEvento;
    bool FEmissaoPathMDFe = false;
    bool FSalvarApenasMDFeProcessados = false;
    bool FNormatizarMunicipios = false;
    QString FPathArquivoMunicipios;
};

// Configuration of the manifest component.
class TConfiguracoesMDFe : public TConfiguracoes
{
public:
    explicit TConfiguracoesMDFe(QObject* AOwner = nullptr);

    TGeralConfMDFe& Geral() const { return static_cast<TGeralConfMDFe&>(TConfiguracoes::Geral()); }
    TArquivosConfMDFe& Arquivos() const
    {
        return static_cast<TArquivosConfMDFe&>(TConfiguracoes::Arquivos());
    }

protected:
    std::unique_ptr<TGeralConf> CreateGeralConf() override;
    std::unique_ptr<TArquivosConf> CreateArquivosConf() override;
};
