#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

#include "ui/TfrmDefaultConsulta.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QToolButton;
class RecordSet;
class TdtmMDFE;

// The browse window of the current company's manifests, embedded in the
// main window: the list (newest first, narrowed by state and period of
// issue, each state with its colour), the editor of a manifest, and the
// actions of a manifest's life, each enabled by the selected manifest's
// state: send, close, cancel, consult its state, print and preview the
// DAMDFE, export it to PDF, export the XML, the web service's status, a copy
// of a manifest as a new one and the company's manifests not closed at the
// tax administration.
//
// The list carries no XML: an action that needs a manifest's stored XML
// reads it when it runs. The actions that change a manifest (edit, delete,
// send, cancel, close) first take it for this station, so another station
// sharing the database is told it is busy instead of acting on it too.
// Errors of the actions reach the application's general error box; the
// workflows' own messages and questions go through the data module's
// interaction.
class TfrmMDFEmanutencao : public TfrmDefaultConsulta
{
    Q_OBJECT

public:
    // aDtm (not owned) defaults to the process-wide manifest data module.
    explicit TfrmMDFEmanutencao(TdtmMDFE* aDtm = nullptr, QWidget* aParent = nullptr);
    ~TfrmMDFEmanutencao() override;

    // The save-file dialog of the exports: title, proposed file name and
    // filter (Qt's form); returns the chosen path, empty when cancelled.
    // Replaceable so that the exports can run without a person.
    using TEscolherArquivo =
        std::function<QString(const QString& aTitulo, const QString& aProposto, const QString& aFiltro)>;
    TEscolherArquivo EscolherArquivo;

    // The list's text of a state code ("Autorizado" for "E" ...), empty for
    // an unknown one.
    static QString TextoSituacao(const QString& aSituacao);

    // Narrowing of the list.
    QComboBox* cmbSituacao = nullptr;
    QCheckBox* chkPeriodo = nullptr;
    QDateEdit* edtEmissaoInicio = nullptr;
    QDateEdit* edtEmissaoFim = nullptr;
    QPushButton* btnFiltrar = nullptr;

    QPushButton* btnMDFEenviar = nullptr;
    QPushButton* btnMDFEcontingencia = nullptr;
    QPushButton* btnMDFEencerrar = nullptr;
    QPushButton* btnMDFEcancelar = nullptr;
    // "Eventos": the other events of the manifest and those on other companies' manifests.
    QPushButton* btnMDFEeventos = nullptr;
    QAction* actIncluirCondutor = nullptr;
    QAction* actIncluirDFe = nullptr;
    QAction* actPagamentoOperacao = nullptr;
    QAction* actAlteracaoPagamento = nullptr;
    QAction* actImprimirEventos = nullptr;
    QAction* actEventosTerceiros = nullptr;
    QPushButton* btnMDFEduplicar = nullptr;
    QPushButton* btnMDFEnaoEncerrados = nullptr;
    QToolButton* btnSTATUSconsultar = nullptr;
    QToolButton* btnMDFEconsultar = nullptr;
    QToolButton* btnMDFEimprimir = nullptr;
    QToolButton* btnMDFEvisualizar = nullptr;
    QToolButton* btnMDFEpdfEXPORT = nullptr;
    QToolButton* btnMDFExmlEXPORT = nullptr;

    // The actions of the buttons.
    void EnviarMDFe();
    // Issues the selected open manifest in off-line contingency (after the
    // user's consent) and previews its DAMDFE.
    void EmitirContingencia();
    void ConsultarMDFe();
    void CancelarMDFe();
    void EncerrarMDFe();
    // An event window on the selected approved manifest (aJanela opens it
    // modally); the list is read again after it returns OK.
    // aEncerrado: the event is also offered for a closed manifest (the payment events).
    void EventoDoMDFe(const QString& aOperacao, int (*aJanela)(TdtmMDFE*, const QByteArray&, QWidget*),
                      bool aEncerrado = false);
    // Prints every stored event of the selected manifest (preview).
    void ImprimirEventos();
    // aVisualizar: preview (true) or print (false).
    void ImprimirMDFe(bool aVisualizar);
    void ExportarPDF();
    void ExportarXML();
    void ConsultarStatusServico();
    void DuplicarMDFe();
    void ConsultarNaoEncerrados();
    // Re-reads the list with the narrowing chosen above.
    void Filtrar();
    // The company's approved manifests with carregamento posterior and no DF-e
    // inclusion issued more than 144 hours before aAgora, in one warning
    // (nothing when there is none): after 168 hours the authorizer refuses
    // every new manifest of the emitter. Shown when the window opens and after
    // every "Atualizar".
    void AvisarCarregamentoPosterior(const QDateTime& aAgora) const;
    // The company's manifests issued in contingency and not yet transmitted,
    // each with its deadline (issue time plus 168 hours) as of aAgora, in one
    // box titled "Contingência" (nothing when there is none): a warning when
    // one has less than 24 hours left or is late, otherwise an information.
    // Shown when the window opens and after every "Atualizar", before the
    // carregamento posterior warning.
    void AvisarContingencia(const QDateTime& aAgora) const;
    // The same for company aDtm->Emitente(), without a window: both boxes, the
    // contingency one first. Also run when a company becomes current. Without
    // aAgora, now on the clock of the company's zone, the clock the issue
    // times are stored in.
    static void AvisarPrazos(TdtmMDFE* aDtm);
    static void AvisarPrazos(TdtmMDFE* aDtm, const QDateTime& aAgora);
    static void AvisarContingencia(TdtmMDFE* aDtm, const QDateTime& aAgora);
    static void AvisarCarregamentoPosterior(TdtmMDFE* aDtm, const QDateTime& aAgora);

protected:
    void ExecutarPesquisa() override;
    void PosOnShow() override;
    void AtualizarBotoes() override;

private:
    void CriarFiltros();
    void CriarComandos();
    void AtualizarAcoes();
    void AjustarColunas();
    // The selected row's state (trimmed), number and series.
    QString Situacao() const;
    int Numero() const;
    int Serie() const;
    // The selected row holds a refusal of its transmission (a status above 0).
    bool Recusado() const;
    // The selected manifest's stored processed XML (for one issued in
    // contingency, its signed XML); throws "XML da Manifesto Eletrônico não
    // foi encontrado." when it has none.
    QByteArray XmlProcessado() const;
    // The signed XML stored of the selected manifest (XML_STRING), empty when none.
    QByteArray XmlContingencia() const;
    // Re-reads the list and returns to manifest aID.
    void Reler(int aID);
    // Runs aAcao and then re-reads the list on manifest aID, also when it fails.
    void RelendoApos(int aID, const std::function<void()>& aAcao);
    bool Perguntar(const QString& aTitulo, const QString& aTexto) const;
    void Informar(const QString& aTitulo, const QString& aTexto, bool aErro = false) const;
    // Opens the editor (alteration or deletion) with the manifest taken for this station.
    void AbrirEditor(bool aExcluir);

    TdtmMDFE* FDtm;
    RecordSet* FqryLista = nullptr; // child of the window
};
