#pragma once

#include "workflows/janelas/TfrmMDFEsubCadastro.h"

class QComboBox;
class QLineEdit;

// A toll voucher bought for the trip. "Confirmar" asks before it stores.
class TfrmMDFEvalepedagioCADASTRO : public TSubCadastro<TfrmMDFEvalepedagioCADASTRO>
{
    Q_OBJECT

public:
    explicit TfrmMDFEvalepedagioCADASTRO(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

    QLineEdit* edtCNPJFornecedor = nullptr;
    QLineEdit* edtNumeroCompra = nullptr;
    QLineEdit* edtResponsavel = nullptr;
    QLineEdit* edtValor = nullptr;
    QComboBox* cmbTipo = nullptr;

protected:
    void Confirmar() override;
};
