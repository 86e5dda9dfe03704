#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include "mdfe/xml/TTimeZoneConf.h"

class IInteracaoMDFe;
class Manifesto;
class RecordSet;
class TConfiguracoesMDFe;
class TKarvoMDFe;
class TKarvoMDFeDAMDFeRL;
class TEmitenteClass;
class TProtecaoDados;
class TMDFe;
class TMDFEclass;
class TReservaMDFe;
class TSchemaAdapter;
class TdtmDefault;
class QSqlDatabase;
struct TRetInfEvento;
struct TinfPagCollectionItem;

// The data module of the manifests of the current company.
//
// Editing family (tab...): one manifest and every child row, cached and
// saved at once through the schema adapter schMDFE. Each child follows its
// master on the link columns, takes them when a row is inserted and follows a
// changed manifest key in the cache; the database cascades deletes and key
// changes. Opening tabMDFE opens the whole family and the municipality
// lists; closing it closes them.
//
// Reading family (qry...): one stored manifest, its company and
// configuration rows and every child row, opened together with qryMDFE and
// never modified.
//
// Every record set works on the current company: its parameter ID_EMPRESA is
// bound just before it opens and is never taken from the caller. Every value
// reaches the database as a bound parameter.
//
// Errors: the series check, the new-row defaults and the before-store rules
// throw EKarvoDataException with the message to show (the row stays in
// insert or edit state); database errors while saving are shown through
// TdtmDefault::TratarErro.
class TdtmMDFE : public QObject
{
    Q_OBJECT

public:
    // Mail settings of the company. Nothing is sent by the program; they are
    // kept for the mail component, the password in clear in memory only.
    struct TConfiguracaoEmail
    {
        QString Host;
        QString Porta;
        QString Usuario;
        QString Senha;
        bool SSL = false;
        bool TLS = true;
        bool TextoPuro = true;
        int Tentativas = 3;
        QString CharSet = QStringLiteral("UTF-8");
    };

    // None of the objects is owned; all must outlive the module. aProtecao
    // turns the stored passwords back into clear text; aPastaAplicacao holds
    // the SCHEMAS and DOCUMENTOS folders.
    TdtmMDFE(TdtmDefault* aDtmDefault, TEmitenteClass* aEmitente, const TProtecaoDados* aProtecao,
             const QString& aPastaAplicacao, QObject* aParent = nullptr);
    ~TdtmMDFE() override;

    // Folders of the application folder handed to the component, each ending
    // with a separator.
    QString PastaSchemas() const;
    QString PastaDocumentos() const;
    QString PastaPDF() const;
    QString PastaArquivos() const;
    QString PastaTMP() const;

    // Prepares aConfiguracoes for the current company: creates the PDF,
    // ARQUIVOS and TMP folders, sets the fixed settings (the portable
    // OpenSSL/xmlsec security back-ends of this platform) and those of the
    // company's configuration row of model 58, its passwords in clear in
    // memory only; fills EmailConfig and PathPDF. qryCERTIFICADO_CONFIG is
    // closed again, also on failure. Throws EKarvoDataException on a database
    // error or a password that cannot be read back.
    void Configurar(TConfiguracoesMDFe& aConfiguracoes);
    const TConfiguracaoEmail& EmailConfig() const { return FEmail; }

    // --- date-times of the manifests ---
    // Every date-time of a manifest is written, stored and shown in the zone
    // of the company's configuration row (TIME_ZONE_MODO: 0 the machine's, 1
    // by the company's state, 2 TIME_ZONE_MANUAL), whatever the machine's
    // zone. The TIMESTAMP columns (DATAHORA_EMISSAO, XML_PROCOCOLO_DATAHORA,
    // XML_CANC_DATAHORA, DTHR_EVENTO, DTHR_PROTOCOLO...) hold bare clock times
    // of that zone; the stored documents carry the same instants with their
    // offset.
    // The company's setting, read fresh from its row (the machine's zone
    // when the company has no row). Throws EKarvoDataException on a database error.
    TTimeZoneConf FusoHorario();
    // The state by which the zone is found: the current company's.
    QString UFFusoHorario() const;
    // The present moment as a bare clock of the company's zone: the default
    // of a new manifest's date-times.
    QDateTime AgoraNoFuso();
    // A date-time typed or stored (bare clock) or read from a document or the
    // authorizer (instant) as the bare clock to store and show.
    QDateTime RelogioNoFuso(const QDateTime& aDataHora);
    // The offset ("-03:00") of a stored or typed clock, to show beside it.
    QString SufixoNoFuso(const QDateTime& aRelogio);

