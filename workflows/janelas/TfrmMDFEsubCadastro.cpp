/*
 * Holds the shared behaviour of the child-row editors. The constructor ties the window to its
 * record set and sends each state change of that set to AtualizarEstado. Preparar opens the row
 * for insert or edit before the subclass hooks run, and Confirmar and Cancelar close the dialog
 * after storing or discarding it. ArmazenarPrimeiro and AdicionarLinha let subclasses store the
 * row early and append child rows; each cancels a pending row that failed before it rethrows.
 * TfrmMDFEsubDocumento replaces the closing pair so that confirming stores only a new row and
 * returning keeps an edited one.
 */
#include "workflows/janelas/TfrmMDFEsubCadastro.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "ui/TErroGeral.h"
#include "ui/ValidarCamposObrigatorios.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TVinculosMDFE.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// True only for a pending insert or edit. These are the states in which this file calls Gravar or
// Cancelar, so the rollbacks below never touch a row that is already stored or was never opened.
bool EmEdicao(const RecordSet* aDados)
{
    return aDados->Estado() == TEstadoRecordSet::Insercao || aDados->Estado() == TEstadoRecordSet::Edicao;
}

} // namespace

TfrmMDFEsubCadastro::TfrmMDFEsubCadastro(TdtmMDFE* aDtm, RecordSet* aDados, QWidget* aParent)
    : TfrmDefaultCadastro(aParent), FDtm(aDtm)
{
    // The record set registered here is the one every later dtsDefault() call in this family works
    // on.
    SetDtsDefault(aDados);
    // The required-field check of the rows puts the focus on the field.
    aDtm->ValidarCamposObrigatorios = [](const RecordSet& aRs) { ::ValidarCamposObrigatorios(aRs); };
    // The bindings enable the fields by the row's state; the window's own
    // rules come after them.
    connect(aDados, &RecordSet::EstadoAlterado, this, [this] { AtualizarEstado(); });
}

TfrmMDFEsubCadastro::~TfrmMDFEsubCadastro() = default;

void TfrmMDFEsubCadastro::Preparar(TOperacao aOperacao)
{
    // Stored before the hooks run, because PrepararOperacao and AtualizarEstado read FOperacao;
    // for example, they disable the identification when editing.
    FOperacao = aOperacao;
    RecordSet* dados = dtsDefault();
    if (aOperacao == TOperacao::TIncluir)
        dados->Inserir();
    else
        dados->Editar();
    // A hook that throws after the row was opened must not leave it pending. The catch cancels it
    // and rethrows, so Executar's exec is never reached and the window is destroyed without being
    // shown.
    try {
        PrepararOperacao();
        AtualizarEstado();
    } catch (...) {
        if (EmEdicao(dados))
            dados->Cancelar();
        throw;
    }
}

void TfrmMDFEsubCadastro::RegraDocumentoEstrangeiro(bool aEstrangeiro, QLabel* aRotulo, QLineEdit* aDocumento)
{
    // Captured before the length and mask change, which could cut or reformat what was typed.
    const QString texto = aDocumento->text();
    // Drops every signal connection from the box to this window, so only what the branch below
    // sets up stays active.
    aDocumento->disconnect(this);
    if (aEstrangeiro) {
        aRotulo->setText(u"Identificação do estrangeiro*"_s);
        // The masked CPF/CNPJ below allows 18 characters, which fits a formatted CNPJ: 14 digits
        // plus 4 separators.
        aDocumento->setMaxLength(20);
    } else {
        aRotulo->setText(u"CPF ou CNPJ*"_s);
        aDocumento->setMaxLength(18);
        VincularMascara(aDocumento, TMascara::CPFCNPJ);
    }
    // Set again, so the formatting of the kind chosen applies.
    aDocumento->clear();
    aDocumento->setText(texto);
}

void TfrmMDFEsubCadastro::ArmazenarPrimeiro(bool aTambemEdicao)
{
    RecordSet* dados = dtsDefault();
    const bool armazenar = dados->Estado() == TEstadoRecordSet::Insercao ||
                           (aTambemEdicao && dados->Estado() == TEstadoRecordSet::Edicao);
    // A row that is already stored is left as it is. So is an edited row when aTambemEdicao is
    // false.
    if (!armazenar)
        return;
    // Runs in the same order as Confirmar: GravarCampos first, then Gravar.
    GravarCampos();
    dados->Gravar();
    // Reopening the row keeps the window editing it. A later Confirmar or Cancelar then finds it
    // in edit state, and not as a fresh insert.
    dados->Editar();
}

