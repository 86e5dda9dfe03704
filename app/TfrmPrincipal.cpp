/*
 * Main window: a navigation bar of tool-button pages on the left, a centre panel where other
 * windows are embedded, and a status line with a clock and the current company. Each button
 * triggers a QAction; most handlers run through TErroGeral::ExecutarProtegido and call the
 * callbacks in FJanelas when these are set. A 10 ms timer drives AtualizarEstado, which refreshes
 * the status line, enables actions according to whether a company is current, shows the
 * first-steps text when the database has no company, and calls EmpresaIniciada once for each newly
 * current company. Captions on the bar can be edited in place from a context menu.
 */
#include "app/TfrmPrincipal.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/TfrmBACKUP.h"
#include "companies/TEmitenteClass.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"
#include "ui/TErroGeral.h"
#include "ui/TIcones.h"
#include "ui/TfrmDefaultConsulta.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A page of the navigation bar: a soft vertical gradient behind its buttons,
// in the colours of the current style.
class TPaginaNavegacao : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Colours are read from the palette on every paint, so a change of style or palette
        // changes the gradient.
        QPainter lPintor(this);
        QLinearGradient lGradiente(rect().topLeft(), rect().bottomLeft());
        lGradiente.setColorAt(0, palette().color(QPalette::Base));
        lGradiente.setColorAt(1, palette().color(QPalette::Window));
        lPintor.fillRect(rect(), lGradiente);
    }
};

// The separators of the bar are disabled buttons showing a row of hyphens.
const QString cSeparador = u"-------------------------"_s;

// aPadrao picks the default button; QMessageBox::NoButton leaves the choice to QMessageBox.
bool Perguntar(QWidget* aParent, const QString& aTitulo, const QString& aTexto,
               QMessageBox::StandardButton aPadrao)
{
    QMessageBox lCaixa(QMessageBox::Question, aTitulo, aTexto, QMessageBox::Yes | QMessageBox::No, aParent);
    lCaixa.setDefaultButton(aPadrao);
    return lCaixa.exec() == QMessageBox::Yes;
}

} // namespace

TfrmPrincipal::TfrmPrincipal(TconfigINI* aConfig, TEmitenteClass* aEmitente, TdtmDefault* aDtm,
                             QWidget* aParent)
    : QMainWindow(aParent), FConfig(aConfig), FEmitente(aEmitente), FDtm(aDtm)
{
    setObjectName(u"frmPrincipal"_s);
    setWindowTitle(u"MDF-e"_s);
    setWindowIcon(TIcones::Icone(u"x-office-document"_s));
    setMinimumSize(220, 300);

    // The actions must exist first: the navigation bar's buttons are bound to them while the bar
    // is built.
    CriarAcoes();

    auto* lSplitter = new QSplitter(Qt::Horizontal, this);
    lSplitter->setHandleWidth(5);
    // Neither side can be dragged down to zero width.
    lSplitter->setChildrenCollapsible(false);
    CriarBarraNavegacao();
    lSplitter->addWidget(JvOutlookBar1);
    pnlMaster = new QFrame(lSplitter);
    pnlMaster->setObjectName(u"pnlMaster"_s);
    pnlMaster->setFrameShape(QFrame::StyledPanel);
    auto* lLayoutMaster = new QVBoxLayout(pnlMaster);
    lLayoutMaster->setContentsMargins(0, 0, 0, 0);
    lblPrimeirosPassos =
        new QLabel(u"Nenhuma empresa cadastrada.\n\nPara começar, cadastre a empresa emitente: clique em "
                   u"\"Empresas/ Emitentes\" na barra à esquerda e inclua os dados da empresa.\n\nDepois, em "
                   u"\"Ferramentas/Utilitários\", configure o \"Certificado Digital\" da empresa."_s,
                   pnlMaster);
    lblPrimeirosPassos->setObjectName(u"lblPrimeirosPassos"_s);
    lblPrimeirosPassos->setAlignment(Qt::AlignCenter);
    lblPrimeirosPassos->setWordWrap(true);
    lblPrimeirosPassos->setMargin(24);
    // Hidden until AtualizarPrimeirosPassos finds an open database with no company.
    lblPrimeirosPassos->hide();
    lLayoutMaster->addWidget(lblPrimeirosPassos);
    lSplitter->addWidget(pnlMaster);
    // Only the centre panel grows when the window is resized; the bar keeps its width.
    lSplitter->setStretchFactor(0, 0);
    lSplitter->setStretchFactor(1, 1);
    setCentralWidget(lSplitter);

    // Status line: clock (centred) and the current company.
    lblPainelRelogio = new QLabel(this);
    lblPainelRelogio->setObjectName(u"lblPainelRelogio"_s);
    lblPainelRelogio->setAlignment(Qt::AlignCenter);
    lblPainelRelogio->setMinimumWidth(
        std::max(150, lblPainelRelogio->fontMetrics().horizontalAdvance(u"00/00/0000 00:00:00"_s) + 16));
    lblPainelEmpresa = new QLabel(this);
    lblPainelEmpresa->setObjectName(u"lblPainelEmpresa"_s);
    lblPainelEmpresa->setMinimumWidth(50);
    statusBar()->setObjectName(u"statusBAR"_s);
    statusBar()->addWidget(lblPainelRelogio);
    // Stretch 1 gives the company label the rest of the line.
    statusBar()->addWidget(lblPainelEmpresa, 1);

    tmrAtualizacao = new QTimer(this);
    // A tick every 10 ms; AtualizarEstado compares texts before setting them, so most ticks change
    // nothing on screen.
    tmrAtualizacao->setInterval(10);
    connect(tmrAtualizacao, &QTimer::timeout, this, &TfrmPrincipal::AtualizarEstado);
    tmrAtualizacao->start();

    // Size and maximised state come from the configuration before the first update.
    AplicarConfiguracaoJanela();
    AtualizarEstado();
}

