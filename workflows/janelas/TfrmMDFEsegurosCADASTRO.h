#pragma once

#include "workflows/janelas/TfrmMDFEsubCadastro.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TGradeRecordSet;

// Cargo insurance of the manifest (insurer, policy, responsible party) with
// its list of endorsement numbers.
class TfrmMDFEsegurosCADASTRO : public TSubCadastro<TfrmMDFEsegurosCADASTRO>
{
    Q_OBJECT

public:
    explicit TfrmMDFEsegurosCADASTRO(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

    // Adds the endorsement typed in "Número da Averbação" (the insurance row
    // is stored first when new; its rules may refuse it).
    void IncluirAverbacao();

    QLineEdit* edtNome = nullptr;
    QLineEdit* edtApolice = nullptr;
    QLineEdit* edtCNPJ = nullptr;
    QComboBox* cmbResponsavel = nullptr;
    QLineEdit* edtDocumento = nullptr;
    QLineEdit* edtAverbacao = nullptr;
    QPushButton* btnAverbacaoIncluir = nullptr;
    QPushButton* btnAverbacaoExcluir = nullptr;
    TGradeRecordSet* grdAverbacao = nullptr;

protected:
    void AtualizarEstado() override;
};