    // --- the manifest component and the transactions with the tax administration ---
    TKarvoMDFe& KarvoMDFe() const { return *FKarvoMDFe; }
    // The DAMDFE printing component linked to the component. Enviar prints an
    // approved manifest through it only when a viewer (the desktop's printer
    // dialog and preview) is installed in it: without one, as on the command
    // line, nothing goes to a printer unasked.
    TKarvoMDFeDAMDFeRL& DAMDFE() const { return *FDAMDFE; }
    // Where messages, questions and progress go; not owned. Without one,
    // messages are dropped and every question is answered Yes.
    void SetInteracao(IInteracaoMDFe* aInteracao) { FInteracao = aInteracao; }
    IInteracaoMDFe* Interacao() const { return FInteracao; }

    // Configurar on the component's own configuration; the application's
    // certificate store is the CERTIFICADOS folder of the application folder.
    void Configurar();
    // Reads manifest vID of series vID_SERIE of the current company and
    // appends it to the component's list, then generates the XML of the list.
    // Throws EKarvoDataException "MDF-e não encontrado na base de dados, por
    // favor tente novamente!" (list unchanged) when there is no such row;
    // errors of the XML generation propagate.
    void GerarMDFE(int vID, int vID_SERIE);
    // Issues the single manifest of the list (after Configurar, an emptied
    // list and GerarMDFE). Signing and validation errors propagate before
    // anything is written; afterwards the key and the signed XML are stored
    // (the row must be open: EKarvoOperacaoRecusada otherwise, or when
    // another station is writing it) and every outcome of the transmission
    // is shown to the user. An approval (100, or 150 out of time) is stored
    // as state "E"; when the transmission failed in a way that may have
    // reached the tax administration, or was refused as a duplicate, the key
    // is consulted first and an approval found there is stored the same way.
    // A refusal is stored as the row's status; a transmission whose outcome
    // stays unknown leaves the row pending (EnvioPendente) and the message
    // says that a consultation settles it. The approval is stored before the
    // DAMDFE is printed; a printing failure is shown after the success and
    // loses nothing.
    void Enviar();
    // Issues the manifest in the list (GerarMDFE) in off-line contingency:
    // issue form 2 and the issue time now, signed (with the QR-code
    // signature), validated and stored with state "P" (updContingencia). A
    // failed signature or validation leaves the row as it was. Then the
    // DAMDFE is printed (previewed when MostrarPreview; only where a viewer
    // is set) and the deadline shown. Returns the deadline of its
    // transmission (the issue time plus 168 hours).
    // Before that, a normal sending of the row whose outcome nobody saw
    // (signed XML stored, no status) is consulted: approved, it is stored as
    // such ("E"), the person told, and nothing is issued (an invalid date is
    // returned); not held (217), it is forgotten; otherwise (no answer, another
    // status) it is kept as the earlier attempt (XML_CHAVE_ANTERIOR,
    // XML_STRING_ANTERIOR), settled at the later transmission.
    QDateTime EmitirContingencia();
    // True after an Enviar of an open manifest that got no verdict and was
    // not received by the tax administration (the consultation that followed
    // answered 217), or whose service was stopped (108, 109): the case in which
    // the emission in contingency may be offered to the person.
    bool ContingenciaIndicada() const { return FContingenciaIndicada; }
    // Checks the stored manifest vID / vID_SERIE of the current company
    // against today's rules before it is sent (Enviar runs it first): a
    // listed CT-e or NF-e key more than six months before today is refused
    // (EKarvoDataException with the message); one of exactly six months is
    // asked about through the interaction (title "Atenção"), and false is
    // returned when the answer is No. Opens the reading family on the
    // manifest again (what is stored now).
    bool ConferirRegrasRodoviario(int vID, int vID_SERIE);
    // Inserts the event row of the last event sending (the first result of
    // its reply) for manifest vID / vID_SERIE: SEQUENCIA is the sequence of
    // the event sent, ID_MUNICIPIO_CARREGA vMunicipioCarrega (null when not
    // given). Returns the ID_MDFE_EVENTO written, which SalvarEventoDFe
    // takes; database errors throw EKarvoDataException.
    int SalvarEvento(int vID, int vID_SERIE, const QString& vTipo, const QString& vJustificativa,
                     const QDateTime& vDataHoraEvento, int vNumeroLote,
                     const QVariant& vMunicipioCarrega = QVariant());
    // One MDFE_EVENTO_DFE row: NF-e vChave of the inclusion event vID_EVENTO
    // (0: the row SalvarEvento wrote last), unloading municipality vMunicipio
    // of state vUF.
    void SalvarEventoDFe(int vID, int vID_SERIE, int vID_EVENTO, const QString& vChave, const QString& vUF,
                         int vMunicipio);
    // One MDFE_EVENTO_TERCEIRO row of the current company for the last event
    // sending (its first result), on manifest vChave of another company.
    void SalvarEventoTerceiro(const QString& vChave, const QString& vProtocoloMDFe, const QString& vTipo,
                              int vSequencia, const QString& vObservacao, const QDateTime& vDataHoraEvento,
                              int vNumeroLote);
    // Cancels / closes the approved manifest whose processed XML is
    // aXmlMDFe: the event is signed, sent and, once registered (135), the
    // manifest row and its event row are written in one transaction. Throws
    // with the message to show: the service's message when the sending
    // fails, "Ocorreu o seguinte erro ao cancelar o MDF-e:..." (or the closing
    // one) for another status, "Ocorreram erros ao gravar o evento no banco
    // de dados\r\n..." when the write fails (nothing of it is kept; the
    // stored processed XML stays, so a consultation can bring it up to date).
    void CancelarMDFe(const QByteArray& aXmlMDFe, const QString& aJustificativa);
    // The closing takes place in municipality acMun (IBGE code) on adtEnc;
    // by default in the first unloading municipality, today.
    void EncerrarMDFe(const QByteArray& aXmlMDFe, int acMun = 0, const QDate& adtEnc = QDate());
    // Consults manifest vID / vID_SERIE of the current company at the tax
    // administration by the key of its stored processed XML (or, when the
    // row has none, of its stored signed XML: a transmission whose reply was
    // lost) and brings the row up to what is held there: approved (100, 150)
    // "E" with the processed manifest, cancelled (101) "C", closed (132) "F",
    // denied (110, 301, 302) "D", each with its columns and, for a
    // cancellation or closing whose event row is missing, the event row from
    // the consultation's processed event, in one transaction; the outcome is
    // shown through the interaction. "Not held" (217) settles a pending
    // transmission (EnvioPendente) with a warning: the manifest may change
    // and be sent again. Any other status shows the error and writes
    // nothing. Throws "XML da Manifesto Eletrônico não foi encontrado." when
    // the row has neither XML; errors of the service and of the write
    // propagate. Returns the consultation's status.
    int ConsultarMDFe(int vID, int vID_SERIE);
    // A positive 32-bit batch number for an event sending, from the clock.
    static int NumeroLoteEvento();
    // Progress of the component in the wait window.
    void KarvoMDFeStatusChange();
    // The PDF folder of the printed document, as the last Configurar set it.
    const QString& PathPDF() const { return FPathPDF; }

