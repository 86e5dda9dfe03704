#pragma once

#include <memory>

class QObject;
class IDonoConfiguracoes;
class TArquivosConf;
class TCertificadosConf;
class TGeralConf;
class TWebServicesConf;

// Configuration of a document component: four groups (Geral, WebServices,
// Certificados, Arquivos) created in this order by overridable factories.
// Settings that concern the certificate or the back-ends reach the owner's
// security facade as they change; without an owner they are only kept.
class TConfiguracoes
{
public:
    // AOwner must implement IDonoConfiguracoes (a document component) or be
    // null; otherwise raises EKarvoDFeException.
    explicit TConfiguracoes(QObject* AOwner = nullptr);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    // Copies every group; the back-end choices go through their setters.
    virtual void Assign(const TConfiguracoes& AOrigem);

    IDonoConfiguracoes* Owner() const { return FOwner; }
    TGeralConf& Geral() const { return *FGeral; }
    TWebServicesConf& WebServices() const { return *FWebServices; }
    TCertificadosConf& Certificados() const { return *FCertificados; }
    TArquivosConf& Arquivos() const { return *FArquivos; }

protected:
    struct TSemGrupos
    {
    };
    // For descendants: checks the owner but leaves the groups to CriarGrupos,
    // called by the descendant's constructor once its factories are in place.
    TConfiguracoes(QObject* AOwner, TSemGrupos);
    void CriarGrupos();

    virtual std::unique_ptr<TGeralConf> CreateGeralConf();
    virtual std::unique_ptr<TWebServicesConf> CreateWebServicesConf();
    virtual std::unique_ptr<TCertificadosConf> CreateCertificadosConf();
    virtual std::unique_ptr<TArquivosConf> CreateArquivosConf();

private:
    IDonoConfiguracoes* FOwner = nullptr;
    std::unique_ptr<TGeralConf> FGeral;
    std::unique_ptr<TWebServicesConf> FWebServices;
    std::unique_ptr<TCertificadosConf> FCertificados;
    std::unique_ptr<TArquivosConf> FArquivos;
};
