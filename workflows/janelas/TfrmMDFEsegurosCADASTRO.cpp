/*
 * Builds the insurance window over tabMDFE_SEGUROS in three groups: the insurer, the responsible
 * party, and a list of endorsement numbers held in tabMDFE_SEGUROS_AVERBACAO. The insurer and
 * responsible fields are bound to columns of the insurance row. Endorsements are added and deleted
 * with the two buttons, and each action runs through TErroGeral::ExecutarProtegido. Adding stores
 * a new insurance row first, while deleting puts a browsed row into edit state. The delete button
 * is re-evaluated each time the endorsement list is reset.
 */
#include "workflows/janelas/TfrmMDFEsegurosCADASTRO.h"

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

TfrmMDFEsegurosCADASTRO::TfrmMDFEsegurosCADASTRO(TdtmMDFE* aDtm, QWidget* aParent)
    : TSubCadastro(aDtm, aDtm->tabMDFE_SEGUROS(), aParent)
{
    setObjectName(u"frmMDFEsegurosCADASTRO"_s);
    setWindowTitle(u"Seguros"_s);
    QWidget* pagina = PaginaPrincipal();
    auto* layout = new QVBoxLayout(pagina);

    auto* grpSeguradora = Grupo(u"Informações da Seguradora"_s, pagina);
    auto* fs = new QFormLayout(grpSeguradora);
    edtNome = new QLineEdit(grpSeguradora);
    edtNome->setObjectName(u"edtNome"_s);
    edtNome->setMaxLength(100);
    Maiusculas(edtNome);
    edtApolice = new QLineEdit(grpSeguradora);
    edtApolice->setObjectName(u"edtApolice"_s);
    edtApolice->setMaxLength(20);
    edtCNPJ = new QLineEdit(grpSeguradora);
    edtCNPJ->setObjectName(u"edtCNPJ"_s);
    edtCNPJ->setMaxLength(18);
    VincularMascara(edtCNPJ, TMascara::CNPJ);
    fs->addRow(u"Nome da Seguradora*"_s, edtNome);
    fs->addRow(u"Número da Apólice*"_s, edtApolice);
    fs->addRow(u"CNPJ*"_s, edtCNPJ);
    layout->addWidget(grpSeguradora);

    auto* grpResponsavel = Grupo(u"Informações do Responsável pelo Seguro"_s, pagina);
    auto* fr = new QFormLayout(grpResponsavel);
    cmbResponsavel = new QComboBox(grpResponsavel);
    cmbResponsavel->setObjectName(u"cmbResponsavel"_s);
    // The longest choice is long: the picker shows it cut, never the label.
    cmbResponsavel->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbResponsavel->setMinimumContentsLength(24);
    // The first entry has no label and a null value, so the field can be left without a party. The
    // others store 0 for the issuer and 1 for the contracting party in ID_RESPONSAVEL.
    Opcoes(cmbResponsavel, {{QString(), QVariant()},
                            {u"Emitente do MDF-e"_s, 0},
                            {u"Responsável pela contratação do serviço de transporte(contratante)"_s, 1}});
    edtDocumento = new QLineEdit(grpResponsavel);
    edtDocumento->setObjectName(u"edtDocumento"_s);
    edtDocumento->setMaxLength(20);
    fr->addRow(u"Responsável pelo Seguro*"_s, cmbResponsavel);
    fr->addRow(u"Documento"_s, edtDocumento);
    layout->addWidget(grpResponsavel);

    auto* grpAverbacao = Grupo(u"Lista de Números da Averbação"_s, pagina);
    auto* la = new QVBoxLayout(grpAverbacao);
    auto* fa = new QFormLayout;
    edtAverbacao = new QLineEdit(grpAverbacao);
    edtAverbacao->setObjectName(u"edtAverbacao"_s);
    edtAverbacao->setMaxLength(50);
    fa->addRow(u"Número da Averbação"_s, edtAverbacao);
    la->addLayout(fa);
    btnAverbacaoIncluir = Botao(u"Incluir"_s, u"btnAverbacaoIncluir"_s, grpAverbacao);
    btnAverbacaoExcluir = Botao(u"Excluir"_s, u"btnAverbacaoExcluir"_s, grpAverbacao);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnAverbacaoIncluir);
    botoes->addWidget(btnAverbacaoExcluir);
    botoes->addStretch(1);
    la->addLayout(botoes);
    // The list shows a single column, NAVER, of the endorsement record set, which is a separate
    // record set from the window's default one.
    grdAverbacao = new TGradeRecordSet(aDtm->tabMDFE_SEGUROS_AVERBACAO(),
                                       {{u"Número do Averbação"_s, u"NAVER"_s, {}}}, grpAverbacao);
    grdAverbacao->setObjectName(u"grdAverbacao"_s);
    la->addWidget(grdAverbacao);
    // Stretch 1 gives the endorsement group the spare height when the window grows; the other two
    // groups keep their own height.
    layout->addWidget(grpAverbacao, 1);

    Vincular(edtNome, u"NOME"_s);
    Vincular(edtApolice, u"APOLICE"_s);
    Vincular(edtCNPJ, u"CNPJ"_s);
    Vincular(cmbResponsavel, u"ID_RESPONSAVEL"_s);
    Vincular(edtDocumento, u"ID_CNPJCPF"_s);

    connect(btnAverbacaoIncluir, &QPushButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { IncluirAverbacao(); }); });
    connect(btnAverbacaoExcluir, &QPushButton::clicked, this, [this] {
        TErroGeral::ExecutarProtegido([this] {
            RecordSet* averbacoes = FDtm->tabMDFE_SEGUROS_AVERBACAO();
            // Nothing to delete on an empty list.
            if (averbacoes->Vazio())
                return;
            // A browsed insurance row goes into edit state first, so the deletion counts as a
            // change of that row. A row already being inserted or edited is left as it is.
            if (dtsDefault()->Estado() == TEstadoRecordSet::Navegacao)
                dtsDefault()->Editar();
            averbacoes->Excluir();
        });
    });
    // Reset of the endorsement list re-runs AtualizarEstado, so the delete button follows the new
    // row count.
    connect(aDtm->tabMDFE_SEGUROS_AVERBACAO(), &RecordSet::Reiniciado, this, [this] { AtualizarEstado(); });
    resize(680, 560);
}

void TfrmMDFEsegurosCADASTRO::IncluirAverbacao()
{
    // A new insurance row is stored before its first endorsement. The state check below stops the
    // addition unless the row ends up browsed or being edited.
    ArmazenarPrimeiro();
    const TEstadoRecordSet estado = dtsDefault()->Estado();
    if (estado != TEstadoRecordSet::Navegacao && estado != TEstadoRecordSet::Edicao)
        return;
    if (edtAverbacao->text().isEmpty())
        edtAverbacao->setFocus();
    // The new line takes the text typed in "Número da Averbação" as its NAVER value.
    AdicionarLinha(FDtm->tabMDFE_SEGUROS_AVERBACAO(),
                   [this](RecordSet& r) { r.SetValor(u"NAVER"_s, edtAverbacao->text()); });
}

void TfrmMDFEsegurosCADASTRO::AtualizarEstado()
{
    RecordSet* averbacoes = FDtm->tabMDFE_SEGUROS_AVERBACAO();
    // Enabled only when the list is open and holds at least one endorsement. For example, 0 rows
    // or a closed record set leave it disabled.
    btnAverbacaoExcluir->setEnabled(averbacoes->Ativo() && averbacoes->RecordCount() > 0);
}