TfrmPrincipal::~TfrmPrincipal()
{
    TfrmDefaultConsulta::DestruirAtual();
}

void TfrmPrincipal::CriarAcoes()
{
    // Each action is owned by the window and carries an object name so it can be looked up by that
    // name.
    auto lAcao = [this](const QString& aNome, const QString& aCaption) {
        auto* lAcao = new QAction(aCaption, this);
        lAcao->setObjectName(aNome);
        return lAcao;
    };
    actEmpresaManutencao = lAcao(u"actEmpresaManutencao"_s, u"Dados da Empresa Emitente"_s);
    actFinalizarEmitente = lAcao(u"actFinalizarEmitente"_s, u"Finalizar Emitente"_s);
    actMDFEmanutencao = lAcao(u"actMDFEmanutencao"_s, u"MDF-e Manutenção"_s);
    actCertificadoConfig = lAcao(u"actCertificadoConfig"_s, u"Certificado Digital"_s);
    actBackup = lAcao(u"actBackup"_s, u"Cópia de Segurança(Backup)"_s);
    actRestaurarBackup = lAcao(u"actRestaurarBackup"_s, u"Restaurar Cópia de Segurança"_s);
    actSairWindows = lAcao(u"actSairWindows"_s, u"Sair para Windows"_s);

    auto lProtegido = [](std::function<void()> aCorpo) {
        // Any handler wrapped this way is run through TErroGeral::ExecutarProtegido.
        return [aCorpo] { TErroGeral::ExecutarProtegido(aCorpo); };
    };
    connect(actEmpresaManutencao, &QAction::triggered, this, lProtegido([this] {
                // Callbacks in FJanelas may be empty; an empty callback makes the action do
                // nothing.
                if (FJanelas.EmpresaManutencao)
                    FJanelas.EmpresaManutencao(pnlMaster);
            }));
    connect(actFinalizarEmitente, &QAction::triggered, this, lProtegido([this] { FinalizarEmitente(); }));
    connect(actMDFEmanutencao, &QAction::triggered, this, lProtegido([this] {
                if (FJanelas.MDFEmanutencao)
                    FJanelas.MDFEmanutencao(pnlMaster);
            }));
    connect(actCertificadoConfig, &QAction::triggered, this, lProtegido([this] {
                if (FJanelas.CertificadoConfig)
                    FJanelas.CertificadoConfig();
            }));
    connect(actBackup, &QAction::triggered, this, lProtegido([this] {
                // The open query window is destroyed before any backup window opens.
                TfrmDefaultConsulta::DestruirAtual();
                if (FJanelas.Backup) {
                    FJanelas.Backup();
                    return;
                }
                // Without an FJanelas.Backup callback the built-in dialog runs modally; with no
                // data module as well, nothing happens.
                if (FDtm) {
                    TfrmBACKUP lBackup(FDtm, this);
                    lBackup.exec();
                }
            }));
    connect(actRestaurarBackup, &QAction::triggered, this, lProtegido([this] {
                if (FDtm)
                    TfrmBACKUP::Restaurar(this, *FDtm, FEmitente);
                // Set after every run, so when the centre panel holds no embedded window the next
                // tick sees a change and reads the company table again.
                FJanelaEmbutida = true;
            }));
    // Not wrapped: close() goes through closeEvent, which asks before closing.
    connect(actSairWindows, &QAction::triggered, this, [this] { close(); });
}

