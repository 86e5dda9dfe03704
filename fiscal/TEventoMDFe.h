#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include "mdfe/model/TColecao.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/model/TiposMDFe.h"
#include "mdfe/xml/EKarvoDFeException.h"

class TGerador;
class TLeitor;

// Event types of every fiscal document kind, in the order of their codes table.
enum class TpcnTpEvento : std::uint8_t
{
    teNaoMapeado,
    teCCe,
    teCancelamento,
    teManifDestConfirmacao,
    teManifDestCiencia,
    teManifDestDesconhecimento,
    teManifDestOperNaoRealizada,
    teEncerramento,
    teEPEC,
    teInclusaoCondutor,
    teMultiModal,
    teRegistroPassagem,
    teRegistroPassagemBRId,
    teEPECNFe,
    teRegistroCTe,
    teRegistroPassagemNFeCancelado,
    teRegistroPassagemNFeRFID,
    teCTeCancelado,
    teMDFeCancelado,
    teVistoriaSuframa,
    tePedProrrog1,
    tePedProrrog2,
    teCanPedProrrog1,
    teCanPedProrrog2,
    teEventoFiscoPP1,
    teEventoFiscoPP2,
    teEventoFiscoCPP1,
    teEventoFiscoCPP2,
    teRegistroPassagemNFe,
    teConfInternalizacao,
    teCTeAutorizado,
    teMDFeAutorizado,
    tePrestDesacordo,
    teGTV,
    teMDFeAutorizado2,
    teNaoEmbarque,
    teMDFeCancelado2,
    teMDFeAutorizadoComCTe,
    teRegPasNfeProMDFe,
    teRegPasNfeProMDFeCte,
    teRegPasAutMDFeComCte,
    teCancelamentoMDFeAutComCTe,
    teAverbacaoExportacao,
    teAutCteComplementar,
    teCancCteComplementar,
    teCTeSubstituicao,
    teCTeAnulacao,
    teLiberacaoEPEC,
    teLiberacaoPrazoCanc,
    teAutorizadoRedespacho,
    teautorizadoRedespIntermed,
    teAutorizadoSubcontratacao,
    teautorizadoServMultimodal,
    teInclusaoDFe,
    tePagamentoOperacao,
    teConfirmaServMDFe,
    teAlteracaoPagtoServMDFe,
    teEncerramentoFisco,
};

inline constexpr int QuantidadeTpEvento = 58;

// The six-character code that tpEvento and the event identifier carry.
QString TpEventoToStr(TpcnTpEvento AValue);
// The type of a code, compared without letter case; teNaoMapeado when unknown.
// The manifest's own codes are compared first, so a code that other document
// kinds share (110115) gives the manifest event.
TpcnTpEvento StrToTpEvento(const QString& ACodigo);
// Name of the event's folder: the enumerator's name without "te", capitalised.
QString TpEventoToDescPasta(TpcnTpEvento AValue);
// Name of the enumerator ("teCancelamento").
QString TpEventoNome(TpcnTpEvento AValue);

// Error of the event list's own operations.
class EventoException : public EKarvoDFeException
{
public:
    using EKarvoDFeException::EKarvoDFeException;
};

// NF-e included in a manifest by a DF-e inclusion event.
struct TinfDocInclusaoCollectionItem
{
    int cMunDescarga = 0; // IBGE code of the unloading municipality
    QString xMunDescarga;
    QString chNFe;
};
using TinfDocInclusaoCollection = TColecao<TinfDocInclusaoCollectionItem>;

// Trips covered by a payment of the transport operation.
struct TinfViagens
{
    int qtdViagens = 0; // total number of trips paid
    int nroViagem = 0;  // reference number of this manifest's trip
};

// Details of an event; only the fields of its type are written. Copies are
// deep (the lists of documents and payments included).
struct TDetEvento
{
    TDetEvento() = default;
    TDetEvento(const TDetEvento& AOutro);
    TDetEvento& operator=(const TDetEvento& AOutro);
    TDetEvento(TDetEvento&&) noexcept = default;
    TDetEvento& operator=(TDetEvento&&) noexcept = default;
    ~TDetEvento() = default;

    QString descEvento;
    QString nProt;
    QDate dtEnc;
    int cUF = 0;
    int cMun = 0;
    TIndicador indEncPorTerceiro = TIndicador::tiNao; // closing by the vehicle's owner
    QString xJust;
    QString xNome;
    QString CPF;
    int cMunCarrega = 0; // DF-e inclusion: loading municipality
    QString xMunCarrega;
    TinfDocInclusaoCollection infDoc;
    TinfViagens infViagens;   // payment of the operation
    TinfPagCollection infPag; // payment and change of payment
};

