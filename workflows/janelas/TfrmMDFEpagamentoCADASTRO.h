#pragma once

#include <QDate>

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
//
// Novo / Alterar edit the manifest's payments (tabMDFE_PAG and its two
// lists) and check the instalments against the manifest's issue date.
// NovoEvento / AlterarEvento edit the payments of a payment event, held in
// the memory record sets memPAG, memPAG_COMP and memPAG_PRAZO, with the same
// checks, the issue date of the approved manifest loaded in the component
// (Ide.dhEmi) and without "Operação de transporte de alto desempenho" (the
// events do not carry it).
class TfrmMDFEpagamentoCADASTRO : public TSubCadastro<TfrmMDFEpagamentoCADASTRO>
{
    Q_OBJECT

public:
    explicit TfrmMDFEpagamentoCADASTRO(TdtmMDFE* aDtm, QWidget* aParent = nullptr);
    // Over three other record sets (aPagamentos master of the other two on
    // ID_PAG), for a payment event: aEmissao is the issue date of the
    // instalment check, and the high-performance box is hidden.
    TfrmMDFEpagamentoCADASTRO(TdtmMDFE* aDtm, RecordSet* aPagamentos, RecordSet* aComponentes,
                              RecordSet* aParcelas, const QDate& aEmissao, QWidget* aParent = nullptr);

    static int NovoEvento(TdtmMDFE* aDtm, RecordSet* memPAG, RecordSet* memPAG_COMP, RecordSet* memPAG_PRAZO);
    static int AlterarEvento(TdtmMDFE* aDtm, RecordSet* memPAG, RecordSet* memPAG_COMP,
                             RecordSet* memPAG_PRAZO);

    // The list of payments of the editor's "Pagamento do Frete" page over aPagamentos.
    static TGradeRecordSet* ListaPagamentos(RecordSet* aPagamentos, QWidget* aPai);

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
    static int AbrirEvento(TdtmMDFE* aDtm, RecordSet* memPAG, RecordSet* memPAG_COMP, RecordSet* memPAG_PRAZO,
                           TOperacao aOperacao);
    void RegraEstrangeiro();
    void NormalizarDocumento();
    // "Pagamento à Vista" chosen: asks before the instalments, the advance
    // and the anticipation options go; No puts "Pagamento à Prazo" back.
    void FormaPagamentoEscolhida();
    void FormaRecebimentoEscolhida();
    void AtualizarSomas();
    // The payment readied for a component or an instalment: its document
    // normalised and a new row stored first; false when the row is in no
    // state to take one.
    bool ArmazenarPagamento();
    // The payment row into edit state for a change of its inner lists.
    void EditarPagamento();

    RecordSet* FComponentes;
    RecordSet* FParcelas;
    bool FEvento = true; // over the memory record sets of a payment event
    QDate FEmissao;      // of the event's manifest
};