void TfrmPrincipal::CriarBarraNavegacao()
{
    JvOutlookBar1 = new QToolBox(this);
    JvOutlookBar1->setObjectName(u"JvOutlookBar1"_s);
    QFont lFonte = JvOutlookBar1->font();
    lFonte.setBold(true);
    JvOutlookBar1->setFont(lFonte);

    // Each new page appends an empty list to FBotoes; AdicionarBotao and AdicionarSeparador add to
    // FBotoes.back(), so buttons must be added right after their page is created.
    auto lNovaPagina = [this](const QString& aCaption, const QString& aIcone) {
        auto* lPagina = new TPaginaNavegacao(JvOutlookBar1);
        auto* lLayout = new QVBoxLayout(lPagina);
        lLayout->setContentsMargins(4, 6, 4, 6);
        lLayout->setSpacing(2);
        JvOutlookBar1->addItem(lPagina, TIcones::Icone(aIcone), aCaption);
        FBotoes.emplace_back();
        return lPagina;
    };

    QWidget* lPrincipal = lNovaPagina(u"Menu Principal"_s, u"go-home"_s);
    AdicionarBotao(lPrincipal, u"Empresas/ Emitentes"_s, u"system-users"_s, actEmpresaManutencao);
    AdicionarBotao(lPrincipal, u"Finalizar Emitente"_s, u"system-log-out"_s, actFinalizarEmitente);
    AdicionarSeparador(lPrincipal);
    AdicionarBotao(lPrincipal, u"MDF-e Manutenção"_s, u"x-office-document"_s, actMDFEmanutencao);

    QWidget* lFerramentas = lNovaPagina(u"Ferramentas/Utilitários"_s, u"preferences-system"_s);
    AdicionarBotao(lFerramentas, u"Certificado Digital"_s, u"application-certificate"_s,
                   actCertificadoConfig);
    AdicionarBotao(lFerramentas, u"Cópia de Segurança(Backup)"_s, u"drive-harddisk"_s, actBackup);
    AdicionarBotao(lFerramentas, u"Restaurar Cópia de Segurança"_s, u"edit-undo"_s, actRestaurarBackup);
    AdicionarSeparador(lFerramentas);
    AdicionarBotao(lFerramentas, u"Sair para Windows"_s, u"system-shutdown"_s, actSairWindows);

    // The cast holds because every page was given a QVBoxLayout; the trailing stretch keeps the
    // buttons at the top of each page.
    for (int i = 0; i < JvOutlookBar1->count(); ++i)
        qobject_cast<QBoxLayout*>(JvOutlookBar1->widget(i)->layout())->addStretch(1);

    // Wide enough for every caption, never narrower than the classic 172 pixels.
    int lLargura = 172;
    // Example: a widest button hint of 190 makes the bar 206 pixels wide; hints of 156 or less
    // keep it at 172.
    for (const auto& lPagina : FBotoes)
        for (QToolButton* b : lPagina)
            lLargura = std::max(lLargura, b->sizeHint().width() + 16);
    JvOutlookBar1->setMinimumWidth(lLargura);

    connect(JvOutlookBar1, &QToolBox::currentChanged, this, [this](int aNova) {
        // A negative index, which QToolBox reports when no page is current, changes no title.
        if (FPaginaAtual >= 0 && aNova >= 0 && FPaginaAtual != aNova)
            setWindowTitle(u"Pagina alterada de \"%1\" para \"%2\""_s.arg(
                JvOutlookBar1->itemText(FPaginaAtual), JvOutlookBar1->itemText(aNova)));
        if (aNova >= 0)
            setWindowTitle(u"Pagina alterada para \"%1\""_s.arg(JvOutlookBar1->itemText(aNova)));
        // Remembered so the next change can name the page it came from.
        FPaginaAtual = aNova;
    });

    JvOutlookBar1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(JvOutlookBar1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& aPosicao) { MenuContexto(JvOutlookBar1, aPosicao); });
    // The page headers are QToolBox's own buttons, found by their object name, and each gets its
    // own context menu.
    const auto lCabecalhos = JvOutlookBar1->findChildren<QAbstractButton*>(u"qt_toolbox_toolboxbutton"_s);
    for (QAbstractButton* lCabecalho : lCabecalhos) {
        lCabecalho->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(lCabecalho, &QWidget::customContextMenuRequested, this,
                [this, lCabecalho](const QPoint& aPosicao) { MenuContexto(lCabecalho, aPosicao); });
    }
}

