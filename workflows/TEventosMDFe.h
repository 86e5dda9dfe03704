#pragma once

#include <functional>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include "fiscal/TEventoMDFe.h"

class TdtmMDFE;

// The highest sequence each event type may reach on one manifest (one place,
// so that a change of the rules is one edit); 0 for the types the program
// does not send.
int LimiteSequenciaEvento(TpcnTpEvento aTipo);
// "Limite de eventos deste tipo atingido para o MDF-e (máximo %d)."
QString MensagemLimiteSequencia(TpcnTpEvento aTipo);

// One NF-e of a DF-e inclusion: its key and unloading municipality.
struct TNFeInclusao
{
    QString Chave;
    int cMunDescarga = 0;
    QString xMunDescarga;
};

// The events registered on a manifest after its approval, besides the
// cancellation and the closing of the data module: driver inclusion (110114),
// DF-e inclusion (110115), payment of the transport operation (110116) and
// change of the payment (110118) by the emitter, on its approved manifest
// given by the processed XML (XML_STRING_PROTOCOLO); confirmation of the
// service (110117) as contracting party and closing as owner of the traction
// vehicle (110112 with indEncPorTerceiro) on another company's manifest given
// by its key and protocol.
//
// Each operation checks what it is given (EKarvoDataException with the
// message to show, nothing sent), computes the next sequence of the type
// (refused above LimiteSequenciaEvento), asks the question through the data
// module's interaction (false returned on No), sends the event and stores
// its rows in one transaction. A refusal raises the operation's lead line
// with the code and reason; nothing is stored. A duplicate (631) of an own
// event consults the manifest, which imports the events the authorizer holds,
// and raises the reason followed by the advice to confirm again; a duplicate
// of a confirmation takes the next number, up to the type's limit. A
// registered event whose rows cannot be stored raises "Ocorreram erros ao
// gravar o evento no banco de dados" (own events: the next consultation
// imports it) or, for another company's manifest, the event's protocol to
// be kept.
class TEventosMDFe
{
public:
    explicit TEventosMDFe(TdtmMDFE& aDtm) : FDtm(aDtm) {}

    bool IncluirCondutor(const QByteArray& aXmlMDFe, const QString& axNome, const QString& aCPF);
    bool IncluirDFe(const QByteArray& aXmlMDFe, int acMunCarrega, const QString& axMunCarrega,
                    const QList<TNFeInclusao>& aNFe);
    bool InformarPagamento(const QByteArray& aXmlMDFe, int aqtdViagens, int anroViagem,
                           const TinfPagCollection& aPagamentos);
    bool AlterarPagamento(const QByteArray& aXmlMDFe, const TinfPagCollectionItem& aPagamento);
    bool ConfirmarServico(const QString& aChave, const QString& aProtocolo);
    // aUF "EX" closes abroad (99 / 9999999).
    bool EncerrarComoProprietario(const QString& aChave, const QString& aProtocolo, const QDate& adtEnc,
                                  const QString& aUF, int acMun, const QString& axMun);

    // The event last registered: its sequence and protocol.
    int Sequencia() const { return FSequencia; }
    const QString& Protocolo() const { return FProtocolo; }

private:
    struct TEventoEmitente
    {
        TpcnTpEvento Tipo;
        QString TIPO;
        QString Pergunta;
        QString Titulo;
        QString Erro;
        QString Observacao;
        QVariant MunicipioCarrega;
        std::function<void(TDetEvento&)> Detalhe;
        std::function<void(int, int)> Linhas; // further rows (number, series)
    };
    bool EnviarEmitente(const QByteArray& aXmlMDFe, const TEventoEmitente& aEvento);
    bool EnviarTerceiro(const QString& aChave, const QString& aProtocolo, TpcnTpEvento aTipo,
                        const QString& aTIPO, const QString& aPergunta, const QString& aTitulo,
                        const QString& aErro, const QString& aObservacao,
                        const std::function<void(TDetEvento&)>& aDetalhe);
    // Sends the prepared event; the first result, or throws.
    void Enviar(int aLote, const QString& aErro);

    TdtmMDFE& FDtm;
    int FSequencia = 0;
    QString FProtocolo;
};
