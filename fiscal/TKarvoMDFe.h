#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "fiscal/TKarvoDFe.h"
#include "fiscal/TKarvoMDFeTipos.h"
#include "mdfe/model/TMDFe.h"

class QIODevice;
class TConfiguracoesMDFe;
class TEventoMDFe;
class TKarvoMDFe;
class TMDFeR;
class TMDFeW;
class TWebServices;

// What the component asks of its printing component. The printing library
// implements it (the component never depends on printing); the component does
// not own it.
class IDAMDFe
{
public:
    virtual ~IDAMDFe() = default;
    // Prints the given manifest, or every manifest of the component's list.
    virtual void ImprimirDAMDFe(const TMDFe* AMDFe = nullptr) = 0;
    virtual void ImprimirDAMDFePDF(const TMDFe* AMDFe = nullptr) = 0;
};

// True when the schema package in `pastaSchemas` lets the emitter of CNPJ
// `cnpjEmitente` issue: always for a CNPJ without letters (or a CPF); for one
// with letters, only when the pattern of the manifest's Id attribute in
// mdfeTiposBasico_v3.00.xsd takes letters in the issuer's positions of the
// key. False when that file or pattern cannot be read.
bool EmitenteAceitoPeloPacoteDeSchemas(const QString& pastaSchemas, const QString& cnpjEmitente);

// One manifest of the component's list, with its own model, writer and reader.
class Manifesto
{
public:
    explicit Manifesto(TKarvoMDFe& AOwner);
    ~Manifesto();
    Manifesto(const Manifesto&) = delete;
    Manifesto& operator=(const Manifesto&) = delete;

    TMDFe& MDFe() { return *FMDFe; }
    const TMDFe& MDFe() const { return *FMDFe; }
    TMDFeW& Writer() { return *FWriter; }
    TMDFeR& Reader() { return *FReader; }

    const QByteArray& XMLOriginal() const { return FXMLOriginal; }
    void SetXMLOriginal(const QByteArray& AValue);
    // Signs first when the signed text is still empty.
    QByteArray XMLAssinado();
    const QString& NomeArq() const { return FNomeArq; }
    void SetNomeArq(const QString& AValue) { FNomeArq = AValue; }
    const QString& Alertas() const { return FAlertas; }
    const QString& ErroValidacao() const { return FErroValidacao; }
    const QString& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
    const QString& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }

    QString NumID() const;
    int cStat() const;
    QString Msg() const;
    bool Confirmado() const;
    bool Processado() const;
    bool Cancelado() const;

    QByteArray GerarXML();
    // Refuses (EKarvoMDFeException) an emitter whose CNPJ holds letters while
    // the installed schema package's manifest identifier admits digits only,
    // before anything is generated or signed.
    void Assinar();
    // Raises EKarvoMDFeException with the modal or manifest failure.
    void Validar();
    bool ValidarRegrasdeNegocios();
    bool LerXML(const QByteArray& AXML);
    bool GravarXML(const QString& NomeArquivo = {}, const QString& PathArquivo = {});
    QString CalcularNomeArquivoCompleto(QString NomeArquivo = {}, QString PathArquivo = {}) const;
    void Imprimir();
    void ImprimirPDF();

private:
    TKarvoMDFe& FOwner;
    std::unique_ptr<TMDFe> FMDFe;
    std::unique_ptr<TMDFeW> FWriter;
    std::unique_ptr<TMDFeR> FReader;
    QByteArray FXMLOriginal;
    QByteArray FXMLAssinado;
    QString FNomeArq;
    QString FAlertas;
    QString FErroValidacao;
    QString FErroValidacaoCompleto;
    QString FErroRegrasdeNegocios;
};

// The component's list of manifests; it owns its items.
class TManifestos
{
public:
    explicit TManifestos(TKarvoMDFe& AOwner);
    ~TManifestos();
    TManifestos(const TManifestos&) = delete;
    TManifestos& operator=(const TManifestos&) = delete;

    void Clear() { FItens.clear(); }
    Manifesto& Add();
    Manifesto& Items(int i) { return *FItens.at(static_cast<std::size_t>(i)); }
    Manifesto& GetItem(int i) { return Items(i); }
    Manifesto& operator[](int i) { return Items(i); }
    int Count() const { return static_cast<int>(FItens.size()); }