// Copies one payment with its components, instalments and bank data.
void CopiarInfPag(const TinfPagCollectionItem& AOrigem, TinfPagCollectionItem& ADestino);

// One event of a manifest.
class TInfEvento
{
public:
    QString Id;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    QString CNPJCPF;
    QString chMDFe;
    QDateTime dhEvento;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    QString versaoEvento;
    TDetEvento detEvento;

    // Code of the receiving body; while it is 0 the state code in the first two
    // digits of the key.
    int cOrgao() const;
    void setcOrgao(int AValue) { FcOrgao = AValue; }
    // Plain description written as descEvento; empty for unlisted types.
    QString DescEvento() const;
    // Code of tpEvento.
    QString TipoEvento() const;
    // Upper-case description of a type for reports; "Não Definido" when unlisted.
    static QString DescricaoTipoEvento(TpcnTpEvento ATipo);

private:
    int FcOrgao = 0;
};

// Registration result of one event.
struct TRetInfEvento
{
    QString Id;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    QString chMDFe;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    QDateTime dhRegEvento;
    QString nProt;
    QByteArray XML;
    QString NomeArquivo;
};

struct TInfEventoCollectionItem
{
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
};

struct TRetInfEventoCollectionItem
{
    TRetInfEvento RetInfEvento;
};

// A parsed event reply, or a stored event or processed event. Reading never
// throws: a failure returns false and keeps what was read until then.
class TRetEventoMDFe
{
public:
    TRetEventoMDFe();
    ~TRetEventoMDFe();
    TRetEventoMDFe(const TRetEventoMDFe&) = delete;
    TRetEventoMDFe& operator=(const TRetEventoMDFe&) = delete;

    TLeitor& Leitor() { return *FLeitor; }
    int idLote = 0;
    QString versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo;
    TInfEvento InfEvento;
    TSignature signature;
    TColecao<TRetInfEventoCollectionItem> retEvento;
    QByteArray XML;

    // Parses Leitor().Arquivo().
    bool LerXml();

private:
    std::unique_ptr<TLeitor> FLeitor;
};

struct TRetEventoMDFeCollectionItem
{
    TRetEventoMDFeCollectionItem();
    ~TRetEventoMDFeCollectionItem();
    std::unique_ptr<TRetEventoMDFe> RetEventoMDFe;
};
using TRetEventoMDFeCollection = TColecao<TRetEventoMDFeCollectionItem>;

// The component's event list and the writer of the event XML. Only the first
// event is written: the tax administration takes one event per message.
class TEventoMDFe
{
public:
    TEventoMDFe();
    ~TEventoMDFe();
    TEventoMDFe(const TEventoMDFe&) = delete;
    TEventoMDFe& operator=(const TEventoMDFe&) = delete;

    TGerador& Gerador() { return *FGerador; }
    int idLote = 0;
    TColecao<TInfEventoCollectionItem> Evento;
    QString Versao;

    // Copies the items of another list.
    void AssignEventos(const TColecao<TInfEventoCollectionItem>& AOrigem);

    // Writes the first event into Gerador().ArquivoFormatoXML and stores its
    // identifier; true when no alert was raised. Bad data never throws.
    bool GerarXML();
    // Reads a stored event or processed event and appends one item.
    bool LerXML(const QString& CaminhoArquivo);
    bool LerXMLFromString(const QString& AXML);
    // Reads a whole event document that comes from outside the program, after
    // checking it as XML (ConferirDocumentoMDFe: well formed, an eventoMDFe or
    // procEventoMDFe of the MDF-e namespace whose signed infEvento is the only
    // one of its eventoMDFe and the first of the document). Throws
    // EKarvoDFeException with the reason when the document is refused.
    bool LerDocumento(const QByteArray& ADocumento);
    // Fills the list from an INI text (sections EVENTO and EVENTO001...).
    bool LerFromIni(const QString& AIniString);
    // File name of the first event's request; throws EventoException for types
    // the manifest cannot send.
    QString ObterNomeArquivo(TpcnTpEvento tpEvento) const;

    // Identifier of an event: "ID" + type code + key (letters kept, upper
    // case) + sequence (2+ digits): 54 characters, 55 from the sequence 100 on.
    static QString GerarIdEvento(const TInfEvento& AEvento);

private:
    void GerarSignature(const TSignature& ASignature);
    std::unique_ptr<TGerador> FGerador;
};
