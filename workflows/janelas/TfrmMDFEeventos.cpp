/*
 * Dialogs for events on manifests: including a driver, informing or changing the payment of the
 * operation, and including NF-e on the company's own manifest. For other companies' manifests,
 * they confirm the service, close as the vehicle's owner and list the stored events. The
 * own-manifest dialogs load the given XML into the KarvoMDFe component's manifest list and show
 * its data with DadosPrincipais. Most Confirmar methods hand the inputs to a TEventosMDFe built on
 * the same TdtmMDFE, and call the base Confirmar only when that call returns true. The payment
 * dialogs keep rows in memory record sets from CriarPagamentosMemoria, edit them through
 * TfrmMDFEpagamentoCADASTRO and turn them into a TinfPagCollection on confirmation.
 * TfrmMDFEeventosTerceiros opens the confirmation and closing dialogs, and reads its list again
 * after each one is accepted.
 */
#include "workflows/janelas/TfrmMDFEeventos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include "companies/TEmitenteClass.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TdtmDefault.h"
#include "fiscal/TEventoMDFe.h"
#include "fiscal/TKarvoMDFe.h"
#include "mdfe/model/TMDFe.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/Estados.h"
#include "ui/TErroGeral.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TEventosMDFe.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TGradeRecordSet.h"
#include "workflows/janelas/TfrmMDFEpagamentoCADASTRO.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Always throws EKarvoOperacaoRecusada. The [[noreturn]] mark lets callers use it as a one-line
// guard in their checks.
[[noreturn]] void Recusar(const QString& aTexto)
{
    throw EKarvoOperacaoRecusada(aTexto);
}

// The municipalities of a state, name shown and IBGE code as data.
void PreencherMunicipios(TdtmMDFE* aDtm, QComboBox* aLista, const QString& aUF)
{
    // The list is emptied even if the query fails, which leaves it empty. Each item's data is the
    // municipality code as an int, which the dialogs read back with currentData().toInt() and
    // findData.
    aLista->clear();
    QSqlQuery q(aDtm->DtmDefault()->Banco());
    q.prepare(u"SELECT ID_CIDADES_IBGE, DESCRICAO FROM CIDADES WHERE ID_CIDADES_UF = ? ORDER BY DESCRICAO"_s);
    q.addBindValue(aUF);
    if (q.exec())
        while (q.next())
            aLista->addItem(q.value(1).toString().trimmed(), q.value(0).toInt());
}

// The group "Dados Principais" of the closing window, filled from the manifest.
QGroupBox* DadosPrincipais(QWidget* aPai, const TMDFe* aMDFe)
{
    auto* grupo = new QGroupBox(u"Dados Principais"_s, aPai);
    grupo->setMinimumWidth(480);
    auto* f = new QFormLayout(grupo);
    const auto campo = [&](const QString& aRotulo, const QString& aNome, const QString& aValor) {
        auto* e = new QLineEdit(aValor, grupo);
        e->setObjectName(aNome);
        e->setReadOnly(true);
        f->addRow(aRotulo, e);
    };
    campo(u"Modelo*"_s, u"edtModelo"_s, u"58"_s);
    // With no manifest, every field but the fixed model stays empty. Series and number are
    // zero-padded, so series 1 shows as 001 and number 42 as 000042.
    campo(u"Série*"_s, u"edtSerie"_s, aMDFe ? u"%1"_s.arg(aMDFe->Ide.serie, 3, 10, QChar(u'0')) : QString());
    campo(u"Número*"_s, u"edtNumero"_s, aMDFe ? u"%1"_s.arg(aMDFe->Ide.nMDF, 6, 10, QChar(u'0')) : QString());
    campo(u"Data e Hora de emissão *"_s, u"edtEmissao"_s,
          aMDFe ? aMDFe->Ide.dhEmi.toString(u"dd/MM/yyyy hh:mm:ss"_s) : QString());
    return grupo;
}

QLineEdit* CampoChave(QWidget* aPai, const QString& aNome)
{
    auto* e = new QLineEdit(aPai);
    e->setObjectName(aNome);
    // The validator accepts only letters and digits. A key pasted with spaces or punctuation is
    // refused, not cleaned.
    e->setMaxLength(44);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[A-Za-z0-9]{0,44}"_s), e));
    // Wide enough to show 44 zero digits plus a margin.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(44, u'0')) + 24);
    // textEdited fires only for user edits, so the setText here does not trigger it again. The
    // comparison avoids calling setText when the text is already in capitals.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        if (t != t.toUpper())
            e->setText(t.toUpper());
    });
    return e;
}

// The key and authorization protocol of another company's manifest, in a
// group of their own.
void CamposMDFe(QGroupBox* aGrupo, QLineEdit*& aChave, QLineEdit*& aProtocolo)
{
    auto* f = new QFormLayout(aGrupo);
    aChave = CampoChave(aGrupo, u"edtChave"_s);
    aProtocolo = new QLineEdit(aGrupo);
    aProtocolo->setObjectName(u"edtProtocolo"_s);
    aProtocolo->setMaxLength(15);
    // The protocol accepts up to 15 digits and nothing else.
    aProtocolo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,15}"_s), aProtocolo));
    f->addRow(u"Chave de Acesso do MDF-e*"_s, aChave);
    f->addRow(u"Protocolo de Autorização do MDF-e*"_s, aProtocolo);
}

void Informar(TdtmMDFE* aDtm, const QString& aTitulo, const QString& aTexto)
{
    // With no interaction object, the success message is skipped.
    if (IInteracaoMDFe* i = aDtm->Interacao())
        i->Mensagem(aTitulo, aTexto, IInteracaoMDFe::TTipoMensagem::Informacao);
}

} // namespace

// --- driver inclusion ---------------------------------------------------------

TfrmMDFEinclusaoCondutor::TfrmMDFEinclusaoCondutor(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe,
                                                   QWidget* aParent)
    : TfrmDefaultClean(aParent), FDtm(aDtm), FXml(aXmlMDFe)
{
    setWindowTitle(u"Inclusão de Condutor no MDF-e"_s);
    TManifestos& lista = FDtm->KarvoMDFe().Manifestos();
    lista.Clear();
    lista.LoadFromString(FXml, false);
    auto* lc = new QVBoxLayout(Conteudo());
    lc->addWidget(DadosPrincipais(Conteudo(), lista.Count() > 0 ? &lista.Items(0).MDFe() : nullptr));
    auto* grupo = new QGroupBox(u"Condutor"_s, Conteudo());
    auto* f = new QFormLayout(grupo);
    edtNome = new QLineEdit(grupo);
    edtNome->setObjectName(u"edtNome"_s);
    edtNome->setMaxLength(60);
    edtCPF = new QLineEdit(grupo);
    edtCPF->setObjectName(u"edtCPF"_s);
    // Leaves room for a CPF typed with its punctuation: 11 digits and 3 marks.
    edtCPF->setMaxLength(14);
    f->addRow(u"Nome do Condutor*"_s, edtNome);
    f->addRow(u"CPF do Condutor*"_s, edtCPF);
    lc->addWidget(grupo);
}

