#pragma once

#include "workflows/janelas/TfrmMDFEsubCadastro.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TGradeRecordSet;

// A payment of the freight contract: the party responsible for it, the
// contract's value, cash or instalments (with advance and anticipation
// options), where it is paid (bank and branch, electronic payment
// institution or PIX key), its components and its instalments. The sums of
// the components and of the instalments plus the advance are shown as they
// change; "Confirmar" checks them against the contract before it stores the
// row.
class TfrmMDFEpagamentoCADASTRO : public TSubCadastro<TfrmMDFEpagamentoCADASTRO>
{
    Q_OBJECT

public:
    explicit TfrmMDFEpagamentoCADASTRO(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

    // The inner lists' actions (also behind their buttons).
    void IncluirComponente();
    void ExcluirComponente();
    void IncluirParcela();
    // Deletes the current instalment; the later ones move up one number.
    void ExcluirParcela();

    QLineEdit* edtNome = nullptr;
    QCheckBox* chkEstrangeiro = nullptr;
    QLabel* lblDocumento = nullptr;
    QLineEdit* edtDocumento = nullptr;
    QLineEdit* edtValorContrato = nullptr;
    QComboBox* cmbFormaPagamento = nullptr;
    QLineEdit* edtAdiantamento = nullptr;
    QCheckBox* chkAltoDesempenho = nullptr;
    QCheckBox* chkAntecipaAdiantamento = nullptr;
    QComboBox* cmbAntecipacao = nullptr;
    QComboBox* cmbFormaRecebimento = nullptr;
    QLineEdit* edtBanco = nullptr;
    QLineEdit* edtAgencia = nullptr;
    QLineEdit* edtCNPJIPEF = nullptr;
    QLineEdit* edtPIX = nullptr;

    QComboBox* cmbTipoComponente = nullptr;
    QLineEdit* edtValorComponente = nullptr;
    QLineEdit* edtDescricaoComponente = nullptr;
    QPushButton* btnComponenteIncluir = nullptr;
    QPushButton* btnComponenteExcluir = nullptr;
    TGradeRecordSet* grdComponentes = nullptr;

    QDateEdit* edtVencimento = nullptr;
    QLineEdit* edtValorParcela = nullptr;
    QPushButton* btnParcelaIncluir = nullptr;
    QPushButton* btnParcelaExcluir = nullptr;
    TGradeRecordSet* grdParcelas = nullptr;

    QLabel* lblSomaComponentes = nullptr;
    QLabel* lblSomaParcelas = nullptr;

protected:
    void PrepararOperacao() override;
    void AtualizarEstado() override;
    void Confirmar() override;
    // Discards the payment, also one stored because a component or an
    // instalment was added to it, when the window opened on a new one.
    void Cancelar() override;

private:
    void RegraEstrangeiro();
    void NormalizarDocumento();
    // "Pagamento à Vista" chosen: asks before the instalments, the advance
    // and the anticipation options go; No puts "Pagamento à Prazo" back.
    void FormaPagamentoEscolhida();
    void FormaRecebimentoEscolhida();
    void AtualizarSomas();
    // The payment row into edit state for a change of its inner lists.
    void EditarPagamento();
};
