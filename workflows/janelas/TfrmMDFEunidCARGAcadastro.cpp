/*
 * Builds the cargo-unit editor for a CT-e or an NF-e. aCTe picks the unit record set, the seal
 * record set shown under it, and whether Confirmar is visible. The form binds identification, type
 * and apportioned quantity to the unit row. The seal box adds and removes rows of the seal set
 * through IncluirLacre and ExcluirLacre. AtualizarEstado locks the identification and Confirmar
 * once the unit has seals or is being edited. It runs again when the seal set is reset or the
 * unit's state changes. Two small subclasses fix aCTe and give each kind its own TSubCadastro
 * slot.
 */
#include "workflows/janelas/TfrmMDFEunidCARGAcadastro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/RecordSet.h"
#include "ui/TErroGeral.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TGradeRecordSet.h"
#include "workflows/janelas/TVinculosMDFE.h"

using namespace Qt::Literals::StringLiterals;

TfrmMDFEunidCARGAcadastro::TfrmMDFEunidCARGAcadastro(TdtmMDFE* aDtm, bool aCTe, QWidget* aParent)
    : TfrmMDFEsubDocumento(aDtm, aCTe ? aDtm->tabMDFE_CTE_CARGTRANS() : aDtm->tabMDFE_NFE_CARGTRANS(), aCTe,
                           aParent),
      FCTe(aCTe), FLacres(aCTe ? aDtm->tabMDFE_CTE_CARGTRANS_LACRE() : aDtm->tabMDFE_NFE_CARGTRANS_LACRE())
{
    setWindowTitle(u"Unidades de Carga"_s);
    QWidget* pagina = PaginaPrincipal();
    auto* layout = new QVBoxLayout(pagina);

    auto* grpUnidade = Grupo(aCTe ? u"CT-e - Unidade de Carga"_s : u"NF-e - Unidade de Carga"_s, pagina);
    auto* fu = new QFormLayout(grpUnidade);
    edtIdentificacao = new QLineEdit(grpUnidade);
    edtIdentificacao->setObjectName(u"edtIdentificacao"_s);
    edtIdentificacao->setMaxLength(20);
    cmbTipo = new QComboBox(grpUnidade);
    cmbTipo->setObjectName(u"cmbTipo"_s);
    // ID_TIPO receives the codes 0 to 3.
    Opcoes(cmbTipo, {{u"Container"_s, 0}, {u"ULD"_s, 1}, {u"Pallet"_s, 2}, {u"Outros"_s, 3}});
    edtQuantidade = new QLineEdit(grpUnidade);
    edtQuantidade->setObjectName(u"edtQuantidade"_s);
    fu->addRow(u"Identificação"_s, edtIdentificacao);
    fu->addRow(u"Tipo*"_s, cmbTipo);
    fu->addRow(u"Quantidade Rateada"_s, edtQuantidade);
    layout->addWidget(grpUnidade);

    auto* grpLacres = Grupo(u"Lacres"_s, pagina);
    auto* ll = new QVBoxLayout(grpLacres);
    auto* fl = new QFormLayout;
    edtLacre = new QLineEdit(grpLacres);
    edtLacre->setObjectName(u"edtLacre"_s);
    edtLacre->setMaxLength(20);
    fl->addRow(u"Nº Lacre"_s, edtLacre);
    ll->addLayout(fl);
    btnLacreIncluir = Botao(u"Incluir"_s, u"btnLacreIncluir"_s, grpLacres);
    btnLacreExcluir = Botao(u"Excluir"_s, u"btnLacreExcluir"_s, grpLacres);
    auto* bl = new QHBoxLayout;
    bl->addWidget(btnLacreIncluir);
    bl->addWidget(btnLacreExcluir);
    bl->addStretch(1);
    ll->addLayout(bl);
    // The grid shows the single column ID_LACRE of the seal set.
    grdLacres = new TGradeRecordSet(FLacres, {{u"Lacre"_s, u"ID_LACRE"_s, {}}}, grpLacres);
    grdLacres->setObjectName(u"grdLacres"_s);
    ll->addWidget(grdLacres);
    layout->addWidget(grpLacres, 1);

    Vincular(edtIdentificacao, u"ID_IDENTIFICADOR"_s);
    Vincular(cmbTipo, u"ID_TIPO"_s);
    // The quantity is bound through TVinculoDecimal on QUANTIDADE, not through the plain binding
    // the other fields use.
    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"QUANTIDADE"_s, edtQuantidade));

    // Each click runs inside TErroGeral::ExecutarProtegido. A throw from ArmazenarPrimeiro or
    // AdicionarLinha is handed to it and does not leave the slot directly.
    connect(btnLacreIncluir, &QPushButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { IncluirLacre(); }); });
    connect(btnLacreExcluir, &QPushButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { ExcluirLacre(); }); });
    // Adds the seal set's reset to the unit set's EstadoAlterado hook from the base constructor.
    connect(FLacres, &RecordSet::Reiniciado, this, [this] { AtualizarEstado(); });
    resize(460, 400);
}

void TfrmMDFEunidCARGAcadastro::PrepararOperacao()
{
    // AtualizarEstado keeps these disabled while editing, because its livre also requires
    // TIncluir.
    if (FOperacao == TOperacao::TEditar) {
        btnConfirmar->setEnabled(false);
        edtIdentificacao->setEnabled(false);
    }
}

void TfrmMDFEunidCARGAcadastro::AtualizarEstado()
{
    // An inactive seal set counts as having no seals.
    const bool temLacres = FLacres->Ativo() && FLacres->RecordCount() > 0;
    btnLacreExcluir->setEnabled(temLacres);
    // Example: a new unit with 0 seals gives livre true. After the first seal is added it gives
    // false, and the identification is locked.
    const bool livre = FOperacao == TOperacao::TIncluir && !temLacres;
    btnConfirmar->setEnabled(livre);
    edtIdentificacao->setEnabled(livre);
}

void TfrmMDFEunidCARGAcadastro::IncluirLacre()
{
    // The NF-e cargo unit also stores changes of an existing unit first.
    ArmazenarPrimeiro(!FCTe);
    // A blank or whitespace-only seal only refocuses the box. The unit has already been stored
    // above, even in that case.
    if (edtLacre->text().trimmed().isEmpty()) {
        edtLacre->setFocus();
        return;
    }
    AdicionarLinha(FLacres, [this](RecordSet& r) { r.SetValor(u"ID_LACRE"_s, edtLacre->text()); });
    // Cleared only after the seal was stored; on a throw the typed text stays.
    edtLacre->clear();
}

void TfrmMDFEunidCARGAcadastro::ExcluirLacre()
{
    // An empty seal set is skipped; otherwise the current seal row is deleted.
    if (!FLacres->Vazio())
        FLacres->Excluir();
}

TfrmMDFEcteCADASTROunidCARGAcadastro::TfrmMDFEcteCADASTROunidCARGAcadastro(TdtmMDFE* aDtm, QWidget* aParent)
    : TSubCadastro(aDtm, true, aParent)
{
    // Separate object names tell the CT-e and NF-e variants apart.
    setObjectName(u"frmMDFEcteCADASTROunidCARGAcadastro"_s);
}

TfrmMDFEnfeCADASTROunidCARGAcadastro::TfrmMDFEnfeCADASTROunidCARGAcadastro(TdtmMDFE* aDtm, QWidget* aParent)
    : TSubCadastro(aDtm, false, aParent)
{
    setObjectName(u"frmMDFEnfeCADASTROunidCARGAcadastro"_s);
}