int TfrmMDFEinclusaoCondutor::Incluir(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent)
{
    TfrmMDFEinclusaoCondutor janela(aDtm, axml_mdfe, aParent);
    return janela.exec();
}

void TfrmMDFEinclusaoCondutor::Confirmar()
{
    TEventosMDFe eventos(*FDtm);
    // A false result returns before the message and the base Confirmar, so the window stays open.
    if (!eventos.IncluirCondutor(FXml, edtNome->text(), edtCPF->text()))
        return;
    Informar(FDtm, windowTitle(), u"Inclusão de condutor registrada!"_s);
    TfrmDefaultClean::Confirmar();
}

// --- payment of the transport operation ---------------------------------------

namespace {

// Rows copied into the memory payments are what the manifest (or an event)
// already carries: they are stored without the before-store rules, which
// apply when the clerk edits them.
class TCopiaSemRegras
{
public:
    // Takes each record set's AntesDeGravar handler out, leaving an empty one in its place. The
    // destructor puts the handlers back, so they return even when the copying in between throws.
    explicit TCopiaSemRegras(std::initializer_list<RecordSet*> aListas) : FListas(aListas)
    {
        for (RecordSet* l : FListas)
            FRegras.push_back(std::exchange(l->AntesDeGravar, {}));
    }
    ~TCopiaSemRegras()
    {
        for (std::size_t i = 0; i < FListas.size(); ++i)
            FListas[i]->AntesDeGravar = std::move(FRegras[i]);
    }
    // Copying the guard would put the same handlers back twice.
    TCopiaSemRegras(const TCopiaSemRegras&) = delete;
    TCopiaSemRegras& operator=(const TCopiaSemRegras&) = delete;

private:
    std::vector<RecordSet*> FListas;
    // FRegras[i] is the handler taken from FListas[i].
    std::vector<RecordSet::TEvento> FRegras;
};

// Appends to aDestino a row with the values of the current row of aOrigem in
// the columns both have, except the link columns (taken from the master row).
void CopiarLinha(const RecordSet& aOrigem, RecordSet& aDestino)
{
    // Link columns are skipped, so the values the row got from the master row stay. A column that
    // aOrigem lacks keeps the value it had after Inserir. The row is stored at once.
    aDestino.Inserir();
    for (const TColuna& c : aDestino.Colunas())
        if (aOrigem.IndiceColuna(c.Nome) >= 0 && !aDestino.ColunasLigacao().contains(c.Nome))
            aDestino.SetValor(c.Nome, aOrigem.Valor(c.Nome));
    aDestino.Gravar();
}

QVariant TextoOuNulo(const QString& aTexto)
{
    // Blank or whitespace-only text becomes null, and other text is stored trimmed; for example, "
    // ABC " becomes "ABC".
    return aTexto.trimmed().isEmpty() ? QVariant() : QVariant(aTexto.trimmed());
}

// "Name - document" of a payment, for the choice of the payment to change.
QString DescricaoPagamento(const TinfPagCollectionItem& aPagamento)
{
    // A foreign identifier is shown as it is; otherwise, the CPF or CNPJ is formatted. A payer
    // with no name shows only the document.
    const QString documento = !aPagamento.idEstrangeiro.isEmpty()
                                  ? aPagamento.idEstrangeiro
                                  : TfrmDefault::TFieldGetCPFCNPJFormat(aPagamento.CNPJCPF);
    return aPagamento.xNome.isEmpty() ? documento : aPagamento.xNome + u" - "_s + documento;
}

} // namespace

