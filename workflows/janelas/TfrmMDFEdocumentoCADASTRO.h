#pragma once

#include "workflows/janelas/TfrmMDFEsubCadastro.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TGradeRecordSet;

// A transport document (CT-e or NF-e) unloaded in the municipality that is
// current in the manifest editor, with its transport units. The access key
// can be typed only for a new document and only until its first transport
// unit is added (adding one stores the document under that key).
class TfrmMDFEdocumentoCADASTRO : public TfrmMDFEsubDocumento
{
    Q_OBJECT

public:
    TfrmMDFEdocumentoCADASTRO(TdtmMDFE* aDtm, bool aCTe, QWidget* aParent = nullptr);

    // Unit list actions (also behind the buttons).
    void IncluirUnidade();
    void AlterarUnidade();
    void ExcluirUnidade();

    QLineEdit* edtChave = nullptr;
    QLineEdit* edtMunicipio = nullptr;
    QCheckBox* chkReentrega = nullptr;
    QWidget* tabUnidades = nullptr;
    QPushButton* btnUnidadeIncluir = nullptr;
    QPushButton* btnUnidadeAlterar = nullptr;
    QPushButton* btnUnidadeExcluir = nullptr;
    TGradeRecordSet* grdUnidades = nullptr;

protected:
    void PrepararOperacao() override;
    void AtualizarEstado() override;
    void ValidarChave() override;
    virtual int AbrirUnidade(bool aNova) = 0;

    bool FCTe;
    RecordSet* FUnidades;
};

class TfrmMDFEcteCADASTRO : public TSubCadastro<TfrmMDFEcteCADASTRO, TfrmMDFEdocumentoCADASTRO>
{
    Q_OBJECT

public:
    explicit TfrmMDFEcteCADASTRO(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

protected:
    int AbrirUnidade(bool aNova) override;
};

class TfrmMDFEnfeCADASTRO : public TSubCadastro<TfrmMDFEnfeCADASTRO, TfrmMDFEdocumentoCADASTRO>
{
    Q_OBJECT

public:
    explicit TfrmMDFEnfeCADASTRO(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

protected:
    int AbrirUnidade(bool aNova) override;
};
