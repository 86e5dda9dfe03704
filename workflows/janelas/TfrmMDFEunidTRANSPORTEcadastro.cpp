/*
 * Builds the transport-unit editor, with its seals and the cargo units it carries, for a CT-e or
 * an NF-e. aCTe picks the unit, seal and cargo record sets. The cargo grid shows the set that the
 * cargo-unit window edits. AbrirCarga is left to the two subclasses, which open the matching
 * cargo-unit window modally above this one. Before a seal or cargo unit is added, a new transport
 * unit is stored and reopened so the child has a stored parent row. AtualizarEstado uses different
 * locking rules for the two kinds.
 */
#include "workflows/janelas/TfrmMDFEunidTRANSPORTEcadastro.h"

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
#include "workflows/janelas/TfrmMDFEunidCARGAcadastro.h"

using namespace Qt::Literals::StringLiterals;

TfrmMDFEunidTRANSPORTEcadastro::TfrmMDFEunidTRANSPORTEcadastro(TdtmMDFE* aDtm, bool aCTe, QWidget* aParent)
    : TfrmMDFEsubDocumento(aDtm, aCTe ? aDtm->tabMDFE_CTE_UNIDTRANS() : aDtm->tabMDFE_NFE_UNIDTRANS(), aCTe,
                           aParent),
      FCTe(aCTe), FLacres(aCTe ? aDtm->tabMDFE_CTE_UNIDTRANS_LACRE() : aDtm->tabMDFE_NFE_UNIDTRANS_LACRE()),
      FCargas(aCTe ? aDtm->tabMDFE_CTE_CARGTRANS() : aDtm->tabMDFE_NFE_CARGTRANS())
{
    setWindowTitle(u"Unidade de Transporte"_s);
    QWidget* pagina = PaginaPrincipal();
    auto* layout = new QVBoxLayout(pagina);

    auto* grpUnidade =
        Grupo(aCTe ? u"CT-e - Unidades de Transporte"_s : u"NF-e - Unidades de Transporte"_s, pagina);
    auto* fu = new QFormLayout(grpUnidade);
    edtIdentificacao = new QLineEdit(grpUnidade);
    edtIdentificacao->setObjectName(u"edtIdentificacao"_s);
    edtIdentificacao->setMaxLength(20);
    cmbTipo = new QComboBox(grpUnidade);
    cmbTipo->setObjectName(u"cmbTipo"_s);
    // ID_TIPO receives the codes 0 to 6.
    Opcoes(cmbTipo, {{u"Rodoviário Tração"_s, 0},
                     {u"Rodoviário Reboque"_s, 1},
                     {u"Navio"_s, 2},
                     {u"Balsa"_s, 3},
                     {u"Aeronave"_s, 4},
                     {u"Vagão"_s, 5},
                     {u"Outros"_s, 6}});
    edtQuantidade = new QLineEdit(grpUnidade);
    edtQuantidade->setObjectName(u"edtQuantidade"_s);
    fu->addRow(u"Identificação"_s, edtIdentificacao);
    fu->addRow(u"Tipo*"_s, cmbTipo);
    fu->addRow(u"Quantidade Rateada"_s, edtQuantidade);
    layout->addWidget(grpUnidade);

    auto* linha = new QHBoxLayout;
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
    grdLacres = new TGradeRecordSet(FLacres, {{u"Lacre"_s, u"ID_LACRE"_s, {}}}, grpLacres);
    grdLacres->setObjectName(u"grdLacres"_s);
    ll->addWidget(grdLacres);
    linha->addWidget(grpLacres);

    auto* grpCargas = Grupo(aCTe ? u"CT-e - Unidades de Carga"_s : u"NF-e - Unidades de Carga"_s, pagina);
    auto* lc = new QVBoxLayout(grpCargas);
    btnCargaIncluir = Botao(u"Incluir"_s, u"btnCargaIncluir"_s, grpCargas);
    btnCargaAlterar = Botao(u"Alterar"_s, u"btnCargaAlterar"_s, grpCargas);
    btnCargaExcluir = Botao(u"Excluir"_s, u"btnCargaExcluir"_s, grpCargas);
    auto* bc = new QHBoxLayout;
    bc->addWidget(btnCargaIncluir);
    bc->addWidget(btnCargaAlterar);
    bc->addWidget(btnCargaExcluir);
    bc->addStretch(1);
    lc->addLayout(bc);
    grdCargas =
        new TGradeRecordSet(FCargas,
                            {{u"Identificação"_s, u"ID_IDENTIFICADOR"_s, {}},
                             {u"Quantidade Rateada"_s, u"QUANTIDADE"_s,
                              [](const QVariant& v) {
                                  // A null quantity shows as blank rather than as a formatted
                                  // zero.
                                  return v.isNull() ? QString() : TVinculoDecimal::Formatar(v.toDouble());
                              }}},
                            grpCargas);
    grdCargas->setObjectName(u"grdCargas"_s);
    lc->addWidget(grdCargas);
    linha->addWidget(grpCargas);
    layout->addLayout(linha, 1);

    Vincular(edtIdentificacao, u"ID_IDENTIFICACAO"_s);
    Vincular(cmbTipo, u"ID_TIPO"_s);
    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"QUANTIDADE"_s, edtQuantidade));

    // Wires a button to a member through a pointer to member. Each of the five buttons gets the
    // same ExecutarProtegido wrapping.
    const auto acao = [this](QPushButton* aBotao, void (TfrmMDFEunidTRANSPORTEcadastro::*aMetodo)()) {
        connect(aBotao, &QPushButton::clicked, this,
                [this, aMetodo] { TErroGeral::ExecutarProtegido([this, aMetodo] { (this->*aMetodo)(); }); });
    };
    acao(btnLacreIncluir, &TfrmMDFEunidTRANSPORTEcadastro::IncluirLacre);
    acao(btnLacreExcluir, &TfrmMDFEunidTRANSPORTEcadastro::ExcluirLacre);
    acao(btnCargaIncluir, &TfrmMDFEunidTRANSPORTEcadastro::IncluirCarga);
    acao(btnCargaAlterar, &TfrmMDFEunidTRANSPORTEcadastro::AlterarCarga);
    acao(btnCargaExcluir, &TfrmMDFEunidTRANSPORTEcadastro::ExcluirCarga);
    // Either child set being reset re-evaluates the buttons and the identification.
    connect(FLacres, &RecordSet::Reiniciado, this, [this] { AtualizarEstado(); });
    connect(FCargas, &RecordSet::Reiniciado, this, [this] { AtualizarEstado(); });
    resize(680, 420);
}

