/*
 * Declares the trailer window, a sub-editor of the manifest. Its public edit and picker fields are
 * created and bound to tabMDFE_REBOQUE columns by the constructor.
 */
#pragma once

#include "workflows/janelas/TfrmMDFEsubCadastro.h"

class QComboBox;
class QLineEdit;

// A trailer pulled by the manifest's vehicle.
class TfrmMDFEreboqueCADASTRO : public TSubCadastro<TfrmMDFEreboqueCADASTRO>
{
    Q_OBJECT

public:
    explicit TfrmMDFEreboqueCADASTRO(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

    QLineEdit* edtCodigoInterno = nullptr;
    QLineEdit* edtPlaca = nullptr;
    QLineEdit* edtCapacidadeKG = nullptr;
    QLineEdit* edtTara = nullptr;
    QLineEdit* edtCapacidadeM3 = nullptr;
    QLineEdit* edtRenavam = nullptr;
    QComboBox* cmbTipoCarroceria = nullptr;
    QComboBox* cmbUF = nullptr;
};
