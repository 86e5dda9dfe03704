/*
 * Opens one row of a cached record set in a modal editor and decides what is kept when the editor
 * closes. incluir, alterar and excluir all go through Abrir. Abrir builds the window from its
 * factory; Criar first checks that the subclass constructor named a record set with SetDtsDefault.
 * Abrir then opens the row and puts it in insert or edit state. Controls bound with Vincular are
 * copied into the row by the binder. Confirmar stores the row, applies pending changes through the
 * adapter or the record set, and fills FRetornoCadastro, while Cancelar discards everything.
 * ShowForm instead shows an editor as it is and publishes it in a static slot for Atual.
 */
#include "ui/TfrmDefaultCadastro.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TSchemaAdapter.h"
#include "data/TVinculadorCampos.h"
#include "ui/TErroGeral.h"
#include "ui/TVinculoWidget.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QPointer<TfrmDefaultCadastro>& SlotEditor()
{
    // A QPointer turns null by itself when the editor it points to is destroyed, so Atual never
    // hands out a dead window.
    static QPointer<TfrmDefaultCadastro> sEditor;
    return sEditor;
}

bool EmEdicao(const RecordSet* aDados)
{
    // Browsing, closed or any other state counts as not editing, so Gravar and Cancelar are
    // skipped for it.
    return aDados->Estado() == TEstadoRecordSet::Insercao || aDados->Estado() == TEstadoRecordSet::Edicao;
}

} // namespace

TfrmDefaultCadastro::TfrmDefaultCadastro(QWidget* aParent) : TfrmDefaultClean(aParent)
{
    auto* lConteudo = new QVBoxLayout(Conteudo());
    lConteudo->setContentsMargins(0, 0, 0, 0);
    pageDefault = new QTabWidget(Conteudo());
    pageDefault->setObjectName(u"pageDefault"_s);
    FPrincipal = new QWidget(pageDefault);
    pageDefault->addTab(FPrincipal, u"Principal"_s);
    lConteudo->addWidget(pageDefault);

    // The status bar is added to the outer layout after the button panel that TfrmDefaultClean
    // placed there, so it sits below the buttons; event() routes the buttons' status tips into it.
    statDefault = new QStatusBar(this);
    statDefault->setObjectName(u"statDefault"_s);
    statDefault->setSizeGripEnabled(false);
    LayoutPrincipal()->addWidget(statDefault);

    btnConfirmar->setToolTip(u"Confirma operação atual"_s);
    btnConfirmar->setStatusTip(u"Confirma operação atual"_s);
    btnCancelar->setToolTip(u"Cancela operação atual"_s);
    btnCancelar->setStatusTip(u"Cancela operação atual"_s);
    setMinimumSize(420, 260);
}

TfrmDefaultCadastro::~TfrmDefaultCadastro() = default;

void TfrmDefaultCadastro::SetDtsDefault(RecordSet* aDataSet, TSchemaAdapter* aAdaptador)
{
    FDataSet = aDataSet;
    FAdaptador = aAdaptador;
    // Each call replaces the binder and drops the bindings made before it; with a null record set
    // there is no binder and Vincular throws.
    FVinculador = aDataSet ? std::make_unique<TVinculadorCampos>(aDataSet) : nullptr;
}

void TfrmDefaultCadastro::Vincular(QWidget* aControle, const QString& aColuna)
{
    if (!FVinculador)
        throw EKarvoDataException(u"DataSet não foi setado na tela de cadastro, favor corrigir."_s);
    std::unique_ptr<IVinculoCampo> lVinculo;
    // The control's concrete type picks the binding; a control of any other type is refused by the
    // final throw.
    if (auto* lEdit = qobject_cast<QLineEdit*>(aControle))
        lVinculo = std::make_unique<TVinculoLineEdit>(FDataSet, aColuna, lEdit);
    else if (auto* lCombo = qobject_cast<QComboBox*>(aControle))
        lVinculo = std::make_unique<TVinculoComboBox>(FDataSet, aColuna, lCombo);
    else if (auto* lSpin = qobject_cast<QSpinBox*>(aControle))
        lVinculo = std::make_unique<TVinculoSpinBox>(FDataSet, aColuna, lSpin);
    else if (auto* lData = qobject_cast<QDateEdit*>(aControle))
        lVinculo = std::make_unique<TVinculoDateEdit>(FDataSet, aColuna, lData);
    else if (auto* lCheck = qobject_cast<QCheckBox*>(aControle))
        lVinculo = std::make_unique<TVinculoCheckBox>(FDataSet, aColuna, lCheck, u"S"_s, u"N"_s);
    else
        throw EKarvoDataException(u"Controle sem vínculo possível com o campo \"%1\"."_s.arg(aColuna));
    FVinculador->Adicionar(std::move(lVinculo));
}

