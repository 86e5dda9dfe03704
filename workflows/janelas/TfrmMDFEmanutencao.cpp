/*
 * Maintains the company's manifests: a paged list, read without the stored XML and narrowed by
 * state and issue period through bound values, with the commands that send, issue in contingency,
 * close, cancel, register events on, print, export and duplicate the selected manifest. Each
 * command that changes a manifest first reserves it through the data module for its work. It then
 * refreshes the list for that manifest, also after a failure, through RelendoApos. AtualizarAcoes
 * enables the commands from the current row's state code and counters, and runs on each reset,
 * cursor move and row change of the list. Deadline warnings for contingency and carregamento
 * posterior run when the window is shown and after Atualizar.
 */
#include "workflows/janelas/TfrmMDFEmanutencao.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/RecordSetModel.h"
#include "data/TdtmDefault.h"
#include "fiscal/EKarvoMDFeException.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "fiscal/TMDFeWebService.h"
#include "mdfe/xml/TextoXML.h"
#include "printing/TKarvoMDFeDAMDFeRL.h"
#include "ui/AtualizarConsulta.h"
#include "ui/TErroGeral.h"
#include "ui/TIcones.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TGlobaisMDFE.h"
#include "workflows/TReservaMDFe.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TfrmMDFEcadastro.h"
#include "workflows/janelas/TfrmMDFEcancela.h"
#include "workflows/janelas/TfrmMDFEencerramento.h"
#include "workflows/janelas/TfrmMDFEeventos.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The list: everything the grid and the enabling rules need, and none of the
// stored XML, which a company with years of manifests would otherwise load
// whole just to show the list.
const QString SQLLista =
    u"SELECT ID_MDFE, ID_SERIE, CAST(CASE ID_SITUACAO WHEN 'E' THEN 'Autorizado' WHEN 'C' THEN 'Cancelado' "
    u"WHEN 'D' THEN 'Denegado' WHEN 'A' THEN 'Aberto' WHEN 'F' THEN 'Encerrado' WHEN 'P' THEN 'Pendente' "
    u"ELSE '' END AS VARCHAR(10)) "
    u"AS SITUACAO, DATAHORA_EMISSAO, XML_CHAVE, ID_SITUACAO, IND_CARREGA_POSTERIOR, XML_STATUS_CODIGO, "
    u"(SELECT COUNT(*) FROM MDFE_EVENTO E WHERE E.ID_EMPRESA = MDFE.ID_EMPRESA AND E.ID_MDFE = MDFE.ID_MDFE "
    u"AND E.ID_SERIE = MDFE.ID_SERIE AND E.TIPO = 'INCDFE') AS QTD_INCDFE, EMI_N_PROP, EMI_N_PROP_TIPO, "
    u"(SELECT COUNT(*) FROM MDFE_EVENTO E WHERE E.ID_EMPRESA = MDFE.ID_EMPRESA AND E.ID_MDFE = MDFE.ID_MDFE "
    u"AND E.ID_SERIE = MDFE.ID_SERIE AND E.TIPO = 'PAGTO') AS QTD_PAGTO "
    u"FROM MDFE WHERE ID_EMPRESA = :ID_EMPRESA"_s;

// Newest first (the company's column leads so that the index of the same
// columns serves the order).
const QString SQLOrdem = u"\r\nORDER BY ID_EMPRESA DESC, DATAHORA_EMISSAO DESC, ID_MDFE DESC"_s;

// A company with years of manifests: the list shows its first rows at once
// and reads the next ones as the user moves down.
constexpr int LinhasPorPagina = 300;

// Positions of the list's columns, in the order SQLLista selects them. ColCodigoSituacao is
// ID_SITUACAO, the sixth column: the state delegate reads the code from it, and AjustarColunas
// hides it and every column after it. A change in the order of the selected columns must be
// followed here.
enum EColuna
{
    ColNumero = 0,
    ColSerie,
    ColSituacao,
    ColEmissao,
    ColChave,
    ColCodigoSituacao
};

// The colour that tells a state at a glance.
QColor CorSituacao(const QString& aSituacao)
{
    // The codes are those of SQLLista's CASE; an unknown or empty code falls through to grey.
    if (aSituacao == u"A"_s)
        return QColor(0xE6, 0x9B, 0x00); // open: still to be sent
    if (aSituacao == u"E"_s)
        return QColor(0x2E, 0x8B, 0x2E); // approved: on the road
    if (aSituacao == u"F"_s)
        return QColor(0x3A, 0x66, 0xB0); // closed: done
    if (aSituacao == u"C"_s)
        return QColor(0xC0, 0x20, 0x20); // cancelled
    if (aSituacao == u"D"_s)
        return QColor(0x60, 0x20, 0x80); // denied
    if (aSituacao == u"P"_s)
        return QColor(0xD0, 0x50, 0x00); // issued in contingency: still to be transmitted
    return QColor(0x90, 0x90, 0x90);
}

QIcon IconeSituacao(const QString& aSituacao)
{
    // Filled on the first use of each code and kept for the program's life, so each state's mark
    // is painted once; the filter's items and the delegate share it.
    static QHash<QString, QIcon> sIcones;
    if (auto it = sIcones.constFind(aSituacao); it != sIcones.constEnd())
        return *it;
    QPixmap imagem(14, 14);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(CorSituacao(aSituacao).darker(130));
    p.setBrush(CorSituacao(aSituacao));
    // An 11-pixel circle inset by 1.5 pixels, so that its antialiased outline stays inside the
    // 14-pixel image.
    p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    p.end();
    const QIcon icone(imagem);
    sIcones.insert(aSituacao, icone);
    return icone;
}

// The state column: its text with a coloured mark and the text in the
// state's colour.
class TDelegateSituacao : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* aOpcao, const QModelIndex& aIndice) const override
    {
        QStyledItemDelegate::initStyleOption(aOpcao, aIndice);
        // The code comes from the hidden ID_SITUACAO of the same row, not from the shown text, so
        // the mark and colour follow the code itself; surrounding spaces are trimmed as in
        // Situacao.
        const QString situacao =
            aIndice.sibling(aIndice.row(), ColCodigoSituacao).data(Qt::EditRole).toString().trimmed();
        aOpcao->features |= QStyleOptionViewItem::HasDecoration;
        aOpcao->icon = IconeSituacao(situacao);
        aOpcao->decorationSize = QSize(14, 14);
        // A selected row keeps the palette's selection text colour, so its text stays readable on
        // the highlight.
        if (!(aOpcao->state & QStyle::State_Selected))
            aOpcao->palette.setColor(QPalette::Text, CorSituacao(situacao).darker(115));
        aOpcao->font.setBold(true);
    }
};

// A text button whose hint is both its tooltip and its status-bar tip; autoDefault is off, so the
// button does not become a default button when it takes focus.
QPushButton* BotaoTexto(const QString& aNome, const QString& aTexto, const QString& aDica,
                        const QString& aIcone, QWidget* aPai)
{
    auto* b = new QPushButton(aTexto, aPai);
    b->setObjectName(aNome);
    b->setToolTip(aDica);
    b->setStatusTip(aDica);
    b->setIcon(TIcones::Icone(aIcone));
    b->setAutoDefault(false);
    return b;
}

// Icon-only buttons are 34 pixels wide; the caption is their tip.
QToolButton* BotaoIcone(const QString& aNome, const QString& aTexto, const QString& aDica,
                        const QString& aIcone, QWidget* aPai)
{
    auto* b = new QToolButton(aPai);
    b->setObjectName(aNome);
    b->setText(aTexto);
    // The caption alone when it equals the hint, else both: "Imprimir MDF-e" with "Imprimir" gives
    // "Imprimir MDF-e (Imprimir)".
    b->setToolTip(aTexto == aDica ? aDica : aTexto + u" ("_s + aDica + u")"_s);
    b->setStatusTip(aTexto);
    b->setIcon(TIcones::Icone(aIcone));
    b->setIconSize(QSize(22, 22));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setFixedWidth(34);
    b->setMinimumHeight(30);
    return b;
}