    TdtmDefault* DtmDefault() const { return FDtmDefault; }
    TEmitenteClass* Emitente() const { return FEmitente; }
    TMDFEclass& MDFEclass() const { return *FMDFEclass; }

    // The required-field check every before-store rule runs last. The
    // default refuses the first required column that is null or blank with
    // "O Campo ... é obrigatório!"; the window layer installs its own, which
    // also puts the focus on the control.
    std::function<void(const RecordSet&)> ValidarCamposObrigatorios;

    // The checks of the editor's "Confirmar" on the manifest being edited
    // and its cached children, before anything is saved: at least one
    // loading municipality, the unloading state, the vehicle, a driver, and
    // the documents and insurance the emitter type demands (the documents of
    // every unloading municipality count); the owner's columns are demanded
    // when the vehicle is someone else's. With aRegrasRodoviarias (the
    // editor, except for a deletion: a manifest today's rules refuse can
    // still be deleted), also the road rules the authorizer applies
    // (RegrasRodoviario: product, full load, TAC, contracting parties, owner
    // and carrier type, vouchers, plates, unit) and the checks of each
    // payment; they run again before any sending (ConferirRegrasRodoviario).
    // Throws EKarvoDataException with the message to show. Every program that
    // stores a manifest (the editor, the import of the command line) runs it.
    void ConferirConfirmacao(bool aRegrasRodoviarias = false);
    // Saves the manifest being edited and all its children in one
    // transaction. A new manifest (ID_MDFE -1) draws its number first, and
    // the number reaches every child row through the cascade; when another
    // station stored the same number in the meantime, the next one is drawn
    // and the save repeated. Returns the
    // number of refused rows: 0 on success; otherwise nothing was written,
    // the refusal was shown through TratarErro, the placeholder number of a
    // new manifest is restored and the edits stay in the cache for the user
    // to correct and confirm again. A before-store rule of a row still in
    // edit throws before anything is written.
    int Salvar();
    // Discards every pending change of the editing family.
    void Cancelar();

