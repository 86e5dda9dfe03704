/*
 * Edits one freight payment of a manifest: its responsible party, its contract and where it is
 * paid, on the payment row, and its components and instalments, each kept as rows of their own
 * record set. The manifest editor uses the data module's payment tables; the payment events call
 * NovoEvento or AlterarEvento with their own record sets and the issue date of the manifest loaded
 * in the fiscal component. The boxes are bound to the payment row's fields, and the enabling of
 * every box follows AtualizarEstado, which the pickers and the three lists' signals re-run. Before
 * a component or instalment is added, the payment row is stored, and Confirmar writes the boxes
 * and has RegrasRodoviario check the whole payment against the issue date before the base class
 * confirms.
 */
#include "workflows/janelas/TfrmMDFEpagamentoCADASTRO.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "fiscal/TKarvoMDFe.h"
#include "mdfe/model/TMDFe.h"
#include "ui/TErroGeral.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TRegrasMDFE.h"
#include "workflows/TRegrasRodoviario.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TGradeRecordSet.h"
#include "workflows/janelas/TVinculosMDFE.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using TOpcoes = QList<QPair<QString, QVariant>>;

// Component types as text and code; the grid shows the text of a stored code through this same
// table, and a code not in it appears as it is.
const TOpcoes OpcoesTipoComponente = {{u"Vale Pedágio"_s, u"01"_s},
                                      {u"Impostos, taxas e contribuições"_s, u"02"_s},
                                      {u"Despesas (bancárias, meios de pagamento, outras)"_s, u"03"_s},
                                      {u"Frete"_s, u"04"_s},
                                      {u"Outros"_s, u"99"_s}};

// True while the row is being inserted or altered, the two states in which the boxes may write to
// it.
bool EmEdicao(const RecordSet* aDados)
{
    return aDados->Estado() == TEstadoRecordSet::Insercao || aDados->Estado() == TEstadoRecordSet::Edicao;
}

// A value typed in the Brazilian form ("1.234,56", or "1234.5"); empty or not
// a number gives 0.
double ValorDigitado(const QLineEdit* aEdit)
{
    QString texto = aEdit->text().trimmed();
    // A single dot with other than three digits after it is read as the decimal point: "1234.5"
    // becomes "1234,5", giving 1234.5. "1.234" keeps its dot as a thousands mark and gives 1234,
    // and in "1.234,56" the comma decides, giving 1234.56.
    if (!texto.contains(u',') && texto.count(u'.') == 1 && texto.size() - texto.indexOf(u'.') - 1 != 3)
        texto.replace(u'.', u',');
    texto.remove(u'.');
    bool ok = false;
    const double valor = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(texto, &ok);
    return ok ? valor : 0.0;
}

// A maximum length is set only when aTamanho is positive; 0 leaves the box unlimited.
QLineEdit* Edit(const QString& aNome, QWidget* aPai, int aTamanho = 0)
{
    auto* edit = new QLineEdit(aPai);
    edit->setObjectName(aNome);
    if (aTamanho > 0)
        edit->setMaxLength(aTamanho);
    return edit;
}

// A null field shows as an empty cell instead of a formatted 0.
QString Valor(const QVariant& aValor)
{
    return aValor.isNull() ? QString() : RegrasRodoviario::FormatarValor(aValor.toDouble());
}

} // namespace

// Used by the manifest editor on the data module's payment tables, with no issue date of its own:
// Confirmar then reads the manifest's. The delegated constructor hides chkAltoDesempenho as its
// last step, so it is shown again here, after it.
TfrmMDFEpagamentoCADASTRO::TfrmMDFEpagamentoCADASTRO(TdtmMDFE* aDtm, QWidget* aParent)
    : TfrmMDFEpagamentoCADASTRO(aDtm, aDtm->tabMDFE_PAG(), aDtm->tabMDFE_PAG_COMP(),
                                aDtm->tabMDFE_PAG_PRAZO(), QDate(), aParent)
{
    FEvento = false;
    chkAltoDesempenho->setVisible(true);
}