TfrmMDFEpagamentoOperacao::TfrmMDFEpagamentoOperacao(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe,
                                                     QWidget* aParent)
    : TfrmDefaultClean(aParent), FDtm(aDtm), FXml(aXmlMDFe)
{
    setWindowTitle(u"Pagamento da Operação de Transporte"_s);
    TManifestos& lista = FDtm->KarvoMDFe().Manifestos();
    lista.Clear();
    lista.LoadFromString(FXml, false);
    const TMDFe* mdfe = lista.Count() > 0 ? &lista.Items(0).MDFe() : nullptr;
    auto* lc = new QVBoxLayout(Conteudo());
    lc->addWidget(DadosPrincipais(Conteudo(), mdfe));

    // grpViagens is kept, so the payment-change window can hide the trip fields.
    auto* viagens = grpViagens = new QGroupBox(u"Viagens"_s, Conteudo());
    auto* f = new QFormLayout(viagens);
    const auto numero = [&](const QString& aNome) {
        auto* e = new QSpinBox(viagens);
        e->setObjectName(aNome);
        // Both the trip count and this trip's number start at 1 and cannot go below it.
        e->setRange(1, 99999);
        e->setValue(1);
        return e;
    };
    edtQtdViagens = numero(u"edtQtdViagens"_s);
    edtNroViagem = numero(u"edtNroViagem"_s);
    f->addRow(u"Quantidade total de viagens*"_s, edtQtdViagens);
    f->addRow(u"Número da viagem deste MDF-e*"_s, edtNroViagem);
    lc->addWidget(viagens);

    const TdtmMDFE::TPagamentosMemoria memoria = FDtm->CriarPagamentosMemoria(this);
    memPAG = memoria.memPAG;
    memPAG_COMP = memoria.memPAG_COMP;
    memPAG_PRAZO = memoria.memPAG_PRAZO;
    // Only memPAG is opened here. The component and instalment sets are filled along with its
    // rows.
    memPAG->Abrir();

    grpPagamentos = new QGroupBox(u"Pagamentos do Frete"_s, Conteudo());
    auto* lp = FLayoutPagamentos = new QVBoxLayout(grpPagamentos);
    auto* botoes = new QHBoxLayout;
    const auto botao = [&](const QString& aTexto, const QString& aNome) {
        auto* b = new QPushButton(aTexto, grpPagamentos);
        b->setObjectName(aNome);
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    btnIncluir = botao(u"Incluir"_s, u"btnIncluir"_s);
    btnAlterar = botao(u"Alterar"_s, u"btnAlterar"_s);
    btnExcluir = botao(u"Excluir"_s, u"btnExcluir"_s);
    botoes->addStretch(1);
    lp->addLayout(botoes);
    grdPagamentos = TfrmMDFEpagamentoCADASTRO::ListaPagamentos(memPAG, grpPagamentos);
    grdPagamentos->setObjectName(u"grdPagamentos"_s);
    grdPagamentos->setMinimumWidth(760);
    lp->addWidget(grdPagamentos);
    lc->addWidget(grpPagamentos, 1);
    const auto acao = [this](QPushButton* aBotao, void (TfrmMDFEpagamentoOperacao::*aAcao)()) {
        connect(aBotao, &QPushButton::clicked, this,
                [this, aAcao] { TErroGeral::ExecutarProtegido([this, aAcao] { (this->*aAcao)(); }); });
    };
    acao(btnIncluir, &TfrmMDFEpagamentoOperacao::IncluirPagamento);
    acao(btnAlterar, &TfrmMDFEpagamentoOperacao::AlterarPagamento);
    acao(btnExcluir, &TfrmMDFEpagamentoOperacao::ExcluirPagamento);
    connect(memPAG, &RecordSet::Reiniciado, this, [this] { AtualizarBotoes(); });

    // Starts from the payments stored with the manifest, looked up by number and series. With no
    // manifest in the XML, the list starts empty.
    if (mdfe)
        CopiarPagamentosDoManifesto(mdfe->Ide.nMDF, mdfe->Ide.serie);
    AtualizarBotoes();
}

int TfrmMDFEpagamentoOperacao::Informar(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent)
{
    TfrmMDFEpagamentoOperacao janela(aDtm, axml_mdfe, aParent);
    return janela.exec();
}

void TfrmMDFEpagamentoOperacao::CopiarPagamentosDoManifesto(int aNumero, int aSerie)
{
    // If the stored manifest cannot be opened, nothing is copied and the list stays empty.
    if (!FDtm->AbrirLeitura(aNumero, aSerie))
        return;
    RecordSet* pagamentos = FDtm->qryMDFE_PAG();
    RecordSet* componentes = FDtm->qryMDFE_PAG_COMP();
    RecordSet* parcelas = FDtm->qryMDFE_PAG_PRAZO();
    // The copied rows are stored without the before-store rules; the guard puts the rules back
    // when this method returns.
    const TCopiaSemRegras copia{memPAG, memPAG_COMP, memPAG_PRAZO};
    // Each payment's components and instalments are copied right after it, so they link to the row
    // just stored in memPAG. The inner loops walk from the first row for every payment, so those
    // queries must hold only the current payment's rows.
    for (pagamentos->First(); !pagamentos->Eof(); pagamentos->Next()) {
        CopiarLinha(*pagamentos, *memPAG);
        for (componentes->First(); !componentes->Eof(); componentes->Next())
            CopiarLinha(*componentes, *memPAG_COMP);
        for (parcelas->First(); !parcelas->Eof(); parcelas->Next())
            CopiarLinha(*parcelas, *memPAG_PRAZO);
    }
    // Leaves the grid on the first payment.
    memPAG->First();
}

void TfrmMDFEpagamentoOperacao::EsvaziarPagamentos()
{
    // Deletes from the last row until the set is empty; each deletion also takes the payment's
    // components and instalments with it.
    while (!memPAG->Vazio()) {
        memPAG->Last();
        memPAG->Excluir();
    }
}

void TfrmMDFEpagamentoOperacao::AcrescentarPagamento(const TinfPagCollectionItem& aPagamento,
                                                     const QVariant& aID)
{
    const TCopiaSemRegras copia{memPAG, memPAG_COMP, memPAG_PRAZO};
    const TinfPagCollectionItem& p = aPagamento;
    memPAG->Inserir();
    // A null aID leaves ID_PAG as Inserir set it. The undo in AlterarPagamento passes the old ID,
    // so the restored row can be found again by Localizar.
    if (!aID.isNull())
        memPAG->SetValor(u"ID_PAG"_s, aID);
    memPAG->SetValor(u"XNOME"_s, TextoOuNulo(p.xNome));
    const bool estrangeiro = !p.idEstrangeiro.trimmed().isEmpty();
    // ESTRANGEIRO is S when an idEstrangeiro is present, and CNPJCPF then holds that identifier
    // instead of a CPF or CNPJ.
    memPAG->SetValor(u"ESTRANGEIRO"_s, estrangeiro ? u"S"_s : u"N"_s);
    memPAG->SetValor(u"CNPJCPF"_s, estrangeiro ? p.idEstrangeiro.trimmed() : p.CNPJCPF.trimmed());
    memPAG->SetValor(u"V_CONTRATO"_s, p.vContrato);
    // IND_PAG is 1 for ipPrazo and 0 for any other kind.
    memPAG->SetValor(u"IND_PAG"_s, p.indPag == TIndPagMDFe::ipPrazo ? 1 : 0);
    // An advance of zero or less is stored as null.
    memPAG->SetValor(u"V_ADIANT"_s, p.vAdiant > 0 ? QVariant(p.vAdiant) : QVariant());
    memPAG->SetValor(u"IND_ANTECIPA_ADIANT"_s, p.indAntecipaAdiant == TIndicador::tiSim ? u"S"_s : u"N"_s);
    memPAG->SetValor(u"TP_ANTECIP"_s, TextoOuNulo(ParaCodigo(p.tpAntecip)));
    // BANC_TIPO is 2 when a PIX key is present, otherwise 1 when CNPJIPEF is present, otherwise 0.
    // When both are filled, the result is 2.
    const int banco = !p.infBanc.PIX.isEmpty() ? 2 : !p.infBanc.CNPJIPEF.isEmpty() ? 1 : 0;
    memPAG->SetValor(u"BANC_TIPO"_s, banco);
    memPAG->SetValor(u"COD_BANCO"_s, TextoOuNulo(p.infBanc.codBanco));
    memPAG->SetValor(u"COD_AGENCIA"_s, TextoOuNulo(p.infBanc.codAgencia));
    memPAG->SetValor(u"CNPJ_IPEF"_s, TextoOuNulo(p.infBanc.CNPJIPEF));
    memPAG->SetValor(u"PIX"_s, TextoOuNulo(p.infBanc.PIX));
    memPAG->Gravar();
    // Components and instalments are inserted after the payment row is stored, so they attach to
    // that payment.
    for (const TCompCollectionItem& c : p.Comp) {
        memPAG_COMP->Inserir();
        memPAG_COMP->SetValor(u"TP_COMP"_s, ParaCodigo(c.tpComp));
        memPAG_COMP->SetValor(u"V_COMP"_s, c.vComp);
        memPAG_COMP->SetValor(u"X_COMP"_s, TextoOuNulo(c.xComp));
        memPAG_COMP->Gravar();
    }
    for (const TinfPrazoCollectionItem& parcela : p.infPrazo) {
        memPAG_PRAZO->Inserir();
        memPAG_PRAZO->SetValor(u"D_VENC"_s, parcela.dVenc);
        memPAG_PRAZO->SetValor(u"V_PARCELA"_s, parcela.vParcela);
        memPAG_PRAZO->Gravar();
    }
}

TinfPagCollection TfrmMDFEpagamentoOperacao::Pagamentos()
{
    TinfPagCollection pagamentos;
    // The current row is remembered and restored, so building the collection does not move the
    // grid's selection. A negative RecNo is not restored.
    const int atual = memPAG->RecNo();
    for (int i = 0; i < memPAG->RecordCount(); ++i) {
        memPAG->MoverPara(i);
        TinfPagCollectionItem& p = pagamentos.Add();
        // MontarPagamento reads memPAG's current row together with the component and instalment
        // rows that go with it.
        TdtmMDFE::MontarPagamento(*memPAG, *memPAG_COMP, *memPAG_PRAZO, p);
        p.indAltoDesemp = TIndicador::tiNao; // not in the events
    }
    if (atual >= 0)
        memPAG->MoverPara(atual);
    return pagamentos;
}

void TfrmMDFEpagamentoOperacao::AtualizarBotoes()
{
    // Alterar and Excluir need a row; Incluir is always enabled in this window.
    const bool temLinha = memPAG->Ativo() && !memPAG->Vazio();
    btnIncluir->setEnabled(true);
    btnAlterar->setEnabled(temLinha);
    btnExcluir->setEnabled(temLinha);
}

void TfrmMDFEpagamentoOperacao::IncluirPagamento()
{
    // The button's state also guards the method, since the payment-change window disables Incluir
    // once a payment exists.
    if (!btnIncluir->isEnabled())
        return;
    TfrmMDFEpagamentoCADASTRO::NovoEvento(FDtm, memPAG, memPAG_COMP, memPAG_PRAZO);
    AtualizarBotoes();
}

void TfrmMDFEpagamentoOperacao::AlterarPagamento()
{
    if (memPAG->Vazio())
        return;
    // "Cancelar" in the sub-editor undoes the row's changes; the components
    // and instalments added or deleted meanwhile come back as they were too.
    TinfPagCollection antes;
    // antes is a snapshot of the row and its details, taken before the sub-editor can change them.
    TdtmMDFE::MontarPagamento(*memPAG, *memPAG_COMP, *memPAG_PRAZO, antes.Add());
    const QVariant id = memPAG->Valor(u"ID_PAG"_s);
    // Only when the sub-editor is not accepted and the row with that ID still exists is it rebuilt
    // from the snapshot. Example: the user adds two instalments and cancels; the row is deleted
    // and added again with only its original instalments.
    if (TfrmMDFEpagamentoCADASTRO::AlterarEvento(FDtm, memPAG, memPAG_COMP, memPAG_PRAZO) !=
            QDialog::Accepted &&
        memPAG->Localizar(u"ID_PAG"_s, id)) {
        memPAG->Excluir();
        AcrescentarPagamento(antes.Items(0), id);
        memPAG->Localizar(u"ID_PAG"_s, id);
    }
    AtualizarBotoes();
}

void TfrmMDFEpagamentoOperacao::ExcluirPagamento()
{
    if (memPAG->Vazio())
        return;
    // Its components and instalments go with it.
    memPAG->Excluir();
    AtualizarBotoes();
}

void TfrmMDFEpagamentoOperacao::Confirmar()
{
    TEventosMDFe eventos(*FDtm);
    if (!eventos.InformarPagamento(FXml, edtQtdViagens->value(), edtNroViagem->value(), Pagamentos()))
        return;
    ::Informar(FDtm, windowTitle(), u"Pagamento da operação registrado!"_s);
    TfrmDefaultClean::Confirmar();
}

// --- change of the payment ---------------------------------------------------

TfrmMDFEalteracaoPagamento::TfrmMDFEalteracaoPagamento(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe,
                                                       QWidget* aParent)
    : TfrmMDFEpagamentoOperacao(aDtm, aXmlMDFe, aParent)
{
    setWindowTitle(u"Alteração do Pagamento do Serviço de Transporte"_s);
    // A payment change has no trip count or trip number, so those fields are hidden.
    grpViagens->hide();
    // The manifest's payments (copied by the base window) are the choices.
    FPagamentosManifesto = Pagamentos();

    // The proposal: the payment of the latest payment or change event stored,
    // otherwise the manifest's first one.
    TinfPagCollection proposta;
    TManifestos& lista = FDtm->KarvoMDFe().Manifestos();
    if (lista.Count() > 0) {
        const TMDFe& m = lista.Items(0).MDFe();
        QSqlQuery q(FDtm->DtmDefault()->Banco());
        // The descending order, read with a single next(), takes only the most recently stored
        // PAGTO or ALTPAGTO event of this company's manifest.
        q.prepare(u"SELECT XML FROM MDFE_EVENTO WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ? "
                  u"AND TIPO IN ('PAGTO', 'ALTPAGTO') ORDER BY ID_MDFE_EVENTO DESC"_s);
        q.addBindValue(FDtm->Emitente()->ID());
        q.addBindValue(m.Ide.nMDF);
        q.addBindValue(m.Ide.serie);
        // A failed query, no matching event or an empty XML leaves the proposal empty.
        if (q.exec() && q.next() && !q.value(0).toString().trimmed().isEmpty()) {
            TEventoMDFe& eventos = FDtm->KarvoMDFe().EventoMDFe();
            // The component's event list is emptied before reading, so Evento[0] is the event just
            // read.
            eventos.Evento.Clear();
            eventos.LerXMLFromString(q.value(0).toString());
            if (eventos.Evento.Count() > 0 && eventos.Evento[0].InfEvento.detEvento.infPag.Count() > 0)
                CopiarInfPag(eventos.Evento[0].InfEvento.detEvento.infPag.Items(0), proposta.Add());
        }
    }
    // doEvento records whether the proposal came from an event. In that case the combo starts with
    // no selection, since the proposal need not match any of the manifest's payments.
    const bool doEvento = proposta.Count() > 0;
    if (!doEvento && FPagamentosManifesto.Count() > 0)
        CopiarInfPag(FPagamentosManifesto.Items(0), proposta.Add());
    // The manifest payments copied by the base constructor are replaced by the single proposal.
    EsvaziarPagamentos();
    if (proposta.Count() > 0)
        AcrescentarPagamento(proposta.Items(0));
    memPAG->First();

    // Several payments in the manifest: the one to change may be chosen.
    lblPagamentoAlterar = new QLabel(u"Pagamento a alterar*"_s, grpPagamentos);
    cmbPagamentoAlterar = new QComboBox(grpPagamentos);
    cmbPagamentoAlterar->setObjectName(u"cmbPagamentoAlterar"_s);
    lblPagamentoAlterar->setBuddy(cmbPagamentoAlterar);
    for (const TinfPagCollectionItem& p : FPagamentosManifesto)
        cmbPagamentoAlterar->addItem(DescricaoPagamento(p));
    // This index is set before the connect below, so it does not reach PagamentoEscolhido and the
    // proposal stays.
    cmbPagamentoAlterar->setCurrentIndex(doEvento ? -1 : 0);
    auto* escolha = new QFormLayout;
    escolha->addRow(lblPagamentoAlterar, cmbPagamentoAlterar);
    // Index 0 puts the choice above the buttons and the grid.
    FLayoutPagamentos->insertLayout(0, escolha);
    // With one payment or none there is nothing to choose, so the label and combo are hidden.
    const bool varios = FPagamentosManifesto.Count() > 1;
    lblPagamentoAlterar->setVisible(varios);
    cmbPagamentoAlterar->setVisible(varios);
    connect(cmbPagamentoAlterar, &QComboBox::currentIndexChanged, this,
            [this](int aIndice) { PagamentoEscolhido(aIndice); });
    // Called again because the base constructor's call ran before this object was complete, so the
    // single-payment rule on Incluir had not yet applied.
    AtualizarBotoes();
}

int TfrmMDFEalteracaoPagamento::Alterar(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent)
{
    TfrmMDFEalteracaoPagamento janela(aDtm, axml_mdfe, aParent);
    return janela.exec();
}

void TfrmMDFEalteracaoPagamento::PagamentoEscolhido(int aIndice)
{
    // An index of -1 (nothing chosen) or out of range changes nothing.
    if (aIndice < 0 || aIndice >= FPagamentosManifesto.Count())
        return;
    EsvaziarPagamentos();
    AcrescentarPagamento(FPagamentosManifesto.Items(aIndice));
    memPAG->First();
    AtualizarBotoes();
}

void TfrmMDFEalteracaoPagamento::AtualizarBotoes()
{
    TfrmMDFEpagamentoOperacao::AtualizarBotoes();
    // Exactly one payment.
    btnIncluir->setEnabled(!memPAG->Ativo() || memPAG->Vazio());
}

void TfrmMDFEalteracaoPagamento::Confirmar()
{
    // Recusar throws, so an empty list never reaches the event.
    if (memPAG->Vazio())
        Recusar(u"Favor informar o pagamento alterado."_s);
    TEventosMDFe eventos(*FDtm);
    // Only the first payment of Pagamentos() is passed.
    if (!eventos.AlterarPagamento(FXml, Pagamentos().Items(0)))
        return;
    ::Informar(FDtm, windowTitle(), u"Alteração do pagamento registrada!"_s);
    TfrmDefaultClean::Confirmar();
}

// --- DF-e inclusion -----------------------------------------------------------

TfrmMDFEinclusaoDFe::TfrmMDFEinclusaoDFe(TdtmMDFE* aDtm, const QByteArray& aXmlMDFe, QWidget* aParent)
    : TfrmDefaultClean(aParent), FDtm(aDtm), FXml(aXmlMDFe)
{
    setWindowTitle(u"Inclusão de DF-e no MDF-e"_s);
    TManifestos& lista = FDtm->KarvoMDFe().Manifestos();
    lista.Clear();
    lista.LoadFromString(FXml, false);
    const TMDFe* m = lista.Count() > 0 ? &lista.Items(0).MDFe() : nullptr;
    if (m) {
        // FID and FSerie identify the manifest in the duplicate check of IncluirNFe.
        FID = m->Ide.nMDF;
        FSerie = m->Ide.serie;
    }
    auto* lc = new QVBoxLayout(Conteudo());
    lc->addWidget(DadosPrincipais(Conteudo(), m));

    auto* carrega = new QGroupBox(u"Carregamento"_s, Conteudo());
    auto* fc = new QFormLayout(carrega);
    // The loading UF is the manifest's starting UF and cannot be edited; the municipality list
    // shows that state.
    edtUF = new QLineEdit(m ? m->Ide.UFIni : QString(), carrega);
    edtUF->setObjectName(u"edtUF"_s);
    edtUF->setReadOnly(true);
    cbxMunicipioCarrega = new QComboBox(carrega);
    cbxMunicipioCarrega->setObjectName(u"cbxMunicipioCarrega"_s);
    PreencherMunicipios(FDtm, cbxMunicipioCarrega, edtUF->text());
    // Preselects the manifest's first loading municipality. If that code is not in the list,
    // findData gives -1 and nothing is selected.
    if (m && m->Ide.infMunCarrega.Count() > 0)
        cbxMunicipioCarrega->setCurrentIndex(
            cbxMunicipioCarrega->findData(m->Ide.infMunCarrega[0].cMunCarrega));
    fc->addRow(u"UF"_s, edtUF);
    fc->addRow(u"Município de Carregamento*"_s, cbxMunicipioCarrega);
    lc->addWidget(carrega);

    auto* nfe = new QGroupBox(u"NF-e a incluir"_s, Conteudo());
    auto* vn = new QVBoxLayout(nfe);
    auto* fn = new QFormLayout;
    edtChave = CampoChave(nfe, u"edtChave"_s);
    cbxMunicipioDescarga = new QComboBox(nfe);
    cbxMunicipioDescarga->setObjectName(u"cbxMunicipioDescarga"_s);
    // The unloading municipalities come from the manifest's final UF. Every NF-e added in this
    // window can use only that state.
    PreencherMunicipios(FDtm, cbxMunicipioDescarga, m ? m->Ide.UFFim : QString());
    if (m && m->infDoc.infMunDescarga.Count() > 0)
        cbxMunicipioDescarga->setCurrentIndex(
            cbxMunicipioDescarga->findData(m->infDoc.infMunDescarga[0].cMunDescarga));
    fn->addRow(u"Chave de Acesso da NF-e*"_s, edtChave);
    fn->addRow(u"Município de Descarregamento*"_s, cbxMunicipioDescarga);
    vn->addLayout(fn);
    auto* botoes = new QHBoxLayout;
    btnIncluir = new QPushButton(u"Incluir"_s, nfe);
    btnIncluir->setObjectName(u"btnIncluir"_s);
    btnExcluir = new QPushButton(u"Excluir"_s, nfe);
    btnExcluir->setObjectName(u"btnExcluir"_s);
    botoes->addWidget(btnIncluir);
    botoes->addWidget(btnExcluir);
    botoes->addStretch();
    vn->addLayout(botoes);
    // Column 0 holds the key and, in Qt::UserRole, the unloading municipality code that Confirmar
    // reads.
    grdDFE = new QTableWidget(0, 3, nfe);
    grdDFE->setObjectName(u"grdDFE"_s);
    grdDFE->setHorizontalHeaderLabels({u"Chave de Acesso"_s, u"UF"_s, u"Município de Descarregamento"_s});
    grdDFE->setColumnWidth(0, grdDFE->fontMetrics().horizontalAdvance(QString(44, u'0')) + 16);
    grdDFE->setColumnWidth(1, 40);
    grdDFE->horizontalHeader()->setStretchLastSection(true);
    grdDFE->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDFE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDFE->setMinimumSize(grdDFE->columnWidth(0) + 260, 140);
    vn->addWidget(grdDFE);
    lc->addWidget(nfe);

    connect(btnIncluir, &QPushButton::clicked, this, [this] {
        try {
            // An EKarvoDataException from the checks is shown as a warning if there is an
            // interaction object, and no row is added.
            IncluirNFe();
        } catch (const EKarvoDataException& e) {
            if (IInteracaoMDFe* i = FDtm->Interacao())
                i->Mensagem(windowTitle(), e.Mensagem(), IInteracaoMDFe::TTipoMensagem::Aviso);
        }
    });
    connect(btnExcluir, &QPushButton::clicked, this, [this] {
        // Removes the selected row; with no row selected, nothing happens.
        if (grdDFE->currentRow() >= 0)
            grdDFE->removeRow(grdDFE->currentRow());
    });
}

void TfrmMDFEinclusaoDFe::IncluirNFe()
{
    const QString chave = ChaveDoTexto(edtChave->text());
    // mid(20, 2) is the key's model field, which must be 55 for an NF-e.
    if (chave.size() != 44 || !ChaveAcessoValida(chave) || chave.mid(20, 2) != u"55"_s)
        Recusar(u"Chave de acesso de NF-e inválida."_s);
    // Refuses a key already added in this window.
    for (int r = 0; r < grdDFE->rowCount(); ++r)
        if (grdDFE->item(r, 0)->text() == chave)
            Recusar(u"NF-e já informada nesta inclusão."_s);
    QSqlQuery q(FDtm->DtmDefault()->Banco());
    // Refuses a key already included in this manifest by a stored event of this company.
    q.prepare(
        u"SELECT COUNT(*) FROM MDFE_EVENTO_DFE WHERE ID_EMPRESA = ? AND ID_MDFE = ? AND ID_SERIE = ? AND "
        u"CH_NFE = ?"_s);
    q.addBindValue(FDtm->Emitente()->ID());
    q.addBindValue(FID);
    q.addBindValue(FSerie);
    q.addBindValue(chave);
    // If the query fails, this check is skipped.
    if (q.exec() && q.next() && q.value(0).toInt() > 0)
        Recusar(u"A NF-e já foi incluída neste MDF-e por outro evento."_s);
    if (cbxMunicipioDescarga->currentIndex() < 0)
        Recusar(u"Favor informar o município de descarregamento."_s);
    const int mun = cbxMunicipioDescarga->currentData().toInt();
    const int linha = grdDFE->rowCount();
    grdDFE->insertRow(linha);
    auto* itemChave = new QTableWidgetItem(chave);
    itemChave->setData(Qt::UserRole, mun);
    grdDFE->setItem(linha, 0, itemChave);
    // The state code is the first two digits of the seven-digit municipality code; for example,
    // 1234567 / 100000 gives 12.
    grdDFE->setItem(linha, 1, new QTableWidgetItem(SiglaDaUF(mun / 100000)));
    grdDFE->setItem(linha, 2, new QTableWidgetItem(cbxMunicipioDescarga->currentText()));
    edtChave->clear();
}

int TfrmMDFEinclusaoDFe::Incluir(TdtmMDFE* aDtm, const QByteArray& axml_mdfe, QWidget* aParent)
{
    TfrmMDFEinclusaoDFe janela(aDtm, axml_mdfe, aParent);
    return janela.exec();
}

void TfrmMDFEinclusaoDFe::Confirmar()
{
    QList<TNFeInclusao> notas;
    for (int r = 0; r < grdDFE->rowCount(); ++r)
        notas.append({grdDFE->item(r, 0)->text(), grdDFE->item(r, 0)->data(Qt::UserRole).toInt(),
                      grdDFE->item(r, 2)->text()});
    // With no loading municipality chosen, the code passed is 0 and the name is the combo's empty
    // text.
    const int carrega =
        cbxMunicipioCarrega->currentIndex() >= 0 ? cbxMunicipioCarrega->currentData().toInt() : 0;
    TEventosMDFe eventos(*FDtm);
    if (!eventos.IncluirDFe(FXml, carrega, cbxMunicipioCarrega->currentText(), notas))
        return;
    Informar(FDtm, windowTitle(), u"Inclusão de DF-e efetuada!"_s);
    TfrmDefaultClean::Confirmar();
}

// --- confirmation of the service ---------------------------------------------

TfrmMDFEconfirmacaoServico::TfrmMDFEconfirmacaoServico(TdtmMDFE* aDtm, QWidget* aParent)
    : TfrmDefaultClean(aParent), FDtm(aDtm)
{
    setWindowTitle(u"Confirmação do Serviço de Transporte"_s);
    auto* lc = new QVBoxLayout(Conteudo());
    auto* grupo = new QGroupBox(u"MDF-e do Transportador"_s, Conteudo());
    // The key and protocol belong to another company's manifest, so nothing is loaded from an XML.
    CamposMDFe(grupo, edtChave, edtProtocolo);
    lc->addWidget(grupo);
}

int TfrmMDFEconfirmacaoServico::ConfirmarServico(TdtmMDFE* aDtm, QWidget* aParent)
{
    TfrmMDFEconfirmacaoServico janela(aDtm, aParent);
    return janela.exec();
}

void TfrmMDFEconfirmacaoServico::Confirmar()
{
    TEventosMDFe eventos(*FDtm);
    // The texts are passed exactly as typed; the validators already limit them to letters, digits
    // and lengths.
    if (!eventos.ConfirmarServico(edtChave->text(), edtProtocolo->text()))
        return;
    Informar(FDtm, windowTitle(), u"Confirmação do serviço registrada!"_s);
    TfrmDefaultClean::Confirmar();
}

// --- closing by the vehicle's owner -------------------------------------------

TfrmMDFEencerramentoTerceiro::TfrmMDFEencerramentoTerceiro(TdtmMDFE* aDtm, QWidget* aParent)
    : TfrmDefaultClean(aParent), FDtm(aDtm)
{
    setWindowTitle(u"Encerramento do MDF-e pelo Proprietário do Veículo"_s);
    auto* lc = new QVBoxLayout(Conteudo());
    auto* mdfe = new QGroupBox(u"MDF-e a encerrar"_s, Conteudo());
    CamposMDFe(mdfe, edtChave, edtProtocolo);
    lc->addWidget(mdfe);

    auto* enc = new QGroupBox(u"Encerramento"_s, Conteudo());
    auto* fe = new QFormLayout(enc);
    // The closing date starts at today's date.
    edtData = new QDateEdit(QDate::currentDate(), enc);
    edtData->setObjectName(u"edtData"_s);
    edtData->setCalendarPopup(true);
    edtData->setDisplayFormat(u"dd/MM/yyyy"_s);
    cbxUF = new QComboBox(enc);
    cbxUF->setObjectName(u"cbxUF"_s);
    QSqlQuery q(FDtm->DtmDefault()->Banco());
    // Each UF item shows "code - name" and carries the code as data. EX is appended after the
    // states.
    if (q.exec(u"SELECT ID_CIDADES_UF, DESCRICAO FROM CIDADES_UF ORDER BY ID_CIDADES_UF"_s))
        while (q.next())
            cbxUF->addItem(q.value(0).toString().trimmed() + u" - "_s + q.value(1).toString().trimmed(),
                           q.value(0).toString().trimmed());
    cbxUF->addItem(u"EX - Exterior"_s, u"EX"_s);
    cbxMunicipio = new QComboBox(enc);
    cbxMunicipio->setObjectName(u"cbxMunicipio"_s);
    fe->addRow(u"Data do Encerramento*"_s, edtData);
    fe->addRow(u"UF de Encerramento*"_s, cbxUF);
    fe->addRow(u"Município de Encerramento*"_s, cbxMunicipio);
    lc->addWidget(enc);
    // For EX the municipality list becomes a single, disabled EXTERIOR item; any other UF loads
    // that state's municipalities.
    const auto trocarUF = [this] {
        const QString uf = cbxUF->currentData().toString();
        if (uf == u"EX"_s) {
            cbxMunicipio->clear();
            cbxMunicipio->addItem(u"EXTERIOR"_s, 9999999);
            cbxMunicipio->setEnabled(false);
        } else {
            PreencherMunicipios(FDtm, cbxMunicipio, uf);
            cbxMunicipio->setEnabled(true);
        }
    };
    connect(cbxUF, &QComboBox::currentIndexChanged, this, trocarUF);
    // Preselects the UF from UFFusoHorario when an issuer is loaded. Otherwise, or when it is not
    // found, the first entry is selected.
    const int propria = cbxUF->findData(FDtm->Emitente() ? FDtm->UFFusoHorario() : QString());
    cbxUF->setCurrentIndex(propria >= 0 ? propria : 0);
    // The first addItem already made index 0 current before the connect. When the chosen index is
    // 0, no signal fires, so the list is filled here directly.
    trocarUF();
}

int TfrmMDFEencerramentoTerceiro::Encerrar(TdtmMDFE* aDtm, QWidget* aParent)
{
    TfrmMDFEencerramentoTerceiro janela(aDtm, aParent);
    return janela.exec();
}

void TfrmMDFEencerramentoTerceiro::Confirmar()
{
    const QString uf = cbxUF->currentData().toString();
    // mun is 0 for EX or when no municipality is chosen. The combo's text is still passed as the
    // name, which is EXTERIOR for EX.
    const int mun =
        uf != u"EX"_s && cbxMunicipio->currentIndex() >= 0 ? cbxMunicipio->currentData().toInt() : 0;
    TEventosMDFe eventos(*FDtm);
    if (!eventos.EncerrarComoProprietario(edtChave->text(), edtProtocolo->text(), edtData->date(), uf, mun,
                                          cbxMunicipio->currentText()))
        return;
    Informar(FDtm, windowTitle(), u"Encerramento efetuado!"_s);
    TfrmDefaultClean::Confirmar();
}

// --- events on other companies' manifests ------------------------------------

TfrmMDFEeventosTerceiros::TfrmMDFEeventosTerceiros(TdtmMDFE* aDtm, QWidget* aParent)
    : QDialog(aParent), FDtm(aDtm)
{
    setWindowTitle(u"Eventos em MDF-e de Terceiros"_s);
    auto* l = new QVBoxLayout(this);
    grdEventos = new QTableWidget(0, 6, this);
    grdEventos->setObjectName(u"grdEventos"_s);
    grdEventos->setHorizontalHeaderLabels({u"Data/Hora"_s, u"Evento"_s, u"Chave de Acesso"_s, u"Seq."_s,
                                           u"Protocolo do Evento"_s, u"Situação"_s});
    grdEventos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEventos->setSelectionMode(QAbstractItemView::SingleSelection);
    grdEventos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdEventos->verticalHeader()->setVisible(false);
    grdEventos->horizontalHeader()->setStretchLastSection(true);
    grdEventos->setColumnWidth(0, grdEventos->fontMetrics().horizontalAdvance(u"00/00/0000 00:00:00"_s) + 20);
    grdEventos->setColumnWidth(1, 160);
    grdEventos->setColumnWidth(
        2, std::max(300, grdEventos->fontMetrics().horizontalAdvance(QString(44, u'0')) + 16));
    grdEventos->setColumnWidth(3, 40);
    grdEventos->setColumnWidth(4, grdEventos->fontMetrics().horizontalAdvance(u"Protocolo do Evento"_s) + 30);
    grdEventos->setWordWrap(false);
    grdEventos->setMinimumSize(1260, 300);
    l->addWidget(grdEventos);
    auto* botoes = new QHBoxLayout;
    btnConfirmarServico = new QPushButton(u"Confirmar Serviço"_s, this);
    btnConfirmarServico->setObjectName(u"btnConfirmarServico"_s);
    btnEncerrar = new QPushButton(u"Encerrar MDF-e"_s, this);
    btnEncerrar->setObjectName(u"btnEncerrar"_s);
    btnExportarXML = new QPushButton(u"Exportar XML"_s, this);
    btnExportarXML->setObjectName(u"btnExportarXML"_s);
    btnFechar = new QPushButton(u"Fechar"_s, this);
    btnFechar->setObjectName(u"btnFechar"_s);
    for (QPushButton* b : {btnConfirmarServico, btnEncerrar, btnExportarXML})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(btnFechar);
    l->addLayout(botoes);

    // ExportarXML asks for the target file through this member; an empty result means the user
    // cancelled.
    EscolherArquivo = [this](const QString& aTitulo, const QString& aProposto) {
        return QFileDialog::getSaveFileName(this, aTitulo, aProposto, u"XML (*.xml)"_s);
    };
    // Wraps each action in TErroGeral::ExecutarProtegido, so an exception from a dialog or an
    // export is handled there.
    const auto protegido = [](std::function<void()> aAcao) {
        return [aAcao] { TErroGeral::ExecutarProtegido(aAcao); };
    };
    connect(btnConfirmarServico, &QPushButton::clicked, this, protegido([this] {
                // The list is read again only when the confirmation dialog was accepted.
                if (TfrmMDFEconfirmacaoServico::ConfirmarServico(FDtm, this) == QDialog::Accepted)
                    Ler();
            }));
    connect(btnEncerrar, &QPushButton::clicked, this, protegido([this] {
                if (TfrmMDFEencerramentoTerceiro::Encerrar(FDtm, this) == QDialog::Accepted)
                    Ler();
            }));
    connect(btnExportarXML, &QPushButton::clicked, this, protegido([this] { ExportarXML(); }));
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::accept);
    // Export needs a selected row.
    connect(grdEventos, &QTableWidget::currentCellChanged, this,
            [this] { btnExportarXML->setEnabled(grdEventos->currentRow() >= 0); });
    Ler();
}

