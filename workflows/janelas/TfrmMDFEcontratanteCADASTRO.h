#pragma once

#include "workflows/janelas/TfrmMDFEsubCadastro.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// A contracting party of the transport service: its name, its CPF or CNPJ
// (or, for a foreign party, its identifier) and the contract of continued
// services with it.
class TfrmMDFEcontratanteCADASTRO : public TSubCadastro<TfrmMDFEcontratanteCADASTRO>
{
    Q_OBJECT

public:
    explicit TfrmMDFEcontratanteCADASTRO(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

    QLineEdit* edtNome = nullptr;
    QCheckBox* chkEstrangeiro = nullptr;
    QLabel* lblDocumento = nullptr;
    QLineEdit* edtDocumento = nullptr;
    QLineEdit* edtNumeroContrato = nullptr;
    QLineEdit* edtValorGlobal = nullptr;

protected:
    void PrepararOperacao() override;
    void Confirmar() override;

private:
    // The document box as the kind of party asks: CPF or CNPJ formatted, or
    // a foreign identifier of up to 20 characters as typed.
    void RegraEstrangeiro();
};