// The form for given record sets; aEmissao is the issue date the payment is checked against when
// the window serves an event.
TfrmMDFEpagamentoCADASTRO::TfrmMDFEpagamentoCADASTRO(TdtmMDFE* aDtm, RecordSet* aPagamentos,
                                                     RecordSet* aComponentes, RecordSet* aParcelas,
                                                     const QDate& aEmissao, QWidget* aParent)
    : TSubCadastro(aDtm, aPagamentos, aParent), FComponentes(aComponentes), FParcelas(aParcelas),
      FEmissao(aEmissao)
{
    setObjectName(u"frmMDFEpagamentoCADASTRO"_s);
    setWindowTitle(u"Pagamento do Frete"_s);
    QWidget* pagina = PaginaPrincipal();
    auto* layout = new QVBoxLayout(pagina);
    auto* topo = new QHBoxLayout;
    auto* esquerda = new QVBoxLayout;

    // --- responsible party ---
    auto* grpResponsavel = Grupo(u"Responsável pelo Pagamento"_s, pagina);
    auto* fr = new QFormLayout(grpResponsavel);
    edtNome = Edit(u"edtNome"_s, grpResponsavel, 60);
    Maiusculas(edtNome);
    chkEstrangeiro = new QCheckBox(u"Responsável estrangeiro"_s, grpResponsavel);
    chkEstrangeiro->setObjectName(u"chkEstrangeiro"_s);
    edtDocumento = Edit(u"edtDocumento"_s, grpResponsavel, 18);
    lblDocumento = new QLabel(u"CPF ou CNPJ*"_s, grpResponsavel);
    lblDocumento->setBuddy(edtDocumento);
    fr->addRow(u"Razão Social / Nome"_s, edtNome);
    fr->addRow(QString(), chkEstrangeiro);
    fr->addRow(lblDocumento, edtDocumento);
    esquerda->addWidget(grpResponsavel);

    // --- contract ---
    auto* grpContrato = Grupo(u"Contrato"_s, pagina);
    auto* fc = new QFormLayout(grpContrato);
    edtValorContrato = Edit(u"edtValorContrato"_s, grpContrato);
    cmbFormaPagamento = new QComboBox(grpContrato);
    cmbFormaPagamento->setObjectName(u"cmbFormaPagamento"_s);
    // The data 0 or 1 is what IND_PAG stores; AtualizarEstado and FormaPagamentoEscolhida test the
    // data 1 for a payment in instalments.
    Opcoes(cmbFormaPagamento, {{u"Pagamento à Vista"_s, 0}, {u"Pagamento à Prazo"_s, 1}});
    edtAdiantamento = Edit(u"edtAdiantamento"_s, grpContrato);
    chkAltoDesempenho = new QCheckBox(u"Operação de transporte de alto desempenho"_s, grpContrato);
    chkAltoDesempenho->setObjectName(u"chkAltoDesempenho"_s);
    chkAntecipaAdiantamento = new QCheckBox(u"Autoriza antecipar o adiantamento"_s, grpContrato);
    chkAntecipaAdiantamento->setObjectName(u"chkAntecipaAdiantamento"_s);
    cmbAntecipacao = new QComboBox(grpContrato);
    cmbAntecipacao->setObjectName(u"cmbAntecipacao"_s);
    cmbAntecipacao->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbAntecipacao->setMinimumContentsLength(28);
    // The first option has no data, so TP_ANTECIP can be left empty; FormaPagamentoEscolhida
    // returns to it when it clears the options.
    Opcoes(cmbAntecipacao, {{QString(), QVariant()},
                            {u"Não permite antecipar"_s, 0},
                            {u"Permite antecipar as parcelas"_s, 1},
                            {u"Permite antecipar as parcelas mediante confirmação"_s, 2}});
    fc->addRow(u"Valor Total do Contrato*"_s, edtValorContrato);
    fc->addRow(u"Forma de Pagamento*"_s, cmbFormaPagamento);
    fc->addRow(u"Valor do Adiantamento"_s, edtAdiantamento);
    fc->addRow(QString(), chkAltoDesempenho);
    fc->addRow(QString(), chkAntecipaAdiantamento);
    fc->addRow(u"Antecipação das Parcelas"_s, cmbAntecipacao);
    esquerda->addWidget(grpContrato);
    topo->addLayout(esquerda, 3);

    // --- where it is paid ---
    auto* grpBanco = Grupo(u"Informações Bancárias*"_s, pagina);
    auto* fb = new QFormLayout(grpBanco);
    cmbFormaRecebimento = new QComboBox(grpBanco);
    cmbFormaRecebimento->setObjectName(u"cmbFormaRecebimento"_s);
    cmbFormaRecebimento->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbFormaRecebimento->setMinimumContentsLength(28);
    // The data (0, 1, 2) is stored in BANC_TIPO and picks which of the bank, IPEF or PIX boxes
    // AtualizarEstado enables.
    Opcoes(cmbFormaRecebimento, {{u"Banco e Agência"_s, 0},
                                 {u"Instituição de Pagamento Eletrônico do Frete (IPEF)"_s, 1},
                                 {u"PIX"_s, 2}});
    edtBanco = Edit(u"edtBanco"_s, grpBanco, 5);
    edtAgencia = Edit(u"edtAgencia"_s, grpBanco, 10);
    edtCNPJIPEF = Edit(u"edtCNPJIPEF"_s, grpBanco, 18);
    VincularMascara(edtCNPJIPEF, TMascara::CNPJ);
    edtPIX = Edit(u"edtPIX"_s, grpBanco, 60);
    fb->addRow(u"Forma de recebimento*"_s, cmbFormaRecebimento);
    fb->addRow(u"Banco*"_s, edtBanco);
    fb->addRow(u"Agência*"_s, edtAgencia);
    fb->addRow(u"CNPJ da IPEF*"_s, edtCNPJIPEF);
    fb->addRow(u"Chave PIX*"_s, edtPIX);
    topo->addWidget(grpBanco, 2, Qt::AlignTop);
    layout->addLayout(topo);

    // --- components and instalments ---
    auto* listas = new QHBoxLayout;
    auto* grpComponentes = Grupo(u"Componentes do Pagamento*"_s, pagina);
    auto* lc = new QVBoxLayout(grpComponentes);
    auto* fcomp = new QFormLayout;
    cmbTipoComponente = new QComboBox(grpComponentes);
    cmbTipoComponente->setObjectName(u"cmbTipoComponente"_s);
    cmbTipoComponente->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbTipoComponente->setMinimumContentsLength(20);
    Opcoes(cmbTipoComponente, OpcoesTipoComponente);
    // A new component proposes the type "04" (Frete).
    cmbTipoComponente->setCurrentIndex(cmbTipoComponente->findData(u"04"_s));
    edtValorComponente = Edit(u"edtValorComponente"_s, grpComponentes);
    edtDescricaoComponente = Edit(u"edtDescricaoComponente"_s, grpComponentes, 60);
    fcomp->addRow(u"Tipo*"_s, cmbTipoComponente);
    fcomp->addRow(u"Valor*"_s, edtValorComponente);
    fcomp->addRow(u"Descrição"_s, edtDescricaoComponente);
    lc->addLayout(fcomp);
    btnComponenteIncluir = Botao(u"Incluir"_s, u"btnComponenteIncluir"_s, grpComponentes);
    btnComponenteExcluir = Botao(u"Excluir"_s, u"btnComponenteExcluir"_s, grpComponentes);
    auto* bc = new QHBoxLayout;
    bc->addWidget(btnComponenteIncluir);
    bc->addWidget(btnComponenteExcluir);
    bc->addStretch(1);
    lc->addLayout(bc);
    // The grid reads the component rows directly; the type column turns the stored code into the
    // text of OpcoesTipoComponente.
    grdComponentes = new TGradeRecordSet(aComponentes,
                                         {{u"Tipo"_s, u"TP_COMP"_s,
                                           [](const QVariant& aCodigo) {
                                               const QString codigo = aCodigo.toString().trimmed();
                                               for (const auto& [texto, valor] : OpcoesTipoComponente)
                                                   if (valor.toString() == codigo)
                                                       return texto;
                                               return codigo;
                                           }},
                                          {u"Valor"_s, u"V_COMP"_s, Valor},
                                          {u"Descrição"_s, u"X_COMP"_s, {}}},
                                         grpComponentes);
    grdComponentes->setObjectName(u"grdComponentes"_s);
    lc->addWidget(grdComponentes);
    listas->addWidget(grpComponentes, 1);

    auto* grpParcelas = Grupo(u"Parcelas"_s, pagina);
    auto* lp = new QVBoxLayout(grpParcelas);
    auto* fpar = new QFormLayout;
    edtVencimento = new QDateEdit(QDate::currentDate(), grpParcelas);
    edtVencimento->setObjectName(u"edtVencimento"_s);
    edtVencimento->setDisplayFormat(u"dd/MM/yyyy"_s);
    edtVencimento->setCalendarPopup(true);
    edtValorParcela = Edit(u"edtValorParcela"_s, grpParcelas);
    fpar->addRow(u"Vencimento*"_s, edtVencimento);
    fpar->addRow(u"Valor*"_s, edtValorParcela);
    lp->addLayout(fpar);
    btnParcelaIncluir = Botao(u"Incluir"_s, u"btnParcelaIncluir"_s, grpParcelas);
    btnParcelaExcluir = Botao(u"Excluir"_s, u"btnParcelaExcluir"_s, grpParcelas);
    auto* bp = new QHBoxLayout;
    bp->addWidget(btnParcelaIncluir);
    bp->addWidget(btnParcelaExcluir);
    bp->addStretch(1);
    lp->addLayout(bp);
    grdParcelas =
        new TGradeRecordSet(aParcelas,
                            {{u"Parcela"_s, u"N_PARCELA"_s, {}},
                             {u"Vencimento"_s, u"D_VENC"_s,
                              [](const QVariant& aData) { return aData.toDate().toString(u"dd/MM/yyyy"_s); }},
                             {u"Valor"_s, u"V_PARCELA"_s, Valor}},
                            grpParcelas);
    grdParcelas->setObjectName(u"grdParcelas"_s);
    lp->addWidget(grdParcelas);
    listas->addWidget(grpParcelas, 1);
    layout->addLayout(listas, 1);

    // The two sums let the clerk compare the components and the instalments with the contract;
    // AtualizarSomas fills them.
    auto* somas = new QHBoxLayout;
    lblSomaComponentes = new QLabel(pagina);
    lblSomaComponentes->setObjectName(u"lblSomaComponentes"_s);
    lblSomaParcelas = new QLabel(pagina);
    lblSomaParcelas->setObjectName(u"lblSomaParcelas"_s);
    somas->addWidget(lblSomaComponentes, 1);
    somas->addWidget(lblSomaParcelas, 1);
    layout->addLayout(somas);

    // Each box is bound to a field of the payment row; the two amounts use a decimal binding
    // instead of plain text.
    Vincular(edtNome, u"XNOME"_s);
    Vincular(chkEstrangeiro, u"ESTRANGEIRO"_s);
    Vincular(edtDocumento, u"CNPJCPF"_s);
    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"V_CONTRATO"_s, edtValorContrato));
    Vincular(cmbFormaPagamento, u"IND_PAG"_s);
    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"V_ADIANT"_s, edtAdiantamento));
    Vincular(chkAltoDesempenho, u"IND_ALTO_DESEMP"_s);
    Vincular(chkAntecipaAdiantamento, u"IND_ANTECIPA_ADIANT"_s);
    Vincular(cmbAntecipacao, u"TP_ANTECIP"_s);
    Vincular(cmbFormaRecebimento, u"BANC_TIPO"_s);
    Vincular(edtBanco, u"COD_BANCO"_s);
    Vincular(edtAgencia, u"COD_AGENCIA"_s);
    Vincular(edtCNPJIPEF, u"CNPJ_IPEF"_s);
    Vincular(edtPIX, u"PIX"_s);

    // Each button's work runs inside TErroGeral::ExecutarProtegido, so an exception thrown by an
    // inclusion or exclusion is handled there instead of leaving the slot.
    const auto acao = [this](QPushButton* aBotao, std::function<void()> aCorpo) {
        connect(aBotao, &QPushButton::clicked, this,
                [aCorpo = std::move(aCorpo)] { TErroGeral::ExecutarProtegido(aCorpo); });
    };
    acao(btnComponenteIncluir, [this] { IncluirComponente(); });
    acao(btnComponenteExcluir, [this] { ExcluirComponente(); });
    acao(btnParcelaIncluir, [this] { IncluirParcela(); });
    acao(btnParcelaExcluir, [this] { ExcluirParcela(); });
    // Switching between a national and a foreign party clears the document, since a CPF or CNPJ
    // and a foreign identifier do not share a form.
    connect(chkEstrangeiro, &QCheckBox::clicked, this, [this] {
        edtDocumento->clear();
        RegraEstrangeiro();
    });
    connect(cmbFormaPagamento, &QComboBox::currentIndexChanged, this,
            [this] { TErroGeral::ExecutarProtegido([this] { FormaPagamentoEscolhida(); }); });
    connect(cmbFormaRecebimento, &QComboBox::currentIndexChanged, this,
            [this] { TErroGeral::ExecutarProtegido([this] { FormaRecebimentoEscolhida(); }); });
    // The advance is part of the instalments' sum, so the labels follow it as it is typed.
    connect(edtAdiantamento, &QLineEdit::textChanged, this, [this] { AtualizarSomas(); });
    // A reset, a move or a changed row in either list can change which buttons apply and the sums,
    // so each re-runs AtualizarEstado.
    for (RecordSet* lista : {aComponentes, aParcelas}) {
        connect(lista, &RecordSet::Reiniciado, this, [this] { AtualizarEstado(); });
        connect(lista, &RecordSet::CursorMovido, this, [this] { AtualizarEstado(); });
        connect(lista, &RecordSet::LinhaAlterada, this, [this] { AtualizarEstado(); });
    }
    // The payment events do not carry the high-performance indicator.
    chkAltoDesempenho->setVisible(false);
    // Hidden for the payment events; the editor's constructor shows it again after this
    // constructor returns.
    resize(1060, 760);
}

