/*
 * Shows a query record set (FQry) in a read-only grid through a RecordSetModel, with a navigator,
 * a search box and buttons that open an editor window (FFormCadastro) to insert, change or delete
 * the current row and then re-read the list. The grid's current row and the record set's cursor
 * follow each other both ways, and FSincronizando stops the echo between them. SetQryDefault must
 * be called before the first show, because PosOnShow throws without a query. The SQL found then
 * becomes the base for every search, which appends GetCondicaoSQL and FSQLOrdem. A window placed
 * inside another widget by Embutir is remembered in a static slot until DestruirAtual deletes it.
 */
#include "ui/TfrmDefaultConsulta.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/RecordSetModel.h"
#include "ui/AtualizarConsulta.h"
#include "ui/TErroGeral.h"
#include "ui/TIcones.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QPointer<TfrmDefaultConsulta>& SlotConsulta()
{
    // A QPointer becomes null on its own when the embedded window is destroyed, so Atual cannot
    // return a dangling pointer.
    static QPointer<TfrmDefaultConsulta> sConsulta;
    return sConsulta;
}

// Shows a grid column's stored values through the window's display formatter.
class TDelegateFormato : public QStyledItemDelegate
{
public:
    TDelegateFormato(std::function<QString(const QModelIndex&, bool&)> aFormatar, QObject* aParent)
        : QStyledItemDelegate(aParent), FFormatar(std::move(aFormatar))
    {}

protected:
    void initStyleOption(QStyleOptionViewItem* aOpcao, const QModelIndex& aIndice) const override
    {
        // Default options come first; the text is replaced only when the formatter claimed the
        // column, so other columns keep their normal display.
        QStyledItemDelegate::initStyleOption(aOpcao, aIndice);
        bool lFormatado = false;
        const QString lTexto = FFormatar(aIndice, lFormatado);
        if (lFormatado)
            aOpcao->text = lTexto;
    }

private:
    std::function<QString(const QModelIndex&, bool&)> FFormatar;
};

QPushButton* Botao(const QString& aTexto, const QString& aDica, const QString& aIcone, QWidget* aParent)
{
    auto* lBotao = new QPushButton(aTexto, aParent);
    lBotao->setToolTip(aDica);
    lBotao->setStatusTip(aDica);
    lBotao->setIcon(TIcones::Icone(aIcone));
    // Enter is kept for field navigation, so this button never acts as the dialog's default
    // button.
    lBotao->setAutoDefault(false);
    return lBotao;
}

QToolButton* BotaoNavegacao(const QString& aIcone, const QString& aDica, QWidget* aParent)
{
    auto* lBotao = new QToolButton(aParent);
    lBotao->setIcon(TIcones::Icone(aIcone));
    lBotao->setToolTip(aDica);
    lBotao->setStatusTip(aDica);
    // Auto-raise draws the navigator buttons flat until hovered.
    lBotao->setAutoRaise(true);
    return lBotao;
}

} // namespace