// Strips surrounding spaces from the access key before it becomes part of a proposed file name.
QString Trim(const QString& aTexto)
{
    return aTexto.trimmed();
}

} // namespace

// Without a data module given, the global one is used; with neither, it throws before any widget
// refers to it. The list query, the filters and the commands are all built before the first
// AtualizarAcoes, which reads both the query and the buttons they create.
TfrmMDFEmanutencao::TfrmMDFEmanutencao(TdtmMDFE* aDtm, QWidget* aParent)
    : TfrmDefaultConsulta(aParent), FDtm(aDtm ? aDtm : Globais::dtmMDFE)
{
    if (!FDtm)
        throw EKarvoDataException(u"O módulo de dados dos manifestos não foi criado."_s);
    setWindowTitle(u"MDFe Manutenção"_s);
    FTabelaNome = u"MDFE"_s;
    FTabelaCpChave = u"ID_MDFE"_s;
    // When the class operation yields nothing, AtualizarAcoes keeps Inserir, Alterar and Excluir
    // disabled.
    FFormCadastro = TfrmMDFEcadastro::Classe(FDtm);
    FSQLOrdem = SQLOrdem;
    // The inherited search group gives way to the filter line CriarFiltros puts at the top.
    grpPesquisa->hide();

    FqryLista = new RecordSet(u"qryDefault"_s, FDtm->DtmDefault(), this);
    FqryLista->SetSQL(SQLLista);
    FqryLista->SetLinhasPorPagina(LinhasPorPagina);
    // The company is bound each time the query opens, so every reading, paged or filtered, stays
    // within the current emitter's manifests.
    FqryLista->AntesDeAbrir = [this](RecordSet& r) {
        r.SetParametro(u"ID_EMPRESA"_s, FDtm->Emitente()->ID());
    };
    SetQryDefault(FqryLista);
    SetDtstabDefault(FDtm->tabMDFE());
    // A null emission shows as an empty cell rather than an invalid date.
    SetFormatoColuna(u"DATAHORA_EMISSAO"_s, [](const QVariant& aValor, int) {
        return aValor.isNull() ? QString() : aValor.toDateTime().toString(u"dd/MM/yyyy hh:mm:ss"_s);
    });
    dtsDefault()->SetTitulo(u"ID_MDFE"_s, u"Número"_s);
    dtsDefault()->SetTitulo(u"ID_SERIE"_s, u"Série"_s);
    dtsDefault()->SetTitulo(u"SITUACAO"_s, u"Situação"_s);
    dtsDefault()->SetTitulo(u"DATAHORA_EMISSAO"_s, u"Data/Hora Emissão"_s);
    dtsDefault()->SetTitulo(u"XML_CHAVE"_s, u"Chave de Acesso"_s);
    // The delegate is parented to the grid, which frees it.
    dbGrid->setItemDelegateForColumn(ColSituacao, new TDelegateSituacao(dbGrid));
    dbGrid->setWordWrap(false);
    // Each reset of the model gets the widths and the hidden columns again from AjustarColunas.
    connect(dbGrid->model(), &QAbstractItemModel::modelReset, this, [this] { AjustarColunas(); });
    // A failure the model reports while reading rows is shown through TErroGeral::Mostrar.
    connect(dtsDefault(), &RecordSetModel::FalhaLeitura, this,
            [](const QString& aMensagem) { TErroGeral::Mostrar(aMensagem); });

    CriarFiltros();
    CriarComandos();

    // The state rules run after the inherited ones, on the same signals.
    connect(FqryLista, &RecordSet::Reiniciado, this, [this] { AtualizarAcoes(); });
    connect(FqryLista, &RecordSet::CursorMovido, this, [this] { AtualizarAcoes(); });
    connect(FqryLista, &RecordSet::LinhaAlterada, this, [this] { AtualizarAcoes(); });
    // Sets the commands for the list as it stands, before any signal arrives.
    AtualizarAcoes();
    // After the inherited re-reading of the list.
    connect(btnAtualizar, &QPushButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { AvisarPrazos(FDtm); }); });

    // The save dialog of the exports. The suffix of the proposed name becomes the default one, so
    // a name typed without extension gets ".pdf" or ".xml". A cancelled dialog, or one with no
    // file, gives an empty string, which the exports take as giving up.
    EscolherArquivo = [this](const QString& aTitulo, const QString& aProposto, const QString& aFiltro) {
        QFileDialog dialogo(this, aTitulo, QString(), aFiltro);
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setDefaultSuffix(QFileInfo(aProposto).suffix());
        dialogo.selectFile(aProposto);
        return dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty()
                   ? dialogo.selectedFiles().first()
                   : QString();
    };
}

TfrmMDFEmanutencao::~TfrmMDFEmanutencao() = default;

// Same texts as SQLLista's CASE, for the filter's items; the code is trimmed first, and an unknown
// one gives an empty string.
QString TfrmMDFEmanutencao::TextoSituacao(const QString& aSituacao)
{
    const QString s = aSituacao.trimmed();
    if (s == u"E"_s)
        return u"Autorizado"_s;
    if (s == u"C"_s)
        return u"Cancelado"_s;
    if (s == u"D"_s)
        return u"Denegado"_s;
    if (s == u"A"_s)
        return u"Aberto"_s;
    if (s == u"F"_s)
        return u"Encerrado"_s;
    if (s == u"P"_s)
        return u"Pendente"_s;
    return QString();
}

// Builds the filter line and puts it first in the window's vertical layout. "Todas" carries an
// empty code, which ExecutarPesquisa reads as no state condition. The period starts unchecked,
// from the first day of the current month to today, with both dates disabled until the box is
// ticked. Choosing a state refilters at once, since activated comes only from the user; "Filtrar"
// applies the period.
void TfrmMDFEmanutencao::CriarFiltros()
{
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(u"Situação:"_s, this));
    cmbSituacao = new QComboBox(this);
    cmbSituacao->setObjectName(u"cmbSituacao"_s);
    cmbSituacao->addItem(u"Todas"_s, QString());
    for (const QString& s : {u"A"_s, u"P"_s, u"E"_s, u"F"_s, u"C"_s, u"D"_s})
        cmbSituacao->addItem(IconeSituacao(s), TextoSituacao(s), s);
    linha->addWidget(cmbSituacao);
    linha->addSpacing(12);
    chkPeriodo = new QCheckBox(u"Emitidos de"_s, this);
    chkPeriodo->setObjectName(u"chkPeriodo"_s);
    linha->addWidget(chkPeriodo);
    const QDate hoje = QDate::currentDate();
    edtEmissaoInicio = new QDateEdit(QDate(hoje.year(), hoje.month(), 1), this);
    edtEmissaoInicio->setObjectName(u"edtEmissaoInicio"_s);
    edtEmissaoFim = new QDateEdit(hoje, this);
    edtEmissaoFim->setObjectName(u"edtEmissaoFim"_s);
    for (QDateEdit* d : {edtEmissaoInicio, edtEmissaoFim}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(u"dd/MM/yyyy"_s);
        d->setEnabled(false);
    }
    linha->addWidget(edtEmissaoInicio);
    linha->addWidget(new QLabel(u"até"_s, this));
    linha->addWidget(edtEmissaoFim);
    btnFiltrar = BotaoTexto(u"btnFiltrar"_s, u"Filtrar"_s,
                            u"Mostrar os MDF-e da situação e do período escolhidos"_s, u"edit-find"_s, this);
    linha->addWidget(btnFiltrar);
    linha->addStretch(1);
    btnMDFEnaoEncerrados = BotaoTexto(u"btnMDFEnaoEncerrados"_s, u"Não encerrados"_s,
                                      u"Consultar na SEFAZ os MDF-e da empresa ainda não encerrados"_s,
                                      u"dialog-warning"_s, this);
    linha->addWidget(btnMDFEnaoEncerrados);
    static_cast<QVBoxLayout*>(layout())->insertLayout(0, linha);

    connect(chkPeriodo, &QCheckBox::toggled, this, [this](bool aMarcado) {
        edtEmissaoInicio->setEnabled(aMarcado);
        edtEmissaoFim->setEnabled(aMarcado);
    });
    // Errors of the search, such as a reversed period, reach the user through ExecutarProtegido
    // instead of escaping the slot.
    const auto filtrar = [this] { TErroGeral::ExecutarProtegido([this] { Filtrar(); }); };
    connect(btnFiltrar, &QPushButton::clicked, this, filtrar);
    connect(cmbSituacao, &QComboBox::activated, this, filtrar);
    connect(btnMDFEnaoEncerrados, &QPushButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { ConsultarNaoEncerrados(); }); });
}