    // --- the management window ---
    // What a stored manifest keeps of its exchanges, read on demand (the list
    // of manifests does not carry it).
    struct TXmlArmazenado
    {
        QByteArray Processado;         // XML_STRING_PROTOCOLO, trimmed
        QString ProtocoloCancelamento; // XML_CANC_PROTOCOLO
    };
    // Of manifest vID / vID_SERIE of the current company; empty when there is
    // no such row. Throws EKarvoDataException on a database error.
    TXmlArmazenado LerXmlArmazenado(int vID, int vID_SERIE);
    // The manifest of the current company whose access key is aChave: its
    // number, series and state; false when none. Throws on a database error.
    bool LocalizarChave(const QString& aChave, int& vID, int& vID_SERIE, QString& aSituacao);
    // A new manifest in state "A" made from manifest vID / vID_SERIE of the
    // current company with every child row, in one transaction: the new
    // number is drawn as for a new manifest, the issue and trip dates are now,
    // and key, protocol, status, XML and cancellation are left empty. Returns
    // the new number. Throws EKarvoDataException when the manifest does not
    // exist or the write fails (nothing is written then).
    int DuplicarMDFe(int vID, int vID_SERIE);
    // Takes manifest vID / vID_SERIE of the current company for an operation
    // of this station (see TReservaMDFe); released when the result goes.
    // Throws EKarvoDataException when another station holds it.
    std::unique_ptr<TReservaMDFe> Reservar(int vID, int vID_SERIE, const QString& aOperacao);

    // True when manifest vID / vID_SERIE of the current company was handed
    // to the tax administration (its key and signed XML are stored) and no
    // answer settled the outcome: the reply and the follow-up consultation
    // were lost, or the program ended while sending. It may have been
    // approved; a consultation (ConsultarMDFe) or a new sending settles it.
    // Throws EKarvoDataException on a database error.
    bool EnvioPendente(int vID, int vID_SERIE);
    // To be called before a stored manifest is changed or deleted: throws
    // EKarvoOperacaoRecusada with the message to show when manifest vID /
    // vID_SERIE is not open (state other than "A") or when its transmission
    // is pending (above). A manifest issued in contingency ("P") may be
    // changed, never deleted (aExclusao), once the tax administration
    // refused its transmission. A manifest that is not stored passes. Saving
    // the editing family (Salvar, or the schema adapter's ApplyUpdates) runs
    // the same check inside its transaction and throws the same way, nothing
    // written, the edits kept in the cache; saving a "P" manifest also
    // empties its signed XML, so its next sending signs it anew.
    void VerificarAlteracao(int vID, int vID_SERIE, bool aExclusao = false);

