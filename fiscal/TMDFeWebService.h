#pragma once

// The manifest web services: their common base, each service, and the set of
// services the component owns (TWebServices).

#include <memory>

#include <QDateTime>
#include <QString>

#include "fiscal/TDFeWebService.h"
#include "fiscal/TKarvoMDFeTipos.h"
#include "fiscal/TMDFeMensagens.h"
#include "mdfe/model/TMDFe.h"

class TKarvoMDFe;
class TEventoMDFe;
class TRetEventoMDFe;

// Base of the manifest services: the layout selects the address, the status is
// shown on the component while the service runs.
class TMDFeWebService : public TDFeWebService
{
public:
    explicit TMDFeWebService(TKarvoMDFe& AOwner);

    TStatusKarvoMDFe Status() const { return FPStatus; }
    TLayOutMDFe Layout() const { return FPLayout; }

protected:
    TKarvoMDFe& FPMDFe;
    TLayOutMDFe FPLayout = TLayOutMDFe::LayMDFeStatusServico;
    TStatusKarvoMDFe FPStatus = TStatusKarvoMDFe::stMDFeIdle;
    // WSDL name (namespace suffix) and operation (action suffix, with "/").
    QString FPWSDL;
    QString FPOperacao;
    QString FPResultado; // result element of the reply

    void InicializarServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    QString GerarVersaoDadosSoap() override;
    void FinalizarServico() override;
    // Runs the service lookup for the given state and environment.
    void DefinirURLPara(const QString& AUF, TpcnTipoAmbiente AAmbiente, double AVersao);
    // Extracts the result element into RetWS and returns its decoded text.
    QString ExtrairRetorno();
    // The environment code, the state abbreviation and a date-time for the logs.
    static QString TextoDataHora(const QDateTime& ADataHora);
};

class TMDFeStatusServico : public TMDFeWebService
{
public:
    explicit TMDFeStatusServico(TKarvoMDFe& AOwner);
    QString versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    int TMed = 0;
    QDateTime dhRetorno;
    QString xObs;
    void Clear() override;

protected:
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const std::exception&) const override;
};

// Batch reception (switched off by the tax administration in favour of the
// synchronous reception, kept for the batch flow).
class TMDFeRecepcao : public TMDFeWebService
{
public:
    explicit TMDFeRecepcao(TKarvoMDFe& AOwner);
    ~TMDFeRecepcao() override;
    QString Lote() const { return FLote.trimmed(); }
    void SetLote(const QString& AValue) { FLote = AValue; }
    QString Recibo() const { return FRecibo.trimmed(); }
    QString versao;
    TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QDateTime dhRecbto;
    int TMed = 0;
    TretEnvMDFe& RetEnvMDFe() { return *FRetEnvMDFe; }
    void Clear() override;

protected:
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return Lote(); }

private:
    QString FLote;
    QString FRecibo;
    std::unique_ptr<TretEnvMDFe> FRetEnvMDFe;
};

// Synchronous reception: one signed manifest, gzip-compressed and Base64
// encoded, answered at once with its protocol.
class TMDFeRecepcaoSinc : public TMDFeWebService
{
public:
    explicit TMDFeRecepcaoSinc(TKarvoMDFe& AOwner);
    ~TMDFeRecepcaoSinc() override;
    QString Lote() const { return FLote.trimmed(); }
    void SetLote(const QString& AValue) { FLote = AValue; }
    QString versao;
    TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    QString Protocolo;
    QString ChaveMDFe;
    TRetMDFe& RetMDFe() { return *FRetMDFe; }
    void Clear() override;

    // The manifest as it travels: without XML declaration, gzip, Base64.
    static QByteArray CompactarDados(const QByteArray& AXML);

protected:
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    void SalvarEnvio() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    // The key of the manifest sent (the batch number when there is none).
    QString GerarPrefixoArquivo() const override;

private:
    QString FLote;
    QByteArray FXMLEnviado;
    std::unique_ptr<TRetMDFe> FRetMDFe;
};