// Names the inherited buttons, creates the window's own, places them and wires each to its action;
// it must run before AtualizarAcoes, which dereferences these buttons and actions.
void TfrmMDFEmanutencao::CriarComandos()
{
    btnInserir->setToolTip(u"Inserir novo registro"_s);
    btnInserir->setStatusTip(u"Inserir novo registro"_s);
    btnInserir->setObjectName(u"btnNovo"_s);
    btnAlterar->setObjectName(u"btnAlterar"_s);
    btnExcluir->setObjectName(u"btnDeletar"_s);
    btnAtualizar->setObjectName(u"btnAtualizar"_s);
    btnSair->setObjectName(u"btnSair"_s);

    btnMDFEduplicar = BotaoTexto(u"btnMDFEduplicar"_s, u"Duplicar"_s,
                                 u"Criar um MDF-e novo com os dados do selecionado"_s, u"edit-copy"_s, this);
    btnMDFEenviar =
        BotaoTexto(u"btnMDFEenviar"_s, u"Enviar MDF-e"_s, u"Enviar"_s, u"mail-send-receive"_s, this);
    btnMDFEcontingencia =
        BotaoTexto(u"btnMDFEcontingencia"_s, u"Emitir em Contingência"_s,
                   u"Emitir o MDF-e em contingência off-line (sem comunicação com a SEFAZ)"_s,
                   u"dialog-warning"_s, this);
    btnMDFEencerrar =
        BotaoTexto(u"btnMDFEencerrar"_s, u"Encerrar MDF-e"_s, u"Encerrar MDF-e"_s, u"finish"_s, this);
    btnMDFEcancelar =
        BotaoTexto(u"btnMDFEcancelar"_s, u"Cancelar MDF-e"_s, u"Cancelar"_s, u"process-stop"_s, this);
    btnMDFEeventos = BotaoTexto(u"btnMDFEeventos"_s, u"Eventos"_s, u"Outros eventos do MDF-e"_s,
                                u"view-list-details"_s, this);
    {
        // The events menu belongs to its button; each action's enabling is set by AtualizarAcoes
        // from the current row.
        auto* menu = new QMenu(btnMDFEeventos);
        menu->setObjectName(u"mnuEventos"_s);
        actIncluirCondutor = menu->addAction(u"Inclusão de Condutor..."_s);
        actIncluirDFe = menu->addAction(u"Inclusão de DF-e..."_s);
        actPagamentoOperacao = menu->addAction(u"Pagamento da Operação de Transporte..."_s);
        actAlteracaoPagamento = menu->addAction(u"Alteração do Pagamento do Serviço..."_s);
        actImprimirEventos = menu->addAction(u"Imprimir Eventos do MDF-e"_s);
        menu->addSeparator();
        actEventosTerceiros = menu->addAction(u"Eventos em MDF-e de Terceiros..."_s);
        btnMDFEeventos->setMenu(menu);
    }
    btnSTATUSconsultar = BotaoIcone(u"btnSTATUSconsultar"_s, u"Consultar status do WebService"_s,
                                    u"Consultar status do WebService"_s, u"network-transmit-receive"_s, this);
    btnMDFEconsultar = BotaoIcone(u"btnMDFEconsultar"_s, u"Consultar situação do MDF-e na SEFAZ"_s,
                                  u"Consultar situação do MDF-e na SEFAZ"_s, u"system-search"_s, this);
    btnMDFEimprimir =
        BotaoIcone(u"btnMDFEimprimir"_s, u"Imprimir MDF-e"_s, u"Imprimir"_s, u"document-print"_s, this);
    btnMDFEvisualizar = BotaoIcone(u"btnMDFEvisualizar"_s, u"Visualizar MDF-e"_s, u"Visualizar"_s,
                                   u"document-print-preview"_s, this);
    btnMDFEpdfEXPORT = BotaoIcone(u"btnMDFEpdfEXPORT"_s, u"Exportar para PDF"_s, u"Exportar para PDF"_s,
                                  u"gnome-mime-application-pdf"_s, this);
    btnMDFExmlEXPORT = BotaoIcone(u"btnMDFExmlEXPORT"_s, u"Exportar para XML"_s, u"Exportar para XML"_s,
                                  u"text-x-generic"_s, this);

    // The command line of the base window: Inserir, Alterar, Excluir,
    // Atualizar, a stretch and Sair; "Duplicar" and the icon buttons go in
    // it. The manifest's flow (sending, contingency, closing, cancelling,
    // events) gets a line of its own just above, so the window fits a
    // laptop's screen beside the navigation bar.
    QHBoxLayout* comandos = nullptr;
    int linhaComandos = -1;
    // Looks among the window layout's direct items for the horizontal line holding Inserir. Its
    // index is where the flow line is inserted, which pushes the command line one place down.
    for (int i = 0; i < layout()->count() && !comandos; ++i)
        if (auto* l = qobject_cast<QHBoxLayout*>(layout()->itemAt(i)->layout()))
            if (l->indexOf(btnInserir) >= 0) {
                comandos = l;
                linhaComandos = i;
            }
    Q_ASSERT_X(comandos, "TfrmMDFEmanutencao", "the base window's command line is missing");
    auto* fluxo = new QHBoxLayout;
    fluxo->setObjectName(u"lytFluxoMDFe"_s);
    for (QWidget* w : std::initializer_list<QWidget*>{btnMDFEenviar, btnMDFEcontingencia, btnMDFEencerrar,
                                                      btnMDFEcancelar, btnMDFEeventos})
        fluxo->addWidget(w);
    fluxo->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->insertLayout(linhaComandos, fluxo);
    // Duplicar goes right after Excluir. After Atualizar come a 6-pixel gap and the six icon
    // buttons in their order, all before the line's stretch and Sair.
    int posicao = comandos->indexOf(btnExcluir) + 1;
    comandos->insertWidget(posicao, btnMDFEduplicar);
    posicao = comandos->indexOf(btnAtualizar) + 1;
    comandos->insertSpacing(posicao++, 6);
    for (QWidget* w : std::initializer_list<QWidget*>{btnSTATUSconsultar, btnMDFEconsultar, btnMDFEimprimir,
                                                      btnMDFEvisualizar, btnMDFEpdfEXPORT, btnMDFExmlEXPORT})
        comandos->insertWidget(posicao++, w);

    // Wraps an action so that any exception it throws is handled by TErroGeral::ExecutarProtegido
    // instead of leaving a Qt slot; the returned lambda holds the action by value.
    const auto protegido = [this](std::function<void()> aAcao) {
        return [aAcao] { TErroGeral::ExecutarProtegido(aAcao); };
    };
    connect(btnMDFEenviar, &QPushButton::clicked, this, protegido([this] { EnviarMDFe(); }));
    connect(btnMDFEcontingencia, &QPushButton::clicked, this, protegido([this] { EmitirContingencia(); }));
    connect(btnMDFEencerrar, &QPushButton::clicked, this, protegido([this] { EncerrarMDFe(); }));
    connect(btnMDFEcancelar, &QPushButton::clicked, this, protegido([this] { CancelarMDFe(); }));
    connect(btnMDFEduplicar, &QPushButton::clicked, this, protegido([this] { DuplicarMDFe(); }));
    connect(actIncluirCondutor, &QAction::triggered, this, protegido([this] {
                EventoDoMDFe(u"inclusão de condutor"_s, &TfrmMDFEinclusaoCondutor::Incluir);
            }));
    connect(actIncluirDFe, &QAction::triggered, this,
            protegido([this] { EventoDoMDFe(u"inclusão de DF-e"_s, &TfrmMDFEinclusaoDFe::Incluir); }));
    // The last argument lets the payment events run on a closed manifest as well as an approved
    // one.
    connect(actPagamentoOperacao, &QAction::triggered, this, protegido([this] {
                EventoDoMDFe(u"pagamento da operação de transporte"_s, &TfrmMDFEpagamentoOperacao::Informar,
                             true);
            }));
    connect(actAlteracaoPagamento, &QAction::triggered, this, protegido([this] {
                EventoDoMDFe(u"alteração do pagamento do serviço"_s, &TfrmMDFEalteracaoPagamento::Alterar,
                             true);
            }));
    connect(actImprimirEventos, &QAction::triggered, this, protegido([this] { ImprimirEventos(); }));
    connect(actEventosTerceiros, &QAction::triggered, this,
            protegido([this] { TfrmMDFEeventosTerceiros::Mostrar(FDtm, this); }));
    connect(btnSTATUSconsultar, &QToolButton::clicked, this, protegido([this] { ConsultarStatusServico(); }));
    connect(btnMDFEconsultar, &QToolButton::clicked, this, protegido([this] { ConsultarMDFe(); }));
    connect(btnMDFEimprimir, &QToolButton::clicked, this, protegido([this] { ImprimirMDFe(false); }));
    connect(btnMDFEvisualizar, &QToolButton::clicked, this, protegido([this] { ImprimirMDFe(true); }));
    connect(btnMDFEpdfEXPORT, &QToolButton::clicked, this, protegido([this] { ExportarPDF(); }));
    connect(btnMDFExmlEXPORT, &QToolButton::clicked, this, protegido([this] { ExportarXML(); }));

    // Editing and deleting take the manifest for this station first.
    disconnect(btnAlterar, &QPushButton::clicked, this, nullptr);
    // The disconnects remove every connection from these two signals to this window, the inherited
    // handlers included, so that AbrirEditor alone answers the two buttons.
    disconnect(btnExcluir, &QPushButton::clicked, this, nullptr);
    connect(btnAlterar, &QPushButton::clicked, this, protegido([this] { AbrirEditor(false); }));
    connect(btnExcluir, &QPushButton::clicked, this, protegido([this] { AbrirEditor(true); }));
}

