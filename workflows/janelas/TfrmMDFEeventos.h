#pragma once

#include <functional>

#include <QByteArray>
#include <QDate>
#include <QDialog>
#include <QVariant>

#include "mdfe/model/TMDFe.h"
#include "ui/TfrmDefaultClean.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;
class RecordSet;
class TGradeRecordSet;
class TdtmMDFE;

// The windows of the events registered after a manifest's approval. Each one
// is opened modally through its class operation, which returns
// QDialog::Accepted when the event was registered and stored; an error while
// confirming is shown and leaves the window open with what was typed.

// Inclusion of a driver (110114) in the approved manifest aXmlMDFe.
class TfrmMDFEinclusaoCondutor : public TfrmDefaultClean
{
    Q_OBJECT
public:
    TfrmMDFEinclusaoCondutor(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe, QWidget* aParent = nullptr);
    static int Incluir(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent = nullptr);

    QLineEdit* edtNome = nullptr;
    QLineEdit* edtCPF = nullptr;

protected:
    void Confirmar() override;

private:
    TdtmMDFE* FDtm;
    QByteArray FXml;
};

// Inclusion of NF-e (110115) in an approved manifest with carregamento posterior.
class TfrmMDFEinclusaoDFe : public TfrmDefaultClean
{
    Q_OBJECT
public:
    TfrmMDFEinclusaoDFe(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe, QWidget* aParent = nullptr);
    static int Incluir(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent = nullptr);

    QLineEdit* edtUF = nullptr;
    QComboBox* cbxMunicipioCarrega = nullptr;
    QLineEdit* edtChave = nullptr;
    QComboBox* cbxMunicipioDescarga = nullptr;
    QPushButton* btnIncluir = nullptr;
    QPushButton* btnExcluir = nullptr;
    QTableWidget* grdDFE = nullptr;

    // "Incluir": the typed key with the chosen unloading municipality.
    void IncluirNFe();

protected:
    void Confirmar() override;

private:
    TdtmMDFE* FDtm;
    QByteArray FXml;
    int FID = 0;
    int FSerie = 0;
};

// Payment of the transport operation (110116) of an approved road manifest
// whose traction vehicle's owner is a TAC Agregado. The payments are edited
// in memory (memPAG with memPAG_COMP and memPAG_PRAZO) through the payment
// sub-editor ("Incluir", "Alterar", "Excluir"); the list starts with copies
// of the manifest's own payment rows. Nothing of them is written back to the
// manifest: the event carries them.
class TfrmMDFEpagamentoOperacao : public TfrmDefaultClean
{
    Q_OBJECT
public:
    TfrmMDFEpagamentoOperacao(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe, QWidget* aParent = nullptr);
    static int Informar(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent = nullptr);

    QSpinBox* edtQtdViagens = nullptr;
    QSpinBox* edtNroViagem = nullptr;
    QGroupBox* grpViagens = nullptr;
    QGroupBox* grpPagamentos = nullptr;
    QPushButton* btnIncluir = nullptr;
    QPushButton* btnAlterar = nullptr;
    QPushButton* btnExcluir = nullptr;
    TGradeRecordSet* grdPagamentos = nullptr;
    RecordSet* memPAG = nullptr;
    RecordSet* memPAG_COMP = nullptr;
    RecordSet* memPAG_PRAZO = nullptr;

    // The buttons' actions.
    void IncluirPagamento();
    void AlterarPagamento();
    void ExcluirPagamento();
    // The payments of the list as the event sends them, in the list's order.
    TinfPagCollection Pagamentos();

protected:
    // Empties the list / appends a copy of aPagamento to it (numbered aID
    // when given, else the next number).
    void EsvaziarPagamentos();
    void AcrescentarPagamento(const TinfPagCollectionItem& aPagamento, const QVariant& aID = QVariant());
    virtual void AtualizarBotoes();
    void Confirmar() override;

    TdtmMDFE* FDtm;
    QByteArray FXml;
    QVBoxLayout* FLayoutPagamentos = nullptr;

private:
    // Copies of the manifest's payment rows (number and series of the XML).
    void CopiarPagamentosDoManifesto(int aNumero, int aSerie);
};

// Change of the payment of the service (110118) of an approved road manifest:
// exactly one payment ("Incluir" disabled once the list has it), proposed
// from the latest payment or change event stored for the manifest, otherwise
// the manifest's first payment. When the manifest has several payments, the
// choice "Pagamento a alterar*" replaces the proposal by the one chosen.
class TfrmMDFEalteracaoPagamento : public TfrmMDFEpagamentoOperacao
{
    Q_OBJECT
public:
    TfrmMDFEalteracaoPagamento(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe, QWidget* aParent = nullptr);
    static int Alterar(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent = nullptr);

    QLabel* lblPagamentoAlterar = nullptr;
    QComboBox* cmbPagamentoAlterar = nullptr;

protected:
    void AtualizarBotoes() override;
    void Confirmar() override;

private:
    void PagamentoEscolhido(int aIndice);
    TinfPagCollection FPagamentosManifesto;
};

// Confirmation of the service (110117) as a contracting party of another company's manifest.
class TfrmMDFEconfirmacaoServico : public TfrmDefaultClean
{
    Q_OBJECT
public:
    explicit TfrmMDFEconfirmacaoServico(TdtmMDFE* aDtm, QWidget* aParent = nullptr);
    static int ConfirmarServico(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

    QLineEdit* edtChave = nullptr;
    QLineEdit* edtProtocolo = nullptr;

protected:
    void Confirmar() override;

private:
    TdtmMDFE* FDtm;
};

// Closing (110112 with indEncPorTerceiro) of another company's manifest by the owner of its vehicle.
class TfrmMDFEencerramentoTerceiro : public TfrmDefaultClean
{
    Q_OBJECT
public:
    explicit TfrmMDFEencerramentoTerceiro(TdtmMDFE* aDtm, QWidget* aParent = nullptr);
    static int Encerrar(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

    QLineEdit* edtChave = nullptr;
    QLineEdit* edtProtocolo = nullptr;
    QDateEdit* edtData = nullptr;
    QComboBox* cbxUF = nullptr;
    QComboBox* cbxMunicipio = nullptr;

protected:
    void Confirmar() override;

private:
    TdtmMDFE* FDtm;
};

// The company's events on other companies' manifests (MDFE_EVENTO_TERCEIRO),
// newest first, with the two events it can register there and the export of
// a stored event. A browse window: "Fechar" closes it.
class TfrmMDFEeventosTerceiros : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMDFEeventosTerceiros(TdtmMDFE* aDtm, QWidget* aParent = nullptr);
    static int Mostrar(TdtmMDFE* aDtm, QWidget* aParent = nullptr);

    // Reads the rows again.
    void Ler();

    QTableWidget* grdEventos = nullptr;
    QPushButton* btnConfirmarServico = nullptr;
    QPushButton* btnEncerrar = nullptr;
    QPushButton* btnExportarXML = nullptr;
    QPushButton* btnFechar = nullptr;
    // The file the XML goes to (a save dialog by default; tests replace it).
    std::function<QString(const QString& aTitulo, const QString& aProposto)> EscolherArquivo;

private:
    void ExportarXML();
    TdtmMDFE* FDtm;
};