int TfrmMDFEpagamentoCADASTRO::NovoEvento(TdtmMDFE* aDtm, RecordSet* memPAG, RecordSet* memPAG_COMP,
                                          RecordSet* memPAG_PRAZO)
{
    return AbrirEvento(aDtm, memPAG, memPAG_COMP, memPAG_PRAZO, TOperacao::TIncluir);
}

int TfrmMDFEpagamentoCADASTRO::AlterarEvento(TdtmMDFE* aDtm, RecordSet* memPAG, RecordSet* memPAG_COMP,
                                             RecordSet* memPAG_PRAZO)
{
    return AbrirEvento(aDtm, memPAG, memPAG_COMP, memPAG_PRAZO, TOperacao::TEditar);
}

// Both event entry points open the same window and differ only in the operation passed on.
int TfrmMDFEpagamentoCADASTRO::AbrirEvento(TdtmMDFE* aDtm, RecordSet* memPAG, RecordSet* memPAG_COMP,
                                           RecordSet* memPAG_PRAZO, TOperacao aOperacao)
{
    // The approved manifest the event window loaded into the component.
    TManifestos& lista = aDtm->KarvoMDFe().Manifestos();
    // Without a loaded manifest there is no issue date to check the payment against, so the window
    // does not open.
    if (lista.Count() == 0)
        throw EKarvoDataException(u"XML da Manifesto Eletrônico não foi encontrado."_s);
    // Only the first loaded manifest counts; its issue date becomes FEmissao for Confirmar.
    const QDate emissao = lista.Items(0).MDFe().Ide.dhEmi.date();
    return Executar(
        std::make_unique<TfrmMDFEpagamentoCADASTRO>(aDtm, memPAG, memPAG_COMP, memPAG_PRAZO, emissao),
        aOperacao);
}