void TfrmMDFEeventosTerceiros::Ler()
{
    // Empties the grid before reading. Because the constructor calls Ler, a failed query there
    // makes Mostrar throw before the window opens.
    grdEventos->setRowCount(0);
    QSqlQuery q(FDtm->DtmDefault()->Banco());
    q.prepare(u"SELECT DTHR_EVENTO, TIPO, CHAVE, SEQUENCIA, NUMERO_PROTOCOLO, STATUS, MOTIVO, XML "
              u"FROM MDFE_EVENTO_TERCEIRO WHERE ID_EMPRESA = ? ORDER BY ID_EVENTO_TERCEIRO DESC"_s);
    q.addBindValue(FDtm->Emitente()->ID());
    if (!q.exec())
        throw EKarvoDataException(q.lastQuery());
    while (q.next()) {
        const int r = grdEventos->rowCount();
        grdEventos->insertRow(r);
        const QString tipo = q.value(1).toString().trimmed();
        auto* data = new QTableWidgetItem(q.value(0).toDateTime().toString(u"dd/MM/yyyy hh:mm:ss"_s));
        // The event's XML and its type code ride on the date cell, for ExportarXML to use.
        data->setData(Qt::UserRole, q.value(7).toString());
        data->setData(Qt::UserRole + 1, tipo);
        grdEventos->setItem(r, 0, data);
        // CONFSERV and ENCTERC get readable names; any other type shows its raw code.
        grdEventos->setItem(r, 1,
                            new QTableWidgetItem(tipo == u"CONFSERV"_s  ? u"Confirmação do Serviço"_s
                                                 : tipo == u"ENCTERC"_s ? u"Encerramento"_s
                                                                        : tipo));
        grdEventos->setItem(r, 2, new QTableWidgetItem(q.value(2).toString().trimmed()));
        grdEventos->setItem(r, 3, new QTableWidgetItem(q.value(3).toString()));
        grdEventos->setItem(r, 4, new QTableWidgetItem(q.value(4).toString().trimmed()));
        grdEventos->setItem(r, 5,
                            new QTableWidgetItem(q.value(5).toString() + u" - "_s + q.value(6).toString()));
    }
    // Selects the first row, which is the most recently stored event given the descending order.
    if (grdEventos->rowCount() > 0)
        grdEventos->setCurrentCell(0, 0);
    btnExportarXML->setEnabled(grdEventos->currentRow() >= 0);
}

void TfrmMDFEeventosTerceiros::ExportarXML()
{
    const int r = grdEventos->currentRow();
    if (r < 0)
        return;
    // Proposes a name such as "<key>-confserv-procEventoMDFe.xml", built from the key and the
    // lower-cased type code.
    const QString proposto = grdEventos->item(r, 2)->text() + u"-"_s +
                             grdEventos->item(r, 0)->data(Qt::UserRole + 1).toString().toLower() +
                             u"-procEventoMDFe.xml"_s;
    const QString arquivo = EscolherArquivo(u"Selecione o Evento"_s, proposto);
    if (arquivo.isEmpty())
        return;
    QFile f(arquivo);
    const QByteArray xml = grdEventos->item(r, 0)->data(Qt::UserRole).toString().toUtf8();
    // A failed open, a short write or a failed flush raises an error naming the file.
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.flush())
        throw EKarvoDataException(u"Não foi possível gravar o arquivo %1."_s.arg(arquivo));
}

int TfrmMDFEeventosTerceiros::Mostrar(TdtmMDFE* aDtm, QWidget* aParent)
{
    TfrmMDFEeventosTerceiros janela(aDtm, aParent);
    return janela.exec();
}