class TMDFeRetRecepcao : public TMDFeWebService
{
public:
    explicit TMDFeRetRecepcao(TKarvoMDFe& AOwner);
    ~TMDFeRetRecepcao() override;
    QString Recibo;
    QString versao;
    TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int cMsg = 0;
    QString xMsg;
    QString Protocolo;
    QString ChaveMDFe;
    TRetConsReciMDFe& MDFeRetorno() { return *FMDFeRetorno; }
    void Clear() override;
    // Waits, queries and re-queries while the batch is being processed, then
    // attaches the protocols.
    bool Executar() override;

protected:
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return Recibo; }
    void FinalizarServico() override {}

private:
    bool ExecutarConsulta();
    std::unique_ptr<TRetConsReciMDFe> FMDFeRetorno;
};

// One query of a receipt, without waiting and without attaching protocols.
class TMDFeRecibo : public TMDFeWebService
{
public:
    explicit TMDFeRecibo(TKarvoMDFe& AOwner);
    ~TMDFeRecibo() override;
    QString Recibo;
    QString versao;
    TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int cMsg = 0;
    QString xMsg;
    TRetConsReciMDFe& MDFeRetorno() { return *FMDFeRetorno; }
    void Clear() override;

protected:
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;

private:
    std::unique_ptr<TRetConsReciMDFe> FMDFeRetorno;
};

class TMDFeConsulta : public TMDFeWebService
{
public:
    explicit TMDFeConsulta(TKarvoMDFe& AOwner);
    ~TMDFeConsulta() override;
    const QString& MDFeChave() const { return FMDFeChave; }
    // Keeps the digits; raises "Chave "…" inválida." for an invalid key.
    void SetMDFeChave(const QString& AValue);
    QString Protocolo;
    QDateTime DhRecbto;
    QString XMotivo;
    QString versao;
    TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    int cUF = 0;
    QString RetMDFeDFe;
    TProcMDFe protMDFe;
    TRetEventoMDFeCollection procEventoMDFe;
    void Clear() override;

protected:
    void DefinirURL() override;
    QString GerarUFSoap() const override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarPrefixoArquivo() const override { return FMDFeChave; }

private:
    QString FMDFeChave;
    TpcnTipoAmbiente FAmbienteConsulta = TpcnTipoAmbiente::taHomologacao;
};

class TMDFeConsultaMDFeNaoEnc : public TMDFeWebService
{
public:
    explicit TMDFeConsultaMDFeNaoEnc(TKarvoMDFe& AOwner);
    QString CNPJCPF;
    QString versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    TRetInfMDFeCollection InfMDFe;
    void Clear() override;

protected:
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    QString GerarMsgErro(const std::exception&) const override;
};

// Event reception: sends the single event of the component's event list.
class TMDFeEnvEvento : public TMDFeWebService
{
public:
    TMDFeEnvEvento(TKarvoMDFe& AOwner, TEventoMDFe& AEvento);
    ~TMDFeEnvEvento() override;
    int idLote = 0;
    int cStat = 0;
    QString xMotivo;
    TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taHomologacao;
    TRetEventoMDFe& EventoRetorno() { return *FEventoRetorno; }
    // The message formed when the event failed its schemas (the sending goes
    // on; the reply decides).
    const QString& ErroValidacao() const { return FErroValidacao; }
    void Clear() override;

    // The processed event from the signed request and one result of the reply.
    static QByteArray MontarProcEvento(const QString& AVersao, const QString& ANamespace,
                                       const QString& AInfEvento, const QString& ASignedInfo,
                                       const QString& ASignatureValue, const QString& AKeyInfo,
                                       const QString& ARetInfEvento);

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgLog() const override;
    // The key of the event's manifest (the batch number when there is none).
    QString GerarPrefixoArquivo() const override;
    QString PastaArquivos() const override;
    bool RequisicaoEhUTF8() const override { return true; }

private:
    TEventoMDFe& FEvento;
    std::unique_ptr<TRetEventoMDFe> FEventoRetorno;
    QString FCNPJ;
    QString FErroValidacao;
};