// A read-only grid of payment rows, without the window, for other screens that list the payments.
TGradeRecordSet* TfrmMDFEpagamentoCADASTRO::ListaPagamentos(RecordSet* aPagamentos, QWidget* aPai)
{
    const auto documento = [](const QVariant& aValor) {
        // A CPF or CNPJ in its usual form; a foreign identifier as it is.
        const QString texto = aValor.toString().trimmed();
        // Eleven digits (CPF) or twelve digits or capital letters followed by two digits (CNPJ)
        // get the usual punctuation; any other text, such as a foreign identifier, is shown
        // untouched.
        static const QRegularExpression cpfCnpj(u"^([0-9]{11}|[0-9A-Z]{12}[0-9]{2})$"_s);
        return cpfCnpj.match(texto).hasMatch() ? TfrmDefault::TFieldGetCPFCNPJFormat(texto) : texto;
    };
    // Codes 0 and 1 show the picker's texts; another code shows as stored and a null as an empty
    // cell.
    const auto forma = [](const QVariant& aCodigo) {
        if (aCodigo.isNull())
            return QString();
        const int codigo = aCodigo.toInt();
        return codigo == 0   ? u"Pagamento à Vista"_s
               : codigo == 1 ? u"Pagamento à Prazo"_s
                             : aCodigo.toString();
    };
    auto* lista = new TGradeRecordSet(aPagamentos,
                                      {{u"Responsável pelo Pagamento"_s, u"XNOME"_s, {}},
                                       {u"CPF / CNPJ / Identificação"_s, u"CNPJCPF"_s, documento},
                                       {u"Valor do Contrato"_s, u"V_CONTRATO"_s, Valor},
                                       {u"Forma de Pagamento"_s, u"IND_PAG"_s, forma}},
                                      aPai);
    // The captions and the names whole; the last column takes the rest.
    lista->setWordWrap(false);
    lista->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lista->horizontalHeader()->setStretchLastSection(true);
    return lista;
}