    // The payments of a payment event, edited in memory: memPAG, and
    // memPAG_COMP and memPAG_PRAZO following it on ID_PAG, with the columns
    // of MDFE_PAG, MDFE_PAG_COMP and MDFE_PAG_PRAZO without the manifest key
    // and the new-row and before-store rules of the manifest's payments. They
    // read no row and are never written to the database; aDono owns them.
    struct TPagamentosMemoria
    {
        RecordSet* memPAG = nullptr;
        RecordSet* memPAG_COMP = nullptr;
        RecordSet* memPAG_PRAZO = nullptr;
    };
    TPagamentosMemoria CriarPagamentosMemoria(QObject* aDono);
    // The payment group of the document from the current row of a payment
    // record set and the rows of its components and instalments (which it
    // walks), as the manifest's assembly does.
    static void MontarPagamento(const RecordSet& aPagamento, RecordSet& aComponentes, RecordSet& aParcelas,
                                TinfPagCollectionItem& aPag);

    // --- editing family ---
    TSchemaAdapter* schMDFE() const { return FschMDFE.get(); }
    RecordSet* tabMDFE() const { return FtabMDFE; }
    RecordSet* tabMDFE_LOCAL_CARREGAMENTO() const { return FtabMDFE_LOCAL_CARREGAMENTO; }
    RecordSet* tabMDFE_UF_PERCURSO() const { return FtabMDFE_UF_PERCURSO; }
    RecordSet* tabMDFE_LOCAL_DESCARREGAMENTO() const { return FtabMDFE_LOCAL_DESCARREGAMENTO; }
    RecordSet* tabMDFE_CIOT() const { return FtabMDFE_CIOT; }
    RecordSet* tabMDFE_CONTRATANTES() const { return FtabMDFE_CONTRATANTES; }
    RecordSet* tabMDFE_VALEPEDAGIO() const { return FtabMDFE_VALEPEDAGIO; }
    RecordSet* tabMDFE_PAG() const { return FtabMDFE_PAG; }
    RecordSet* tabMDFE_PAG_COMP() const { return FtabMDFE_PAG_COMP; }
    RecordSet* tabMDFE_PAG_PRAZO() const { return FtabMDFE_PAG_PRAZO; }
    RecordSet* tabMDFE_REBOQUE() const { return FtabMDFE_REBOQUE; }
    RecordSet* tabMDFE_CONDUTORES() const { return FtabMDFE_CONDUTORES; }
    RecordSet* tabMDFE_CTE() const { return FtabMDFE_CTE; }
    RecordSet* tabMDFE_CTE_UNIDTRANS() const { return FtabMDFE_CTE_UNIDTRANS; }
    RecordSet* tabMDFE_CTE_UNIDTRANS_LACRE() const { return FtabMDFE_CTE_UNIDTRANS_LACRE; }
    RecordSet* tabMDFE_CTE_CARGTRANS() const { return FtabMDFE_CTE_CARGTRANS; }
    RecordSet* tabMDFE_CTE_CARGTRANS_LACRE() const { return FtabMDFE_CTE_CARGTRANS_LACRE; }
    RecordSet* tabMDFE_NFE() const { return FtabMDFE_NFE; }
    RecordSet* tabMDFE_NFE_UNIDTRANS() const { return FtabMDFE_NFE_UNIDTRANS; }
    RecordSet* tabMDFE_NFE_UNIDTRANS_LACRE() const { return FtabMDFE_NFE_UNIDTRANS_LACRE; }
    RecordSet* tabMDFE_NFE_CARGTRANS() const { return FtabMDFE_NFE_CARGTRANS; }
    RecordSet* tabMDFE_NFE_CARGTRANS_LACRE() const { return FtabMDFE_NFE_CARGTRANS_LACRE; }
    RecordSet* tabMDFE_LACRE() const { return FtabMDFE_LACRE; }
    RecordSet* tabMDFE_SEGUROS() const { return FtabMDFE_SEGUROS; }
    RecordSet* tabMDFE_SEGUROS_AVERBACAO() const { return FtabMDFE_SEGUROS_AVERBACAO; }
    RecordSet* tabMDFE_AUT_DOWNLOAD() const { return FtabMDFE_AUT_DOWNLOAD; }

    // --- supporting lists ---
    RecordSet* qryCIDADES() const { return FqryCIDADES; }
    RecordSet* qryCIDADES_UF() const { return FqryCIDADES_UF; }
    // Municipalities of the state in the parameter ID_CIDADES_UF.
    RecordSet* qryCIDADES_LOCAL_CARREGAMENTO() const { return FqryCIDADES_LOCAL_CARREGAMENTO; }
    RecordSet* qryCIDADES_MUNICIPIO_DESCARREGAMENTO() const { return FqryCIDADES_MUNICIPIO_DESCARREGAMENTO; }

