/*
 * Sub-editor for one CT-e or NF-e row of the current unloading municipality, with a grid of that
 * document's transport units. The aCTe flag picks the document table, the units table and the
 * model the access key must carry. TfrmMDFEcteCADASTRO and TfrmMDFEnfeCADASTRO fix that flag and
 * supply AbrirUnidade, which opens the matching unit editor. The unit buttons run through
 * TErroGeral::ExecutarProtegido. Adding a unit validates a new document's key and stores the
 * document first. From then on, AtualizarEstado, driven by the units table's Reiniciado signal,
 * keeps the key and the confirm button disabled.
 */
#include "workflows/janelas/TfrmMDFEdocumentoCADASTRO.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "ui/TErroGeral.h"
#include "ui/TFormatacao.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TGradeRecordSet.h"
#include "workflows/janelas/TVinculosMDFE.h"
#include "workflows/janelas/TfrmMDFEunidTRANSPORTEcadastro.h"

using namespace Qt::Literals::StringLiterals;

TfrmMDFEdocumentoCADASTRO::TfrmMDFEdocumentoCADASTRO(TdtmMDFE* aDtm, bool aCTe, QWidget* aParent)
    : TfrmMDFEsubDocumento(aDtm, aCTe ? aDtm->tabMDFE_CTE() : aDtm->tabMDFE_NFE(), aCTe, aParent), FCTe(aCTe),
      FUnidades(aCTe ? aDtm->tabMDFE_CTE_UNIDTRANS() : aDtm->tabMDFE_NFE_UNIDTRANS())
{
    setWindowTitle(aCTe ? u"Conhecimento de Transporte Eletrônico - CT-e"_s
                        : u"Nota Fiscal Eletrônica - NF-e"_s);
    QWidget* pagina = PaginaPrincipal();
    auto* form = new QFormLayout(pagina);
    edtChave = new QLineEdit(pagina);
    edtChave->setObjectName(u"edtChave"_s);
    // The limit is longer than the 44 key characters, so a key typed with spaces between its
    // groups still fits. ValidarChave reduces it to the bare key.
    edtChave->setMaxLength(60);
    VincularMascara(edtChave, TMascara::CHAVE);
    edtChave->setMinimumWidth(360);
    edtMunicipio = new QLineEdit(pagina);
    edtMunicipio->setObjectName(u"edtMunicipio"_s);
    edtMunicipio->setReadOnly(true);
    edtMunicipio->setFocusPolicy(Qt::NoFocus);
    chkReentrega = new QCheckBox(u"Indicador de Reentrega"_s, pagina);
    chkReentrega->setObjectName(u"chkReentrega"_s);
    form->addRow(u"Chave de Acesso*"_s, edtChave);
    form->addRow(u"Município de descarramento"_s, edtMunicipio);
    form->addRow(chkReentrega);

    tabUnidades = new QWidget(pageDefault);
    pageDefault->addTab(tabUnidades, u"Unidades de Transporte"_s);
    auto* lu = new QVBoxLayout(tabUnidades);
    btnUnidadeIncluir = Botao(u"Incluir"_s, u"btnUnidadeIncluir"_s, tabUnidades);
    btnUnidadeAlterar = Botao(u"Alterar"_s, u"btnUnidadeAlterar"_s, tabUnidades);
    btnUnidadeExcluir = Botao(u"Excluir"_s, u"btnUnidadeExcluir"_s, tabUnidades);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnUnidadeIncluir);
    botoes->addWidget(btnUnidadeAlterar);
    botoes->addWidget(btnUnidadeExcluir);
    botoes->addStretch(1);
    lu->addLayout(botoes);
    grdUnidades =
        new TGradeRecordSet(FUnidades,
                            {{u"Identificação"_s, u"ID_IDENTIFICACAO"_s, {}},
                             {u"Quantidade Rateada"_s, u"QUANTIDADE"_s,
                              [](const QVariant& v) {
                                  // A null quantity shows as an empty cell instead of a formatted
                                  // zero.
                                  return v.isNull() ? QString() : TVinculoDecimal::Formatar(v.toDouble());
                              }}},
                            tabUnidades);
    grdUnidades->setObjectName(u"grdUnidades"_s);
    lu->addWidget(grdUnidades);

    Vincular(edtChave, u"ID_CHAVE"_s);
    Vincular(chkReentrega, u"ID_IND_REENTREGA"_s);

    // Each unit button runs its method inside TErroGeral::ExecutarProtegido, so an exception from
    // validating or storing is handled there instead of leaving the slot.
    const auto acao = [this](QPushButton* aBotao, void (TfrmMDFEdocumentoCADASTRO::*aMetodo)()) {
        connect(aBotao, &QPushButton::clicked, this,
                [this, aMetodo] { TErroGeral::ExecutarProtegido([this, aMetodo] { (this->*aMetodo)(); }); });
    };
    acao(btnUnidadeIncluir, &TfrmMDFEdocumentoCADASTRO::IncluirUnidade);
    acao(btnUnidadeAlterar, &TfrmMDFEdocumentoCADASTRO::AlterarUnidade);
    acao(btnUnidadeExcluir, &TfrmMDFEdocumentoCADASTRO::ExcluirUnidade);
    // On each Reiniciado of the units table, the buttons and the key lock are worked out again
    // from its row count.
    connect(FUnidades, &RecordSet::Reiniciado, this, [this] { AtualizarEstado(); });
    resize(620, 340);
}