// Before an operation starts, the document box is set for the state of the foreign checkbox.
void TfrmMDFEpagamentoCADASTRO::PrepararOperacao()
{
    RegraEstrangeiro();
}

void TfrmMDFEpagamentoCADASTRO::RegraEstrangeiro()
{
    RegraDocumentoEstrangeiro(chkEstrangeiro->isChecked(), lblDocumento, edtDocumento);
}

// Instalment boxes, the advance and the anticipation options are enabled only while the row is
// being edited and the payment is in instalments. Exactly one of the bank, IPEF or PIX groups
// follows the receipt form, and none when the picker has no selection (-1).
void TfrmMDFEpagamentoCADASTRO::AtualizarEstado()
{
    RecordSet* dados = dtsDefault();
    const bool editavel = dados->Ativo() && EmEdicao(dados);
    const bool aPrazo = cmbFormaPagamento->currentData().toInt() == 1;
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtAdiantamento, chkAntecipaAdiantamento, cmbAntecipacao,
                                         edtVencimento, edtValorParcela, btnParcelaIncluir, grdParcelas})
        w->setEnabled(editavel && aPrazo);
    const int forma =
        cmbFormaRecebimento->currentIndex() < 0 ? -1 : cmbFormaRecebimento->currentData().toInt();
    edtBanco->setEnabled(editavel && forma == 0);
    edtAgencia->setEnabled(editavel && forma == 0);
    edtCNPJIPEF->setEnabled(editavel && forma == 1);
    edtPIX->setEnabled(editavel && forma == 2);
    const auto temLinhas = [](const RecordSet* aLista) {
        return aLista->Ativo() && aLista->RecordCount() > 0;
    };
    // Deleting needs a row to delete; the instalment's delete also needs payment in instalments.
    btnComponenteExcluir->setEnabled(editavel && temLinhas(FComponentes));
    btnParcelaExcluir->setEnabled(editavel && aPrazo && temLinhas(FParcelas));
    AtualizarSomas();
}

