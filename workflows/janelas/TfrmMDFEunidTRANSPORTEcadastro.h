/*
 * Declares the transport-unit editor and its CT-e and NF-e subclasses. The subclasses differ in
 * the kind passed to the base and in the cargo-unit window that AbrirCarga opens. The buttons call
 * the public actions through ExecutarProtegido.
 */
#pragma once

#include "workflows/janelas/TfrmMDFEsubCadastro.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TGradeRecordSet;

// A transport unit (vehicle, vessel, wagon...) of a CT-e or NF-e, with its
// seals and the cargo units it carries. The identification can be typed
// only while nothing hangs from the unit.
class TfrmMDFEunidTRANSPORTEcadastro : public TfrmMDFEsubDocumento
{
    Q_OBJECT

public:
    TfrmMDFEunidTRANSPORTEcadastro(TdtmMDFE* aDtm, bool aCTe, QWidget* aParent = nullptr);

    void IncluirLacre();
    void ExcluirLacre();
    void IncluirCarga();
    void AlterarCarga();
    void ExcluirCarga();

    QLineEdit* edtIdentificacao = nullptr;
    QComboBox* cmbTipo = nullptr;
    QLineEdit* edtQuantidade = nullptr;
    QLineEdit* edtLacre = nullptr;
    QPushButton* btnLacreIncluir = nullptr;
    QPushButton* btnLacreExcluir = nullptr;
    TGradeRecordSet* grdLacres = nullptr;
    QPushButton* btnCargaIncluir = nullptr;
    QPushButton* btnCargaAlterar = nullptr;
    QPushButton* btnCargaExcluir = nullptr;
    TGradeRecordSet* grdCargas = nullptr;

protected:
    void PrepararOperacao() override;
    void AtualizarEstado() override;
    // Opens the cargo-unit window of the same kind, on a new row when aNova is true and on the
    // current cargo row otherwise.
    virtual int AbrirCarga(bool aNova) = 0;

    // Chooses the record sets and the AtualizarEstado rule.
    bool FCTe;
    RecordSet* FLacres;
    // The cargo-unit set that the cargo window edits and this window lists.
    RecordSet* FCargas;
};

class TfrmMDFEcteCADASTROunidTRANSPORTEcadastro
    : public TSubCadastro<TfrmMDFEcteCADASTROunidTRANSPORTEcadastro, TfrmMDFEunidTRANSPORTEcadastro>
{
    Q_OBJECT

public:
    explicit TfrmMDFEcteCADASTROunidTRANSPORTEcadastro(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

protected:
    int AbrirCarga(bool aNova) override;
};

class TfrmMDFEnfeCADASTROunidTRANSPORTEcadastro
    : public TSubCadastro<TfrmMDFEnfeCADASTROunidTRANSPORTEcadastro, TfrmMDFEunidTRANSPORTEcadastro>
{
    Q_OBJECT

public:
    explicit TfrmMDFEnfeCADASTROunidTRANSPORTEcadastro(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

protected:
    int AbrirCarga(bool aNova) override;
};