    // --- reading family ---
    RecordSet* qryMDFE() const { return FqryMDFE; }
    RecordSet* qryEMPRESA() const { return FqryEMPRESA; }
    RecordSet* qryCERTIFICADO_CONFIG() const { return FqryCERTIFICADO_CONFIG; }
    RecordSet* qryMDFE_UF_PERCURSO() const { return FqryMDFE_UF_PERCURSO; }
    RecordSet* qryMDFE_LOCAL_CARREGAMENTO() const { return FqryMDFE_LOCAL_CARREGAMENTO; }
    RecordSet* qryMDFE_CONDUTORES() const { return FqryMDFE_CONDUTORES; }
    RecordSet* qryMDFE_REBOQUE() const { return FqryMDFE_REBOQUE; }
    RecordSet* qryMDFE_VALEPEDAGIO() const { return FqryMDFE_VALEPEDAGIO; }
    RecordSet* qryMDFE_PAG() const { return FqryMDFE_PAG; }
    RecordSet* qryMDFE_PAG_COMP() const { return FqryMDFE_PAG_COMP; }
    RecordSet* qryMDFE_PAG_PRAZO() const { return FqryMDFE_PAG_PRAZO; }
    RecordSet* qryMDFE_EVENTO() const { return FqryMDFE_EVENTO; }
    RecordSet* qryMDFE_EVENTO_DFE() const { return FqryMDFE_EVENTO_DFE; }
    RecordSet* qryMDFE_LACRE() const { return FqryMDFE_LACRE; }
    RecordSet* qryMDFE_SEGUROS() const { return FqryMDFE_SEGUROS; }
    RecordSet* qryMDFE_SEGUROS_AVERBACAO() const { return FqryMDFE_SEGUROS_AVERBACAO; }
    RecordSet* qryMDFE_CIOT() const { return FqryMDFE_CIOT; }
    RecordSet* qryMDFE_CONTRATANTES() const { return FqryMDFE_CONTRATANTES; }
    RecordSet* qryMDFE_LOCAL_DESCARREGAMENTO() const { return FqryMDFE_LOCAL_DESCARREGAMENTO; }
    RecordSet* qryMDFE_CTE() const { return FqryMDFE_CTE; }
    RecordSet* qryMDFE_CTE_UNIDTRANS() const { return FqryMDFE_CTE_UNIDTRANS; }
    RecordSet* qryMDFE_CTE_UNIDTRANS_LACRE() const { return FqryMDFE_CTE_UNIDTRANS_LACRE; }
    RecordSet* qryMDFE_CTE_CARGTRANS() const { return FqryMDFE_CTE_CARGTRANS; }
    RecordSet* qryMDFE_CTE_CARGTRANS_LACRE() const { return FqryMDFE_CTE_CARGTRANS_LACRE; }
    RecordSet* qryMDFE_NFE() const { return FqryMDFE_NFE; }
    RecordSet* qryMDFE_NFE_UNIDTRANS() const { return FqryMDFE_NFE_UNIDTRANS; }
    RecordSet* qryMDFE_NFE_UNIDTRANS_LACRE() const { return FqryMDFE_NFE_UNIDTRANS_LACRE; }
    RecordSet* qryMDFE_NFE_CARGTRANS() const { return FqryMDFE_NFE_CARGTRANS; }
    RecordSet* qryMDFE_NFE_CARGTRANS_LACRE() const { return FqryMDFE_NFE_CARGTRANS_LACRE; }

    // Opens the reading family on manifest vID of series vID_SERIE of the
    // current company; false when there is no such row (the family stays
    // open, empty). Throws EKarvoDataException on a database error.
    bool AbrirLeitura(int vID, int vID_SERIE);