// Does nothing until the list is open with at least the six columns up to ID_SITUACAO. ID_SITUACAO
// and every column after it are hidden: the code and counters feed AtualizarAcoes and the delegate
// but are not shown.
void TfrmMDFEmanutencao::AjustarColunas()
{
    if (!FqryLista->Ativo() || int(FqryLista->Colunas().size()) <= ColCodigoSituacao)
        return;
    dbGrid->setColumnWidth(ColNumero, 80);
    dbGrid->setColumnWidth(ColSerie, 50);
    dbGrid->setColumnWidth(ColSituacao, 110);
    // At least 130 pixels, and the whole date and time in the desktop's font.
    dbGrid->setColumnWidth(
        ColEmissao, std::max(130, dbGrid->fontMetrics().horizontalAdvance(u"00/00/0000 00:00:00"_s) + 16));
    dbGrid->setColumnWidth(ColChave, 280);
    for (int c = ColCodigoSituacao; c < int(FqryLista->Colunas().size()); ++c)
        dbGrid->setColumnHidden(c, true);
}

// "Filtrar" and a chosen state run the same search as the inherited re-reading.
void TfrmMDFEmanutencao::Filtrar()
{
    ExecutarPesquisa();
}

// Rebuilds the conditions from nothing on each search, so a state or period taken off the filters
// stops applying. A reversed period throws before the inherited search runs. The end is exclusive
// at the following midnight: a period ending on a given day takes emissions up to the last second
// of that day.
void TfrmMDFEmanutencao::ExecutarPesquisa()
{
    // The narrowing: bound values, never typed text in the statement.
    ParamSelecao()->Clear();
    const QString situacao = cmbSituacao->currentData().toString();
    if (!situacao.isEmpty()) {
        ParamSelecao()->Add(u"ID_SITUACAO = :FILTRO_SITUACAO"_s);
        FqryLista->SetParametro(u"FILTRO_SITUACAO"_s, situacao);
    }
    if (chkPeriodo->isChecked()) {
        if (edtEmissaoFim->date() < edtEmissaoInicio->date())
            throw EKarvoDataException(u"A data final do período é anterior à data inicial."_s);
        ParamSelecao()->Add(u"DATAHORA_EMISSAO >= :FILTRO_INICIO AND DATAHORA_EMISSAO < :FILTRO_FIM"_s);
        FqryLista->SetParametro(u"FILTRO_INICIO"_s, QDateTime(edtEmissaoInicio->date(), QTime(0, 0)));
        FqryLista->SetParametro(u"FILTRO_FIM"_s, QDateTime(edtEmissaoFim->date().addDays(1), QTime(0, 0)));
    }
    TfrmDefaultConsulta::ExecutarPesquisa();
}

// The deadline warnings come once the window has been shown and the inherited step has run.
void TfrmMDFEmanutencao::PosOnShow()
{
    TfrmDefaultConsulta::PosOnShow();
    AvisarPrazos(FDtm);
}

// Takes the moment from the data module's AgoraNoFuso; the other form takes the moment as given.
void TfrmMDFEmanutencao::AvisarPrazos(TdtmMDFE* aDtm)
{
    AvisarPrazos(aDtm, aDtm->AgoraNoFuso());
}

void TfrmMDFEmanutencao::AvisarPrazos(TdtmMDFE* aDtm, const QDateTime& aAgora)
{
    AvisarContingencia(aDtm, aAgora);
    AvisarCarregamentoPosterior(aDtm, aAgora);
}

// Instance forms of the warnings, run against this window's data module.
void TfrmMDFEmanutencao::AvisarContingencia(const QDateTime& aAgora) const
{
    AvisarContingencia(FDtm, aAgora);
}

void TfrmMDFEmanutencao::AvisarCarregamentoPosterior(const QDateTime& aAgora) const
{
    AvisarCarregamentoPosterior(FDtm, aAgora);
}