TfrmDefaultConsulta::TfrmDefaultConsulta(QWidget* aParent) : TfrmDefault(aParent)
{
    auto* lLayout = new QVBoxLayout(this);
    lLayout->setContentsMargins(4, 4, 4, 0);

    dbGrid = new QTableView(this);
    dbGrid->setObjectName(u"dbGrid"_s);
    dbGrid->setAlternatingRowColors(true);
    dbGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    dbGrid->verticalHeader()->setVisible(false);
    dbGrid->horizontalHeader()->setStretchLastSection(true);
    // The formatter maps the grid column to the query column's name, upper-cased, and looks it up
    // in FFormatos; a match receives the raw edit value and the row number. Example:
    // SetFormatoColuna("cnpj", f) is stored under "CNPJ", so a column named "Cnpj" is shown
    // through f.
    dbGrid->setItemDelegate(new TDelegateFormato(
        [this](const QModelIndex& aIndice, bool& aFormatado) {
            aFormatado = false;
            // With no query, or a column past the query's list, the default text is shown.
            if (!FQry || aIndice.column() >= int(FQry->Colunas().size()))
                return QString();
            const auto it = FFormatos.find(FQry->Colunas()[aIndice.column()].Nome.toUpper());
            if (it == FFormatos.end())
                return QString();
            aFormatado = true;
            return it->second(aIndice.data(Qt::EditRole), aIndice.row());
        },
        dbGrid));
    lLayout->addWidget(dbGrid, 1);

    // Navigator line: row counter and the cursor buttons.
    auto* lNavegador = new QHBoxLayout;
    lblContador = new QLabel(this);
    lblContador->setObjectName(u"lblContador"_s);
    lNavegador->addWidget(lblContador);
    lNavegador->addStretch(1);
    btnPrimeiro = BotaoNavegacao(u"go-first"_s, u"Primeiro registro"_s, this);
    btnAnterior = BotaoNavegacao(u"go-previous"_s, u"Registro anterior"_s, this);
    btnProximo = BotaoNavegacao(u"go-next"_s, u"Próximo registro"_s, this);
    btnUltimo = BotaoNavegacao(u"go-last"_s, u"Último registro"_s, this);
    btnRecarregar = BotaoNavegacao(u"view-refresh"_s, u"Recarregar dados"_s, this);
    for (QToolButton* b : {btnPrimeiro, btnAnterior, btnProximo, btnUltimo, btnRecarregar})
        lNavegador->addWidget(b);
    lLayout->addLayout(lNavegador);

    // Search area.
    grpPesquisa = new QGroupBox(u"Àrea de Pesquisa"_s, this);
    auto* lPesquisa = new QHBoxLayout(grpPesquisa);
    auto* lImagem = new QLabel(grpPesquisa);
    lImagem->setPixmap(TIcones::Icone(u"edit-find"_s).pixmap(22, 22));
    lPesquisa->addWidget(lImagem);
    lPesquisa->addWidget(new QLabel(u"Texto"_s, grpPesquisa));
    edtPesquisa = new QLineEdit(grpPesquisa);
    edtPesquisa->setObjectName(u"edtPesquisa"_s);
    // textEdited fires only on typing, not on setText, so upper-casing here does not trigger
    // itself again; restoring the cursor keeps it where the user typed instead of jumping to the
    // end.
    connect(edtPesquisa, &QLineEdit::textEdited, edtPesquisa, [this](const QString& aTexto) {
        const int lCursor = edtPesquisa->cursorPosition();
        edtPesquisa->setText(aTexto.toUpper());
        edtPesquisa->setCursorPosition(lCursor);
    });
    lPesquisa->addWidget(edtPesquisa, 1);
    btnPesquisar = Botao(u" Pesquisar"_s, QString(), u"edit-find"_s, grpPesquisa);
    lPesquisa->addWidget(btnPesquisar);
    lLayout->addWidget(grpPesquisa);

    // Command buttons.
    auto* lComandos = new QHBoxLayout;
    btnInserir = Botao(u"Inserir"_s, u"Incluir registro novo"_s, u"document-new"_s, this);
    btnAlterar = Botao(u"Alterar"_s, u"Alterar registro selecionado"_s, u"document-properties"_s, this);
    btnExcluir = Botao(u"Excluir"_s, u"Excluir registro selecionado"_s, u"edit-delete"_s, this);
    btnAtualizar = Botao(u"Atualizar"_s, u"Atualizar grid de dados"_s, u"view-refresh"_s, this);
    btnSair = Botao(u"  Sair"_s, u"Fechar formulário atual"_s, u"system-log-out"_s, this);
    for (QPushButton* b : {btnInserir, btnAlterar, btnExcluir, btnAtualizar})
        lComandos->addWidget(b);
    lComandos->addStretch(1);
    lComandos->addWidget(btnSair);
    lLayout->addLayout(lComandos);

    statConsulta = new QStatusBar(this);
    statConsulta->setSizeGripEnabled(false);
    lLayout->addWidget(statConsulta);

    // Wraps a member action so that any error it throws goes to the general error box instead of
    // escaping the slot.
    auto lProtegido = [this](void (TfrmDefaultConsulta::*aAcao)()) {
        return [this, aAcao] { TErroGeral::ExecutarProtegido([this, aAcao] { (this->*aAcao)(); }); };
    };
    connect(btnInserir, &QPushButton::clicked, this, lProtegido(&TfrmDefaultConsulta::Inserir));
    connect(btnAlterar, &QPushButton::clicked, this, lProtegido(&TfrmDefaultConsulta::Alterar));
    connect(btnExcluir, &QPushButton::clicked, this, lProtegido(&TfrmDefaultConsulta::Excluir));
    connect(btnAtualizar, &QPushButton::clicked, this, lProtegido(&TfrmDefaultConsulta::Atualizar));
    connect(btnSair, &QPushButton::clicked, this, lProtegido(&TfrmDefaultConsulta::Sair));
    connect(btnPesquisar, &QPushButton::clicked, this, lProtegido(&TfrmDefaultConsulta::ExecutarPesquisa));
    connect(dbGrid, &QTableView::doubleClicked, this, [this] {
        // A double click edits only while Alterar is enabled, that is, while the list has rows.
        if (btnAlterar->isEnabled())
            btnAlterar->click();
    });
    auto lNavegar = [this](std::function<void(RecordSet&)> aAcao) {
        return [this, aAcao] {
            TErroGeral::ExecutarProtegido([&] {
                // Clicks are ignored while there is no query or it is closed.
                if (FQry && FQry->Ativo())
                    aAcao(*FQry);
            });
        };
    };
    connect(btnPrimeiro, &QToolButton::clicked, this, lNavegar([](RecordSet& r) { r.First(); }));
    connect(btnAnterior, &QToolButton::clicked, this, lNavegar([](RecordSet& r) { r.Prior(); }));
    connect(btnProximo, &QToolButton::clicked, this, lNavegar([](RecordSet& r) { r.Next(); }));
    connect(btnUltimo, &QToolButton::clicked, this, lNavegar([](RecordSet& r) { r.Last(); }));
    connect(btnRecarregar, &QToolButton::clicked, this,
            lNavegar([this](RecordSet& r) { AtualizarConsulta(r, FTabelaCpChave); }));

    // Sets the buttons and counter for the state the window starts in.
    AtualizarBotoes();
}