    // Fills aMDFe from the open reading family (every mapping from the rows
    // to the document). The defaults the component gives a new manifest
    // (model, environment, issue form) are expected to be in aMDFe already.
    void PreencherMDFe(TMDFe& aMDFe);

private:
    RecordSet* Criar(const QString& aNome, const QString& aSQL);
    RecordSet* Detalhe(const QString& aNome, const QString& aTabela, RecordSet* aMestre,
                       const QStringList& aLigacao, const QString& aOrdem = QString());
    RecordSet* Leitura(const QString& aNome, const QString& aSQL, RecordSet* aMestre,
                       const QStringList& aLigacao, const QString& aOrdem = QString());
    void CriarEdicao();
    void CriarLeitura();
    void AntesDeGravarPadrao(RecordSet& aRs);
    // The new-row and before-store rules of the payments, their components
    // and their instalments.
    void RegrasPagamento(RecordSet* aPagamentos, RecordSet* aComponentes, RecordSet* aParcelas);
    // Why stored manifest vID / vID_SERIE cannot change now; empty when it
    // can or there is no such row. aTravar locks the row until aBanco's
    // transaction ends; aExclusao asks for a deletion. Throws EKarvoDataException on a database error.
    QString MotivoBloqueio(QSqlDatabase& aBanco, const QVariant& vID, const QVariant& vID_SERIE, bool aTravar,
                           bool aExclusao) const;
    void Mensagem(const QString& aTitulo, const QString& aTexto, int aTipo) const;
    // The value of a TIMESTAMP column for a date-time of the flows: the bare
    // clock of the zone the last Configurar set (null when not informed).
    QVariant DataHoraBanco(const QDateTime& aDataHora) const;
    int cStatRecibo() const;
    // Settles an open row with the refusal of its transmission: the status
    // and its text, so the manifest may change and be sent again.
    void GravarRecusa(const QVariant& vID, const QVariant& vID_SERIE, int acStat, const QString& axMotivo);
    // Stores the approval held by the item (state "E").
    void GravarAutorizacao(Manifesto& aItem);
    // Prints the DAMDFE of a freshly stored approval when a viewer is
    // installed; returns the printing error, empty when none.
    QString ImprimirAutorizado(Manifesto& aItem);
    // The event sending shared by cancellation and closing; returns the
    // loaded manifest's number and series.
    void EnviarEvento(const QByteArray& aXmlMDFe, bool aCancelamento, const QString& aJustificativa,
                      int acMunEncerramento = 0, const QDate& adtEncerramento = QDate());
    // Inserts an event row from one event result (r.XML is the stored XML)
    // and returns its ID_MDFE_EVENTO.
    int InserirEvento(int vID, int vID_SERIE, const QString& vTipo, const QString& vJustificativa,
                      const QDateTime& vDataHoraEvento, const QVariant& vNumeroLote, const TRetInfEvento& r,
                      int aSequencia, const QVariant& vMunicipioCarrega = QVariant());
    // The consultation's events of the emitter's own kinds that the manifest
    // has no row of (same TIPO and SEQUENCIA), inserted as "Importado pela
    // consulta"; the caller's transaction commits them.
    void ImportarEventosDaConsulta(int vID, int vID_SERIE);
    int FIdUltimoEvento = 0;
    // The closing write of the manifest row (state "F"), shared by the
    // closing and by a consultation that finds the manifest closed.
    void GravarEncerramento(QSqlDatabase& aBanco, int vID, int vID_SERIE);

    TdtmDefault* FDtmDefault;
    TEmitenteClass* FEmitente;
    const TProtecaoDados* FProtecao;
    QString FPastaAplicacao;
    TConfiguracaoEmail FEmail;
    QString FPathPDF;
    IInteracaoMDFe* FInteracao = nullptr;
    bool FContingenciaIndicada = false;
    TKarvoMDFe* FKarvoMDFe = nullptr; // child QObject
    std::unique_ptr<TKarvoMDFeDAMDFeRL> FDAMDFE;

    std::unique_ptr<TMDFEclass> FMDFEclass;
    std::unique_ptr<TSchemaAdapter> FschMDFE;