void TfrmDefaultCadastro::Vincular(std::unique_ptr<IVinculoCampo> aVinculo)
{
    if (!FVinculador)
        throw EKarvoDataException(u"DataSet não foi setado na tela de cadastro, favor corrigir."_s);
    FVinculador->Adicionar(std::move(aVinculo));
}

void TfrmDefaultCadastro::GravarCampos()
{
    // A missing binder, a closed record set or an empty one makes this a silent no-op.
    if (FVinculador && FDataSet && FDataSet->Ativo() && !FDataSet->Vazio())
        FVinculador->Gravar();
}

QString TfrmDefaultCadastro::SufixoOperacao(TOperacao aOperacao)
{
    switch (aOperacao) {
    case TOperacao::TIncluir:
        return u" - Inclusão"_s;
    case TOperacao::TEditar:
        return u" - Alteração"_s;
    case TOperacao::TExcluir:
        return u" - Exclusão"_s;
    case TOperacao::TConsulta:
        return u" - Consulta"_s;
    }
    // Reached only for a value outside the four named operations, which then gets no suffix.
    return {};
}

std::unique_ptr<TfrmDefaultCadastro> TfrmDefaultCadastro::Criar(const TClasse& aSender)
{
    // If the check below throws, the unique_ptr destroys the half-made window.
    std::unique_ptr<TfrmDefaultCadastro> lForm = aSender();
    if (!lForm->dtsDefault())
        throw EKarvoDataException(u"DataSet não foi setado na tela de cadastro, favor corrigir."_s);
    lForm->CentralizarNaJanelaPrincipal();
    return lForm;
}

TRetornoCadastro TfrmDefaultCadastro::Abrir(const TClasse& aSender, TOperacao aOperacao,
                                            const QString& aCampoChave, const QVariant& aCampoChaveValor)
{
    std::unique_ptr<TfrmDefaultCadastro> lForm = Criar(aSender);
    RecordSet* lDados = lForm->dtsDefault();
    lForm->FOperacao = aOperacao;
    lForm->FCampoChave = aCampoChave;
    // Disabling the tab widget makes every field read-only, so the deletion editor only shows the
    // row.
    if (aOperacao == TOperacao::TExcluir)
        lForm->pageDefault->setEnabled(false);

    // Closing first lets the new parameter take effect on reopen; for an insertion no key is set.
    // Example: alterar with key "ID" and value 7 sets parameter ID to 7, opens, then calls Editar
    // on that row.
    lDados->Fechar();
    if (aOperacao != TOperacao::TIncluir)
        lDados->SetParametro(aCampoChave, aCampoChaveValor);
    lDados->Abrir();
    if (aOperacao == TOperacao::TIncluir)
        lDados->Inserir();
    else
        lDados->Editar();

    lForm->exec();
    // The window is destroyed on return, so the result is copied out first.
    return lForm->FRetornoCadastro;
}

TRetornoCadastro TfrmDefaultCadastro::incluir(const TClasse& aSender, const QString& aCampoChave)
{
    return Abrir(aSender, TOperacao::TIncluir, aCampoChave, {});
}

TRetornoCadastro TfrmDefaultCadastro::alterar(const TClasse& aSender, const QString& aCampoChave,
                                              const QVariant& aCampoChaveValor)
{
    return Abrir(aSender, TOperacao::TEditar, aCampoChave, aCampoChaveValor);
}

TRetornoCadastro TfrmDefaultCadastro::excluir(const TClasse& aSender, const QString& aCampoChave,
                                              const QVariant& aCampoChaveValor)
{
    return Abrir(aSender, TOperacao::TExcluir, aCampoChave, aCampoChaveValor);
}

