/*
 * Edits one toll-voucher row of tabMDFE_VALEPEDAGIO. It binds the supplier CNPJ, the IDVPO, the
 * type, the payer document and the value, with masks and a digits-only validator on the typed
 * fields. Confirmar asks through the data module's interaction interface before passing the call
 * to the base, which stores the row and closes.
 */
#include "workflows/janelas/TfrmMDFEvalepedagioCADASTRO.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "data/RecordSet.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TVinculosMDFE.h"

using namespace Qt::Literals::StringLiterals;

TfrmMDFEvalepedagioCADASTRO::TfrmMDFEvalepedagioCADASTRO(TdtmMDFE* aDtm, QWidget* aParent)
    : TSubCadastro(aDtm, aDtm->tabMDFE_VALEPEDAGIO(), aParent)
{
    setObjectName(u"frmMDFEvalepedagioCADASTRO"_s);
    setWindowTitle(u"Vale pedágio"_s);
    QWidget* pagina = PaginaPrincipal();
    auto* form = new QFormLayout(pagina);
    edtCNPJFornecedor = new QLineEdit(pagina);
    edtCNPJFornecedor->setObjectName(u"edtCNPJFornecedor"_s);
    // 18 characters fit a CNPJ formatted by the mask.
    edtCNPJFornecedor->setMaxLength(18);
    VincularMascara(edtCNPJFornecedor, TMascara::CNPJ);
    edtNumeroCompra = new QLineEdit(pagina);
    edtNumeroCompra->setObjectName(u"edtNumeroCompra"_s);
    edtNumeroCompra->setMaxLength(20);
    // The IDVPO is digits only.
    edtNumeroCompra->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,20}"_s), edtNumeroCompra));
    cmbTipo = new QComboBox(pagina);
    cmbTipo->setObjectName(u"cmbTipo"_s);
    // The first option is blank with a null value, so the type can be left unset. TP_VALE_PED
    // receives the codes "01" and "04" as text.
    Opcoes(cmbTipo, {{QString(), QVariant()}, {u"TAG"_s, u"01"_s}, {u"Leitura de placa"_s, u"04"_s}});
    edtResponsavel = new QLineEdit(pagina);
    edtResponsavel->setObjectName(u"edtResponsavel"_s);
    edtResponsavel->setMaxLength(20);
    VincularMascara(edtResponsavel, TMascara::CPFCNPJ);
    edtValor = new QLineEdit(pagina);
    edtValor->setObjectName(u"edtValor"_s);
    form->addRow(u"CNPJ da Empresa Fornecedora do Vale Pedágio*"_s, edtCNPJFornecedor);
    form->addRow(u"IDVPO - Identificador do Vale-Pedágio*"_s, edtNumeroCompra);
    form->addRow(u"Tipo do Vale Pedágio"_s, cmbTipo);
    form->addRow(u"Documento do responsável pelo pagamanento"_s, edtResponsavel);
    form->addRow(u"Valor do Vale Pedágio*"_s, edtValor);

    Vincular(edtCNPJFornecedor, u"CNPJFORN"_s);
    Vincular(edtNumeroCompra, u"NCOMPRA"_s);
    Vincular(cmbTipo, u"TP_VALE_PED"_s);
    Vincular(edtResponsavel, u"CNPJPG"_s);
    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"VALOR"_s, edtValor));
    resize(560, 250);
}

void TfrmMDFEvalepedagioCADASTRO::Confirmar()
{
    // The question is asked only for a pending row; otherwise the base Confirmar just closes.
    const TEstadoRecordSet estado = dtsDefault()->Estado();
    if (estado == TEstadoRecordSet::Insercao || estado == TEstadoRecordSet::Edicao) {
        const QString pergunta = estado == TEstadoRecordSet::Insercao ? u"Confirma inclusão do registro ?"_s
                                                                      : u"Confirma alteração do registro ?"_s;
        IInteracaoMDFe* interacao = FDtm->Interacao();
        // With no interaction object the row is stored without asking. A "no" answer returns and
        // leaves the window open with the row still pending.
        if (interacao && !interacao->Perguntar(u"Confirmação!"_s, pergunta + u"\r\n\r\n"_s))
            return;
    }
    // Resolves to TfrmMDFEsubCadastro::Confirmar, because TSubCadastro does not replace it.
    TSubCadastro::Confirmar();
}
