/*
 * Declares the cargo-unit editor shared by CT-e and NF-e, and two concrete subclasses that fix the
 * kind. Each subclass has its own TSubCadastro slot, so the CT-e and NF-e windows are opened and
 * tracked independently. The seal actions are public and run from the buttons wired in the
 * constructor.
 */
#pragma once

#include "workflows/janelas/TfrmMDFEsubCadastro.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TGradeRecordSet;

// A cargo unit (container, pallet...) inside a transport unit, with its
// seals. The identification can be typed only while it has no seal.
class TfrmMDFEunidCARGAcadastro : public TfrmMDFEsubDocumento
{
    Q_OBJECT

public:
    TfrmMDFEunidCARGAcadastro(TdtmMDFE* aDtm, bool aCTe, QWidget* aParent = nullptr);

    void IncluirLacre();
    void ExcluirLacre();

    QLineEdit* edtIdentificacao = nullptr;
    QComboBox* cmbTipo = nullptr;
    QLineEdit* edtQuantidade = nullptr;
    QLineEdit* edtLacre = nullptr;
    QPushButton* btnLacreIncluir = nullptr;
    QPushButton* btnLacreExcluir = nullptr;
    TGradeRecordSet* grdLacres = nullptr;

protected:
    void PrepararOperacao() override;
    void AtualizarEstado() override;

    // True for the CT-e variant. It selects the record sets, and in IncluirLacre it stops the
    // storing of an existing unit's edits.
    bool FCTe;
    // The seal record set, taken from the data module; the window only reads and appends to it.
    RecordSet* FLacres;
};

class TfrmMDFEcteCADASTROunidCARGAcadastro
    : public TSubCadastro<TfrmMDFEcteCADASTROunidCARGAcadastro, TfrmMDFEunidCARGAcadastro>
{
    Q_OBJECT

public:
    explicit TfrmMDFEcteCADASTROunidCARGAcadastro(TdtmMDFE* aDtm, QWidget* aParent = nullptr);
};

class TfrmMDFEnfeCADASTROunidCARGAcadastro
    : public TSubCadastro<TfrmMDFEnfeCADASTROunidCARGAcadastro, TfrmMDFEunidCARGAcadastro>
{
    Q_OBJECT

public:
    explicit TfrmMDFEnfeCADASTROunidCARGAcadastro(TdtmMDFE* aDtm, QWidget* aParent = nullptr);
};