QToolButton* TfrmPrincipal::AdicionarBotao(QWidget* aPagina, const QString& aCaption, const QString& aIcone,
                                           QAction* aAcao)
{
    auto* lBotao = new QToolButton(aPagina);
    lBotao->setText(aCaption);
    lBotao->setIcon(TIcones::Icone(aIcone));
    lBotao->setIconSize(QSize(32, 32));
    lBotao->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    lBotao->setAutoRaise(true);
    lBotao->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The tooltip is the action's text, so it keeps the original name after the caption is edited
    // in place.
    lBotao->setToolTip(aAcao->text());
    lBotao->setEnabled(aAcao->isEnabled());
    lBotao->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lBotao, &QWidget::customContextMenuRequested, this,
            [this, lBotao](const QPoint& aPosicao) { MenuContexto(lBotao, aPosicao); });
    // The button follows its action's enabled state, which AtualizarEstado sets on every tick.
    connect(aAcao, &QAction::changed, lBotao, [lBotao, aAcao] { lBotao->setEnabled(aAcao->isEnabled()); });
    // The caption is written to the title first, then the action runs.
    connect(lBotao, &QToolButton::clicked, this, [this, lBotao, aAcao] {
        BotaoClicado(lBotao);
        aAcao->trigger();
    });
    aPagina->layout()->addWidget(lBotao);
    // Added to the last page created, so aPagina must be that page.
    FBotoes.back().push_back(lBotao);
    return lBotao;
}

void TfrmPrincipal::AdicionarSeparador(QWidget* aPagina)
{
    auto* lSeparador = new QToolButton(aPagina);
    // Disabled, and recognised by this text: MenuContexto tells a separator from a real button by
    // comparing its caption with cSeparador.
    lSeparador->setText(cSeparador);
    lSeparador->setAutoRaise(true);
    lSeparador->setEnabled(false);
    lSeparador->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    aPagina->layout()->addWidget(lSeparador);
    FBotoes.back().push_back(lSeparador);
}