// Recomputes both labels from the rows of the lists, so it is called after every change of them;
// an inactive list counts as 0.
void TfrmMDFEpagamentoCADASTRO::AtualizarSomas()
{
    const auto soma = [](const RecordSet* aLista, const QString& aColuna) {
        double total = 0;
        if (aLista->Ativo())
            for (int i = 0; i < aLista->RecordCount(); ++i)
                total += aLista->Valor(i, aColuna).toDouble();
        return total;
    };
    lblSomaComponentes->setText(u"Soma dos componentes: "_s +
                                RegrasRodoviario::FormatarValor(soma(FComponentes, u"V_COMP"_s)));
    // The instalments alone do not cover the contract when an advance is paid, so the typed
    // advance is added: instalments of 300 and 200 with an advance of 500 show 1.000,00.
    lblSomaParcelas->setText(
        u"Soma das parcelas + adiantamento: "_s +
        RegrasRodoviario::FormatarValor(soma(FParcelas, u"V_PARCELA"_s) + ValorDigitado(edtAdiantamento)));
}

// Puts the payment row into alteration when it is only being browsed, so a change to its
// components or instalments is part of an edit of the payment; a row already in insertion or
// alteration is left as it is.
void TfrmMDFEpagamentoCADASTRO::EditarPagamento()
{
    if (dtsDefault()->Estado() == TEstadoRecordSet::Navegacao)
        dtsDefault()->Editar();
}