TfrmDefaultConsulta::~TfrmDefaultConsulta()
{
    // The grid's model goes first: it watches the list query.
    dbGrid->setModel(nullptr);
}

void TfrmDefaultConsulta::Embutir(std::unique_ptr<TfrmDefaultConsulta> aForm, QWidget* aParent)
{
    TfrmDefaultConsulta* lForm = aForm.get();
    // Clearing the window flags turns the dialog into a plain child widget drawn inside aParent.
    lForm->setWindowFlags(Qt::Widget);
    lForm->setParent(aParent);
    if (!aParent->layout()) {
        auto* lLayout = new QVBoxLayout(aParent);
        lLayout->setContentsMargins(0, 0, 0, 0);
    }
    aParent->layout()->addWidget(lForm);
    // From here the Qt parent owns the window, so the unique_ptr must give it up to avoid a second
    // delete.
    aForm.release(); // owned by aParent from here on
    SlotConsulta() = lForm;
    lForm->show();
}

TfrmDefaultConsulta* TfrmDefaultConsulta::Atual()
{
    return SlotConsulta();
}

void TfrmDefaultConsulta::DestruirAtual()
{
    if (!SlotConsulta())
        return;
    // The unique_ptr deletes the window when this function returns; the slot is cleared first.
    std::unique_ptr<TfrmDefaultConsulta> lForm(SlotConsulta().data());
    SlotConsulta() = nullptr;
}

