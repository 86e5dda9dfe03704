/*
 * Edits one row of the manifest's contracting parties (tabMDFE_CONTRATANTES) as a sub-editor. The
 * constructor lays out the name, foreign flag, document, contract number and global value, and
 * ties each widget to its column through Vincular. The foreign flag shapes the document box
 * through RegraEstrangeiro, which runs at construction, on each click of the flag and in
 * PrepararOperacao. Confirmar removes the punctuation from a domestic CPF or CNPJ before the base
 * class stores the row.
 */
#include "workflows/janelas/TfrmMDFEcontratanteCADASTRO.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/RecordSet.h"
#include "workflows/TRegrasMDFE.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TVinculosMDFE.h"

using namespace Qt::Literals::StringLiterals;

TfrmMDFEcontratanteCADASTRO::TfrmMDFEcontratanteCADASTRO(TdtmMDFE* aDtm, QWidget* aParent)
    : TSubCadastro(aDtm, aDtm->tabMDFE_CONTRATANTES(), aParent)
{
    setObjectName(u"frmMDFEcontratanteCADASTRO"_s);
    setWindowTitle(u"Contratante"_s);
    QWidget* pagina = PaginaPrincipal();
    auto* layout = new QVBoxLayout(pagina);

    auto* grpContratante = Grupo(u"Contratante do Serviço de Transporte"_s, pagina);
    auto* fc = new QFormLayout(grpContratante);
    edtNome = new QLineEdit(grpContratante);
    edtNome->setObjectName(u"edtNome"_s);
    edtNome->setMaxLength(60);
    // The name box is limited to 60 characters and passed to Maiusculas.
    Maiusculas(edtNome);
    chkEstrangeiro = new QCheckBox(u"Contratante estrangeiro"_s, grpContratante);
    chkEstrangeiro->setObjectName(u"chkEstrangeiro"_s);
    edtDocumento = new QLineEdit(grpContratante);
    edtDocumento->setObjectName(u"edtDocumento"_s);
    lblDocumento = new QLabel(u"CPF ou CNPJ*"_s, grpContratante);
    lblDocumento->setBuddy(edtDocumento);
    fc->addRow(u"Razão Social / Nome"_s, edtNome);
    fc->addRow(QString(), chkEstrangeiro);
    fc->addRow(lblDocumento, edtDocumento);
    layout->addWidget(grpContratante);

    auto* grpContrato = Grupo(u"Contrato"_s, pagina);
    auto* ft = new QFormLayout(grpContrato);
    edtNumeroContrato = new QLineEdit(grpContrato);
    edtNumeroContrato->setObjectName(u"edtNumeroContrato"_s);
    edtNumeroContrato->setMaxLength(20);
    edtValorGlobal = new QLineEdit(grpContrato);
    edtValorGlobal->setObjectName(u"edtValorGlobal"_s);
    ft->addRow(u"Número do Contrato"_s, edtNumeroContrato);
    ft->addRow(u"Valor Global do Contrato"_s, edtValorGlobal);
    layout->addWidget(grpContrato);
    layout->addStretch(1);

    Vincular(edtNome, u"XNOME"_s);
    Vincular(chkEstrangeiro, u"ESTRANGEIRO"_s);
    // The document is stored in the CNPJ column whether it is domestic or foreign; the ESTRANGEIRO
    // column says which kind it is.
    Vincular(edtDocumento, u"CNPJ"_s);
    Vincular(edtNumeroContrato, u"NRO_CONTRATO"_s);
    // The global value is bound through TVinculoDecimal on the same record set, not as plain text
    // like the other boxes.
    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"V_CONTRATO_GLOBAL"_s, edtValorGlobal));

    // Another kind of party: the box is emptied for the other kind of document.
    connect(chkEstrangeiro, &QCheckBox::clicked, this, [this] {
        edtDocumento->clear();
        RegraEstrangeiro();
    });
    // Fits the document box to the flag's starting state before any row is loaded.
    RegraEstrangeiro();
    resize(580, 360);
}

void TfrmMDFEcontratanteCADASTRO::PrepararOperacao()
{
    // The flag may now hold the loaded row's value, so the box is set up again. Unlike a click,
    // this keeps the document text.
    RegraEstrangeiro();
}

void TfrmMDFEcontratanteCADASTRO::RegraEstrangeiro()
{
    RegraDocumentoEstrangeiro(chkEstrangeiro->isChecked(), lblDocumento, edtDocumento);
}

void TfrmMDFEcontratanteCADASTRO::Confirmar()
{
    // A CPF or CNPJ is kept as its characters, without the punctuation of the box.
    TfrmDefaultCadastro::FocarProximoControle();
    RecordSet* dados = dtsDefault();
    const TEstadoRecordSet estado = dados->Estado();
    // Only applies while inserting or editing a domestic party; a foreign identifier is kept
    // exactly as typed. Example: "12.345.678/0001-90" becomes "12345678000190".
    if ((estado == TEstadoRecordSet::Insercao || estado == TEstadoRecordSet::Edicao) &&
        !chkEstrangeiro->isChecked()) {
        // Blocks the box's signals, so rewriting its text emits no textChanged to whatever listens
        // on it.
        const QSignalBlocker bloqueio(edtDocumento);
        edtDocumento->setText(RegrasMDFE::Alfanumericos(edtDocumento->text()));
    }
    // The base Confirmar then stores the row with the cleaned document.
    TSubCadastro::Confirmar();
}