void TfrmMDFEunidTRANSPORTEcadastro::PrepararOperacao()
{
    if (FOperacao == TOperacao::TEditar) {
        btnConfirmar->setEnabled(false);
        edtIdentificacao->setEnabled(false);
    }
}

void TfrmMDFEunidTRANSPORTEcadastro::AtualizarEstado()
{
    // Inactive sets count as empty.
    const bool temCargas = FCargas->Ativo() && FCargas->RecordCount() > 0;
    const bool temLacres = FLacres->Ativo() && FLacres->RecordCount() > 0;
    btnCargaAlterar->setEnabled(temCargas);
    btnCargaExcluir->setEnabled(temCargas);
    btnLacreExcluir->setEnabled(temLacres);
    // In a CT-e only cargo units lock the unit. Example: a new unit with 0 cargo units keeps
    // Confirmar and the identification enabled, and the first cargo unit disables both. In an
    // NF-e, Confirmar is hidden, and either a seal or a cargo unit locks the identification.
    if (FCTe) {
        const bool livre = FOperacao == TOperacao::TIncluir && !temCargas;
        btnConfirmar->setEnabled(livre);
        edtIdentificacao->setEnabled(livre);
    } else {
        // The identification is part of the key of the seals and cargo units.
        edtIdentificacao->setEnabled(!temCargas && !temLacres);
    }
}

void TfrmMDFEunidTRANSPORTEcadastro::IncluirLacre()
{
    // Without aTambemEdicao only a new unit is stored; the edits of an existing unit stay pending.
    ArmazenarPrimeiro();
    if (edtLacre->text().trimmed().isEmpty()) {
        edtLacre->setFocus();
        return;
    }
    AdicionarLinha(FLacres, [this](RecordSet& r) { r.SetValor(u"ID_LACRE"_s, edtLacre->text()); });
    edtLacre->clear();
    // Only the CT-e variant shows Confirmar, and it is enabled again here after a seal was stored.
    if (FCTe)
        btnConfirmar->setEnabled(true);
}

void TfrmMDFEunidTRANSPORTEcadastro::ExcluirLacre()
{
    if (!FLacres->Vazio())
        FLacres->Excluir();
}

void TfrmMDFEunidTRANSPORTEcadastro::IncluirCarga()
{
    // The new unit is stored first, so the cargo unit created in the child window hangs from a
    // stored row.
    ArmazenarPrimeiro();
    AbrirCarga(true);
}

void TfrmMDFEunidTRANSPORTEcadastro::AlterarCarga()
{
    // With no cargo units there is no current row to edit.
    if (!FCargas->Vazio())
        AbrirCarga(false);
}

void TfrmMDFEunidTRANSPORTEcadastro::ExcluirCarga()
{
    // Deletes the current cargo row, and only when one exists.
    if (!FCargas->Vazio())
        FCargas->Excluir();
}

TfrmMDFEcteCADASTROunidTRANSPORTEcadastro::TfrmMDFEcteCADASTROunidTRANSPORTEcadastro(TdtmMDFE* aDtm,
                                                                                     QWidget* aParent)
    : TSubCadastro(aDtm, true, aParent)
{
    setObjectName(u"frmMDFEcteCADASTROunidTRANSPORTEcadastro"_s);
}

int TfrmMDFEcteCADASTROunidTRANSPORTEcadastro::AbrirCarga(bool aNova)
{
    // Opens the CT-e cargo-unit window. The dialog result it returns is not used by IncluirCarga
    // or AlterarCarga.
    return aNova ? TfrmMDFEcteCADASTROunidCARGAcadastro::Novo(FDtm)
                 : TfrmMDFEcteCADASTROunidCARGAcadastro::Alterar(FDtm);
}

TfrmMDFEnfeCADASTROunidTRANSPORTEcadastro::TfrmMDFEnfeCADASTROunidTRANSPORTEcadastro(TdtmMDFE* aDtm,
                                                                                     QWidget* aParent)
    : TSubCadastro(aDtm, false, aParent)
{
    setObjectName(u"frmMDFEnfeCADASTROunidTRANSPORTEcadastro"_s);
}

int TfrmMDFEnfeCADASTROunidTRANSPORTEcadastro::AbrirCarga(bool aNova)
{
    // Opens the NF-e cargo-unit window. Like the CT-e one, its result is not used by the callers.
    return aNova ? TfrmMDFEnfeCADASTROunidCARGAcadastro::Novo(FDtm)
                 : TfrmMDFEnfeCADASTROunidCARGAcadastro::Alterar(FDtm);
}