// Distribution of documents: those in which CNPJCPF is an interested party,
// after ultNSU (or the one of NSU), at most 50 a reply.
class TDistribuicaoDFe : public TMDFeWebService
{
public:
    // One document of the reply: its docZip uncompressed.
    struct TDocumento
    {
        QString NSU;
        QString schema; // "procMDFe_v3.00.xsd", "procEventoMDFe_v3.00.xsd"...
        QByteArray XML;
    };

    explicit TDistribuicaoDFe(TKarvoMDFe& AOwner);
    QString CNPJCPF;
    QString ultNSU;
    QString NSU;
    int cStat = 0;
    QString xMotivo;
    // Of the reply: the last NSU it reached, the largest the party has, and
    // the documents (137: none).
    QString ultNSURetorno;
    QString maxNSU;
    QList<TDocumento> Documentos;
    void Clear() override;

protected:
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString GerarMsgErro(const std::exception&) const override;
};

// Posts a caller-supplied XML to a caller-supplied address and action.
class TMDFeEnvioWebService : public TMDFeWebService
{
public:
    explicit TMDFeEnvioWebService(TKarvoMDFe& AOwner);
    QString XMLEnvio;
    QString URLEnvio;
    QString SoapActionEnvio;
    QString RetornoWSEnvio;
    void Clear() override;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
};

// The services of the manifest component.
class TWebServices
{
public:
    explicit TWebServices(TKarvoMDFe& AOwner);
    ~TWebServices();
    TWebServices(const TWebServices&) = delete;
    TWebServices& operator=(const TWebServices&) = delete;

    TMDFeStatusServico& StatusServico() { return *FStatusServico; }
    TMDFeRecepcao& Enviar() { return *FEnviar; }
    TMDFeRecepcaoSinc& EnviarSinc() { return *FEnviarSinc; }
    TMDFeRetRecepcao& Retorno() { return *FRetorno; }
    TMDFeRecibo& Recibo() { return *FRecibo; }
    TMDFeConsulta& Consulta() { return *FConsulta; }
    TMDFeEnvEvento& EnvEvento() { return *FEnvEvento; }
    TMDFeConsultaMDFeNaoEnc& ConsMDFeNaoEnc() { return *FConsMDFeNaoEnc; }
    TDistribuicaoDFe& DistribuicaoDFe() { return *FDistribuicaoDFe; }
    TMDFeEnvioWebService& EnvioWebService() { return *FEnvioWebService; }

    // Batch flow: sends the list as batch ALote and waits for the protocols.
    bool Envia(const QString& ALote);
    bool Envia(qint64 ALote) { return Envia(QString::number(ALote)); }
    // Synchronous flow: sends the single manifest and attaches its protocol.
    bool EnviaSincrono(const QString& ALote);
    bool ConsultaMDFeNaoEnc(const QString& ACNPJCPF);

private:
    TKarvoMDFe& FOwner;
    std::unique_ptr<TMDFeStatusServico> FStatusServico;
    std::unique_ptr<TMDFeRecepcao> FEnviar;
    std::unique_ptr<TMDFeRecepcaoSinc> FEnviarSinc;
    std::unique_ptr<TMDFeRetRecepcao> FRetorno;
    std::unique_ptr<TMDFeRecibo> FRecibo;
    std::unique_ptr<TMDFeConsulta> FConsulta;
    std::unique_ptr<TMDFeEnvEvento> FEnvEvento;
    std::unique_ptr<TMDFeConsultaMDFeNaoEnc> FConsMDFeNaoEnc;
    std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
    std::unique_ptr<TMDFeEnvioWebService> FEnvioWebService;
};