// Lists every manifest of the company in state P, oldest emission first, each with its deadline
// 168 hours after emission; a failed query throws with the database's message. Issued 150 h 30 min
// before aAgora, a manifest has 63000 seconds left and shows "faltam 17 h". A single manifest with
// under 24 hours left, or past its deadline, makes the whole message a warning rather than
// information. With no such manifest, or no interaction object, nothing is shown.
void TfrmMDFEmanutencao::AvisarContingencia(TdtmMDFE* aDtm, const QDateTime& aAgora)
{
    constexpr qint64 HorasPrazo = 168;
    constexpr qint64 HorasAviso = 24;
    QSqlQuery q(aDtm->DtmDefault()->Banco());
    q.prepare(
        u"SELECT ID_SERIE, ID_MDFE, DATAHORA_EMISSAO FROM MDFE WHERE ID_EMPRESA = ? AND ID_SITUACAO = 'P' "
        u"ORDER BY DATAHORA_EMISSAO, ID_SERIE, ID_MDFE"_s);
    q.addBindValue(aDtm->Emitente()->ID());
    if (!q.exec())
        throw EKarvoDataException(q.lastError().text());
    QStringList linhas;
    bool urgente = false;
    while (q.next()) {
        const QDateTime emissao = q.value(2).toDateTime();
        const QDateTime prazo = emissao.addSecs(HorasPrazo * 3600);
        // The remaining time in whole hours, rounded down.
        const qint64 restante = aAgora.secsTo(prazo);
        const QString serieNumero = u"Série %1 Número %2: emitido em %3, "_s.arg(q.value(0).toInt())
                                        .arg(q.value(1).toInt())
                                        .arg(emissao.toString(u"dd/MM/yyyy hh:mm"_s));
        if (restante > 0)
            linhas << serieNumero +
                          u"transmitir até %1 (faltam %2 h)"_s.arg(prazo.toString(u"dd/MM/yyyy hh:mm"_s))
                              .arg(restante / 3600);
        else
            linhas << serieNumero +
                          u"prazo de 168 horas vencido em %1"_s.arg(prazo.toString(u"dd/MM/yyyy hh:mm"_s));
        // An overdue manifest has a negative remainder, so it also counts as urgent.
        urgente = urgente || restante < HorasAviso * 3600;
    }
    if (linhas.isEmpty())
        return;
    if (IInteracaoMDFe* i = aDtm->Interacao())
        i->Mensagem(u"Contingência"_s,
                    u"MDF-e emitidos em contingência aguardando transmissão:\n"_s + linhas.join(u'\n') +
                        u"\nTransmita-os pelo botão Enviar MDF-e."_s,
                    urgente ? IInteracaoMDFe::TTipoMensagem::Aviso
                            : IInteracaoMDFe::TTipoMensagem::Informacao);
}

// Lists approved manifests with carregamento posterior and no INCDFE event whose emission lies
// more than 144 hours before aAgora. A manifest therefore appears only in the last 24 hours of its
// 168, or after them. Issued 150 hours ago, one shows "faltam 18 h"; issued 100 hours ago, it is
// not listed. The message is always a warning, and nothing is shown without rows or without an
// interaction object.
void TfrmMDFEmanutencao::AvisarCarregamentoPosterior(TdtmMDFE* aDtm, const QDateTime& aAgora)
{
    constexpr qint64 HorasAviso = 144;
    constexpr qint64 HorasPrazo = 168;
    QSqlQuery q(aDtm->DtmDefault()->Banco());
    q.prepare(
        u"SELECT ID_SERIE, ID_MDFE, DATAHORA_EMISSAO FROM MDFE WHERE ID_EMPRESA = ? AND ID_SITUACAO = 'E' "
        u"AND IND_CARREGA_POSTERIOR = 'S' AND DATAHORA_EMISSAO < ? AND NOT EXISTS (SELECT 1 FROM MDFE_EVENTO "
        u"E "
        u"WHERE E.ID_EMPRESA = MDFE.ID_EMPRESA AND E.ID_MDFE = MDFE.ID_MDFE AND E.ID_SERIE = MDFE.ID_SERIE "
        u"AND E.TIPO = 'INCDFE') ORDER BY DATAHORA_EMISSAO, ID_SERIE, ID_MDFE"_s);
    q.addBindValue(aDtm->Emitente()->ID());
    q.addBindValue(aAgora.addSecs(-HorasAviso * 3600));
    if (!q.exec())
        throw EKarvoDataException(q.lastError().text());
    QStringList linhas;
    while (q.next()) {
        // The remaining time in whole hours, rounded down.
        const qint64 restante = aAgora.secsTo(q.value(2).toDateTime().addSecs(HorasPrazo * 3600));
        linhas << u"Série %1 Número %2: %3"_s.arg(q.value(0).toInt())
                      .arg(q.value(1).toInt())
                      .arg(restante > 0 ? u"faltam %1 h"_s.arg(restante / 3600)
                                        : u"prazo de 168 horas vencido"_s);
    }
    if (linhas.isEmpty())
        return;
    if (IInteracaoMDFe* i = aDtm->Interacao())
        i->Mensagem(u"Atenção"_s,
                    u"MDF-e com carregamento posterior sem inclusão de DF-e:\n"_s + linhas.join(u'\n') +
                        u"\nApós 168 horas a SEFAZ rejeita novos MDF-e do emitente (712). Inclua as NF-e ou "
                        u"cancele o MDF-e."_s,
                    IInteracaoMDFe::TTipoMensagem::Aviso);
}

// An empty string for a closed or empty list, so every state test below fails there and the
// commands return without acting.
QString TfrmMDFEmanutencao::Situacao() const
{
    if (!FqryLista->Ativo() || FqryLista->Vazio())
        return QString();
    return FqryLista->Valor(u"ID_SITUACAO"_s).toString().trimmed();
}

// The current row's number; like Serie, it reads the current row without testing for an empty
// list.
int TfrmMDFEmanutencao::Numero() const
{
    return FqryLista->Valor(u"ID_MDFE"_s).toInt();
}

int TfrmMDFEmanutencao::Serie() const
{
    return FqryLista->Valor(u"ID_SERIE"_s).toInt();
}

void TfrmMDFEmanutencao::AtualizarBotoes()
{
    TfrmDefaultConsulta::AtualizarBotoes();
    // The state rules, once the window's own commands exist.
    if (btnMDFEenviar)
        AtualizarAcoes();
}

// Enables each command from the current row. Inserir keeps the inherited decision and also needs
// the editor class. A row in state E with carregamento posterior and one INCDFE event can be
// closed but not cancelled, and the inclusion of DF-e stays enabled. For the payment of the
// operation, EMI_N_PROP_TIPO is tested for null before its value, since a null would otherwise
// read as 0. With no row, Situacao is empty, and of the commands set here only Inserir can stay
// enabled.
void TfrmMDFEmanutencao::AtualizarAcoes()
{
    const bool linha = FqryLista->Ativo() && !FqryLista->Vazio();
    const QString s = Situacao();
    const bool aberto = s == u"A"_s;
    const bool autorizado = s == u"E"_s;
    // Issued in contingency: to be transmitted; it can be consulted, printed
    // and exported as signed, and nothing else.
    const bool pendente = s == u"P"_s;
    btnInserir->setEnabled(btnInserir->isEnabled() && bool(FFormCadastro));
    // A manifest issued in contingency can be edited only after its transmission was refused, as
    // Recusado tells.
    btnAlterar->setEnabled((aberto || (pendente && Recusado())) && bool(FFormCadastro));
    btnExcluir->setEnabled(aberto && bool(FFormCadastro));
    btnMDFEenviar->setEnabled(aberto || pendente);
    btnMDFEcontingencia->setEnabled(aberto);
    btnMDFEencerrar->setEnabled(autorizado);
    // Carregamento posterior: the documents come by inclusion events, and a
    // manifest that has one can no longer be cancelled (the authorizer's 710).
    const bool posterior =
        linha && FqryLista->Valor(u"IND_CARREGA_POSTERIOR"_s).toString().trimmed() == u"S"_s;
    const bool incluiu = linha && FqryLista->Valor(u"QTD_INCDFE"_s).toInt() > 0;
    btnMDFEcancelar->setEnabled(autorizado && !(posterior && incluiu));
    actIncluirCondutor->setEnabled(autorizado);
    actIncluirDFe->setEnabled(autorizado && posterior);
    // The payment of the operation: once, for a vehicle of an owner that is a TAC Agregado.
    actPagamentoOperacao->setEnabled(
        (autorizado || s == u"F"_s) && FqryLista->Valor(u"EMI_N_PROP"_s).toString().trimmed() == u"S"_s &&
        !FqryLista->Valor(u"EMI_N_PROP_TIPO"_s).isNull() &&
        FqryLista->Valor(u"EMI_N_PROP_TIPO"_s).toInt() == 0 && FqryLista->Valor(u"QTD_PAGTO"_s).toInt() == 0);
    actAlteracaoPagamento->setEnabled(autorizado || s == u"F"_s);
    actImprimirEventos->setEnabled(autorizado || s == u"F"_s || s == u"C"_s);
    btnMDFEconsultar->setEnabled(autorizado || pendente || s == u"F"_s || s == u"C"_s);
    btnMDFEpdfEXPORT->setEnabled(autorizado || pendente || s == u"F"_s);
    btnMDFExmlEXPORT->setEnabled(autorizado || pendente || s == u"F"_s);
    btnMDFEimprimir->setEnabled(linha);
    btnMDFEvisualizar->setEnabled(linha);
    btnMDFEduplicar->setEnabled(linha);
}