// Reacts to a change of the payment form. A change made by the code while showing a row matches
// the stored IND_PAG and only refreshes the enabling.
void TfrmMDFEpagamentoCADASTRO::FormaPagamentoEscolhida()
{
    RecordSet* dados = dtsDefault();
    if (!dados->Ativo() || !EmEdicao(dados) || cmbFormaPagamento->currentIndex() < 0) {
        AtualizarEstado();
        return;
    }
    // Showing the row sets the picker too: only a change of the clerk's counts.
    const int forma = cmbFormaPagamento->currentData().toInt();
    const QVariant atual = dados->Valor(u"IND_PAG"_s);
    if (!atual.isNull() && atual.toInt() == forma) {
        AtualizarEstado();
        return;
    }
    // Going to a single payment drops the instalments, the advance and the anticipation options,
    // but only after the user's consent when any of them is filled. With no interaction the
    // clearing goes ahead without a question.
    if (forma == 0) {
        RecordSet* parcelas = FParcelas;
        const bool preenchido = parcelas->RecordCount() > 0 || ValorDigitado(edtAdiantamento) != 0 ||
                                chkAntecipaAdiantamento->isChecked() ||
                                cmbAntecipacao->currentData().isValid();
        if (preenchido) {
            IInteracaoMDFe* interacao = FDtm->Interacao();
            if (interacao && !interacao->Perguntar(u"Confirmação"_s,
                                                   u"As parcelas, o adiantamento e as opções de antecipação "
                                                   u"serão excluídos. Confirma?"_s)) {
                // The picker goes back to instalments with its signals blocked, so this method is
                // not re-entered by its own undo.
                const QSignalBlocker bloqueio(cmbFormaPagamento);
                cmbFormaPagamento->setCurrentIndex(cmbFormaPagamento->findData(1));
                AtualizarEstado();
                return;
            }
            EditarPagamento();
            // Rows are deleted from the last one back until the list is empty.
            while (parcelas->RecordCount() > 0) {
                parcelas->MoverPara(parcelas->RecordCount() - 1);
                parcelas->Excluir();
            }
            edtAdiantamento->clear();
            chkAntecipaAdiantamento->setChecked(false);
            cmbAntecipacao->setCurrentIndex(0);
        }
    }
    // The row follows the picker, with what the clerk typed.
    GravarCampos();
    // The row now holds the chosen form and the boxes' values, so the enabling can follow it.
    AtualizarEstado();
}

// When the receipt form really changes on a row being edited, the boxes of the other forms are
// emptied and the row is written, so only the chosen form's data is stored. Both banking boxes go
// together, since both belong to form 0.
void TfrmMDFEpagamentoCADASTRO::FormaRecebimentoEscolhida()
{
    RecordSet* dados = dtsDefault();
    if (dados->Ativo() && EmEdicao(dados) && cmbFormaRecebimento->currentIndex() >= 0) {
        const int forma = cmbFormaRecebimento->currentData().toInt();
        const QVariant atual = dados->Valor(u"BANC_TIPO"_s);
        if (atual.isNull() || atual.toInt() != forma) {
            // Only the chosen form is kept.
            if (forma != 0) {
                edtBanco->clear();
                edtAgencia->clear();
            }
            if (forma != 1)
                edtCNPJIPEF->clear();
            if (forma != 2)
                edtPIX->clear();
            GravarCampos();
        }
    }
    AtualizarEstado();
}

// Only a national document is stripped, and only while the row is being edited; the signal blocker
// keeps the change from firing the box's own textChanged reactions.
void TfrmMDFEpagamentoCADASTRO::NormalizarDocumento()
{
    // A CPF or CNPJ is kept as its characters, without the punctuation of the box.
    if (!chkEstrangeiro->isChecked() && EmEdicao(dtsDefault())) {
        const QSignalBlocker bloqueio(edtDocumento);
        edtDocumento->setText(RegrasMDFE::Alfanumericos(edtDocumento->text()));
    }
}

// Normalizes the document and stores the payment row before a component or instalment is added.
// Returns true only when the row has left insertion for browsing or alteration; otherwise the
// caller adds nothing.
bool TfrmMDFEpagamentoCADASTRO::ArmazenarPagamento()
{
    NormalizarDocumento();
    ArmazenarPrimeiro();
    RegraEstrangeiro();
    const TEstadoRecordSet estado = dtsDefault()->Estado();
    return estado == TEstadoRecordSet::Navegacao || estado == TEstadoRecordSet::Edicao;
}

// A component needs a value above 0; an empty or invalid value keeps the focus on its box and adds
// no row. An empty description is stored as null.
void TfrmMDFEpagamentoCADASTRO::IncluirComponente()
{
    if (!ArmazenarPagamento())
        return;
    const double valor = ValorDigitado(edtValorComponente);
    if (valor <= 0) {
        edtValorComponente->setFocus();
        return;
    }
    EditarPagamento();
    const QString descricao = edtDescricaoComponente->text().trimmed();
    AdicionarLinha(FComponentes, [&](RecordSet& r) {
        r.SetValor(u"TP_COMP"_s, cmbTipoComponente->currentData());
        r.SetValor(u"V_COMP"_s, valor);
        r.SetValor(u"X_COMP"_s, descricao.isEmpty() ? QVariant() : QVariant(descricao));
    });
    edtValorComponente->clear();
    edtDescricaoComponente->clear();
}