void TfrmDefaultConsulta::SetQryDefault(RecordSet* aQry)
{
    // Only this window's connections to the old query are removed; other receivers keep theirs.
    if (FQry)
        disconnect(FQry, nullptr, this, nullptr);
    // The model is detached before the old one is destroyed by the reassignment below, so the grid
    // never holds a freed model.
    dbGrid->setModel(nullptr);
    FQry = aQry;
    FModelo = aQry ? std::make_unique<RecordSetModel>(aQry) : nullptr;
    dbGrid->setModel(FModelo.get());
    if (aQry) {
        // setModel creates a new selection model each time, so this connection is made again for
        // every query. Example: clicking row 3 calls MoverPara(3); the record set's CursorMovido
        // then runs SincronizarGrid, which raises FSincronizando, so the returning selection
        // change does not move the cursor again.
        connect(dbGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& aAtual) {
                    if (FSincronizando || !FQry || !aAtual.isValid())
                        return;
                    TErroGeral::ExecutarProtegido([&] { FQry->MoverPara(aAtual.row()); });
                });
        connect(aQry, &RecordSet::Reiniciado, this, [this] { SincronizarGrid(); });
        connect(aQry, &RecordSet::CursorMovido, this, [this] { SincronizarGrid(); });
        connect(aQry, &RecordSet::LinhaAlterada, this, [this] { AtualizarBotoes(); });
        // The editing record set opens and closes together with the list.
        connect(aQry, &RecordSet::EstadoAlterado, this, [this](TEstadoRecordSet aEstado) {
            // A record set with no SQL is left alone, because opening it would have nothing to
            // run.
            if (!FTab || FTab->SQL().trimmed().isEmpty())
                return;
            if (aEstado == TEstadoRecordSet::Fechado)
                FTab->Fechar();
            else if (aEstado == TEstadoRecordSet::Navegacao && !FTab->Ativo())
                FTab->Abrir();
        });
    }
    AtualizarBotoes();
}

void TfrmDefaultConsulta::SetDtstabDefault(RecordSet* aTab)
{
    FTab = aTab;
}

void TfrmDefaultConsulta::SetFormatoColuna(const QString& aColuna, TFormato aFormato)
{
    // Keys are upper-cased here and at lookup, so column names match regardless of case.
    FFormatos[aColuna.toUpper()] = std::move(aFormato);
}

void TfrmDefaultConsulta::SincronizarGrid()
{
    // A negative RecNo means there is no current row, so the selection is left unchanged.
    if (FQry && FQry->Ativo() && FQry->RecNo() >= 0 && dbGrid->model()) {
        FSincronizando = true;
        const QModelIndex lAtual = dbGrid->currentIndex();
        // The current cell's column is kept so navigation moves only the row.
        const int lColuna = lAtual.isValid() ? lAtual.column() : 0;
        dbGrid->setCurrentIndex(dbGrid->model()->index(FQry->RecNo(), lColuna));
        FSincronizando = false;
    }
    AtualizarBotoes();
}

QString TfrmDefaultConsulta::TextoContador(int aLinha, int aTotal)
{
    // Example: TextoContador(3, 10) gives "   3 de 10 Registro(s)   ".
    return u"   %1 de %2 Registro(s)   "_s.arg(aLinha).arg(aTotal);
}

void TfrmDefaultConsulta::AtualizarBotoes()
{
    const bool lTemDados = FQry;
    // Inserting and refreshing need only a query; changing and deleting need an open list with at
    // least one row.
    const bool lTemLinhas = lTemDados && FQry->Ativo() && FQry->RecordCount() > 0;
    btnInserir->setEnabled(lTemDados);
    btnAtualizar->setEnabled(lTemDados);
    btnAlterar->setEnabled(lTemLinhas);
    btnExcluir->setEnabled(lTemLinhas);
    if (!lTemDados) {
        lblContador->clear();
        return;
    }
    const int lTotal = FQry->Ativo() ? FQry->RecordCount() : 0;
    // RecNo is zero-based, so the first of five rows reads "1 de 5"; an empty or closed list reads
    // "0 de 0".
    lblContador->setText(TextoContador(lTotal > 0 ? FQry->RecNo() + 1 : 0, lTotal));
}

void TfrmDefaultConsulta::showEvent(QShowEvent* aEvento)
{
    TfrmDefault::showEvent(aEvento);
    // As in the editor, PosOnShow runs once, on the first show requested by the program rather
    // than by the window system.
    if (FMostrado || aEvento->spontaneous())
        return;
    FMostrado = true;
    TErroGeral::ExecutarProtegido([this] { PosOnShow(); });
}

void TfrmDefaultConsulta::PosOnShow()
{
    // The grid fills the window; navigator, search area and buttons sit at
    // the bottom (built so in the constructor).
    if (FQry && FSQLDesenho.isEmpty())
        FSQLDesenho = FQry->SQL();
    FSQLPadrao = FSQLDesenho;
    QApplication::processEvents();
    if (!FQry)
        throw EKarvoDataException(u"DataSet não foi assinalado, favor conferir!"_s);
    // The list stays closed after the first show unless FAbrirQuery asks for an immediate search.
    FQry->Fechar();
    if (FAbrirQuery)
        ExecutarPesquisa();
}