// A manifest in state P has no processed XML yet, so its signed XML_STRING is used; any other
// state reads the stored processed XML. An empty result throws, so no caller goes on without a
// document.
QByteArray TfrmMDFEmanutencao::XmlProcessado() const
{
    const QByteArray xml =
        Situacao() == u"P"_s ? XmlContingencia() : FDtm->LerXmlArmazenado(Numero(), Serie()).Processado;
    if (xml.isEmpty())
        throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
    return xml;
}

QByteArray TfrmMDFEmanutencao::XmlContingencia() const
{
    QSqlQuery q(FDtm->DtmDefault()->Banco());
    q.prepare(u"SELECT XML_STRING FROM MDFE WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ?"_s);
    q.addBindValue(FDtm->Emitente()->ID());
    q.addBindValue(Numero());
    q.addBindValue(Serie());
    if (!q.exec())
        throw EKarvoDataException(q.lastError().text());
    // No row yields an empty array, which callers turn into the "not found" error.
    return q.next() ? q.value(0).toString().trimmed().toUtf8() : QByteArray();
}

// Refreshes the list through AtualizarConsulta for the manifest aID of column ID_MDFE; each
// command that writes calls it once its work is done.
void TfrmMDFEmanutencao::Reler(int aID)
{
    AtualizarConsulta(*FqryLista, u"ID_MDFE"_s, aID);
}

// Refreshes the list for aID after aAcao, whether the action returns or throws. After a throw, a
// failure of the refresh itself is swallowed, so the action's own exception is the one rethrown.
void TfrmMDFEmanutencao::RelendoApos(int aID, const std::function<void()>& aAcao)
{
    try {
        aAcao();
    } catch (...) {
        // What the action wrote before failing shows in the list too.
        try {
            Reler(aID);
        } catch (...) {
        }
        throw;
    }
    Reler(aID);
}

// Without an interaction object the answer is yes, so the commands run without asking.
bool TfrmMDFEmanutencao::Perguntar(const QString& aTitulo, const QString& aTexto) const
{
    IInteracaoMDFe* i = FDtm->Interacao();
    return !i || i->Perguntar(aTitulo, aTexto);
}

// Without an interaction object the message is dropped.
void TfrmMDFEmanutencao::Informar(const QString& aTitulo, const QString& aTexto, bool aErro) const
{
    if (IInteracaoMDFe* i = FDtm->Interacao())
        i->Mensagem(aTitulo, aTexto,
                    aErro ? IInteracaoMDFe::TTipoMensagem::Erro : IInteracaoMDFe::TTipoMensagem::Informacao);
}

// A refused transmission leaves a positive status code; null or zero counts as not refused.
bool TfrmMDFEmanutencao::Recusado() const
{
    const QVariant status = FqryLista->Valor(u"XML_STATUS_CODIGO"_s);
    return !status.isNull() && status.toInt() > 0;
}

// Edits an open manifest or one issued in contingency, and deletes only an open one. The
// reservation lives in a local until the function returns, so it covers both the verification and
// the editor.
void TfrmMDFEmanutencao::AbrirEditor(bool aExcluir)
{
    // A manifest issued in contingency is corrected after a refusal of its
    // transmission, never deleted.
    if (Situacao() != u"A"_s && (aExcluir || Situacao() != u"P"_s))
        return;
    const int id = Numero();
    const auto reserva = FDtm->Reservar(id, Serie(), aExcluir ? u"exclusão"_s : u"alteração"_s);
    // A manifest whose transmission may have reached the tax administration
    // stays as sent until a consultation settles it.
    FDtm->VerificarAlteracao(id, Serie(), aExcluir);
    if (aExcluir)
        Excluir();
    else
        Alterar();
}

// Number and series are taken before the work, since the refresh can move the list's cursor. The
// reservation is made inside the action, so it ends before RelendoApos refreshes the list. The
// manifests collection is emptied first, so that only this manifest is generated and sent. The
// offer of contingency afterwards also needs the cursor still on this manifest and its state still
// A.
void TfrmMDFEmanutencao::EnviarMDFe()
{
    if (Situacao() != u"A"_s && Situacao() != u"P"_s)
        return;
    if (!Perguntar(u"Confirmação"_s, u"Deseja realmente validar a MDF-e ?"_s))
        return;
    const int id = Numero();
    const int serie = Serie();
    RelendoApos(id, [&] {
        const auto reserva = FDtm->Reservar(id, serie, u"envio"_s);
        FDtm->Configurar();
        FDtm->DAMDFE().MostrarPreview = true;
        FDtm->KarvoMDFe().Manifestos().Clear();
        FDtm->GerarMDFE(id, serie);
        FDtm->Enviar();
    });
    // No verdict and the tax administration does not hold it: the emission in
    // contingency is offered (it asks first).
    if (FDtm->ContingenciaIndicada() && Numero() == id && Serie() == serie && Situacao() == u"A"_s)
        EmitirContingencia();
}

// Same steps as sending, ending in the data module's contingency emission; it asks before anything
// is reserved.
void TfrmMDFEmanutencao::EmitirContingencia()
{
    if (Situacao() != u"A"_s)
        return;
    if (!Perguntar(
            u"Contingência"_s,
            u"A emissão em contingência só deve ser usada quando não for possível transmitir o MDF-e à "
            u"SEFAZ. O MDF-e terá de ser transmitido em até 168 horas. Deseja emitir o MDF-e em "
            u"contingência ?"_s))
        return;
    const int id = Numero();
    const int serie = Serie();
    // The data module previews the DAMDFE of the signed manifest before it
    // tells the deadline.
    RelendoApos(id, [&] {
        const auto reserva = FDtm->Reservar(id, serie, u"emissão em contingência"_s);
        FDtm->Configurar();
        FDtm->DAMDFE().MostrarPreview = true;
        FDtm->KarvoMDFe().Manifestos().Clear();
        FDtm->GerarMDFE(id, serie);
        FDtm->EmitirContingencia();
    });
}

// Runs for whatever row is current; its button is enabled only for states E, P, F and C.
void TfrmMDFEmanutencao::ConsultarMDFe()
{
    const int id = Numero();
    const int serie = Serie();
    RelendoApos(id, [&] { FDtm->ConsultarMDFe(id, serie); });
}

// The XML is read before the reservation, and the reservation is held only while the cancellation
// window is open. Once that window reports Accepted, the list is refreshed and the manifest is
// consulted at the SEFAZ with a second refresh, so the row shows the state that comes back. A
// window closed without confirming changes nothing here.
void TfrmMDFEmanutencao::CancelarMDFe()
{
    if (Situacao() != u"E"_s)
        return;
    const int id = Numero();
    const int serie = Serie();
    const QByteArray xml = XmlProcessado();
    bool feito = false;
    {
        const auto reserva = FDtm->Reservar(id, serie, u"cancelamento"_s);
        feito = TfrmMDFEcancela::Cancela(FDtm, xml, this) == QDialog::Accepted;
    }
    if (!feito)
        return;
    Reler(id);
    RelendoApos(id, [&] { FDtm->ConsultarMDFe(id, serie); });
}