void TfrmMDFEpagamentoCADASTRO::ExcluirComponente()
{
    RecordSet* componentes = FComponentes;
    if (!componentes->Ativo() || componentes->Vazio())
        return;
    EditarPagamento();
    componentes->Excluir();
}

// An instalment needs a value above 0 like a component; its due date is the one in the date box,
// and the boxes except the date are cleared afterwards.
void TfrmMDFEpagamentoCADASTRO::IncluirParcela()
{
    if (!ArmazenarPagamento())
        return;
    const double valor = ValorDigitado(edtValorParcela);
    if (valor <= 0) {
        edtValorParcela->setFocus();
        return;
    }
    EditarPagamento();
    const QDate vencimento = edtVencimento->date();
    // The number is the next one (the new-row rule).
    AdicionarLinha(FParcelas, [&](RecordSet& r) {
        r.SetValor(u"D_VENC"_s, vencimento);
        r.SetValor(u"V_PARCELA"_s, valor);
    });
    edtValorParcela->clear();
}

// Does nothing when there is no instalment; otherwise shifts the later instalments up and deletes
// the last row, keeping the numbers in sequence.
void TfrmMDFEpagamentoCADASTRO::ExcluirParcela()
{
    RecordSet* parcelas = FParcelas;
    if (!parcelas->Ativo() || parcelas->Vazio())
        return;
    EditarPagamento();
    // The numbers stay 1, 2, 3 ... without a gap: each later instalment takes
    // the place of the one before it and the last number goes.
    const int excluida = parcelas->RecNo();
    const int ultima = parcelas->RecordCount() - 1;
    // With instalments 1, 2, 3 and the first one deleted (excluida 0, ultima 2), row 0 gets row
    // 1's date and value, row 1 gets row 2's, row 2 is deleted, and numbers 1 and 2 remain.
    for (int i = excluida; i < ultima; ++i) {
        const QVariant vencimento = parcelas->Valor(i + 1, u"D_VENC"_s);
        const QVariant valor = parcelas->Valor(i + 1, u"V_PARCELA"_s);
        parcelas->MoverPara(i);
        parcelas->Editar();
        parcelas->SetValor(u"D_VENC"_s, vencimento);
        parcelas->SetValor(u"V_PARCELA"_s, valor);
        parcelas->Gravar();
    }
    parcelas->MoverPara(ultima);
    parcelas->Excluir();
    // The cursor stays on the deleted place, or on the new last row when the last one was deleted.
    parcelas->MoverPara(std::min(excluida, parcelas->RecordCount() - 1));
}

// Confirming a row being edited writes the boxes to it and checks the whole payment. If
// RegrasRodoviario::ConferirPagamento throws, the base Confirmar is not reached and the window
// stays in edition.
void TfrmMDFEpagamentoCADASTRO::Confirmar()
{
    TfrmDefaultCadastro::FocarProximoControle();
    RecordSet* dados = dtsDefault();
    if (EmEdicao(dados)) {
        NormalizarDocumento();
        GravarCampos();
        // Outside an event (FEvento false), the date comes from DATAHORA_EMISSAO of the manifest
        // being edited in the data module; for an event, from the manifest the component loaded.
        RegrasRodoviario::ConferirPagamento(
            *dados, *FComponentes, *FParcelas,
            FEvento ? FEmissao : FDtm->tabMDFE()->Valor(u"DATAHORA_EMISSAO"_s).toDateTime().date());
    }
    TSubCadastro::Confirmar();
}

// When an inclusion is cancelled after the payment row was stored early for its components or
// instalments, that row is cancelled and deleted. This keeps the cancelled payment from staying in
// the list.
void TfrmMDFEpagamentoCADASTRO::Cancelar()
{
    RecordSet* dados = dtsDefault();
    if (FOperacao == TOperacao::TIncluir && dados->Ativo() && dados->Estado() == TEstadoRecordSet::Edicao) {
        // Stored early for its components: it goes with them.
        dados->Cancelar();
        dados->Excluir();
    }
    TSubCadastro::Cancelar();
}