int TfrmDefaultCadastro::ShowForm(const TClasse& aSender)
{
    std::unique_ptr<TfrmDefaultCadastro> lForm = aSender();
    lForm->FOperacao = TOperacao::TIncluir;
    lForm->CentralizarNaJanelaPrincipal();
    // The slot is set only for the duration of exec and cleared right after, so Atual returns null
    // once the editor has closed.
    SlotEditor() = lForm.get();
    const int lResultado = lForm->exec();
    SlotEditor() = nullptr;
    return lResultado;
}

TfrmDefaultCadastro* TfrmDefaultCadastro::Atual()
{
    return SlotEditor();
}

void TfrmDefaultCadastro::showEvent(QShowEvent* aEvento)
{
    TfrmDefaultClean::showEvent(aEvento);
    // Spontaneous shows come from the window system, such as a restore after minimizing, so
    // PosOnShow runs once, on the first show the program asks for.
    if (FMostrado || aEvento->spontaneous())
        return;
    FMostrado = true;
    TErroGeral::ExecutarProtegido([this] { PosOnShow(); });
}

void TfrmDefaultCadastro::PosOnShow()
{
    // The fields fill the window; buttons and the hint line sit at the bottom
    // (built so in the constructor). The caption tells the operation.
    FCaptionBase = windowTitle();
    // Running only once keeps the suffix from being appended twice, e.g. "Clientes - Alteração -
    // Alteração".
    setWindowTitle(FCaptionBase + SufixoOperacao(FOperacao));
    CentralizarNaJanelaPrincipal();
    QApplication::processEvents();
}

bool TfrmDefaultCadastro::event(QEvent* aEvento)
{
    if (aEvento->type() == QEvent::StatusTip) {
        // Returning true consumes the tip so the base class does not handle it again.
        statDefault->showMessage(static_cast<QStatusTipEvent*>(aEvento)->tip());
        return true;
    }
    return TfrmDefaultClean::event(aEvento);
}

void TfrmDefaultCadastro::Confirmar()
{
    try {
        ConfirmarPassos();
    } catch (const std::exception& e) {
        // Any standard exception from the steps is rewrapped with a support notice; the button
        // handler shows it, and the window stays open.
        throw EKarvoDataException(u"Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n"_s +
                                  TErroGeral::Mensagem(e));
    }
}

void TfrmDefaultCadastro::ConfirmarPassos()
{
    // Set first, because done() refuses to close the window while FFecharOK is false.
    FFecharOK = true;
    RecordSet* lDados = FDataSet;
    const bool lGravacao = FOperacao == TOperacao::TIncluir || FOperacao == TOperacao::TEditar;
    if (lGravacao) {
        // The bound controls are written into the row before Gravar posts it; when the row is no
        // longer being edited, both steps are skipped.
        if (EmEdicao(lDados)) {
            if (FVinculador)
                FVinculador->Gravar();
            lDados->Gravar();
        }
    } else if (FOperacao == TOperacao::TExcluir) {
        lDados->Excluir();
    }

    // Every pending change goes in one apply. A refused row has already been
    // shown by the record set's update-error handler; the editor then drops
    // the cached changes, so that the list re-read afterwards shows what the
    // database really holds.
    const int lFalhas = FAdaptador ? FAdaptador->ApplyUpdates() : lDados->ApplyUpdates();
    // One refused row is enough to drop every cached change of the record set or the whole adapter
    // tree.
    if (lFalhas > 0) {
        if (FAdaptador)
            FAdaptador->CancelarAtualizacoes();
        else
            lDados->CancelarAtualizacoes();
    }

    // Example: with key column "ID" the stored row's ID goes back to the list, which uses it to
    // select the row; after a deletion the identifier stays empty.
    if (lGravacao && !FCampoChave.trimmed().isEmpty() && !lDados->Vazio())
        FRetornoCadastro.Identificador = lDados->Valor(FCampoChave);
    // Set even when rows were refused, so the caller still re-reads its list.
    FRetornoCadastro.Alterado = true;
    FAlterado = true;
    accept();
}

void TfrmDefaultCadastro::Cancelar()
{
    if (FDataSet && FDataSet->Ativo()) {
        // An unposted insertion or edit is cancelled first, then every cached change, so nothing
        // of this editor reaches the database.
        if (EmEdicao(FDataSet))
            FDataSet->Cancelar();
        if (FAdaptador)
            FAdaptador->CancelarAtualizacoes();
        else
            FDataSet->CancelarAtualizacoes();
    }
    FFecharOK = true;
    FAlterado = false;
    reject();
}