// aJanela is one of the events' class operations, which returns QDialog::Accepted once the event
// is stored. aEncerrado lets a closed manifest through as well. The refresh, made only on
// Accepted, updates the counters QTD_INCDFE and QTD_PAGTO, which decide the events menu's
// enabling.
void TfrmMDFEmanutencao::EventoDoMDFe(const QString& aOperacao,
                                      int (*aJanela)(TdtmMDFE*, const QByteArray&, QWidget*), bool aEncerrado)
{
    const QString s = Situacao();
    if (s != u"E"_s && !(aEncerrado && s == u"F"_s))
        return;
    const int id = Numero();
    const int serie = Serie();
    const QByteArray xml = XmlProcessado();
    bool feito = false;
    {
        const auto reserva = FDtm->Reservar(id, serie, aOperacao);
        feito = aJanela(FDtm, xml, this) == QDialog::Accepted;
    }
    if (feito)
        Reler(id);
}

// Loads the manifest's XML into the component, empties its events and reads every stored event of
// the manifest in ID_MDFE_EVENTO order, skipping rows whose XML is empty. With none, it only says
// so. The events are previewed with the print dialog turned off, and the previous PrintDialog
// value is put back whether printing returns or throws.
void TfrmMDFEmanutencao::ImprimirEventos()
{
    const QString s = Situacao();
    if (s != u"E"_s && s != u"F"_s && s != u"C"_s)
        return;
    const int id = Numero();
    const int serie = Serie();
    FDtm->Configurar();
    TManifestos& lista = FDtm->KarvoMDFe().Manifestos();
    lista.Clear();
    lista.LoadFromString(XmlProcessado(), false);
    TEventoMDFe& eventos = FDtm->KarvoMDFe().EventoMDFe();
    eventos.Evento.Clear();
    QSqlQuery q(FDtm->DtmDefault()->Banco());
    q.prepare(u"SELECT XML FROM MDFE_EVENTO WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ? "
              u"ORDER BY ID_MDFE_EVENTO"_s);
    q.addBindValue(FDtm->Emitente()->ID());
    q.addBindValue(id);
    q.addBindValue(serie);
    if (!q.exec())
        throw EKarvoDataException(q.lastError().text());
    while (q.next())
        if (!q.value(0).toString().trimmed().isEmpty())
            eventos.LerXMLFromString(q.value(0).toString());
    if (eventos.Evento.Count() == 0) {
        Informar(u"Eventos"_s, u"Nenhum evento registrado para este MDF-e."_s, false);
        return;
    }
    TKarvoMDFeDAMDFeRL& damdfe = FDtm->DAMDFE();
    damdfe.MostrarPreview = true;
    const bool dialogo = damdfe.PrintDialog;
    damdfe.PrintDialog = false;
    try {
        // Items(0) is the manifest just loaded from XmlProcessado.
        damdfe.ImprimirEVENTO(&lista.Items(0).MDFe());
    } catch (...) {
        damdfe.PrintDialog = dialogo;
        throw;
    }
    damdfe.PrintDialog = dialogo;
}

// A manifest with carregamento posterior and no INCDFE event is refused with a warning before its
// XML is read or it is reserved. Otherwise the steps match cancelling: a reservation only while
// the closing window is open, then a refresh and a consultation.
void TfrmMDFEmanutencao::EncerrarMDFe()
{
    if (Situacao() != u"E"_s)
        return;
    if (FqryLista->Valor(u"IND_CARREGA_POSTERIOR"_s).toString().trimmed() == u"S"_s &&
        FqryLista->Valor(u"QTD_INCDFE"_s).toInt() == 0) {
        if (IInteracaoMDFe* i = FDtm->Interacao())
            i->Mensagem(
                u"Atenção"_s,
                u"MDF-e com carregamento posterior só pode ser encerrado depois da inclusão de ao menos um "
                u"DF-e (evento de inclusão de DF-e)."_s,
                IInteracaoMDFe::TTipoMensagem::Aviso);
        return;
    }
    const int id = Numero();
    const int serie = Serie();
    const QByteArray xml = XmlProcessado();
    bool feito = false;
    {
        const auto reserva = FDtm->Reservar(id, serie, u"encerramento"_s);
        feito = TfrmMDFEencerramento::Encerra(FDtm, xml, this) == QDialog::Accepted;
    }
    if (!feito)
        return;
    Reler(id);
    RelendoApos(id, [&] { FDtm->ConsultarMDFe(id, serie); });
}

// Works on any row. An open manifest is generated and signed, one in state P is printed from its
// signed XML, and E, F and C use the stored processed XML. A denied manifest (D) loads nothing, so
// the empty collection ends the command without printing. The cancelled and closed marks and the
// protocol are set on every call, so nothing from an earlier print carries over.
void TfrmMDFEmanutencao::ImprimirMDFe(bool aVisualizar)
{
    if (!FqryLista->Ativo() || FqryLista->Vazio())
        return;
    const QString s = Situacao();
    const int id = Numero();
    const int serie = Serie();
    FDtm->Configurar();
    TManifestos& lista = FDtm->KarvoMDFe().Manifestos();
    lista.Clear();
    TKarvoMDFeDAMDFeRL& damdfe = FDtm->DAMDFE();
    damdfe.MostrarPreview = aVisualizar;
    damdfe.MDFeCancelada = s == u"C"_s;
    damdfe.MDFeEncerrado = s == u"F"_s;
    // The cancellation protocol is printed for a cancelled manifest only; a
    // protocol left by an earlier print must not reach another manifest.
    TKarvoMDFeDAMDFeRL::SetProtocoloMDFe(QString());
    if (s == u"A"_s) {
        // Signed, so that the document shows its access key.
        FDtm->GerarMDFE(id, serie);
        lista.Assinar();
    } else if (s == u"P"_s) {
        // Never regenerated: the DAMDFE of the signed manifest as issued.
        const QByteArray xml = XmlContingencia();
        if (xml.isEmpty())
            throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
        lista.LoadFromString(xml, false);
    } else if (s == u"E"_s || s == u"F"_s || s == u"C"_s) {
        const TdtmMDFE::TXmlArmazenado xml = FDtm->LerXmlArmazenado(id, serie);
        if (xml.Processado.isEmpty())
            throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
        lista.LoadFromString(xml.Processado, false);
        if (s == u"C"_s)
            TKarvoMDFeDAMDFeRL::SetProtocoloMDFe(xml.ProtocoloCancelamento);
    }
    if (lista.Count() == 0)
        return;
    // The preview has its own print button, which asks for the printer; it
    // is not asked before the preview opens.
    const bool dialogo = damdfe.PrintDialog;
    if (aVisualizar)
        damdfe.PrintDialog = false;
    try {
        lista.Imprimir();
    } catch (...) {
        damdfe.PrintDialog = dialogo;
        throw;
    }
    damdfe.PrintDialog = dialogo;
}