void TfrmMDFEsubCadastro::AdicionarLinha(RecordSet* aLista, const std::function<void(RecordSet&)>& aPreencher)
{
    aLista->Inserir();
    // If aPreencher or Gravar throws, the row is cancelled while still pending, so a half-filled
    // row never stays in aLista.
    try {
        aPreencher(*aLista);
        aLista->Gravar();
    } catch (...) {
        if (EmEdicao(aLista))
            aLista->Cancelar();
        throw;
    }
}

void TfrmMDFEsubCadastro::ErroGravacao(const std::exception& aErro)
{
    // Always throws. In Confirmar this means accept is skipped when the store fails, and the
    // dialog stays open with its fields as typed.
    throw EKarvoDataException(u"Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n"_s +
                              TErroGeral::Mensagem(aErro));
}

QGroupBox* TfrmMDFEsubCadastro::Grupo(const QString& aTitulo, QWidget* aPai)
{
    return new QGroupBox(aTitulo, aPai);
}

QPushButton* TfrmMDFEsubCadastro::Botao(const QString& aTexto, const QString& aNome, QWidget* aPai)
{
    auto* botao = new QPushButton(aTexto, aPai);
    botao->setObjectName(aNome);
    // Without this, a focused button would become the dialog's default and Enter pressed in a
    // field could trigger it.
    botao->setAutoDefault(false);
    return botao;
}

void TfrmMDFEsubCadastro::Opcoes(QComboBox* aCombo, const QList<QPair<QString, QVariant>>& aOpcoes)
{
    for (const auto& [texto, codigo] : aOpcoes)
        aCombo->addItem(texto, codigo);
    // Leaves the combo with no selection, so the first option is not picked silently.
    aCombo->setCurrentIndex(-1);
}

void TfrmMDFEsubCadastro::Estados(QComboBox* aCombo, TdtmMDFE* aDtm)
{
    PreencherEstados(aCombo, aDtm->qryCIDADES_UF());
}

void TfrmMDFEsubCadastro::Confirmar()
{
    FFecharOK = true;
    RecordSet* dados = dtsDefault();
    try {
        // With no pending row there is nothing to store, and the dialog simply closes as accepted.
        if (EmEdicao(dados)) {
            GravarCampos();
            dados->Gravar();
        }
    } catch (const std::exception& e) {
        ErroGravacao(e);
    }
    FAlterado = true;
    accept();
}

void TfrmMDFEsubCadastro::Cancelar()
{
    RecordSet* dados = dtsDefault();
    // Only an active record set with a pending row is cancelled. A row stored early by
    // ArmazenarPrimeiro is back in edit state, so only its edit is cancelled here.
    if (dados->Ativo() && EmEdicao(dados))
        dados->Cancelar();
    FFecharOK = true;
    FAlterado = false;
    reject();
}

TfrmMDFEsubDocumento::TfrmMDFEsubDocumento(TdtmMDFE* aDtm, RecordSet* aDados, bool aMostrarConfirmar,
                                           QWidget* aParent)
    : TfrmMDFEsubCadastro(aDtm, aDados, aParent)
{
    // This class's Cancelar keeps the changes of an existing row, so the button returns rather
    // than discards.
    btnCancelar->setText(u"Retornar"_s);
    btnConfirmar->setVisible(aMostrarConfirmar);
}

void TfrmMDFEsubDocumento::Confirmar()
{
    TfrmDefaultCadastro::FocarProximoControle();
    RecordSet* dados = dtsDefault();
    try {
        // Only a new row is stored. A row in Edicao closes as accepted with its changes still
        // pending in the record set.
        if (dados->Estado() == TEstadoRecordSet::Insercao) {
            // A key refused by ValidarChave with a std::exception goes through ErroGravacao like a
            // failed store, so the window stays open.
            ValidarChave();
            GravarCampos();
            dados->Gravar();
        }
    } catch (const std::exception& e) {
        ErroGravacao(e);
    }
    FFecharOK = true;
    FAlterado = true;
    accept();
}

void TfrmMDFEsubDocumento::Cancelar()
{
    TfrmDefaultCadastro::FocarProximoControle();
    RecordSet* dados = dtsDefault();
    // Example: a new unit that got a seal was stored by ArmazenarPrimeiro and reopened with
    // Editar. It is now in Edicao, so Retornar stores it instead of cancelling it, and the unit
    // survives.
    if (dados->Estado() == TEstadoRecordSet::Insercao) {
        dados->Cancelar();
    } else if (dados->Estado() == TEstadoRecordSet::Edicao) {
        // The row is in the cache already: what was changed in it stays.
        try {
            GravarCampos();
            dados->Gravar();
        } catch (const std::exception& e) {
            ErroGravacao(e);
        }
    }
    FFecharOK = true;
    FAlterado = false;
    reject();
}