void TfrmPrincipal::AplicarConfiguracaoJanela()
{
    // Sized from the configuration, then centred on the screen's available area using the frame
    // geometry, which includes the window frame.
    resize(FConfig->GetWindowWidth(), FConfig->GetWindowHeigth());
    if (QScreen* lTela = screen()) {
        QRect lGeometria = frameGeometry();
        lGeometria.moveCenter(lTela->availableGeometry().center());
        move(lGeometria.topLeft());
    }
    // Only the maximised state is applied; any other stored state leaves the window in its normal
    // state.
    if (FConfig->GetWindowState() == TWindowState::wsMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmPrincipal::BotaoClicado(QToolButton* aBotao)
{
    setWindowTitle(u"Você selecionou \"%1\" na página \"%2\""_s.arg(
        aBotao->text(), JvOutlookBar1->itemText(JvOutlookBar1->currentIndex())));
}

void TfrmPrincipal::AtualizarEstado()
{
    const QString lRelogio = QDateTime::currentDateTime().toString(u"dd/MM/yyyy HH:mm:ss"_s);
    if (lblPainelRelogio->text() != lRelogio)
        lblPainelRelogio->setText(lRelogio);
    // Read on every tick; the label is set only when the text differs.
    const QString lEmpresa = u"Empresa: "_s + FEmitente->RAZAO_SOCIAL();
    if (lblPainelEmpresa->text() != lEmpresa)
        lblPainelEmpresa->setText(lEmpresa);

    // An ID above 0 means a company is current; 0 or below means none.
    const bool lComEmpresa = FEmitente->ID() > 0;
    actMDFEmanutencao->setEnabled(lComEmpresa);
    actFinalizarEmitente->setEnabled(lComEmpresa);
    actCertificadoConfig->setEnabled(lComEmpresa);
    // Company maintenance is enabled only while no company is current; the three company-bound
    // actions need one.
    actEmpresaManutencao->setEnabled(!lComEmpresa);
    actBackup->setEnabled(true);
    actRestaurarBackup->setEnabled(true);
    actSairWindows->setEnabled(true);
    AtualizarPrimeirosPassos();

    // A company just made current: once its own message is closed, what is
    // due in it is shown.
    const int lAtual = lComEmpresa ? FEmitente->ID() : -1;
    // Nothing happens while a modal window is open, so the callback runs only after the company's
    // own message has closed. FEmpresaAvisada limits it to once per change, and -1 records that no
    // company is current.
    if (lAtual != FEmpresaAvisada && !QApplication::activeModalWidget()) {
        FEmpresaAvisada = lAtual;
        if (lAtual > 0 && FJanelas.EmpresaIniciada)
            TErroGeral::ExecutarProtegido(FJanelas.EmpresaIniciada);
    }
}

void TfrmPrincipal::AtualizarPrimeirosPassos()
{
    // The company table is read again only when the centre panel changes or
    // the database has just been opened (the window shows before that),
    // never on every tick.
    bool lEmbutida = false;
    // Any child widget other than the first-steps label counts as an embedded window; the panel's
    // layout is a child object but not a widget, so it is skipped.
    for (QObject* lFilho : pnlMaster->children())
        if (auto* lWidget = qobject_cast<QWidget*>(lFilho); lWidget && lWidget != lblPrimeirosPassos)
            lEmbutida = true;
    const bool lConectado = FDtm && FDtm->Conectado();
    // Neither the panel nor the connection changed since the last tick: no query is run.
    if (lEmbutida == FJanelaEmbutida && lConectado == FConectado)
        return;
    FJanelaEmbutida = lEmbutida;
    FConectado = lConectado;
    bool lSemEmpresas = false;
    // Queried only when nothing is embedded, the database is open and no company is current;
    // otherwise the text stays hidden.
    if (!lEmbutida && lConectado && FEmitente->ID() <= 0) {
        QSqlQuery lConsulta(FDtm->Banco());
        // A query that fails or returns no row counts as having companies, so the text stays
        // hidden.
        lSemEmpresas = lConsulta.exec(u"SELECT COUNT(*) FROM EMPRESA"_s) && lConsulta.next() &&
                       lConsulta.value(0).toInt() == 0;
    }
    lblPrimeirosPassos->setVisible(lSemEmpresas);
}

void TfrmPrincipal::FinalizarEmitente()
{
    // NoButton as the default: this code preselects neither answer.
    if (!Perguntar(this, u"Confirmação"_s,
                   u"Confirma saida da empresa atual ?\r\n\r\nEmpresa: "_s + FEmitente->RAZAO_SOCIAL(),
                   QMessageBox::NoButton))
        return;
    // The query window is destroyed before the company is left.
    TfrmDefaultConsulta::DestruirAtual();
    FEmitente->Clear();
}

void TfrmPrincipal::EncerrarSemConfirmar()
{
    // The flag makes closeEvent skip its question; exit(0) then ends the event loop.
    FSemConfirmacao = true;
    close();
    QCoreApplication::exit(0);
}

void TfrmPrincipal::closeEvent(QCloseEvent* aEvento)
{
    // Ignoring the event keeps the window open and the timer running.
    if (!FSemConfirmacao &&
        !Perguntar(this, u"Encerrar"_s, u"Deseja realmente encerrar o Aplicativo?"_s, QMessageBox::No)) {
        aEvento->ignore();
        return;
    }
    // The timer is stopped first, so no further tick runs while the query window and the
    // connection are torn down.
    tmrAtualizacao->stop();
    TfrmDefaultConsulta::DestruirAtual();
    if (FDtm)
        FDtm->Desconectar();
    aEvento->accept();
}

int TfrmPrincipal::IndiceCabecalho(QWidget* aWidget) const
{
    // Finds the page that aWidget heads by matching the header button's text to a page caption;
    // the first page with that caption wins, and -1 means aWidget is not a header.
    const auto lCabecalhos = JvOutlookBar1->findChildren<QAbstractButton*>(u"qt_toolbox_toolboxbutton"_s);
    for (int i = 0; i < JvOutlookBar1->count(); ++i)
        for (QAbstractButton* c : lCabecalhos)
            if (c == aWidget && c->text() == JvOutlookBar1->itemText(i))
                return i;
    return -1;
}

void TfrmPrincipal::MenuContexto(QWidget* aOrigem, const QPoint& aPosicao)
{
    QMenu lMenu(this);
    // On a header the menu edits the page caption; on a real button it edits that button's
    // caption; a separator or the bar's background gets fixed entries.
    if (const int lPagina = IndiceCabecalho(aOrigem); lPagina >= 0) {
        lMenu.addAction(u"Edit Page Caption"_s, this, [this, aOrigem, lPagina] {
            EditarNoLugar(aOrigem, JvOutlookBar1->itemText(lPagina), [this, lPagina](const QString& aTexto) {
                JvOutlookBar1->setItemText(lPagina, aTexto);
            });
        });
        lMenu.addAction(u"Small Buttons"_s);
    } else if (auto* lBotao = qobject_cast<QToolButton*>(aOrigem); lBotao && lBotao->text() != cSeparador) {
        lMenu.addAction(u"Edit Button Caption"_s, this, [this, lBotao] {
            EditarNoLugar(lBotao, lBotao->text(),
                          [lBotao](const QString& aTexto) { lBotao->setText(aTexto); });
        });
    } else {
        lMenu.addAction(u"Default popup menu"_s);
        lMenu.addAction(u"Small Buttons"_s);
    }
    // Runs modally at the click point converted to screen coordinates.
    lMenu.exec(aOrigem->mapToGlobal(aPosicao));
}

void TfrmPrincipal::EditarNoLugar(QWidget* aAlvo, const QString& aTexto,
                                  std::function<void(const QString&)> aAplicar)
{
    // A text box over the caption: Enter or leaving it keeps the text, Esc drops it.
    auto* lEditor = new QLineEdit(aTexto, aAlvo->parentWidget());
    // Covers the target exactly, in its parent's coordinates, since the editor is a child of the
    // same parent.
    lEditor->setGeometry(aAlvo->geometry().adjusted(0, 0, 0, 0));
    if (auto* lBotao = qobject_cast<QToolButton*>(aAlvo);
        lBotao && lBotao->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
        const int lAltura = lEditor->sizeHint().height();
        lEditor->setGeometry(aAlvo->x(), aAlvo->geometry().bottom() - lAltura, aAlvo->width(), lAltura);
    }
    // The window filters the editor's keys so that Esc can cancel; see eventFilter.
    lEditor->installEventFilter(this);
    lEditor->selectAll();
    lEditor->show();
    lEditor->setFocus();
    // Blank text is dropped just as a cancel is; the editor hides and deletes itself after either
    // outcome.
    connect(lEditor, &QLineEdit::editingFinished, lEditor, [lEditor, aAplicar] {
        if (!lEditor->property("cancelado").toBool() && !lEditor->text().trimmed().isEmpty())
            aAplicar(lEditor->text());
        lEditor->hide();
        lEditor->deleteLater();
    });
}

bool TfrmPrincipal::eventFilter(QObject* aObjeto, QEvent* aEvento)
{
    // Esc on a filtered line edit marks it cancelled and takes its focus away; the key is consumed
    // and does not reach the editor.
    if (aEvento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(aEvento)->key() == Qt::Key_Escape) {
        if (auto* lEditor = qobject_cast<QLineEdit*>(aObjeto)) {
            lEditor->setProperty("cancelado", true);
            lEditor->clearFocus();
            return true;
        }
    }
    return QMainWindow::eventFilter(aObjeto, aEvento);
}
