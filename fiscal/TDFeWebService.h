#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

class TKarvoDFe;

// Base of every web service. Executar runs the fixed life cycle: prepare,
// address, service and action, data message, envelope, save the request, send,
// interpret, save the response, finish. A failure anywhere after the
// preparation is raised through the owner with the service's error text, a CR
// LF and the cause's message. An object is reused for the next call: Clear
// resets it.
class TDFeWebService
{
public:
    explicit TDFeWebService(TKarvoDFe& AOwner);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    QString SoapVersion;
    QString SoapEnvelopeAtributtes;
    QString HeaderElement;
    QString BodyElement;
    QString Servico;
    QString SoapAction;
    QString MimeType;
    QString VersaoServico;
    QByteArray DadosMsg;
    QByteArray EnvelopeSoap;
    QByteArray RetornoWS;
    QByteArray RetWS;
    QString ArqEnv;
    QString ArqResp;
    QString Msg;
    QString URL;

    virtual void Clear();
    // True when the reply means success for this service; raises on failure of
    // the exchange (see the class comment).
    virtual bool Executar();

    // Name of the class, used in the framework's messages.
    const QString& NomeClasse() const { return FNomeClasse; }

    // Content of the first element named AElemento (case-insensitive, any
    // attributes, also prefixed "ns2:") up to its end tag; empty when absent.
    static QByteArray SepararDados(const QByteArray& ATexto, const QString& AElemento);
    // The extracted result as text for the reply readers: UTF-8 decoded, with the
    // XML entities and the named entities of the Portuguese letters replaced.
    static QString DecodificarRetorno(const QByteArray& ARetWS);
    // The envelope's text built from the properties (no line breaks).
    QString MontarEnvelope() const;

protected:
    TKarvoDFe& FPOwner;
    QString FNomeClasse;

    virtual void GerarLog(const QString& AMsg, bool AExibir = false);
    virtual void GerarException(const QString& AMsg, const std::exception* E = nullptr);
    virtual void InicializarServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void DefinirEnvelopeSoap();
    virtual void SalvarEnvio();
    virtual void EnviarDados();
    virtual bool TratarResposta();
    virtual void SalvarResposta();
    virtual void FinalizarServico();
    virtual QString GetUrlWsd() const;
    virtual void AssinarDados(const QByteArray& AXML, const QString& docElement, const QString& infElement,
                              const QString& MsgErro);
    virtual QString GerarMsgLog() const { return {}; }
    virtual QString GerarMsgErro(const std::exception&) const { return {}; }
    virtual QString GerarCabecalhoSoap();
    virtual QString GerarVersaoDadosSoap();
    virtual QString GerarUFSoap() const;
    virtual QString GerarPrefixoArquivo() const;
    // Name of a saved request or response of the current exchange: the
    // prefix (the document's key where the service has one), then a suffix
    // drawn once per exchange (time to the millisecond and a random part), so
    // that stations exchanging at the same moment never overwrite each
    // other's files and the request and response of one exchange pair up;
    // then aTipo ("env-sinc", "rec-sinc-soap"...) and ".xml".
    QString NomeArquivoTroca(const QString& aTipo) const;
    // Folder of the saved request and response; empty means PathSalvar.
    virtual QString PastaArquivos() const { return {}; }
    virtual bool RequisicaoEhUTF8() const;

private:
    [[noreturn]] void NaoImplementado(const QString& AOperacao) const;

    QString FSufixoArquivo;
};