    RecordSet* FtabMDFE = nullptr;
    RecordSet* FtabMDFE_LOCAL_CARREGAMENTO = nullptr;
    RecordSet* FtabMDFE_UF_PERCURSO = nullptr;
    RecordSet* FtabMDFE_LOCAL_DESCARREGAMENTO = nullptr;
    RecordSet* FtabMDFE_CIOT = nullptr;
    RecordSet* FtabMDFE_CONTRATANTES = nullptr;
    RecordSet* FtabMDFE_VALEPEDAGIO = nullptr;
    RecordSet* FtabMDFE_PAG = nullptr;
    RecordSet* FtabMDFE_PAG_COMP = nullptr;
    RecordSet* FtabMDFE_PAG_PRAZO = nullptr;
    RecordSet* FtabMDFE_REBOQUE = nullptr;
    RecordSet* FtabMDFE_CONDUTORES = nullptr;
    RecordSet* FtabMDFE_CTE = nullptr;
    RecordSet* FtabMDFE_CTE_UNIDTRANS = nullptr;
    RecordSet* FtabMDFE_CTE_UNIDTRANS_LACRE = nullptr;
    RecordSet* FtabMDFE_CTE_CARGTRANS = nullptr;
    RecordSet* FtabMDFE_CTE_CARGTRANS_LACRE = nullptr;
    RecordSet* FtabMDFE_NFE = nullptr;
    RecordSet* FtabMDFE_NFE_UNIDTRANS = nullptr;
    RecordSet* FtabMDFE_NFE_UNIDTRANS_LACRE = nullptr;
    RecordSet* FtabMDFE_NFE_CARGTRANS = nullptr;
    RecordSet* FtabMDFE_NFE_CARGTRANS_LACRE = nullptr;
    RecordSet* FtabMDFE_LACRE = nullptr;
    RecordSet* FtabMDFE_SEGUROS = nullptr;
    RecordSet* FtabMDFE_SEGUROS_AVERBACAO = nullptr;
    RecordSet* FtabMDFE_AUT_DOWNLOAD = nullptr;

    RecordSet* FqryCIDADES = nullptr;
    RecordSet* FqryCIDADES_UF = nullptr;
    RecordSet* FqryCIDADES_LOCAL_CARREGAMENTO = nullptr;
    RecordSet* FqryCIDADES_MUNICIPIO_DESCARREGAMENTO = nullptr;

    RecordSet* FqryMDFE = nullptr;
    RecordSet* FqryEMPRESA = nullptr;
    RecordSet* FqryCERTIFICADO_CONFIG = nullptr;
    RecordSet* FqryMDFE_UF_PERCURSO = nullptr;
    RecordSet* FqryMDFE_LOCAL_CARREGAMENTO = nullptr;
    RecordSet* FqryMDFE_CONDUTORES = nullptr;
    RecordSet* FqryMDFE_REBOQUE = nullptr;
    RecordSet* FqryMDFE_VALEPEDAGIO = nullptr;
    RecordSet* FqryMDFE_PAG = nullptr;
    RecordSet* FqryMDFE_PAG_COMP = nullptr;
    RecordSet* FqryMDFE_PAG_PRAZO = nullptr;
    RecordSet* FqryMDFE_EVENTO = nullptr;
    RecordSet* FqryMDFE_EVENTO_DFE = nullptr;
    RecordSet* FqryMDFE_LACRE = nullptr;
    RecordSet* FqryMDFE_SEGUROS = nullptr;
    RecordSet* FqryMDFE_SEGUROS_AVERBACAO = nullptr;
    RecordSet* FqryMDFE_CIOT = nullptr;
    RecordSet* FqryMDFE_CONTRATANTES = nullptr;
    RecordSet* FqryMDFE_LOCAL_DESCARREGAMENTO = nullptr;
    RecordSet* FqryMDFE_CTE = nullptr;
    RecordSet* FqryMDFE_CTE_UNIDTRANS = nullptr;
    RecordSet* FqryMDFE_CTE_UNIDTRANS_LACRE = nullptr;
    RecordSet* FqryMDFE_CTE_CARGTRANS = nullptr;
    RecordSet* FqryMDFE_CTE_CARGTRANS_LACRE = nullptr;
    RecordSet* FqryMDFE_NFE = nullptr;
    RecordSet* FqryMDFE_NFE_UNIDTRANS = nullptr;
    RecordSet* FqryMDFE_NFE_UNIDTRANS_LACRE = nullptr;
    RecordSet* FqryMDFE_NFE_CARGTRANS = nullptr;
    RecordSet* FqryMDFE_NFE_CARGTRANS_LACRE = nullptr;
};
