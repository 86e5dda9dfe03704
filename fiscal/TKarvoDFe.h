#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "fiscal/IDonoConfiguracoes.h"
#include "mdfe/model/TiposMDFe.h"

class TConfiguracoes;
class TDFeSSL;

// Log handler: a handler that sets Tratado takes the message over (an error
// is then not raised).
using TDFeGerarLog = std::function<void(const QString& AMensagem, bool& Tratado)>;
// Replaces the HTTP exchange: gets the envelope, URL, MIME type and action and
// returns the response, the HTTP result code and an internal error code
// (non-zero means the exchange failed).
using TDFeTransmit =
    std::function<QByteArray(const QByteArray& AEnvelope, const QString& AURL, const QString& AMimeType,
                             const QString& ASoapAction, int& HttpResultCode, int& InternalErrorCode)>;
// Called after a failed exchange; may set Tratado (drop the error) or Retentar
// (repeat the exchange).
using TDFeTransmitError =
    std::function<void(int HttpResultCode, int InternalErrorCode, const QString& ASoapAction,
                       const QByteArray& AEnvelope, const QString& AURL, bool& Tratado, bool& Retentar)>;

// Base of the document components: configuration, security facade, the
// services address resource with its versioned lookup and redirections, the
// lookup of schema files, file saving, logging and errors.
class TKarvoDFe : public QObject, public IDonoConfiguracoes
{
    Q_OBJECT

public:
    explicit TKarvoDFe(QObject* AParent = nullptr);
    ~TKarvoDFe() override;

    TConfiguracoes& Configuracoes() { return *FConfiguracoes; }
    const TConfiguracoes& Configuracoes() const { return *FConfiguracoes; }
    TDFeSSL& SSL() override { return *FSSL; }

    TDFeGerarLog OnGerarLog;
    TDFeTransmit OnTransmit;
    TDFeTransmitError OnTransmitError;

    // Model name in the resource's sections ("MDFe" for manifests).
    QString GetNomeModeloDFe() const override { return {}; }
    virtual QString GetNameSpaceURI() const { return {}; }
    // Schema name of a service name; empty when the component maps none.
    virtual QString NomeServicoToNomeSchema(const QString& ANomeServico) const;

    // Address of a service for a state and environment, following the Usar
    // redirections. Versao goes in as the requested version and comes out as the
    // version settled on. Raises the resource's messages (missing section,
    // missing address, circular redirection).
    QString LerServicoDeParams(const QString& ModeloDFe, const QString& UF, TpcnTipoAmbiente TipoAmbiente,
                               const QString& NomeServico, double& Versao);
    QString LerServicoDeParams(const QString& ModeloDFe, const QString& UF, TpcnTipoAmbiente TipoAmbiente,
                               const QString& NomeServico, double& Versao, QString& ServicoWSDL,
                               QString& SoapAction);
    double LerVersaoDeParams(const QString& ModeloDFe, const QString& UF, TpcnTipoAmbiente TipoAmbiente,
                             const QString& NomeServico, double VersaoBase);
    QString LerURLDeParams(const QString& ModeloDFe, const QString& UF, TpcnTipoAmbiente TipoAmbiente,
                           const QString& NomeServico, double VersaoBase);
    // Versioned key lookup inside one section (no redirection).
    QString LerServicoChaveDeParams(const QString& NomeSessao, const QString& NomeServico, double& Versao);
    QString LerDeParams(const QString& NomeSessao, const QString& NomeServico, double& Versao)
    {
        return LerServicoChaveDeParams(NomeSessao, NomeServico, Versao);
    }

    // Loads the address resource (once, or again with ARecarregar).
    void LerParamsIni(bool ARecarregar = false);
    bool ParamsCarregados() const { return FParamsCarregados; }
    // Counts the loads of the address resource: what was read from an earlier
    // load is stale once it changes.
    quint64 CargaParams() const { return FCargaParams; }

    // Full path of the XSD file of a schema name for version Versao, falling back
    // to the highest lower version present (Versao then becomes it, 0 when none).
    // Raises when the folder holds no schema file.
    QString LocalizarArquivoSchema(const QString& ANomeSchema, double& Versao);

    // Writes a file (see the folder and declaration rules); false when a log
    // handler took the error, otherwise raises "Erro ao salvar.".
    bool Gravar(const QString& NomeArquivo, const QByteArray& ConteudoXML, const QString& aPath = {},
                bool ConteudoEhUTF8 = true);

    void FazerLog(const QString& Msg, bool& Tratado);
    // Logs "ERRO: " + message and raises EKarvoDFeException unless the log
    // handler took it. Returns only when it was taken.
    void GerarException(const QString& Msg, const std::exception* E = nullptr);

    // Separator of schema names and versions in file names.
    static QString SeparadorVersao() { return QStringLiteral("_v"); }

protected:
    // Takes ownership of the configuration created by the concrete component.
    void DefinirConfiguracoes(std::unique_ptr<TConfiguracoes> AConfiguracoes);

private:
    struct TIni;
    QString NomeArquivoServicos() const;

    std::unique_ptr<TConfiguracoes> FConfiguracoes;
    std::unique_ptr<TDFeSSL> FSSL;
    std::unique_ptr<TIni> FIni;
    bool FParamsCarregados = false;
    quint64 FCargaParams = 0;
    QStringList FListaDeArquivosXSD;
    QString FPathSchemasLista;
};

// Text of a version number as "0.00" with a point.
QString VersaoParaTexto(double AVersao);