void TfrmMDFEdocumentoCADASTRO::PrepararOperacao()
{
    // The municipality shown is the lookup value of the current row of the unloading-location
    // table. The document therefore belongs to whichever municipality row is current there.
    const QString nome = FDtm->tabMDFE_LOCAL_DESCARREGAMENTO()->Valor(u"lookCIDADE"_s).toString().trimmed();
    edtMunicipio->setText(nome);
    // An existing document cannot be confirmed again or have its key changed. Its units stay
    // editable in their tab.
    if (FOperacao == TOperacao::TEditar) {
        btnConfirmar->setEnabled(false);
        edtChave->setEnabled(false);
    }
}

void TfrmMDFEdocumentoCADASTRO::AtualizarEstado()
{
    // Example: inserting a document with no units gives temUnidades false and chaveLivre true.
    // Once the first unit exists, chaveLivre is false, and the key and confirm button are
    // disabled.
    const bool temUnidades = FUnidades->Ativo() && FUnidades->RecordCount() > 0;
    btnUnidadeAlterar->setEnabled(temUnidades);
    btnUnidadeExcluir->setEnabled(temUnidades);
    const bool chaveLivre = FOperacao == TOperacao::TIncluir && !temUnidades;
    btnConfirmar->setEnabled(chaveLivre);
    edtChave->setEnabled(chaveLivre);
}

void TfrmMDFEdocumentoCADASTRO::ValidarChave()
{
    // The key is kept as its 44 characters (letters in capitals): a key read
    // from a printed document comes in groups with spaces.
    const QString chave = ChaveDoTexto(edtChave->text());
    if (chave.isEmpty())
        return; // the required-field check names the field
    // The size test comes first, so the check-digit and model checks only ever see full
    // 44-character keys.
    if (chave.size() != 44 || !ChaveAcessoValida(chave))
        throw EKarvoDataException(u"Chave de Acesso inválida."_s);
    // ModeloChaveAcesso takes the model from the key; a CT-e needs 57 and an NF-e needs 55.
    if (ModeloChaveAcesso(chave) != (FCTe ? u"57"_s : u"55"_s))
        throw EKarvoDataException(FCTe ? u"A chave informada não é de um CT-e."_s
                                       : u"A chave informada não é de uma NF-e."_s);
    // The cleaned key replaces the typed text, so the bound ID_CHAVE column receives the bare 44
    // characters.
    edtChave->setText(chave);
}

void TfrmMDFEdocumentoCADASTRO::IncluirUnidade()
{
    // The key is checked only while the document row is being inserted; an edited document keeps
    // the key it was stored with.
    if (dtsDefault()->Estado() == TEstadoRecordSet::Insercao)
        ValidarChave();
    // Stores the document under its key before the unit editor opens.
    ArmazenarPrimeiro();
    AbrirUnidade(true);
}

void TfrmMDFEdocumentoCADASTRO::AlterarUnidade()
{
    // An empty units table has nothing to change. The method is public, so it checks for itself
    // rather than relying on the disabled button.
    if (!FUnidades->Vazio())
        AbrirUnidade(false);
}

void TfrmMDFEdocumentoCADASTRO::ExcluirUnidade()
{
    // Same guard as AlterarUnidade: deleting from an empty table does nothing.
    if (!FUnidades->Vazio())
        FUnidades->Excluir();
}

TfrmMDFEcteCADASTRO::TfrmMDFEcteCADASTRO(TdtmMDFE* aDtm, QWidget* aParent) : TSubCadastro(aDtm, true, aParent)
{
    setObjectName(u"frmMDFEcteCADASTRO"_s);
}

int TfrmMDFEcteCADASTRO::AbrirUnidade(bool aNova)
{
    // IncluirUnidade and AlterarUnidade ignore the editor's result.
    return aNova ? TfrmMDFEcteCADASTROunidTRANSPORTEcadastro::Novo(FDtm)
                 : TfrmMDFEcteCADASTROunidTRANSPORTEcadastro::Alterar(FDtm);
}

TfrmMDFEnfeCADASTRO::TfrmMDFEnfeCADASTRO(TdtmMDFE* aDtm, QWidget* aParent)
    : TSubCadastro(aDtm, false, aParent)
{
    setObjectName(u"frmMDFEnfeCADASTRO"_s);
}

int TfrmMDFEnfeCADASTRO::AbrirUnidade(bool aNova)
{
    return aNova ? TfrmMDFEnfeCADASTROunidTRANSPORTEcadastro::Novo(FDtm)
                 : TfrmMDFEnfeCADASTROunidTRANSPORTEcadastro::Alterar(FDtm);
}