void TfrmDefaultConsulta::ExecutarPesquisa()
{
    if (FSQLPadrao.trimmed().isEmpty() || !FQry)
        return;
    try {
        FQry->Fechar();
        // The base SQL must accept trailing conditions, since each one is appended as a new line
        // starting with "AND ". Example: base "SELECT * FROM T WHERE 1=1", one condition "NOME
        // LIKE 'A%'" and order " ORDER BY NOME" give "SELECT * FROM T WHERE 1=1\r\nAND NOME LIKE
        // 'A%' ORDER BY NOME".
        FQry->SetSQL(FSQLPadrao + GetCondicaoSQL() + FSQLOrdem);
        FQry->Abrir();
    } catch (const std::exception& e) {
        throw EKarvoDataException(u"Ocorreu o erro abaixo ao executar o processo escolhido.\r\n"_s +
                                  TErroGeral::Mensagem(e));
    }
}

void TfrmDefaultConsulta::ExigirTabela() const
{
    // Inserting, changing and deleting all go through FTab, so they stop here when it was never
    // assigned.
    if (!FTab)
        throw EKarvoDataException(
            u"DataSet não foi assinalado no formulário de manutenção, favor corrigir!"_s);
}

void TfrmDefaultConsulta::Reler(const QVariant& aIdentificador)
{
    AtualizarConsulta(*FQry);
    // After the re-read, the cursor moves to the row whose key the editor returned, for example a
    // newly inserted ID.
    FQry->Localizar(FTabelaCpChave, aIdentificador);
}

void TfrmDefaultConsulta::Inserir()
{
    ExigirTabela();
    const TRetornoCadastro lRetorno = TfrmDefaultCadastro::incluir(FFormCadastro, FTabelaCpChave);
    // The list is re-read only when the editor reports a stored row.
    if (lRetorno.Alterado)
        Reler(lRetorno.Identificador);
}

void TfrmDefaultConsulta::Alterar()
{
    ExigirTabela();
    // The key is read from the list's current row, which the grid selection keeps in step.
    const QVariant lChave = FQry->Valor(FTabelaCpChave);
    const TRetornoCadastro lRetorno = TfrmDefaultCadastro::alterar(FFormCadastro, FTabelaCpChave, lChave);
    if (lRetorno.Alterado)
        Reler(lRetorno.Identificador);
}

void TfrmDefaultConsulta::Excluir()
{
    ExigirTabela();
    const QVariant lChave = FQry->Valor(FTabelaCpChave);
    // No separate question: the editor opened for deletion is the confirmation.
    const TRetornoCadastro lRetorno = TfrmDefaultCadastro::excluir(FFormCadastro, FTabelaCpChave, lChave);
    // The list is re-read after the editor closes even if nothing was deleted.
    AtualizarConsulta(*FQry);
    if (lRetorno.Alterado)
        AtualizarConsulta(*FQry);
}

void TfrmDefaultConsulta::Atualizar()
{
    // The button stays disabled while the reopen runs and is enabled again afterwards, whatever
    // the outcome.
    btnAtualizar->setEnabled(false);
    if (FQry && !FQry->SQL().trimmed().isEmpty()) {
        // A failed refresh is deliberately silent: the grid keeps whatever
        // the reopen left and the user may simply try again.
        try {
            FQry->Fechar();
            FQry->Abrir();
        } catch (const std::exception&) {
        }
    }
    btnAtualizar->setEnabled(true);
    AtualizarBotoes();
}

void TfrmDefaultConsulta::Sair()
{
    // Hiding keeps the object alive; an embedded window stays owned by its parent until
    // DestruirAtual deletes it.
    setResult(QDialog::Rejected);
    hide();
}

bool TfrmDefaultConsulta::event(QEvent* aEvento)
{
    if (aEvento->type() == QEvent::StatusTip) {
        // Status tips of hovered buttons go to statConsulta and are consumed here.
        statConsulta->showMessage(static_cast<QStatusTipEvent*>(aEvento)->tip());
        return true;
    }
    return TfrmDefault::event(aEvento);
}