// Exports E, F and P manifests. The proposed name is the access key followed by "-mdfe.pdf"; only
// the chosen file's folder is used, and the status bar shows the path ArquivoPDF gives for the
// printed manifest. A cancelled dialog ends the command before the XML is read. MDFeCancelada is
// always false here, since a cancelled manifest is never exported.
void TfrmMDFEmanutencao::ExportarPDF()
{
    const QString s = Situacao();
    if (s != u"E"_s && s != u"F"_s && s != u"P"_s)
        return;
    const QString arquivo = EscolherArquivo(
        u"Selecione o MDF-e"_s, Trim(FqryLista->Valor(u"XML_CHAVE"_s).toString()) + u"-mdfe.pdf"_s,
        u"Arquivos MDF-e (*-mdfe.pdf);;Arquivos PDF (*.pdf);;Todos os Arquivos (*.*)"_s);
    if (arquivo.isEmpty())
        return;
    const QByteArray xml = XmlProcessado();
    TKarvoMDFeDAMDFeRL& damdfe = FDtm->DAMDFE();
    // The file is named by the printing component, in the chosen folder.
    damdfe.SetPathPDF(QFileInfo(arquivo).absolutePath() + u'/');
    // Marked as this manifest is, whatever an earlier print left set.
    damdfe.MDFeCancelada = false;
    damdfe.MDFeEncerrado = s == u"F"_s;
    TKarvoMDFeDAMDFeRL::SetProtocoloMDFe(QString());
    TManifestos& lista = FDtm->KarvoMDFe().Manifestos();
    lista.Clear();
    lista.LoadFromString(xml, false);
    lista.ImprimirPDF();
    if (lista.Count() > 0)
        statConsulta->showMessage(u"PDF gravado em "_s + damdfe.ArquivoPDF(lista.Items(0).MDFe()));
}

// The chosen file's name and folder go separately to GravarXML. The collection is emptied before
// the result is tested, so a failed write leaves no manifest behind in the component; the failure
// then throws with the full path.
void TfrmMDFEmanutencao::ExportarXML()
{
    const QString s = Situacao();
    if (s != u"E"_s && s != u"F"_s && s != u"P"_s)
        return;
    const QString arquivo = EscolherArquivo(
        u"Selecione o MDF-e"_s, Trim(FqryLista->Valor(u"XML_CHAVE"_s).toString()) + u"-mdfe.xml"_s,
        u"Arquivos MDF-e (*-mdfe.xml);;Arquivos XML (*.xml);;Todos os Arquivos (*.*)"_s);
    if (arquivo.isEmpty())
        return;
    const QByteArray xml = XmlProcessado();
    TManifestos& lista = FDtm->KarvoMDFe().Manifestos();
    lista.Clear();
    lista.LoadFromString(xml, false);
    if (lista.Count() == 0)
        throw EKarvoMDFeException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
    const QFileInfo destino(arquivo);
    const bool gravado = lista.Items(0).GravarXML(destino.fileName(), destino.absolutePath());
    lista.Clear();
    if (!gravado)
        throw EKarvoMDFeException(u"Não foi possível gravar o arquivo "_s + arquivo);
    statConsulta->showMessage(u"XML gravado em "_s + destino.absoluteFilePath());
}

// Asks the web service for its status and shows the answer by code: 107 as information with the
// average time, 108 and 109 as an error with the reason and the observation, zero or a negative
// code as no answer, and any other code as information with its reason.
void TfrmMDFEmanutencao::ConsultarStatusServico()
{
    FDtm->Configurar();
    TMDFeStatusServico& status = FDtm->KarvoMDFe().WebServices().StatusServico();
    status.Executar();
    const int cStat = status.cStat;
    if (cStat == 107)
        Informar(u"Status"_s, u"Código:%1\rMensagem: %2\rTempo médio: %3 segundo(s)"_s.arg(cStat)
                                  .arg(status.xMotivo.trimmed())
                                  .arg(status.TMed));
    else if (cStat == 108 || cStat == 109)
        Informar(
            u"Status"_s,
            u"Código:%1\rMotivo: %2\r%3"_s.arg(cStat).arg(status.xMotivo.trimmed(), status.xObs.trimmed()),
            true);
    else if (cStat <= 0)
        Informar(u"Status"_s, u"Webservice indisponível ou retorno em branco, tente novamente!"_s);
    else
        Informar(u"Status"_s, u"Webservice indisponível:\rCódigo:%1\rMotivo: %2\r%3"_s.arg(cStat).arg(
                                  status.xMotivo.trimmed(), status.xObs.trimmed()));
}

// Any row can be duplicated, whatever its state. The data module creates the copy and returns its
// number, and the list is refreshed on that new manifest before the message.
void TfrmMDFEmanutencao::DuplicarMDFe()
{
    if (!FqryLista->Ativo() || FqryLista->Vazio())
        return;
    const int id = Numero();
    if (!Perguntar(
            u"Confirmação"_s,
            u"Deseja criar um novo MDF-e com os dados do MDF-e nº %1 ?\r\n\r\nNúmero, chave, protocolo, "
            u"XML e datas não são copiados."_s.arg(id)))
        return;
    const int novo = FDtm->DuplicarMDFe(id, Serie());
    Reler(novo);
    Informar(u"Duplicar"_s, u"MDF-e nº %1 criado a partir do MDF-e nº %2, na situação \"Aberto\".\r\nConfira "
                            u"os dados antes de enviá-lo."_s.arg(novo)
                                .arg(id));
}

// Asks the SEFAZ which of the company's manifests are still open. Each key found in this database
// is offered for closing, and declining skips it without further notice. A key that is not here,
// or that has no processed XML, is gathered and listed at the end. Each reservation lasts only
// while its closing window is open. The list is refreshed for every accepted offer that had XML,
// and the manifest is consulted only when its closing was confirmed.
void TfrmMDFEmanutencao::ConsultarNaoEncerrados()
{
    const QString cnpj = ManterAlfanumericos(FDtm->Emitente()->CNPJ()); // a CNPJ may hold letters
    FDtm->Configurar();
    FDtm->KarvoMDFe().ConsultarMDFeNaoEnc(cnpj);
    const TMDFeConsultaMDFeNaoEnc& consulta = FDtm->KarvoMDFe().WebServices().ConsMDFeNaoEnc();
    // With no open manifest, only the answer's status code and reason are shown.
    if (consulta.InfMDFe.Count() == 0) {
        Informar(u"Não encerrados"_s,
                 u"Nenhum MDF-e da empresa está pendente de encerramento na SEFAZ.\r\n%1 - %2"_s
                     .arg(consulta.cStat)
                     .arg(consulta.xMotivo));
        return;
    }
    // An open manifest blocks the next trip of its vehicle: each one found
    // here is offered for closing.
    QStringList fora;
    for (int i = 0; i < consulta.InfMDFe.Count(); ++i) {
        const QString chave = consulta.InfMDFe[i].chMDFe.trimmed();
        const QString protocolo = consulta.InfMDFe[i].nProt.trimmed();
        int id = 0;
        int serie = 0;
        QString situacao;
        if (!FDtm->LocalizarChave(chave, id, serie, situacao)) {
            fora << chave;
            continue;
        }
        if (!Perguntar(
                u"Não encerrados"_s,
                u"O MDF-e nº %1 (série %2, protocolo %3) não está encerrado na SEFAZ.\r\nChave de acesso: "
                u"%4\r\n\r\nDeseja encerrá-lo agora?"_s.arg(id)
                    .arg(serie)
                    .arg(protocolo, chave)))
            continue;
        const QByteArray xml = FDtm->LerXmlArmazenado(id, serie).Processado;
        if (xml.isEmpty()) {
            fora << chave;
            continue;
        }
        bool feito = false;
        {
            const auto reserva = FDtm->Reservar(id, serie, u"encerramento"_s);
            feito = TfrmMDFEencerramento::Encerra(FDtm, xml, this) == QDialog::Accepted;
        }
        Reler(id);
        if (feito)
            RelendoApos(id, [&] { FDtm->ConsultarMDFe(id, serie); });
    }
    if (!fora.isEmpty())
        Informar(
            u"Não encerrados"_s,
            u"Os MDF-e abaixo não estão encerrados na SEFAZ e não têm o XML autorizado nesta base de dados; "
            u"encerre-os no sistema que os emitiu:\r\n\r\n"_s +
                fora.join(u"\r\n"_s));
}