    void GerarMDFe();
    void Assinar();
    void Validar();
    bool LoadFromString(const QByteArray& AXMLString, bool AGerarMDFe = false);
    // Each manifest read from the file keeps the file as its NomeArq.
    bool LoadFromFile(const QString& CaminhoArquivo, bool AGerarMDFe = false);
    bool LoadFromStream(QIODevice& AStream, bool AGerarMDFe = false);
    void Imprimir();
    void ImprimirPDF();

private:
    TKarvoMDFe& FOwner;
    std::vector<std::unique_ptr<Manifesto>> FItens;
};

// The manifest component: configuration, manifest list, event list, web
// services and security facade, and the operations that reach the tax
// administration. Every failure raises EKarvoMDFeException (or the base
// EKarvoDFeException of the framework) with the message to show.
class TKarvoMDFe : public TKarvoDFe
{
    Q_OBJECT

public:
    explicit TKarvoMDFe(QObject* AParent = nullptr);
    ~TKarvoMDFe() override;

    TConfiguracoesMDFe& Configuracoes();
    TManifestos& Manifestos() { return *FManifestos; }
    TEventoMDFe& EventoMDFe() { return *FEventoMDFe; }
    TWebServices& WebServices() { return *FWebServices; }

    // Printing component (not owned); nullptr when none.
    IDAMDFe* DAMDFE() const { return FDAMDFE; }
    void SetDAMDFE(IDAMDFe* AValue) { FDAMDFE = AValue; }

    // Enviar sends through the synchronous reception (the only one the tax
    // administration runs today) unless the batch flow is asked for here.
    bool EnvioSincrono() const { return FEnvioSincrono; }
    void SetEnvioSincrono(bool AValue) { FEnvioSincrono = AValue; }

    TStatusKarvoMDFe Status() const { return FStatus; }
    void SetStatus(TStatusKarvoMDFe AValue);
    std::function<void(TKarvoMDFe&)> OnStatusChange;

    QString GetNomeModeloDFe() const override;
    QString GetNameSpaceURI() const override;
    QString NomeServicoToNomeSchema(const QString& ANomeServico) const override;

    static bool cStatConfirmado(int AValue);
    static bool cStatProcessado(int AValue);
    static bool cStatCancelado(int AValue);

    static TSchemaMDFe IdentificaSchema(const QString& AXML);
    static TSchemaMDFe IdentificaSchemaModal(const QString& AXML);
    QString GerarNomeArqSchema(TLayOutMDFe ALayOut, double VersaoServico);
    QString GerarNomeArqSchemaModal(const QString& AXML, double VersaoServico);
    QString GerarNomeArqSchemaEvento(TSchemaMDFe ASchemaEventoMDFe, double VersaoServico);

    QString LerVersaoDeParams(TLayOutMDFe LayOutServico);
    void LerServicoDeParams(TLayOutMDFe LayOutServico, double& Versao, QString& URL);
    // The configured layout version as a number (1.00 or 3.00).
    double VersaoDFNumero();
    // Address of the QR-code consultation page for the configured state and
    // environment: the resource's URL-QRCode key, or the writer's built-in one.
    QString URLQRCode();

    // AAssinar false sends the manifest as loaded (already signed).
    bool Enviar(const QString& ALote, bool Imprimir = true, bool AAssinar = true);
    bool Enviar(qint64 ALote, bool Imprimir = true) { return Enviar(QString::number(ALote), Imprimir); }
    bool Consultar(const QString& AChave = {});
    bool EnviarEvento(int idLote);
    bool ConsultarMDFeNaoEnc(const QString& ACNPJCPF);
    bool Cancelamento(const QString& AJustificativa, int ALote = 0);

    using TKarvoDFe::LerServicoDeParams;
    using TKarvoDFe::LerVersaoDeParams;

private:
    std::unique_ptr<TManifestos> FManifestos;
    std::unique_ptr<TEventoMDFe> FEventoMDFe;
    std::unique_ptr<TWebServices> FWebServices;
    IDAMDFe* FDAMDFE = nullptr;
    bool FEnvioSincrono = true;
    TStatusKarvoMDFe FStatus = TStatusKarvoMDFe::stMDFeIdle;
    struct
    {
        QString Sessao;
        double Versao = 0;
        quint64 Carga = 0;
        QString URL;
    } FURLQRCode; // the last answer of URLQRCode
};
