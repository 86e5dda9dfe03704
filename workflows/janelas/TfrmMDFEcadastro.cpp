/*
 * Edits one manifest. The window builds the pages of fields and child lists, binds the fields to
 * the columns of the manifest record set, and wires the buttons to the child record sets of
 * TdtmMDFE. Before a child row is added or a check runs, GravarCampos carries the typed values
 * into the row. Adding to a child list first stores a manifest that is being inserted
 * (ArmazenarManifesto) and then keeps it in edit, so Confirmar saves the manifest and its children
 * together. The Regra methods enable or hide fields according to the manifest's state and the
 * check boxes, and run again on each cursor, row or state change. Document keys arrive one by one,
 * from a barcode reader, as pasted text or from XML files, and each is checked, with refusals
 * gathered in FRelatorio.
 */
#include "workflows/janelas/TfrmMDFEcadastro.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TSchemaAdapter.h"
#include "mdfe/xml/ChaveAcesso.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "ui/TErroGeral.h"
#include "ui/TFormatacao.h"
#include "ui/ValidarCamposObrigatorios.h"
#include "workflows/IInteracaoMDFe.h"
#include "workflows/TDocumentoFiscalXML.h"
#include "workflows/TRegrasMDFE.h"
#include "workflows/TRegrasRodoviario.h"
#include "workflows/TdtmMDFE.h"
#include "workflows/janelas/TGradeRecordSet.h"
#include "workflows/janelas/TVinculosMDFE.h"
#include "workflows/janelas/TfrmMDFEcontratanteCADASTRO.h"
#include "workflows/janelas/TfrmMDFEdocumentoCADASTRO.h"
#include "workflows/janelas/TfrmMDFEpagamentoCADASTRO.h"
#include "workflows/janelas/TfrmMDFEreboqueCADASTRO.h"
#include "workflows/janelas/TfrmMDFEsegurosCADASTRO.h"
#include "workflows/janelas/TfrmMDFEvalepedagioCADASTRO.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using TOpcoes = QList<QPair<QString, QVariant>>;

// Only insertion and editing count; a manifest being browsed, or in any other state, is not being
// edited.
bool EmEdicao(const RecordSet* aDados)
{
    return aDados->Estado() == TEstadoRecordSet::Insercao || aDados->Estado() == TEstadoRecordSet::Edicao;
}

QPushButton* Botao(const QString& aTexto, const QString& aNome, QWidget* aPai)
{
    auto* botao = new QPushButton(aTexto, aPai);
    botao->setObjectName(aNome);
    // A button that is not auto-default never becomes the dialog's default when it takes the
    // focus, so Enter pressed in a field does not click a nearby Incluir or Excluir.
    botao->setAutoDefault(false);
    return botao;
}

QComboBox* Combo(const QString& aNome, QWidget* aPai, const TOpcoes& aOpcoes = {})
{
    auto* combo = new QComboBox(aPai);
    combo->setObjectName(aNome);
    for (const auto& [texto, codigo] : aOpcoes)
        combo->addItem(texto, codigo);
    // An empty row then shows no option rather than the first one.
    combo->setCurrentIndex(-1);
    return combo;
}

QLineEdit* Edit(const QString& aNome, QWidget* aPai, int aTamanho = 0)
{
    auto* edit = new QLineEdit(aPai);
    edit->setObjectName(aNome);
    // Zero or less keeps Qt's default length limit.
    if (aTamanho > 0)
        edit->setMaxLength(aTamanho);
    return edit;
}

// A row of buttons, left-aligned.
QHBoxLayout* Botoes(std::initializer_list<QPushButton*> aBotoes)
{
    auto* linha = new QHBoxLayout;
    for (QPushButton* b : aBotoes)
        linha->addWidget(b);
    linha->addStretch(1);
    return linha;
}

// Fills a municipality picker with the rows of aCidades, sorted by name.
void PreencherMunicipios(QComboBox* aCombo, const RecordSet* aCidades)
{
    QList<QPair<QString, int>> lista;
    lista.reserve(aCidades->RecordCount());
    for (int i = 0; i < aCidades->RecordCount(); ++i)
        lista.append({aCidades->Valor(i, u"DESCRICAO"_s).toString().trimmed(),
                      aCidades->Valor(i, u"ID_CIDADES_IBGE"_s).toInt()});
    // The collator follows Brazilian Portuguese, so accented names sort next to their unaccented
    // letter instead of after Z.
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    std::sort(lista.begin(), lista.end(),
              [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    // While blocked, clearing and filling send no currentIndexChanged, so no handler reacts to
    // each item added.
    const QSignalBlocker bloqueio(aCombo);
    aCombo->clear();
    for (const auto& [nome, codigo] : lista)
        aCombo->addItem(nome, codigo);
    aCombo->setCurrentIndex(-1);
}

// The owner's columns. The constructor clears their required flag, so none is demanded until the
// owner rule asks for it again.
const QStringList ColunasProprietario = {u"EMI_N_PROP_RNTRC"_s, u"EMI_N_PROP_TIPO"_s, u"EMI_N_PROP_UF"_s,
                                         u"EMI_N_PROP_RZSOCIAL"_s};

const TOpcoes OpcoesTipoEmitente = {{u"Prestador de serviços de transporte"_s, 0},
                                    {u"Não prestador de serviços de transporte"_s, 1}};
const TOpcoes OpcoesCarroceria = {{u"Não Aplicável"_s, 0}, {u"Aberta"_s, 1},          {u"Fechada/Baú"_s, 2},
                                  {u"Granelera"_s, 3},     {u"Porta-contêiner"_s, 4}, {u"Sider"_s, 5}};
// The blank first entry carries a null code, so the clerk can leave the column empty.
const TOpcoes OpcoesTipoCarga = {{QString(), QVariant()},
                                 {u"Granel sólido"_s, u"01"_s},
                                 {u"Granel líquido"_s, u"02"_s},
                                 {u"Frigorificada"_s, u"03"_s},
                                 {u"Conteinerizada"_s, u"04"_s},
                                 {u"Carga Geral"_s, u"05"_s},
                                 {u"Neogranel"_s, u"06"_s},
                                 {u"Perigosa (granel sólido)"_s, u"07"_s},
                                 {u"Perigosa (granel líquido)"_s, u"08"_s},
                                 {u"Perigosa (carga frigorificada)"_s, u"09"_s},
                                 {u"Perigosa (conteinerizada)"_s, u"10"_s},
                                 {u"Perigosa (carga geral)"_s, u"11"_s},
                                 {u"Granel pressurizada"_s, u"12"_s}};
const TOpcoes OpcoesCategoriaVeicular = {{QString(), QVariant()},
                                         {u"Veículo Comercial 2 eixos"_s, u"02"_s},
                                         {u"Veículo Comercial 3 eixos"_s, u"04"_s},
                                         {u"Veículo Comercial 4 eixos"_s, u"06"_s},
                                         {u"Veículo Comercial 5 eixos"_s, u"07"_s},
                                         {u"Veículo Comercial 6 eixos"_s, u"08"_s},
                                         {u"Veículo Comercial 7 eixos"_s, u"10"_s},
                                         {u"Veículo Comercial 8 eixos"_s, u"11"_s},
                                         {u"Veículo Comercial 9 eixos"_s, u"12"_s},
                                         {u"Veículo Comercial 10 eixos"_s, u"13"_s},
                                         {u"Veículo Comercial Acima de 10 eixos"_s, u"14"_s}};

// The label of a code of aOpcoes (the code itself when unknown).
QString Rotulo(const TOpcoes& aOpcoes, const QVariant& aCodigo)
{
    // Traced with the voucher types: code "04" gives "Leitura de placa"; " 03 " is trimmed,
    // matches no entry and is shown as "03"; null or blank gives empty text.
    const QString codigo = aCodigo.isNull() ? QString() : aCodigo.toString().trimmed();
    if (codigo.isEmpty())
        return {};
    for (const auto& [texto, valor] : aOpcoes)
        if (valor.isValid() && valor.toString() == codigo)
            return texto;
    return codigo;
}

// A CPF or CNPJ in its usual form; a foreign identifier as it is.
QString Documento(const QVariant& aValor)
{
    const QString texto = aValor.toString().trimmed();
    // Eleven digits, or twelve letters or digits followed by two digits, is taken as a CPF or CNPJ
    // and formatted; any other text is shown as stored.
    static const QRegularExpression cpfCnpj(u"^([0-9]{11}|[0-9A-Z]{12}[0-9]{2})$"_s);
    return cpfCnpj.match(texto).hasMatch() ? TfrmDefault::TFieldGetCPFCNPJFormat(texto) : texto;
}

QString Valor(const QVariant& aValor)
{
    // Null shows as empty text rather than as a zero value.
    return aValor.isNull() ? QString() : RegrasRodoviario::FormatarValor(aValor.toDouble());
}

// The stored codes are 0 to 6, in the order listed.
const TOpcoes OpcoesRodado = {{u"Nao Aplicavel"_s, 0},  {u"Truc"_s, 1}, {u"Toco"_s, 2},
                              {u"CavaloMecanico"_s, 3}, {u"VAN"_s, 4},  {u"Utilitario"_s, 5},
                              {u"Outros"_s, 6}};

} // namespace

TfrmMDFEcadastro::TfrmMDFEcadastro(TdtmMDFE* aDtm, QWidget* aParent)
    : TfrmDefaultCadastro(aParent), FDtm(aDtm)
{
    setObjectName(u"frmMDFEcadastro"_s);
    setWindowTitle(u"MDFe"_s);
    // The Vincular calls in the Criar methods bind to dtsDefault(), so this must run before them.
    SetDtsDefault(aDtm->tabMDFE(), aDtm->schMDFE());
    // The required-field check of the rows puts the focus on the field.
    aDtm->ValidarCamposObrigatorios = [](const RecordSet& aRs) { ::ValidarCamposObrigatorios(aRs); };
    // A new manifest is opened on a number no manifest has; the framework
    // sets the number of an existing one before it opens the record set.
    aDtm->tabMDFE()->SetParametro(u"ID_MDFE"_s, -1);
    // The owner's data is demanded by "Confirmar" when the vehicle is
    // someone else's; a previous editing must not leave it demanded.
    for (const QString& coluna : ColunasProprietario)
        aDtm->tabMDFE()->SetObrigatorio(coluna, false);
    // The state query is opened once here, and PreencherEstados reads it for every state picker
    // built below.
    aDtm->qryCIDADES_UF()->Abrir();

    // The Criar methods create every widget and binding before Conectar connects to them; Conectar
    // also reaches the document pages through Pagina, which CriarDocumentos fills.
    CriarPrincipal();
    CriarRodoviario();
    CriarProdutoPredominante();
    CriarDocumentos();
    CriarSeguros();
    CriarTotalizadores();
    CriarAdicionais();
    Conectar();
    // Wide enough for every page tab.
    resize(1140, 720);
}

TfrmMDFEcadastro::~TfrmMDFEcadastro()
{
    // Closing the window closes the manifest and, with it, every child list.
    FDtm->tabMDFE()->Fechar();
}

TfrmDefaultCadastro::TClasse TfrmMDFEcadastro::Classe(TdtmMDFE* aDtm)
{
    // The framework calls the returned factory to build a window; each call builds a new one over
    // the same aDtm.
    return [aDtm] { return std::make_unique<TfrmMDFEcadastro>(aDtm); };
}

// ------------------------------------------------------------------ layout

void TfrmMDFEcadastro::CriarPrincipal()
{
    QWidget* pagina = PaginaPrincipal();
    auto* layout = new QVBoxLayout(pagina);

    auto* grpDados = new QGroupBox(u"Dados Principais"_s, pagina);
    auto* grade = new QGridLayout(grpDados);
    edtModelo = Edit(u"edtModelo"_s, grpDados);
    // Model 58 is shown only: the box is read-only and no column is bound to it.
    edtModelo->setText(u"58"_s);
    edtModelo->setReadOnly(true);
    edtNumero = Edit(u"edtNumero"_s, grpDados);
    edtNumero->setReadOnly(true);
    edtNumero->setToolTip(u"O número é gerado ao confirmar a inclusão."_s);
    edtSerie = Edit(u"edtSerie"_s, grpDados);
    edtSerie->setReadOnly(true);
    // Enter and Tab go past what cannot be typed.
    for (QLineEdit* fixo : {edtModelo, edtNumero, edtSerie})
        fixo->setFocusPolicy(Qt::NoFocus);
    cmbTipoEmitente = Combo(u"cmbTipoEmitente"_s, grpDados, OpcoesTipoEmitente);
    cmbModalidade = Combo(u"cmbModalidade"_s, grpDados, {{u"Rodoviário"_s, 0}});
    edtDataEmissao = new QDateTimeEdit(grpDados);
    edtDataEmissao->setObjectName(u"edtDataEmissao"_s);
    edtDataInicioViagem = new QDateTimeEdit(grpDados);
    edtDataInicioViagem->setObjectName(u"edtDataInicioViagem"_s);
    for (QDateTimeEdit* d : {edtDataEmissao, edtDataInicioViagem}) {
        d->setDisplayFormat(u"dd/MM/yyyy HH:mm:ss"_s);
        d->setCalendarPopup(true);
        // A date-time field cannot be empty, so 1900-01-01 00:00 stands for "no date";
        // TVinculoDataHora shows it for a null value and reads it back as null.
        d->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        // At the minimum the field shows a single space instead of the date, so a row without a
        // date looks empty.
        d->setSpecialValueText(u" "_s);
    }
    cmbUFInicial = Combo(u"cmbUFInicial"_s, grpDados);
    PreencherEstados(cmbUFInicial, FDtm->qryCIDADES_UF());
    cmbTipoTransportador = Combo(u"cmbTipoTransportador"_s, grpDados,
                                 {{QString(), QVariant()}, {u"ETC"_s, 0}, {u"TAC"_s, 1}, {u"CTC"_s, 2}});
    // Only the contingency emission sets "Contingência".
    cmbFormaEmissao = Combo(u"cmbFormaEmissao"_s, grpDados, {{u"Normal"_s, 0}, {u"Contingência"_s, 1}});
    cmbFormaEmissao->setFocusPolicy(Qt::NoFocus);
    chkCarregaPosterior =
        new QCheckBox(u"Carregamento posterior (documentos incluídos depois, por evento)"_s, grpDados);
    chkCarregaPosterior->setObjectName(u"chkCarregaPosterior"_s);

    const auto campo = [&](int aLinha, int aColuna, const QString& aRotulo, QWidget* aCampo) {
        auto* rotulo = new QLabel(aRotulo, grpDados);
        rotulo->setBuddy(aCampo);
        grade->addWidget(rotulo, aLinha * 2, aColuna);
        grade->addWidget(aCampo, aLinha * 2 + 1, aColuna);
    };
    campo(0, 0, u"Modelo*"_s, edtModelo);
    campo(0, 1, u"Número*"_s, edtNumero);
    campo(0, 2, u"Série*"_s, edtSerie);
    campo(0, 3, u"Tipo Emitente*"_s, cmbTipoEmitente);
    campo(0, 4, u"Modalidade*"_s, cmbModalidade);
    campo(1, 0, u"Data e Hora de emissão *"_s, edtDataEmissao);
    campo(1, 1, u"Data e Hora de Início de Viagem"_s, edtDataInicioViagem);
    campo(1, 2, u"UF*"_s, cmbUFInicial);
    campo(1, 3, u"Tipo Transportador"_s, cmbTipoTransportador);
    campo(1, 4, u"Forma de Emissão*"_s, cmbFormaEmissao);
    // The two lines of fields fill grid rows 0 to 3, so the check box takes row 4 across all five
    // columns.
    grade->addWidget(chkCarregaPosterior, 4, 0, 1, 5);
    layout->addWidget(grpDados);

    auto* linha = new QHBoxLayout;
    auto* grpCarregamento = new QGroupBox(u"Local de Carregamento"_s, pagina);
    auto* lc = new QVBoxLayout(grpCarregamento);
    auto* formCarregamento = new QFormLayout;
    cmbCarregamentoUF = Combo(u"cmbCarregamentoUF"_s, grpCarregamento);
    PreencherEstados(cmbCarregamentoUF, FDtm->qryCIDADES_UF());
    cmbCarregamentoMunicipio = Combo(u"cmbCarregamentoMunicipio"_s, grpCarregamento);
    cmbCarregamentoMunicipio->setMinimumContentsLength(24);
    formCarregamento->addRow(u"UF *"_s, cmbCarregamentoUF);
    formCarregamento->addRow(u"* Município"_s, cmbCarregamentoMunicipio);
    lc->addLayout(formCarregamento);
    btnCarregamentoIncluir = Botao(u"Incluir"_s, u"btnCarregamentoIncluir"_s, grpCarregamento);
    btnCarregamentoExcluir = Botao(u"Excluir"_s, u"btnCarregamentoExcluir"_s, grpCarregamento);
    lc->addLayout(Botoes({btnCarregamentoIncluir, btnCarregamentoExcluir}));
    grdCarregamento = new TGradeRecordSet(FDtm->tabMDFE_LOCAL_CARREGAMENTO(),
                                          {{u"Município"_s, u"lookCIDADE"_s, {}}, {u"UF"_s, u"ID_UF"_s, {}}},
                                          grpCarregamento);
    grdCarregamento->setObjectName(u"grdCarregamento"_s);
    lc->addWidget(grdCarregamento);
    linha->addWidget(grpCarregamento, 3);

    auto* direita = new QVBoxLayout;
    auto* grpPercurso = new QGroupBox(u"UF´s do Percurso"_s, pagina);
    auto* lp = new QVBoxLayout(grpPercurso);
    auto* formPercurso = new QFormLayout;
    cmbPercursoUF = Combo(u"cmbPercursoUF"_s, grpPercurso);
    PreencherEstados(cmbPercursoUF, FDtm->qryCIDADES_UF());
    formPercurso->addRow(u"UF *"_s, cmbPercursoUF);
    lp->addLayout(formPercurso);
    btnPercursoIncluir = Botao(u"Incluir"_s, u"btnPercursoIncluir"_s, grpPercurso);
    btnPercursoExcluir = Botao(u"Excluir"_s, u"btnPercursoExcluir"_s, grpPercurso);
    lp->addLayout(Botoes({btnPercursoIncluir, btnPercursoExcluir}));
    grdPercurso = new TGradeRecordSet(FDtm->tabMDFE_UF_PERCURSO(), {{u"UF"_s, u"ID_UF"_s, {}}}, grpPercurso);
    grdPercurso->setObjectName(u"grdPercurso"_s);
    lp->addWidget(grdPercurso);
    direita->addWidget(grpPercurso, 1);

    auto* grpDescarregamento = new QGroupBox(u"Local de Descarregamento"_s, pagina);
    auto* formDescarregamento = new QFormLayout(grpDescarregamento);
    cmbUFFinal = Combo(u"cmbUFFinal"_s, grpDescarregamento);
    PreencherEstados(cmbUFFinal, FDtm->qryCIDADES_UF());
    formDescarregamento->addRow(u"UF *"_s, cmbUFFinal);
    direita->addWidget(grpDescarregamento);
    linha->addLayout(direita, 2);
    layout->addLayout(linha, 1);

    // The picker and check-box bindings come from the framework; dates, states, decimals and memos
    // use the bindings of TVinculosMDFE.
    Vincular(cmbTipoEmitente, u"ID_TIPO_EMITENTE"_s);
    Vincular(cmbModalidade, u"ID_MODALIDADE"_s);
    Vincular(std::make_unique<TVinculoDataHora>(dtsDefault(), u"DATAHORA_EMISSAO"_s, edtDataEmissao));
    Vincular(
        std::make_unique<TVinculoDataHora>(dtsDefault(), u"DATAHORA_INICIO_VIAGEM"_s, edtDataInicioViagem));
    Vincular(std::make_unique<TVinculoUF>(dtsDefault(), u"ID_UF_INICIAL"_s, cmbUFInicial));
    Vincular(cmbTipoTransportador, u"ID_TIPO_TRANSPORTADOR"_s);
    Vincular(cmbFormaEmissao, u"ID_FORMA_EMISSAO"_s);
    Vincular(chkCarregaPosterior, u"IND_CARREGA_POSTERIOR"_s);
    Vincular(std::make_unique<TVinculoUF>(dtsDefault(), u"ID_UF_FINAL"_s, cmbUFFinal));
}

// Builds the road-transport page: the vehicle, drivers and owner, then the lists of trailers,
// CIOT, contracting parties, toll vouchers and freight payments, each on its own tab.
void TfrmMDFEcadastro::CriarRodoviario()
{
    auto* pagina = new QWidget(pageDefault);
    pageDefault->addTab(pagina, u"Rodoviário"_s);
    auto* layout = new QVBoxLayout(pagina);
    pageRodoviario = new QTabWidget(pagina);
    pageRodoviario->setObjectName(u"pageRodoviario"_s);
    layout->addWidget(pageRodoviario);

    // --- traction vehicle, drivers, owner ---
    auto* veiculo = new QWidget(pageRodoviario);
    pageRodoviario->addTab(veiculo, u"Veículo de Tração"_s);
    auto* lv = new QVBoxLayout(veiculo);
    auto* topo = new QFormLayout;
    edtRNTRC = Edit(u"edtRNTRC"_s, veiculo, 10);
    edtCodAgendaPorto = Edit(u"edtCodAgendaPorto"_s, veiculo, 20);
    auto* linhaTopo = new QHBoxLayout;
    linhaTopo->addWidget(edtRNTRC);
    linhaTopo->addWidget(new QLabel(u"Código de Agendamento do Porto"_s, veiculo));
    linhaTopo->addWidget(edtCodAgendaPorto);
    topo->addRow(u"RNTRC"_s, linhaTopo);
    lv->addLayout(topo);

    auto* grpVeiculo = new QGroupBox(u"Veículo de Tração"_s, veiculo);
    auto* gv = new QGridLayout(grpVeiculo);
    edtCodigoInterno = Edit(u"edtCodigoInterno"_s, grpVeiculo, 10);
    cmbVeiculoUF = Combo(u"cmbVeiculoUF"_s, grpVeiculo);
    PreencherEstados(cmbVeiculoUF, FDtm->qryCIDADES_UF());
    cmbTipoCarroceria = Combo(u"cmbTipoCarroceria"_s, grpVeiculo, OpcoesCarroceria);
    cmbTipoRodado = Combo(u"cmbTipoRodado"_s, grpVeiculo, OpcoesRodado);
    // Letters and digits only, as the plate is written.
    edtPlaca = Edit(u"edtPlaca"_s, grpVeiculo, 7);
    // The pattern accepts up to seven letters or digits, so any partial plate can be typed;
    // Maiusculas turns the letters to upper case.
    edtPlaca->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[A-Za-z0-9]{0,7}"_s), edtPlaca));
    Maiusculas(edtPlaca);
    edtCapacidadeKG = Edit(u"edtCapacidadeKG"_s, grpVeiculo);
    edtTara = Edit(u"edtTara"_s, grpVeiculo);
    edtCapacidadeM3 = Edit(u"edtCapacidadeM3"_s, grpVeiculo);
    edtRenavam = Edit(u"edtRenavam"_s, grpVeiculo, 15);
    const auto campo = [&](QGridLayout* aGrade, int aLinha, int aColuna, const QString& aRotulo,
                           QWidget* aCampo) {
        auto* rotulo = new QLabel(aRotulo, aCampo->parentWidget());
        rotulo->setBuddy(aCampo);
        aGrade->addWidget(rotulo, aLinha * 2, aColuna);
        aGrade->addWidget(aCampo, aLinha * 2 + 1, aColuna);
    };
    campo(gv, 0, 0, u"Código Interno do Veículo"_s, edtCodigoInterno);
    campo(gv, 0, 1, u"UF*"_s, cmbVeiculoUF);
    campo(gv, 0, 2, u"Tipo de Carroceria*"_s, cmbTipoCarroceria);
    campo(gv, 0, 3, u"Tipo Rodado*"_s, cmbTipoRodado);
    campo(gv, 0, 4, u"Placa*"_s, edtPlaca);
    campo(gv, 1, 0, u"Capacidade(KG)"_s, edtCapacidadeKG);
    campo(gv, 1, 1, u"Tara(KG)*"_s, edtTara);
    campo(gv, 1, 2, u"Capacidade(M3)"_s, edtCapacidadeM3);
    campo(gv, 1, 3, u"RENAVAM"_s, edtRenavam);
    lv->addWidget(grpVeiculo);

    auto* linha = new QHBoxLayout;
    auto* grpCondutores = new QGroupBox(u"Condutores"_s, veiculo);
    auto* lc = new QVBoxLayout(grpCondutores);
    auto* formCondutor = new QFormLayout;
    edtCondutorNome = Edit(u"edtCondutorNome"_s, grpCondutores, 100);
    Maiusculas(edtCondutorNome);
    edtCondutorCPF = Edit(u"edtCondutorCPF"_s, grpCondutores, 14);
    // The mask only shapes what is shown; IncluirCondutor keeps the digits of this box alone.
    VincularMascara(edtCondutorCPF, TMascara::CPF);
    formCondutor->addRow(u"Nome do Condutor*"_s, edtCondutorNome);
    formCondutor->addRow(u"CPF do Condutor*"_s, edtCondutorCPF);
    lc->addLayout(formCondutor);
    btnCondutorIncluir = Botao(u"Incluir"_s, u"btnCondutorIncluir"_s, grpCondutores);
    btnCondutorExcluir = Botao(u"Excluir"_s, u"btnCondutorExcluir"_s, grpCondutores);
    lc->addLayout(Botoes({btnCondutorIncluir, btnCondutorExcluir}));
    grdCondutores = new TGradeRecordSet(
        FDtm->tabMDFE_CONDUTORES(),
        {{u"Nome do Condutor"_s, u"NOME"_s, {}}, {u"CPF do Condutor"_s, u"ID_CPF"_s, {}}}, grpCondutores);
    grdCondutores->setObjectName(u"grdCondutores"_s);
    lc->addWidget(grdCondutores);
    linha->addWidget(grpCondutores, 1);

    auto* grpProprietario = new QGroupBox(u"Proprietário"_s, veiculo);
    auto* fp = new QFormLayout(grpProprietario);
    chkProprietario =
        new QCheckBox(u"O proprietário não é o emitente iniciado no Aplicativo"_s, grpProprietario);
    chkProprietario->setObjectName(u"chkProprietario"_s);
    edtPropRNTRC = Edit(u"edtPropRNTRC"_s, grpProprietario, 10);
    cmbPropUF = Combo(u"cmbPropUF"_s, grpProprietario);
    PreencherEstados(cmbPropUF, FDtm->qryCIDADES_UF());
    edtPropCPFCNPJ = Edit(u"edtPropCPFCNPJ"_s, grpProprietario, 20);
    edtPropIE = Edit(u"edtPropIE"_s, grpProprietario, 20);
    edtPropRazaoSocial = Edit(u"edtPropRazaoSocial"_s, grpProprietario, 100);
    cmbPropTipo = Combo(u"cmbPropTipo"_s, grpProprietario,
                        {{u"TAC Agregado"_s, 0}, {u"TAC Indenpendente"_s, 1}, {u"Outros"_s, 2}});
    fp->addRow(chkProprietario);
    fp->addRow(u"RNTRC*"_s, edtPropRNTRC);
    fp->addRow(u"UF*"_s, cmbPropUF);
    fp->addRow(u"CPF ou CNPJ"_s, edtPropCPFCNPJ);
    fp->addRow(u"IE"_s, edtPropIE);
    fp->addRow(u"Razão Social"_s, edtPropRazaoSocial);
    fp->addRow(u"Tipo de Proprietário"_s, cmbPropTipo);
    linha->addWidget(grpProprietario, 1);
    lv->addLayout(linha, 1);

    Vincular(edtRNTRC, u"VEICULO_RNTRC"_s);
    Vincular(edtCodAgendaPorto, u"VEICULO_COD_AGENDA_PORT"_s);
    Vincular(edtCodigoInterno, u"VEICULO_CODIGO_INTERNO"_s);
    Vincular(std::make_unique<TVinculoUF>(dtsDefault(), u"VEICULO_UF"_s, cmbVeiculoUF));
    Vincular(cmbTipoCarroceria, u"VEICULO_TIPO_CARROCERIA"_s);
    Vincular(cmbTipoRodado, u"VEICULO_TIPO_RODADO"_s);
    Vincular(edtPlaca, u"VEICULO_PLACA"_s);
    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"VEICULO_CAPACIDADE_KG"_s, edtCapacidadeKG));
    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"VEICULO_TARA"_s, edtTara));
    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"VEICULO_CAPACIDADE_M3"_s, edtCapacidadeM3));
    Vincular(edtRenavam, u"VEICULO_RENAVAN"_s);
    Vincular(chkProprietario, u"EMI_N_PROP"_s);
    Vincular(edtPropRNTRC, u"EMI_N_PROP_RNTRC"_s);
    Vincular(std::make_unique<TVinculoUF>(dtsDefault(), u"EMI_N_PROP_UF"_s, cmbPropUF));
    Vincular(edtPropCPFCNPJ, u"EMI_N_PROP_CPF_CNPJ"_s);
    Vincular(edtPropIE, u"EMI_N_PROP_IE"_s);
    Vincular(edtPropRazaoSocial, u"EMI_N_PROP_RZSOCIAL"_s);
    Vincular(cmbPropTipo, u"EMI_N_PROP_TIPO"_s);

    // --- trailers ---
    auto* reboque = new QWidget(pageRodoviario);
    pageRodoviario->addTab(reboque, u"Reboque"_s);
    auto* lr = new QVBoxLayout(reboque);
    auto* grpReboque = new QGroupBox(u"Informações dos Verículos(3 no máximo)"_s, reboque);
    auto* lgr = new QVBoxLayout(grpReboque);
    btnReboqueIncluir = Botao(u"Incluir"_s, u"btnReboqueIncluir"_s, grpReboque);
    btnReboqueAlterar = Botao(u"Alterar"_s, u"btnReboqueAlterar"_s, grpReboque);
    btnReboqueExcluir = Botao(u"Excluir"_s, u"btnReboqueExcluir"_s, grpReboque);
    lgr->addLayout(Botoes({btnReboqueIncluir, btnReboqueAlterar, btnReboqueExcluir}));
    grdReboque = new TGradeRecordSet(FDtm->tabMDFE_REBOQUE(),
                                     {{u"Código Interno"_s, u"INTT"_s, {}},
                                      {u"Placa"_s, u"PLACA"_s, {}},
                                      {u"Renavam"_s, u"RENAVAN"_s, {}}},
                                     grpReboque);
    grdReboque->setObjectName(u"grdReboque"_s);
    lgr->addWidget(grdReboque);
    lr->addWidget(grpReboque);

    // --- CIOT ---
    auto* ciot = new QWidget(pageRodoviario);
    pageRodoviario->addTab(ciot, u"CIOT"_s);
    auto* lci = new QVBoxLayout(ciot);
    auto* grpCIOT = new QGroupBox(u"Código Identificador da Operação de Transporte"_s, ciot);
    auto* lgc = new QVBoxLayout(grpCIOT);
    auto* fc = new QFormLayout;
    edtCIOT = Edit(u"edtCIOT"_s, grpCIOT, 12);
    edtCIOTDocumento = Edit(u"edtCIOTDocumento"_s, grpCIOT, 18);
    rbCIOTCPF = new QRadioButton(u"CPF"_s, grpCIOT);
    rbCIOTCPF->setObjectName(u"rbCIOTCPF"_s);
    rbCIOTCNPJ = new QRadioButton(u"CNPJ"_s, grpCIOT);
    rbCIOTCNPJ->setObjectName(u"rbCIOTCNPJ"_s);
    // The CPF button starts checked, matching the CPF mask set next; CIOTDocumento swaps the mask
    // when the other button is chosen.
    rbCIOTCPF->setChecked(true);
    VincularMascara(edtCIOTDocumento, TMascara::CPF);
    auto* linhaDoc = new QHBoxLayout;
    linhaDoc->addWidget(edtCIOTDocumento, 1);
    linhaDoc->addWidget(rbCIOTCPF);
    linhaDoc->addWidget(rbCIOTCNPJ);
    fc->addRow(u"CIOT"_s, edtCIOT);
    fc->addRow(u"Documento do responsável pela geração do CIOT*"_s, linhaDoc);
    lgc->addLayout(fc);
    btnCIOTIncluir = Botao(u"Incluir"_s, u"btnCIOTIncluir"_s, grpCIOT);
    btnCIOTExcluir = Botao(u"Excluir"_s, u"btnCIOTExcluir"_s, grpCIOT);
    lgc->addLayout(Botoes({btnCIOTIncluir, btnCIOTExcluir}));
    grdCIOT = new TGradeRecordSet(
        FDtm->tabMDFE_CIOT(),
        {{u"CIOT"_s, u"CIOT"_s, {}}, {u"Documento do responsável pela geração do CIOT"_s, u"CNPJ"_s, {}}},
        grpCIOT);
    grdCIOT->setObjectName(u"grdCIOT"_s);
    lgc->addWidget(grdCIOT);
    lci->addWidget(grpCIOT);

    // --- contracting parties ---
    auto* contratantes = new QWidget(pageRodoviario);
    pageRodoviario->addTab(contratantes, u"Contratantes"_s);
    auto* lct = new QVBoxLayout(contratantes);
    auto* grpContratante = new QGroupBox(u"Contratantes do Serviço de Transporte"_s, contratantes);
    auto* lgct = new QVBoxLayout(grpContratante);
    btnContratanteIncluir = Botao(u"Incluir"_s, u"btnContratanteIncluir"_s, grpContratante);
    btnContratanteAlterar = Botao(u"Alterar"_s, u"btnContratanteAlterar"_s, grpContratante);
    btnContratanteExcluir = Botao(u"Excluir"_s, u"btnContratanteExcluir"_s, grpContratante);
    lgct->addLayout(Botoes({btnContratanteIncluir, btnContratanteAlterar, btnContratanteExcluir}));
    // Documento formats a CPF or CNPJ and Valor the global amount; the other columns are shown as
    // stored.
    grdContratantes = new TGradeRecordSet(FDtm->tabMDFE_CONTRATANTES(),
                                          {{u"CPF / CNPJ / Identificação"_s, u"CNPJ"_s, Documento},
                                           {u"Razão Social / Nome"_s, u"XNOME"_s, {}},
                                           {u"Número do Contrato"_s, u"NRO_CONTRATO"_s, {}},
                                           {u"Valor Global"_s, u"V_CONTRATO_GLOBAL"_s, Valor}},
                                          grpContratante);
    grdContratantes->setObjectName(u"grdContratantes"_s);
    lgct->addWidget(grdContratantes);
    lct->addWidget(grpContratante);

    // --- toll vouchers ---
    auto* vale = new QWidget(pageRodoviario);
    pageRodoviario->addTab(vale, u"Vale Pedágio"_s);
    auto* lva = new QVBoxLayout(vale);
    auto* grpVale = new QGroupBox(u"Informações do Vale Pedágio"_s, vale);
    auto* lgv = new QVBoxLayout(grpVale);
    auto* fcv = new QFormLayout;
    cmbCategoriaVeicular = Combo(u"cmbCategoriaVeicular"_s, grpVale, OpcoesCategoriaVeicular);
    fcv->addRow(u"Categoria de Combinação Veicular"_s, cmbCategoriaVeicular);
    lgv->addLayout(fcv);
    btnValePedagioIncluir = Botao(u"Incluir"_s, u"btnValePedagioIncluir"_s, grpVale);
    btnValePedagioAlterar = Botao(u"Alterar"_s, u"btnValePedagioAlterar"_s, grpVale);
    btnValePedagioExcluir = Botao(u"Excluir"_s, u"btnValePedagioExcluir"_s, grpVale);
    lgv->addLayout(Botoes({btnValePedagioIncluir, btnValePedagioAlterar, btnValePedagioExcluir}));
    grdValePedagio = new TGradeRecordSet(
        FDtm->tabMDFE_VALEPEDAGIO(),
        {{u"CNPJ Fornecedor"_s, u"CNPJFORN"_s, {}},
         {u"CPF/CNPJ responsável pelo pagamento"_s, u"CNPJPG"_s, {}},
         {u"Número Comprovante"_s, u"NCOMPRA"_s, {}},
         {u"Tipo"_s, u"TP_VALE_PED"_s,
          [](const QVariant& aCodigo) {
              // Only codes "01" and "04" have a label; any other code is shown as it is stored.
              return Rotulo({{u"TAG"_s, u"01"_s}, {u"Leitura de placa"_s, u"04"_s}}, aCodigo);
          }},
         {u"Valor"_s, u"VALOR"_s, Valor}},
        grpVale);
    grdValePedagio->setObjectName(u"grdValePedagio"_s);
    // The payer's long caption whole (the list holds a few vouchers).
    grdValePedagio->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lgv->addWidget(grdValePedagio);
    lva->addWidget(grpVale);
    Vincular(cmbCategoriaVeicular, u"VALEPED_CATEG_COMB_VEIC"_s);

    // --- payment of the freight ---
    auto* pagamento = new QWidget(pageRodoviario);
    pageRodoviario->addTab(pagamento, u"Pagamento do Frete"_s);
    auto* lpg = new QVBoxLayout(pagamento);
    auto* grpPagamento = new QGroupBox(u"Informações do Pagamento do Contrato"_s, pagamento);
    auto* lgp = new QVBoxLayout(grpPagamento);
    btnPagamentoIncluir = Botao(u"Incluir"_s, u"btnPagamentoIncluir"_s, grpPagamento);
    btnPagamentoAlterar = Botao(u"Alterar"_s, u"btnPagamentoAlterar"_s, grpPagamento);
    btnPagamentoExcluir = Botao(u"Excluir"_s, u"btnPagamentoExcluir"_s, grpPagamento);
    lgp->addLayout(Botoes({btnPagamentoIncluir, btnPagamentoAlterar, btnPagamentoExcluir}));
    // The payment list is built by the payment window's class, so both windows show payments the
    // same way.
    grdPagamentos = TfrmMDFEpagamentoCADASTRO::ListaPagamentos(FDtm->tabMDFE_PAG(), grpPagamento);
    grdPagamentos->setObjectName(u"grdPagamentos"_s);
    lgp->addWidget(grdPagamentos);
    lpg->addWidget(grpPagamento);
}

// Builds the page of the predominant product and of the single-document load, whose loading and
// unloading points are located either by CEP or by latitude and longitude.
void TfrmMDFEcadastro::CriarProdutoPredominante()
{
    auto* pagina = new QWidget(pageDefault);
    pagina->setObjectName(u"tabProdutoPredominante"_s);
    pageDefault->addTab(pagina, u"Produto Predominante"_s);
    auto* layout = new QVBoxLayout(pagina);

    auto* grpProduto = new QGroupBox(u"Produto Predominante"_s, pagina);
    auto* fp = new QFormLayout(grpProduto);
    cmbTipoCarga = Combo(u"cmbTipoCarga"_s, grpProduto, OpcoesTipoCarga);
    edtDescricaoProduto = Edit(u"edtDescricaoProduto"_s, grpProduto, 120);
    Maiusculas(edtDescricaoProduto);
    edtGTIN = Edit(u"edtGTIN"_s, grpProduto, 14);
    chkSemGTIN = new QCheckBox(u"Sem GTIN"_s, grpProduto);
    chkSemGTIN->setObjectName(u"chkSemGTIN"_s);
    auto* linhaGTIN = new QHBoxLayout;
    linhaGTIN->addWidget(edtGTIN, 1);
    linhaGTIN->addWidget(chkSemGTIN);
    edtNCM = Edit(u"edtNCM"_s, grpProduto, 12);
    fp->addRow(u"Tipo de Carga"_s, cmbTipoCarga);
    fp->addRow(u"Descrição do Produto"_s, edtDescricaoProduto);
    fp->addRow(u"GTIN"_s, linhaGTIN);
    fp->addRow(u"NCM"_s, edtNCM);
    layout->addWidget(grpProduto);

    grpLotacao = new QGroupBox(u"Carga Lotação (um único documento transportado)"_s, pagina);
    auto* ll = new QVBoxLayout(grpLotacao);
    chkLotacao = new QCheckBox(u"Informar locais de carregamento e descarregamento"_s, grpLotacao);
    chkLotacao->setObjectName(u"chkLotacao"_s);
    ll->addWidget(chkLotacao);
    auto* linha = new QHBoxLayout;
    // Builds one point of the load and binds it to the columns named from aSufixo. Traced:
    // "Carrega" gives the base "LOTACAO_CARREGA_", so the columns are LOTACAO_CARREGA_TIPO,
    // LOTACAO_CARREGA_CEP, LOTACAO_CARREGA_LATITUDE and LOTACAO_CARREGA_LONGITUDE.
    const auto ponto = [&](TPontoLotacao& aPonto, const QString& aTitulo, const QString& aSufixo) {
        aPonto.grp = new QGroupBox(aTitulo, grpLotacao);
        auto* f = new QFormLayout(aPonto.grp);
        aPonto.rbCEP = new QRadioButton(u"CEP"_s, aPonto.grp);
        aPonto.rbCEP->setObjectName(u"rbCEP"_s + aSufixo);
        aPonto.rbCoordenadas = new QRadioButton(u"Latitude e Longitude"_s, aPonto.grp);
        aPonto.rbCoordenadas->setObjectName(u"rbCoordenadas"_s + aSufixo);
        auto* escolha = new QHBoxLayout;
        escolha->addWidget(aPonto.rbCEP);
        escolha->addWidget(aPonto.rbCoordenadas);
        escolha->addStretch(1);
        aPonto.edtCEP = Edit(u"edtCEP"_s + aSufixo, aPonto.grp, 9);
        VincularMascara(aPonto.edtCEP, TMascara::CEP);
        aPonto.edtLatitude = Edit(u"edtLatitude"_s + aSufixo, aPonto.grp, 12);
        aPonto.edtLongitude = Edit(u"edtLongitude"_s + aSufixo, aPonto.grp, 13);
        f->addRow(escolha);
        f->addRow(u"CEP"_s, aPonto.edtCEP);
        f->addRow(u"Latitude"_s, aPonto.edtLatitude);
        f->addRow(u"Longitude"_s, aPonto.edtLongitude);
        linha->addWidget(aPonto.grp, 1);
        // The object names keep the suffix as written ("edtCEPCarrega"), while the column names
        // take it in upper case.
        const QString base = u"LOTACAO_"_s + aSufixo.toUpper() + u"_"_s;
        Vincular(std::make_unique<TVinculoEscolha>(dtsDefault(), base + u"TIPO"_s, aPonto.rbCEP,
                                                   aPonto.rbCoordenadas));
        Vincular(std::make_unique<TVinculoDigitos>(dtsDefault(), base + u"CEP"_s, aPonto.edtCEP));
        Vincular(
            std::make_unique<TVinculoDecimal>(dtsDefault(), base + u"LATITUDE"_s, aPonto.edtLatitude, 6));
        Vincular(
            std::make_unique<TVinculoDecimal>(dtsDefault(), base + u"LONGITUDE"_s, aPonto.edtLongitude, 6));
        // aPonto refers to the member pontoCarrega or pontoDescarrega, so the reference kept by
        // the handler lives as long as the window.
        connect(aPonto.rbCEP, &QRadioButton::clicked, this,
                [this, &aPonto, base] { FormaPonto(aPonto, base, 0); });
        connect(aPonto.rbCoordenadas, &QRadioButton::clicked, this,
                [this, &aPonto, base] { FormaPonto(aPonto, base, 1); });
    };
    ponto(pontoCarrega, u"Local de Carregamento"_s, u"Carrega"_s);
    ponto(pontoDescarrega, u"Local de Descarregamento"_s, u"Descarrega"_s);
    ll->addLayout(linha);
    layout->addWidget(grpLotacao);
    layout->addStretch(1);

    Vincular(cmbTipoCarga, u"PROD_PRED_TP_CARGA"_s);
    Vincular(edtDescricaoProduto, u"PROD_PRED_XPROD"_s);
    Vincular(edtGTIN, u"PROD_PRED_CEAN"_s);
    // Kept as its digits; eight are shown in the NCM form.
    Vincular(
        std::make_unique<TVinculoDigitos>(dtsDefault(), u"PROD_PRED_NCM"_s, edtNCM, [](const QString& aNCM) {
            // Eight digits are shown in NCM form; any other length is shown as its digits.
            return aNCM.size() == 8 ? TfrmDefault::TFieldGetNCMFormat(aNCM) : aNCM;
        }));
    Vincular(chkLotacao, u"LOTACAO"_s);
}

// Builds the page of unloading municipalities and the CT-e and NF-e pages, whose lists hold the
// documents of the chosen unloading municipality.
void TfrmMDFEcadastro::CriarDocumentos()
{
    auto* pagina = new QWidget(pageDefault);
    pageDefault->addTab(pagina, u"Informações dos Documentos"_s);
    auto* layout = new QVBoxLayout(pagina);
    pageDocumentos = new QTabWidget(pagina);
    pageDocumentos->setObjectName(u"pageDocumentos"_s);
    layout->addWidget(pageDocumentos);

    tabDescarregamento = new QWidget(pageDocumentos);
    pageDocumentos->addTab(tabDescarregamento, u"Municípios de Descarregamento"_s);
    auto* ld = new QVBoxLayout(tabDescarregamento);
    auto* fd = new QFormLayout;
    cmbDescarregamentoUF = Combo(u"cmbDescarregamentoUF"_s, tabDescarregamento);
    PreencherEstados(cmbDescarregamentoUF, FDtm->qryCIDADES_UF());
    // The unloading state is only shown here: LerMunicipiosDescarregamento copies it from
    // cmbUFFinal.
    cmbDescarregamentoUF->setEnabled(false);
    cmbDescarregamentoMunicipio = Combo(u"cmbDescarregamentoMunicipio"_s, tabDescarregamento);
    cmbDescarregamentoMunicipio->setMinimumContentsLength(30);
    fd->addRow(u"UF*"_s, cmbDescarregamentoUF);
    fd->addRow(u"Município*"_s, cmbDescarregamentoMunicipio);
    ld->addLayout(fd);
    auto* grp = new QGroupBox(u"(1000 no Máximo)"_s, tabDescarregamento);
    auto* lg = new QVBoxLayout(grp);
    btnDescarregamentoIncluir = Botao(u"Incluir"_s, u"btnDescarregamentoIncluir"_s, grp);
    btnDescarregamentoExcluir = Botao(u"Excluir"_s, u"btnDescarregamentoExcluir"_s, grp);
    lg->addLayout(Botoes({btnDescarregamentoIncluir, btnDescarregamentoExcluir}));
    grdDescarregamento =
        new TGradeRecordSet(FDtm->tabMDFE_LOCAL_DESCARREGAMENTO(),
                            {{u"UF"_s, u"ID_CIDADES_UF"_s, {}}, {u"Município"_s, u"lookCIDADE"_s, {}}}, grp);
    grdDescarregamento->setObjectName(u"grdDescarregamento"_s);
    lg->addWidget(grdDescarregamento);
    ld->addWidget(grp, 1);

    tabCTe = new QWidget(pageDocumentos);
    pageDocumentos->addTab(tabCTe, u"Conhecimento de Transporte Eletrônico"_s);
    // The returned page is kept in pagCTe or pagNFe; Conectar and the rule methods reach it again
    // through Pagina.
    pagCTe = CriarPaginaDocumento(tabCTe, true);
    tabNFe = new QWidget(pageDocumentos);
    pageDocumentos->addTab(tabNFe, u"Nota Fiscal Eletrônica"_s);
    pagNFe = CriarPaginaDocumento(tabNFe, false);
}

// aCTe chooses the suffix of the object names, the tooltip, the box title and, through Documentos,
// the list the page shows.
TfrmMDFEcadastro::TPaginaDocumento TfrmMDFEcadastro::CriarPaginaDocumento(QWidget* aPagina, bool aCTe)
{
    const QString sufixo = aCTe ? u"CTe"_s : u"NFe"_s;
    TPaginaDocumento p;
    auto* layout = new QVBoxLayout(aPagina);
    auto* form = new QFormLayout;
    p.cmbUF = Combo(u"cmbUF"_s + sufixo, aPagina);
    PreencherEstados(p.cmbUF, FDtm->qryCIDADES_UF());
    p.cmbUF->setEnabled(false);
    p.cmbMunicipio = Combo(u"cmbMunicipio"_s + sufixo, aPagina);
    p.cmbMunicipio->setMinimumContentsLength(30);
    form->addRow(u"UF *"_s, p.cmbUF);
    form->addRow(u"Município"_s, p.cmbMunicipio);
    // The quick entry: a barcode reader (or the keyboard) in the key field,
    // the XML files, or a pasted list of keys.
    p.edtChave = Edit(u"edtChave"_s + sufixo, aPagina, 60);
    p.edtChave->setPlaceholderText(u"Leia o código de barras ou digite a chave e tecle Enter"_s);
    // The mask only shapes the box; the handlers count or extract the key's letters and digits,
    // not its separators.
    VincularMascara(p.edtChave, TMascara::CHAVE);
    p.btnImportarXML = Botao(u"Importar XML..."_s, u"btnImportarXML"_s + sufixo, aPagina);
    p.btnImportarXML->setToolTip(aCTe ? u"Inclui os CT-e dos arquivos XML escolhidos"_s
                                      : u"Inclui as NF-e dos arquivos XML escolhidos"_s);
    p.btnColarChaves = Botao(u"Colar chaves"_s, u"btnColarChaves"_s + sufixo, aPagina);
    p.btnColarChaves->setToolTip(u"Inclui as chaves copiadas (uma por linha)"_s);
    auto* linhaChave = new QHBoxLayout;
    linhaChave->addWidget(p.edtChave, 1);
    linhaChave->addWidget(p.btnImportarXML);
    linhaChave->addWidget(p.btnColarChaves);
    form->addRow(u"Chave de Acesso"_s, linhaChave);
    layout->addLayout(form);

    auto* grp = new QGroupBox(aCTe ? u"CT-e (20000 no Máximo)"_s : u"NF-e (20000 no Máximo)"_s, aPagina);
    auto* lg = new QVBoxLayout(grp);
    p.btnIncluir = Botao(u"Incluir"_s, u"btnIncluir"_s + sufixo, grp);
    p.btnAlterar = Botao(u"Alterar"_s, u"btnAlterar"_s + sufixo, grp);
    p.btnExcluir = Botao(u"Excluir"_s, u"btnExcluir"_s + sufixo, grp);
    p.lblQuantidade = new QLabel(grp);
    p.lblQuantidade->setObjectName(u"lblQuantidade"_s + sufixo);
    auto* botoes = Botoes({p.btnIncluir, p.btnAlterar, p.btnExcluir});
    botoes->addWidget(p.lblQuantidade);
    lg->addLayout(botoes);
    // The list shows the documents of the current unloading row; lblQuantidade, filled in
    // AtualizarBotoes, counts them.
    p.grd = new TGradeRecordSet(
        Documentos(aCTe),
        {{u"Chave de Acesso"_s, u"ID_CHAVE"_s, {}}, {u"Município de descarregamento"_s, u"lookCIDADE"_s, {}}},
        grp);
    p.grd->setObjectName(u"grd"_s + sufixo);
    lg->addWidget(p.grd);
    layout->addWidget(grp, 1);
    return p;
}

void TfrmMDFEcadastro::CriarSeguros()
{
    auto* pagina = new QWidget(pageDefault);
    pageDefault->addTab(pagina, u"Informações de Seguro da Carga"_s);
    auto* layout = new QVBoxLayout(pagina);
    auto* grp = new QGroupBox(u"Lista de Seguros da Carga"_s, pagina);
    auto* lg = new QVBoxLayout(grp);
    btnSeguroIncluir = Botao(u"Incluir"_s, u"btnSeguroIncluir"_s, grp);
    btnSeguroAlterar = Botao(u"Alterar"_s, u"btnSeguroAlterar"_s, grp);
    btnSeguroExcluir = Botao(u"Excluir"_s, u"btnSeguroExcluir"_s, grp);
    lg->addLayout(Botoes({btnSeguroIncluir, btnSeguroAlterar, btnSeguroExcluir}));
    grdSeguros = new TGradeRecordSet(
        FDtm->tabMDFE_SEGUROS(), {{u"Nome da Seguradora"_s, u"NOME"_s, {}}, {u"CNPJ"_s, u"CNPJ"_s, {}}}, grp);
    grdSeguros->setObjectName(u"grdSeguros"_s);
    lg->addWidget(grdSeguros);
    layout->addWidget(grp);
}

// Builds the totals page: the value, the weight and its unit, plus the lists of seals and of
// parties authorised to download the XML.
void TfrmMDFEcadastro::CriarTotalizadores()
{
    auto* pagina = new QWidget(pageDefault);
    pageDefault->addTab(pagina, u"Totalizadores"_s);
    auto* layout = new QVBoxLayout(pagina);
    auto* grpTotais = new QGroupBox(u"Totais de Fornecimentos"_s, pagina);
    auto* ft = new QFormLayout(grpTotais);
    edtValorTotal = Edit(u"edtValorTotal"_s, grpTotais);
    // The tax administration takes the weight in kilograms or tonnes only.
    cmbUnidade = Combo(u"cmbUnidade"_s, grpTotais, {{u"KG"_s, 1}, {u"TON"_s, 2}});
    edtPesoBruto = Edit(u"edtPesoBruto"_s, grpTotais);
    ft->addRow(u"Valor total da mercadoria transportada*"_s, edtValorTotal);
    ft->addRow(u"Código da unidade de medida do Peso Bruto da Carga / Marcadoria Transportada*"_s,
               cmbUnidade);
    ft->addRow(u"Peso Bruto Total da Carga / Mercadoria Transportada*"_s, edtPesoBruto);
    ft->setRowWrapPolicy(QFormLayout::WrapLongRows);
    layout->addWidget(grpTotais);

    auto* linha = new QHBoxLayout;
    auto* grpLacres = new QGroupBox(u"Lacres"_s, pagina);
    auto* ll = new QVBoxLayout(grpLacres);
    auto* fl = new QFormLayout;
    edtLacre = Edit(u"edtLacre"_s, grpLacres, 50);
    fl->addRow(u"Nº Lacre"_s, edtLacre);
    ll->addLayout(fl);
    btnLacreIncluir = Botao(u"Incluir"_s, u"btnLacreIncluir"_s, grpLacres);
    btnLacreExcluir = Botao(u"Excluir"_s, u"btnLacreExcluir"_s, grpLacres);
    ll->addLayout(Botoes({btnLacreIncluir, btnLacreExcluir}));
    grdLacres = new TGradeRecordSet(FDtm->tabMDFE_LACRE(), {{u"Lacre"_s, u"LACRE"_s, {}}}, grpLacres);
    grdLacres->setObjectName(u"grdLacres"_s);
    ll->addWidget(grdLacres);
    linha->addWidget(grpLacres);

    auto* grpAut = new QGroupBox(u"Autorizado para Download do XML do MDF-e"_s, pagina);
    auto* la = new QVBoxLayout(grpAut);
    auto* fa = new QFormLayout;
    edtAutDownload = Edit(u"edtAutDownload"_s, grpAut, 20);
    fa->addRow(u"CPF ou CNPJ"_s, edtAutDownload);
    la->addLayout(fa);
    btnAutDownloadIncluir = Botao(u"Incluir"_s, u"btnAutDownloadIncluir"_s, grpAut);
    btnAutDownloadExcluir = Botao(u"Excluir"_s, u"btnAutDownloadExcluir"_s, grpAut);
    la->addLayout(Botoes({btnAutDownloadIncluir, btnAutDownloadExcluir}));
    grdAutDownload = new TGradeRecordSet(FDtm->tabMDFE_AUT_DOWNLOAD(),
                                         {{u"Número do CPF ou CNPJ"_s, u"N_DOC"_s, {}}}, grpAut);
    grdAutDownload->setObjectName(u"grdAutDownload"_s);
    la->addWidget(grdAutDownload);
    linha->addWidget(grpAut);
    layout->addLayout(linha, 1);

    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"TOTF_VLR_TOT_MERCADORIA"_s, edtValorTotal));
    Vincular(cmbUnidade, u"TOTF_COD_UNIDADE"_s);
    Vincular(std::make_unique<TVinculoDecimal>(dtsDefault(), u"TOTF_PES_BRUTO"_s, edtPesoBruto));
}

void TfrmMDFEcadastro::CriarAdicionais()
{
    auto* pagina = new QWidget(pageDefault);
    pageDefault->addTab(pagina, u"Informações Adicionais"_s);
    auto* layout = new QVBoxLayout(pagina);
    memContribuinte = new QPlainTextEdit(pagina);
    memContribuinte->setObjectName(u"memContribuinte"_s);
    // Tab moves to the next field instead of typing a tab into the text.
    memContribuinte->setTabChangesFocus(true);
    memFisco = new QPlainTextEdit(pagina);
    memFisco->setObjectName(u"memFisco"_s);
    memFisco->setTabChangesFocus(true);
    auto* rotuloContribuinte = new QLabel(u"Informações adocionais de interesse do contribuinte"_s, pagina);
    rotuloContribuinte->setBuddy(memContribuinte);
    auto* rotuloFisco = new QLabel(u"Informações adocionais de interesse do fisco"_s, pagina);
    rotuloFisco->setBuddy(memFisco);
    layout->addWidget(rotuloContribuinte);
    layout->addWidget(memContribuinte, 1);
    layout->addWidget(rotuloFisco);
    layout->addWidget(memFisco, 1);
    Vincular(std::make_unique<TVinculoMemo>(dtsDefault(), u"INF_ADIC_CONTRIBUINTE"_s, memContribuinte));
    Vincular(std::make_unique<TVinculoMemo>(dtsDefault(), u"INF_ADIC_FISCO"_s, memFisco));
}

// ------------------------------------------------------------------ wiring

void TfrmMDFEcadastro::Conectar()
{
    // Every button's body is passed to TErroGeral::ExecutarProtegido instead of being called
    // directly from the click, so an exception it throws, such as EKarvoDataException, goes there.
    const auto acao = [this](QPushButton* aBotao, std::function<void()> aCorpo) {
        connect(aBotao, &QPushButton::clicked, this,
                [aCorpo = std::move(aCorpo)] { TErroGeral::ExecutarProtegido(aCorpo); });
    };
    acao(btnCarregamentoIncluir, [this] { IncluirCarregamento(); });
    // The second argument puts the manifest in edit before the deletion; seals, download
    // authorisations and insurance pass false and delete without it.
    acao(btnCarregamentoExcluir, [this] { Excluir(FDtm->tabMDFE_LOCAL_CARREGAMENTO(), true); });
    acao(btnPercursoIncluir, [this] { IncluirPercurso(); });
    acao(btnPercursoExcluir, [this] { Excluir(FDtm->tabMDFE_UF_PERCURSO(), true); });
    acao(btnDescarregamentoIncluir, [this] { IncluirDescarregamento(); });
    acao(btnDescarregamentoExcluir, [this] { Excluir(FDtm->tabMDFE_LOCAL_DESCARREGAMENTO(), true); });
    acao(btnCondutorIncluir, [this] { IncluirCondutor(); });
    acao(btnCondutorExcluir, [this] { Excluir(FDtm->tabMDFE_CONDUTORES(), true); });
    acao(btnCIOTIncluir, [this] { IncluirCIOT(); });
    acao(btnCIOTExcluir, [this] { Excluir(FDtm->tabMDFE_CIOT(), true); });
    acao(btnContratanteIncluir, [this] {
        // A manifest being inserted is stored first; the child window opens only if the manifest
        // is then browsed or edited, so a store that failed opens nothing.
        ArmazenarManifesto();
        if (ManifestoEditavel())
            TfrmMDFEcontratanteCADASTRO::Novo(FDtm);
    });
    acao(btnContratanteAlterar, [this] { TfrmMDFEcontratanteCADASTRO::Alterar(FDtm); });
    acao(btnContratanteExcluir, [this] { Excluir(FDtm->tabMDFE_CONTRATANTES(), true); });
    acao(btnPagamentoIncluir, [this] {
        ArmazenarManifesto();
        if (ManifestoEditavel())
            TfrmMDFEpagamentoCADASTRO::Novo(FDtm);
    });
    acao(btnPagamentoAlterar, [this] { TfrmMDFEpagamentoCADASTRO::Alterar(FDtm); });
    acao(btnPagamentoExcluir, [this] { Excluir(FDtm->tabMDFE_PAG(), true); });
    acao(btnLacreIncluir, [this] { IncluirLacre(); });
    acao(btnLacreExcluir, [this] { Excluir(FDtm->tabMDFE_LACRE(), false); });
    acao(btnAutDownloadIncluir, [this] { IncluirAutDownload(); });
    acao(btnAutDownloadExcluir, [this] { Excluir(FDtm->tabMDFE_AUT_DOWNLOAD(), false); });

    acao(btnReboqueIncluir, [this] {
        ArmazenarManifesto();
        TfrmMDFEreboqueCADASTRO::Novo(FDtm);
    });
    acao(btnReboqueAlterar, [this] { TfrmMDFEreboqueCADASTRO::Alterar(FDtm); });
    acao(btnReboqueExcluir, [this] { Excluir(FDtm->tabMDFE_REBOQUE(), true); });
    acao(btnValePedagioIncluir, [this] {
        ArmazenarManifesto();
        if (ManifestoEditavel())
            TfrmMDFEvalepedagioCADASTRO::Novo(FDtm);
    });
    acao(btnValePedagioAlterar, [this] {
        ArmazenarManifesto();
        if (ManifestoEditavel())
            TfrmMDFEvalepedagioCADASTRO::Alterar(FDtm);
    });
    acao(btnValePedagioExcluir, [this] { Excluir(FDtm->tabMDFE_VALEPEDAGIO(), true); });
    acao(btnSeguroIncluir, [this] {
        ArmazenarManifesto();
        if (ManifestoEditavel())
            TfrmMDFEsegurosCADASTRO::Novo(FDtm);
    });
    acao(btnSeguroAlterar, [this] {
        ArmazenarManifesto();
        if (ManifestoEditavel())
            TfrmMDFEsegurosCADASTRO::Alterar(FDtm);
    });
    acao(btnSeguroExcluir, [this] { Excluir(FDtm->tabMDFE_SEGUROS(), false); });

    // Both document pages get the same handlers; cte picks the page, its list and its document
    // kind.
    for (const bool cte : {true, false}) {
        TPaginaDocumento& p = Pagina(cte);
        acao(p.btnIncluir, [this, cte] { IncluirDocumento(cte); });
        acao(p.btnAlterar, [this, cte] {
            if (cte)
                TfrmMDFEcteCADASTRO::Alterar(FDtm);
            else
                TfrmMDFEnfeCADASTRO::Alterar(FDtm);
        });
        acao(p.btnExcluir, [this, cte] { Excluir(Documentos(cte), true); });
        acao(p.btnImportarXML, [this, cte] {
            const QStringList arquivos =
                QFileDialog::getOpenFileNames(this, cte ? u"Importar CT-e"_s : u"Importar NF-e"_s, QString(),
                                              u"Documentos fiscais (*.xml *.XML);;Todos os arquivos (*)"_s);
            if (!arquivos.isEmpty())
                ImportarArquivos(arquivos, cte);
        });
        acao(p.btnColarChaves, [this, cte] { AdicionarChaves(QApplication::clipboard()->text(), cte); });
        connect(p.edtChave, &QLineEdit::textChanged, this, [this, cte] {
            // Only letters and digits count, so a key typed with dots or spaces fires once it
            // holds 44 of them, and a barcode reading fires as its last digit arrives.
            if (TFormatacao::SomenteAlfanumericos(Pagina(cte).edtChave->text()).size() >= 44)
                TErroGeral::ExecutarProtegido([this, cte] { ChaveDigitada(cte); });
        });
        // FAtualizando is set while the pickers are refilled or synchronised, so only a
        // municipality the clerk picks moves the unloading list.
        connect(p.cmbMunicipio, &QComboBox::currentIndexChanged, this, [this, cte](int aIndice) {
            if (FAtualizando || aIndice < 0)
                return;
            TErroGeral::ExecutarProtegido([this, cte, aIndice] {
                // The item's data is the unloading row's index, set by
                // PreencherMunicipiosDocumento; moving there shows that municipality's documents.
                FDtm->tabMDFE_LOCAL_DESCARREGAMENTO()->MoverPara(
                    Pagina(cte).cmbMunicipio->itemData(aIndice).toInt());
            });
        });
    }

    connect(chkProprietario, &QCheckBox::toggled, this, [this] { RegraProprietario(); });
    connect(chkCarregaPosterior, &QCheckBox::toggled, this, [this] { RegraCarregaPosterior(); });
    connect(chkLotacao, &QCheckBox::toggled, this, [this] { RegraLotacao(); });
    // clicked fires only on a click, not when RegraSemGTIN sets the box, so the rule does not
    // empty the GTIN the row holds.
    connect(chkSemGTIN, &QCheckBox::clicked, this, [this](bool aMarcado) {
        // Ticked: the box holds "SEM GTIN"; unticked: it is emptied.
        edtGTIN->setText(aMarcado ? u"SEM GTIN"_s : QString());
        RegraSemGTIN();
    });
    connect(cmbTipoEmitente, &QComboBox::currentIndexChanged, this, [this] { RegraTipoEmitente(); });
    connect(cmbCarregamentoUF, &QComboBox::currentIndexChanged, this,
            [this] { TErroGeral::ExecutarProtegido([this] { LerMunicipiosCarregamento(); }); });
    connect(cmbUFFinal, &QComboBox::currentIndexChanged, this,
            [this] { TErroGeral::ExecutarProtegido([this] { LerMunicipiosDescarregamento(); }); });
    // toggled fires for the button that turns off too; only the one turning on changes the mask.
    connect(rbCIOTCPF, &QRadioButton::toggled, this, [this](bool aMarcado) {
        if (aMarcado)
            CIOTDocumento(true);
    });
    connect(rbCIOTCNPJ, &QRadioButton::toggled, this, [this](bool aMarcado) {
        if (aMarcado)
            CIOTDocumento(false);
    });

    // The bindings enable the fields by the manifest's state; the owner rule
    // comes after them.
    connect(FDtm->tabMDFE(), &RecordSet::EstadoAlterado, this, [this] { RegrasCampos(); });
    // Moving to another manifest, or changing its row, shows its number and series and runs the
    // field rules again.
    connect(FDtm->tabMDFE(), &RecordSet::CursorMovido, this, [this] {
        MostrarNumero();
        RegrasCampos();
    });
    connect(FDtm->tabMDFE(), &RecordSet::LinhaAlterada, this, [this] {
        MostrarNumero();
        RegrasCampos();
    });

    // Each list drives only its own buttons.
    for (RecordSet* lista :
         {FDtm->tabMDFE_LOCAL_CARREGAMENTO(), FDtm->tabMDFE_UF_PERCURSO(),
          FDtm->tabMDFE_LOCAL_DESCARREGAMENTO(), FDtm->tabMDFE_CONDUTORES(), FDtm->tabMDFE_REBOQUE(),
          FDtm->tabMDFE_CIOT(), FDtm->tabMDFE_CONTRATANTES(), FDtm->tabMDFE_VALEPEDAGIO(),
          FDtm->tabMDFE_PAG(), FDtm->tabMDFE_CTE(), FDtm->tabMDFE_NFE(), FDtm->tabMDFE_SEGUROS(),
          FDtm->tabMDFE_LACRE(), FDtm->tabMDFE_AUT_DOWNLOAD()}) {
        // Any reset or cursor move of a child list refreshes the Alterar and Excluir buttons and
        // the document counts.
        connect(lista, &RecordSet::Reiniciado, this, [this] { AtualizarBotoes(); });
        connect(lista, &RecordSet::CursorMovido, this, [this] { AtualizarBotoes(); });
    }
    // A reset or a changed row of the unloading list refills the municipality pickers of both
    // document pages; a cursor move only selects the row's municipality.
    connect(FDtm->tabMDFE_LOCAL_DESCARREGAMENTO(), &RecordSet::Reiniciado, this,
            [this] { PreencherMunicipiosDocumento(); });
    connect(FDtm->tabMDFE_LOCAL_DESCARREGAMENTO(), &RecordSet::CursorMovido, this,
            [this] { SincronizarMunicipioDocumento(); });
    connect(FDtm->tabMDFE_LOCAL_DESCARREGAMENTO(), &RecordSet::LinhaAlterada, this,
            [this] { PreencherMunicipiosDocumento(); });
}

// Runs when the window is shown. It checks that an existing manifest may still change, then resets
// the pages, applies the rules and fills the pickers and buttons from the record sets.
void TfrmMDFEcadastro::PosOnShow()
{
    TfrmDefaultCadastro::PosOnShow();
    // Only an existing manifest opened for editing or deletion is checked; a new one has nothing
    // that could have been sent.
    if (FOperacao == TOperacao::TEditar || FOperacao == TOperacao::TExcluir) {
        // A manifest that is no longer open, or whose transmission may have
        // reached the tax administration, cannot change: the refusal is
        // shown and the window goes, nothing changed.
        RecordSet* m = FDtm->tabMDFE();
        try {
            // The third argument tells the check that a deletion is asked.
            if (m->Ativo() && !m->Vazio())
                FDtm->VerificarAlteracao(m->Valor(u"ID_MDFE"_s).toInt(), m->Valor(u"ID_SERIE"_s).toInt(),
                                         FOperacao == TOperacao::TExcluir);
        } catch (...) {
            FFecharOK = true;
            // Cancelar is queued, not called, so it runs from the event loop after this call has
            // unwound.
            QMetaObject::invokeMethod(
                this, [this] { Cancelar(); }, Qt::QueuedConnection);
            // Rethrown so the refusal reaches the caller to be shown.
            throw;
        }
    }
    // Each time the window is shown it starts on the first page of each tab set.
    pageDefault->setCurrentIndex(0);
    pageRodoviario->setCurrentIndex(0);
    pageDocumentos->setCurrentIndex(0);
    RegrasCampos();
    // With no loading state chosen, the loading picker takes the initial state. Both pickers were
    // filled from the same query in the same order, so index 5 in one is the same state in the
    // other.
    if (cmbCarregamentoUF->currentIndex() < 0)
        cmbCarregamentoUF->setCurrentIndex(cmbUFInicial->currentIndex());
    // Copies the final state into the three read-only state pickers and loads its municipalities.
    LerMunicipiosDescarregamento();
    RegraTipoEmitente();
    MostrarNumero();
    PreencherMunicipiosDocumento();
    AtualizarBotoes();
}

// ------------------------------------------------------------------ rules

void TfrmMDFEcadastro::RegraProprietario()
{
    const bool editavel = EmEdicao(FDtm->tabMDFE());
    const bool marcado = chkProprietario->isChecked();
    // The owner fields can be used only while the manifest is being edited and the box is ticked.
    for (QWidget* w : std::initializer_list<QWidget*>{edtPropRNTRC, cmbPropUF, edtPropCPFCNPJ, edtPropIE,
                                                      edtPropRazaoSocial, cmbPropTipo})
        w->setEnabled(editavel && marcado);
}

void TfrmMDFEcadastro::RegrasCampos()
{
    RegraProprietario();
    // Set by the contingency emission only.
    cmbFormaEmissao->setEnabled(false);
    // Issued in contingency: the key printed on the DAMDFE that travels with
    // the cargo may not change (series and number are never typed).
    RecordSet* m = FDtm->tabMDFE();
    // A closed or empty manifest leaves the date typable; only situation "P" locks it.
    edtDataEmissao->setReadOnly(m->Ativo() && !m->Vazio() &&
                                m->Valor(u"ID_SITUACAO"_s).toString().trimmed() == u"P"_s);
    // These three rules read check boxes the bindings have just set, so they run after the state
    // is known.
    RegraCarregaPosterior();
    RegraSemGTIN();
    RegraLotacao();
}

void TfrmMDFEcadastro::RegraCarregaPosterior()
{
    // The documents of a manifest loaded later are included by event.
    const bool posterior = chkCarregaPosterior->isChecked();
    // Only quick entry is blocked; Alterar and Excluir of existing documents stay as
    // AtualizarBotoes leaves them.
    for (const bool cte : {true, false}) {
        TPaginaDocumento& p = Pagina(cte);
        for (QWidget* w :
             std::initializer_list<QWidget*>{p.btnIncluir, p.btnImportarXML, p.btnColarChaves, p.edtChave})
            w->setEnabled(!posterior);
    }
}

void TfrmMDFEcadastro::RegraSemGTIN()
{
    // The text is trimmed and compared in upper case, so " sem gtin" also ticks the box.
    const bool semGTIN = edtGTIN->text().trimmed().toUpper() == u"SEM GTIN"_s;
    chkSemGTIN->setChecked(semGTIN);
    const bool editavel = EmEdicao(FDtm->tabMDFE());
    chkSemGTIN->setEnabled(editavel);
    // With "SEM GTIN" in the box it is greyed, so the check box is the way back to typing a code.
    edtGTIN->setEnabled(editavel && !semGTIN);
}

void TfrmMDFEcadastro::RegraLotacao()
{
    const bool ativo = EmEdicao(FDtm->tabMDFE()) && chkLotacao->isChecked();
    for (TPontoLotacao* p : {&pontoCarrega, &pontoDescarrega}) {
        p->rbCEP->setEnabled(ativo);
        p->rbCoordenadas->setEnabled(ativo);
        // Each box opens only for its chosen form; with neither button checked, all three stay
        // shut.
        p->edtCEP->setEnabled(ativo && p->rbCEP->isChecked());
        p->edtLatitude->setEnabled(ativo && p->rbCoordenadas->isChecked());
        p->edtLongitude->setEnabled(ativo && p->rbCoordenadas->isChecked());
    }
}

// Switches one load point between CEP (0) and coordinates (1) and clears the columns of the form
// not chosen.
void TfrmMDFEcadastro::FormaPonto(const TPontoLotacao& aPonto, const QString& aColunas, int aForma)
{
    Q_UNUSED(aPonto);
    RecordSet* m = FDtm->tabMDFE();
    // Outside editing the click changes nothing in the row.
    if (!EmEdicao(m))
        return;
    TErroGeral::ExecutarProtegido([&] {
        // GravarCampos runs first so the typed values reach the row before the other form is
        // cleared. Traced: choosing CEP on the loading point nulls LOTACAO_CARREGA_LATITUDE and
        // LOTACAO_CARREGA_LONGITUDE.
        GravarCampos();
        // What was typed for the other form goes.
        if (aForma == 0) {
            m->SetValor(aColunas + u"LATITUDE"_s, QVariant());
            m->SetValor(aColunas + u"LONGITUDE"_s, QVariant());
        } else {
            m->SetValor(aColunas + u"CEP"_s, QVariant());
        }
    });
    RegraLotacao();
}

void TfrmMDFEcadastro::RegraTipoEmitente()
{
    const QVariant tipo = cmbTipoEmitente->currentData();
    // Type 0 shows only the CT-e tab, type 1 only the NF-e tab, and with no type chosen both are
    // hidden.
    pageDocumentos->setTabVisible(pageDocumentos->indexOf(tabCTe), tipo.isValid() && tipo.toInt() == 0);
    pageDocumentos->setTabVisible(pageDocumentos->indexOf(tabNFe), tipo.isValid() && tipo.toInt() == 1);
}

// Enables each list's Alterar and Excluir only when the list holds rows, and shows how many
// documents the current municipality has.
void TfrmMDFEcadastro::AtualizarBotoes()
{
    // A closed list counts as empty.
    const auto temLinhas = [](RecordSet* aLista) { return aLista->Ativo() && aLista->RecordCount() > 0; };
    btnCarregamentoExcluir->setEnabled(temLinhas(FDtm->tabMDFE_LOCAL_CARREGAMENTO()));
    btnPercursoExcluir->setEnabled(temLinhas(FDtm->tabMDFE_UF_PERCURSO()));
    btnDescarregamentoExcluir->setEnabled(temLinhas(FDtm->tabMDFE_LOCAL_DESCARREGAMENTO()));
    btnCondutorExcluir->setEnabled(temLinhas(FDtm->tabMDFE_CONDUTORES()));
    btnReboqueAlterar->setEnabled(temLinhas(FDtm->tabMDFE_REBOQUE()));
    btnReboqueExcluir->setEnabled(temLinhas(FDtm->tabMDFE_REBOQUE()));
    btnCIOTExcluir->setEnabled(temLinhas(FDtm->tabMDFE_CIOT()));
    btnContratanteAlterar->setEnabled(temLinhas(FDtm->tabMDFE_CONTRATANTES()));
    btnContratanteExcluir->setEnabled(temLinhas(FDtm->tabMDFE_CONTRATANTES()));
    btnPagamentoAlterar->setEnabled(temLinhas(FDtm->tabMDFE_PAG()));
    btnPagamentoExcluir->setEnabled(temLinhas(FDtm->tabMDFE_PAG()));
    btnValePedagioAlterar->setEnabled(temLinhas(FDtm->tabMDFE_VALEPEDAGIO()));
    btnValePedagioExcluir->setEnabled(temLinhas(FDtm->tabMDFE_VALEPEDAGIO()));
    btnSeguroAlterar->setEnabled(temLinhas(FDtm->tabMDFE_SEGUROS()));
    btnSeguroExcluir->setEnabled(temLinhas(FDtm->tabMDFE_SEGUROS()));
    btnLacreExcluir->setEnabled(temLinhas(FDtm->tabMDFE_LACRE()));
    btnAutDownloadExcluir->setEnabled(temLinhas(FDtm->tabMDFE_AUT_DOWNLOAD()));
    for (const bool cte : {true, false}) {
        TPaginaDocumento& p = Pagina(cte);
        RecordSet* docs = Documentos(cte);
        p.btnAlterar->setEnabled(temLinhas(docs));
        p.btnExcluir->setEnabled(temLinhas(docs));
        // The count follows the current unloading row, since the document lists show that
        // municipality's documents only.
        const int n = docs->Ativo() ? docs->RecordCount() : 0;
        p.lblQuantidade->setText(cte ? u"%1 CT-e neste município"_s.arg(n)
                                     : u"%1 NF-e neste município"_s.arg(n));
    }
}

// Loads the municipalities of the chosen loading state into the municipality picker.
void TfrmMDFEcadastro::LerMunicipiosCarregamento()
{
    // With no state chosen, the municipalities already listed stay.
    if (cmbCarregamentoUF->currentIndex() < 0)
        return;
    RecordSet* cidades = FDtm->qryCIDADES_LOCAL_CARREGAMENTO();
    // The query is closed, given the state and opened again, so the new parameter applies.
    cidades->Fechar();
    cidades->SetParametro(u"ID_CIDADES_UF"_s, cmbCarregamentoUF->currentData().toString());
    cidades->Abrir();
    PreencherMunicipios(cmbCarregamentoMunicipio, cidades);
}

void TfrmMDFEcadastro::LerMunicipiosDescarregamento()
{
    const int indice = cmbUFFinal->currentIndex();
    // Copying the index works because every state picker lists the same states in the same order.
    cmbDescarregamentoUF->setCurrentIndex(indice);
    pagCTe.cmbUF->setCurrentIndex(indice);
    pagNFe.cmbUF->setCurrentIndex(indice);
    // With no final state, the three copies are cleared and the municipalities already listed
    // stay.
    if (indice < 0)
        return;
    RecordSet* cidades = FDtm->qryCIDADES_MUNICIPIO_DESCARREGAMENTO();
    cidades->Fechar();
    cidades->SetParametro(u"ID_CIDADES_UF"_s, cmbUFFinal->currentData().toString());
    cidades->Abrir();
    PreencherMunicipios(cmbDescarregamentoMunicipio, cidades);
}

// Rebuilds the municipality pickers of both document pages from the unloading rows.
void TfrmMDFEcadastro::PreencherMunicipiosDocumento()
{
    RecordSet* desc = FDtm->tabMDFE_LOCAL_DESCARREGAMENTO();
    // While the flag is set, the index changes caused by clear and addItem do not move the
    // unloading list (see the handler in Conectar).
    FAtualizando = true;
    for (const bool cte : {true, false}) {
        QComboBox* combo = Pagina(cte).cmbMunicipio;
        combo->clear();
        if (desc->Ativo())
            for (int i = 0; i < desc->RecordCount(); ++i) {
                const QString nome = desc->Valor(i, u"lookCIDADE"_s).toString().trimmed();
                // The item's data is the row index i. A blank looked-up name falls back to the
                // IBGE code.
                combo->addItem(nome.isEmpty() ? desc->Valor(i, u"ID_CIDADES_IBGE"_s).toString() : nome, i);
            }
    }
    FAtualizando = false;
    // After the refill, the pickers select the current unloading row again.
    SincronizarMunicipioDocumento();
}

// Points both document pages at the current unloading row and refreshes the buttons and counts.
void TfrmMDFEcadastro::SincronizarMunicipioDocumento()
{
    RecordSet* desc = FDtm->tabMDFE_LOCAL_DESCARREGAMENTO();
    FAtualizando = true;
    const int linha = desc->Ativo() ? desc->RecNo() : -1;
    // Traced: RecNo 2 with three items selects item 2; a row beyond the items, or a closed list,
    // gives -1.
    for (const bool cte : {true, false})
        Pagina(cte).cmbMunicipio->setCurrentIndex(linha < Pagina(cte).cmbMunicipio->count() ? linha : -1);
    FAtualizando = false;
    AtualizarBotoes();
}

// Shows the manifest's number and series. A closed or empty manifest shows both blank.
void TfrmMDFEcadastro::MostrarNumero()
{
    RecordSet* m = FDtm->tabMDFE();
    if (!m->Ativo() || m->Vazio()) {
        edtNumero->clear();
        edtSerie->clear();
        return;
    }
    // The constructor opens a new manifest on -1, so a negative number means one not saved yet.
    const int numero = m->Valor(u"ID_MDFE"_s).toInt();
    // A new manifest is numbered when it is saved.
    edtNumero->setText(numero < 0 ? QString() : QString::number(numero));
    edtSerie->setText(m->Valor(u"ID_SERIE"_s).toString());
}

void TfrmMDFEcadastro::CIOTDocumento(bool aCPF)
{
    // The box's live formatting follows the kind of document; the stored
    // value is digits only either way.
    edtCIOTDocumento->disconnect(this);
    // Every connection from the box to this window went with the disconnect above. The text,
    // shaped for the other kind of document, is dropped before the new mask takes the box.
    edtCIOTDocumento->clear();
    VincularMascara(edtCIOTDocumento, aCPF ? TMascara::CPF : TMascara::CNPJ);
}

// ------------------------------------------------------------------ lists

void TfrmMDFEcadastro::ArmazenarManifesto()
{
    RecordSet* m = FDtm->tabMDFE();
    // Only a manifest being inserted is stored; one being browsed or edited is left as it is.
    if (m->Estado() != TEstadoRecordSet::Insercao)
        return;
    GravarCampos();
    // The row is posted so child rows can be added to it, then put back in edit so the clerk goes
    // on typing and Confirmar saves the whole.
    m->Gravar();
    m->Editar();
}

bool TfrmMDFEcadastro::ManifestoEditavel() const
{
    const TEstadoRecordSet estado = FDtm->tabMDFE()->Estado();
    // Insertion, which stays after a store that failed, and a closed manifest both give false, so
    // the add actions stop without a message.
    return estado == TEstadoRecordSet::Navegacao || estado == TEstadoRecordSet::Edicao;
}

void TfrmMDFEcadastro::EditarManifesto()
{
    // Only a manifest being browsed is put in edit; one already being inserted or edited is left
    // alone.
    if (FDtm->tabMDFE()->Estado() == TEstadoRecordSet::Navegacao)
        FDtm->tabMDFE()->Editar();
}

// Inserts a row into aLista, fills it through aPreencher and posts it.
void TfrmMDFEcadastro::AdicionarLinha(RecordSet* aLista, const std::function<void(RecordSet&)>& aPreencher)
{
    aLista->Inserir();
    try {
        aPreencher(*aLista);
        aLista->Gravar();
    } catch (...) {
        // On any failure, a row still being inserted is dropped so the list keeps no half-filled
        // row; the exception is then thrown on.
        if (EmEdicao(aLista))
            aLista->Cancelar();
        throw;
    }
}

void TfrmMDFEcadastro::Excluir(RecordSet* aLista, bool aEditarManifesto)
{
    // A closed or empty list has nothing to delete.
    if (!aLista->Ativo() || aLista->Vazio())
        return;
    // The manifest is put in edit before the deletion, so the deletion is saved with it.
    if (aEditarManifesto)
        EditarManifesto();
    aLista->Excluir();
}

void TfrmMDFEcadastro::IncluirCarregamento()
{
    ArmazenarManifesto();
    if (!ManifestoEditavel())
        return;
    // The focus moves to the state picker, but the row is still added with what the pickers hold.
    if (cmbCarregamentoUF->currentIndex() < 0 && cmbCarregamentoMunicipio->currentIndex() < 0)
        cmbCarregamentoUF->setFocus();
    AdicionarLinha(FDtm->tabMDFE_LOCAL_CARREGAMENTO(), [this](RecordSet& r) {
        r.SetValor(u"ID_UF"_s, cmbCarregamentoUF->currentData());
        r.SetValor(u"ID_MUNICIPIO"_s, cmbCarregamentoMunicipio->currentData());
        // Each row is stamped with the moment it was added.
        r.SetValor(u"DTHR"_s, QDateTime::currentDateTime());
    });
}

void TfrmMDFEcadastro::IncluirPercurso()
{
    ArmazenarManifesto();
    if (!ManifestoEditavel())
        return;
    if (cmbPercursoUF->currentIndex() < 0)
        cmbPercursoUF->setFocus();
    AdicionarLinha(FDtm->tabMDFE_UF_PERCURSO(), [this](RecordSet& r) {
        r.SetValor(u"ID_UF"_s, cmbPercursoUF->currentData());
        r.SetValor(u"DTHR"_s, QDateTime::currentDateTime());
    });
}

void TfrmMDFEcadastro::IncluirDescarregamento()
{
    ArmazenarManifesto();
    if (!ManifestoEditavel())
        return;
    if (cmbUFFinal->currentIndex() < 0 && cmbDescarregamentoMunicipio->currentIndex() < 0)
        cmbDescarregamentoMunicipio->setFocus();
    AdicionarLinha(FDtm->tabMDFE_LOCAL_DESCARREGAMENTO(), [this](RecordSet& r) {
        r.SetValor(u"ID_CIDADES_UF"_s, cmbUFFinal->currentData());
        r.SetValor(u"ID_CIDADES_IBGE"_s, cmbDescarregamentoMunicipio->currentData());
    });
}

void TfrmMDFEcadastro::IncluirCondutor()
{
    // The CPF is checked before the manifest is stored, so a wrong CPF leaves the manifest
    // untouched. Traced: "123.456.789-09" becomes "12345678909".
    const QString cpf = TFormatacao::SomenteDigitos(edtCondutorCPF->text());
    if (const QString erro = ConferirCPF(cpf); !erro.isEmpty())
        throw EKarvoDataException(erro);
    ArmazenarManifesto();
    if (!ManifestoEditavel())
        return;
    // cpf is taken by reference, which holds because AdicionarLinha calls the lambda before
    // returning.
    AdicionarLinha(FDtm->tabMDFE_CONDUTORES(), [this, &cpf](RecordSet& r) {
        r.SetValor(u"NOME"_s, edtCondutorNome->text());
        r.SetValor(u"ID_CPF"_s, cpf);
    });
}

void TfrmMDFEcadastro::IncluirLacre()
{
    ArmazenarManifesto();
    if (!ManifestoEditavel())
        return;
    if (edtLacre->text().isEmpty())
        edtLacre->setFocus();
    AdicionarLinha(FDtm->tabMDFE_LACRE(), [this](RecordSet& r) { r.SetValor(u"LACRE"_s, edtLacre->text()); });
}

void TfrmMDFEcadastro::IncluirAutDownload()
{
    ArmazenarManifesto();
    if (!ManifestoEditavel())
        return;
    if (edtAutDownload->text().isEmpty())
        edtAutDownload->setFocus();
    AdicionarLinha(FDtm->tabMDFE_AUT_DOWNLOAD(),
                   [this](RecordSet& r) { r.SetValor(u"N_DOC"_s, edtAutDownload->text()); });
}

void TfrmMDFEcadastro::IncluirCIOT()
{
    ArmazenarManifesto();
    if (!ManifestoEditavel())
        return;
    // The code may be empty; the responsible party's document may not.
    const QString documento = TFormatacao::SomenteAlfanumericos(edtCIOTDocumento->text());
    if (documento.isEmpty()) {
        edtCIOTDocumento->setFocus();
        return;
    }
    // The code is trimmed and kept as typed; the document keeps its letters and digits.
    const QString ciot = edtCIOT->text().trimmed();
    AdicionarLinha(FDtm->tabMDFE_CIOT(), [&ciot, &documento](RecordSet& r) {
        r.SetValor(u"CIOT"_s, ciot);
        r.SetValor(u"CNPJ"_s, documento);
    });
}

// Opens the CT-e or NF-e window for a new document of the chosen unloading municipality.
void TfrmMDFEcadastro::IncluirDocumento(bool aCTe)
{
    ArmazenarManifesto();
    TPaginaDocumento& p = Pagina(aCTe);
    // The municipality is demanded even before the editable check, and the error leaves the focus
    // on its picker.
    if (p.cmbMunicipio->currentIndex() < 0) {
        p.cmbMunicipio->setFocus();
        throw EKarvoDataException(u"Selecione o município para descarregamento."_s);
    }
    if (!ManifestoEditavel())
        return;
    if (aCTe)
        TfrmMDFEcteCADASTRO::Novo(FDtm);
    else
        TfrmMDFEnfeCADASTRO::Novo(FDtm);
}

// ------------------------------------------------------------------ confirm / cancel

void TfrmMDFEcadastro::Confirmar()
{
    // What is being typed reaches the row before anything is checked.
    TfrmDefaultCadastro::FocarProximoControle();
    GravarCampos();
    // Today's road rules too, except for a deletion: a manifest they refuse
    // can still be deleted.
    FDtm->ConferirConfirmacao(FOperacao != TOperacao::TExcluir);
    RecordSet* m = FDtm->tabMDFE();

    try {
        FFecharOK = true;
        // A deletion removes the manifest row and an insert or edit posts it; a manifest only
        // browsed posts nothing, and Salvar then writes what the child lists hold.
        if (FOperacao == TOperacao::TExcluir)
            m->Excluir();
        else if (EmEdicao(m))
            m->Gravar();
        // One transaction for the manifest and every child; a new manifest
        // draws its number inside it.
        if (FDtm->Salvar() > 0) {
            // The database refused the save and said why. Nothing was
            // written and nothing typed is lost: the clerk corrects and
            // confirms again, or cancels.
            Restaurar();
            return;
        }
    } catch (const std::exception& e) {
        // The manifest is restored before the error is wrapped with the support message and thrown
        // on.
        Restaurar();
        throw EKarvoDataException(u"Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n"_s +
                                  TErroGeral::Mensagem(e));
    }
    // The caller gets the saved manifest's number; a deletion returns none.
    if (FOperacao != TOperacao::TExcluir && !m->Vazio())
        FRetornoCadastro.Identificador = m->Valor(u"ID_MDFE"_s);
    // Reported as changed for a deletion too.
    FRetornoCadastro.Alterado = true;
    FAlterado = true;
    accept();
}

// Puts the manifest back in a usable state after the database refused a confirmation.
void TfrmMDFEcadastro::Restaurar()
{
    // A refused deletion brings the manifest back; a refused save leaves the
    // manifest being edited, every field usable.
    if (FOperacao == TOperacao::TExcluir)
        FDtm->Cancelar();
    RecordSet* m = FDtm->tabMDFE();
    // Only a manifest left browsing is put back in edit; one already in edit, empty or closed
    // stays as it is.
    if (m->Ativo() && !m->Vazio() && m->Estado() == TEstadoRecordSet::Navegacao)
        m->Editar();
}

// Drops what was not saved and closes the window.
void TfrmMDFEcadastro::Cancelar()
{
    // A closed manifest has nothing to drop.
    if (FDtm->tabMDFE()->Ativo())
        FDtm->Cancelar();
    FFecharOK = true;
    FAlterado = false;
    // reject closes the dialog; FAlterado tells the caller nothing changed.
    reject();
}

// ------------------------------------------------------------------ quick entry of documents

RecordSet* TfrmMDFEcadastro::Documentos(bool aCTe) const
{
    // CT-e and NF-e keep separate lists.
    return aCTe ? FDtm->tabMDFE_CTE() : FDtm->tabMDFE_NFE();
}

// When the focus is in a key field, Enter adds the key typed there instead of moving to the next
// control.
void TfrmMDFEcadastro::FocarProximoControle()
{
    // A barcode reader ends each reading with Enter, after the 44 digits
    // already added the row: the key field keeps the focus for the next one
    // (Tab leaves it).
    for (const bool cte : {true, false}) {
        QLineEdit* chave = Pagina(cte).edtChave;
        // Only a key field holding the focus takes Enter.
        if (focusWidget() != chave)
            continue;
        // When textChanged has already added the key and cleared the field, Enter finds it empty
        // and only keeps the focus.
        if (!chave->text().trimmed().isEmpty())
            TErroGeral::ExecutarProtegido([this, cte] { ChaveDigitada(cte); });
        return;
    }
    // Any other field moves on as the framework does.
    TfrmDefaultCadastro::FocarProximoControle();
}

// Adds the key typed or read on one page and clears the field for the next.
void TfrmMDFEcadastro::ChaveDigitada(bool aCTe)
{
    QLineEdit* edit = Pagina(aCTe).edtChave;
    const QString texto = edit->text();
    // The field is ready for the next reading whatever happens to this one.
    const QSignalBlocker bloqueio(edit);
    // Under the blocker, clearing does not fire textChanged, so the key is not added twice.
    edit->clear();
    edit->setFocus();
    // AdicionarChaves reports through Relatar; the count is not needed here.
    const int incluidos = AdicionarChaves(texto, aCTe);
    Q_UNUSED(incluidos);
}

// Gathers the keys of one kind held by all the unloading municipalities, not only the current one.
QSet<QString> TfrmMDFEcadastro::ChavesExistentes(bool aCTe) const
{
    QSet<QString> chaves;
    RecordSet* desc = FDtm->tabMDFE_LOCAL_DESCARREGAMENTO();
    RecordSet* docs = Documentos(aCTe);
    // With no unloading rows there are no documents, so the set is empty.
    if (!desc->Ativo() || desc->Vazio())
        return chaves;
    const int atual = desc->RecNo();
    for (int i = 0; i < desc->RecordCount(); ++i) {
        // Moving the unloading cursor turns the document list to that municipality's documents,
        // which are then read.
        desc->MoverPara(i);
        for (int j = 0; j < docs->RecordCount(); ++j)
            chaves.insert(docs->Valor(j, u"ID_CHAVE"_s).toString().trimmed());
    }
    // The cursor goes back to the row the clerk had.
    desc->MoverPara(atual);
    return chaves;
}

// Finds or adds the unloading row for a document's municipality. It returns the reason when the
// document cannot go in, or empty text when it can.
QString TfrmMDFEcadastro::MunicipioDescarga(int aIBGE, const QString& aUF)
{
    RecordSet* cidades = FDtm->qryCIDADES();
    cidades->Abrir();
    // An unknown IBGE code is returned as the reason, so the file is reported and skipped.
    if (!cidades->Localizar(u"ID_CIDADES_IBGE"_s, aIBGE))
        return u"município %1 não encontrado"_s.arg(aIBGE);
    const QString nome = cidades->Valor(u"DESCRICAO"_s).toString().trimmed();
    // The state given by the document wins; without one, the city's state is used.
    const QString uf = aUF.isEmpty() ? cidades->Valor(u"ID_CIDADES_UF"_s).toString().trimmed() : aUF;
    QString ufFinal = cmbUFFinal->currentData().toString();
    // With no final state chosen, the first document sets it. findData gives -1 for a state not in
    // the picker, leaving the state empty.
    if (ufFinal.isEmpty()) {
        // The first document tells the final state of the trip.
        cmbUFFinal->setCurrentIndex(cmbUFFinal->findData(uf));
        GravarCampos();
        ufFinal = uf;
    }
    // Traced: a document unloading in MG while the final state is SP is refused, with the city
    // named in the reason.
    if (uf != ufFinal)
        return u"descarregamento em %1/%2, fora da UF de descarregamento %3"_s.arg(nome, uf, ufFinal);
    RecordSet* desc = FDtm->tabMDFE_LOCAL_DESCARREGAMENTO();
    // A municipality that already has a row adds nothing.
    if (desc->Localizar(u"ID_CIDADES_IBGE"_s, aIBGE))
        return {};
    // A new row is added when the municipality has none yet.
    AdicionarLinha(desc, [&](RecordSet& r) {
        r.SetValor(u"ID_CIDADES_UF"_s, uf);
        r.SetValor(u"ID_CIDADES_IBGE"_s, aIBGE);
    });
    return {};
}

void TfrmMDFEcadastro::InserirDocumento(bool aCTe, const QString& aChave)
{
    // The document row goes into the list of the current unloading row.
    AdicionarLinha(Documentos(aCTe), [&aChave](RecordSet& r) { r.SetValor(u"ID_CHAVE"_s, aChave); });
}

int TfrmMDFEcadastro::AdicionarChaves(const QString& aTexto, bool aCTe)
{
    // Each call starts a fresh report, so Relatar lists only this call's refusals.
    FRelatorio.clear();
    ArmazenarManifesto();
    if (!ManifestoEditavel())
        return 0;
    TPaginaDocumento& p = Pagina(aCTe);
    // The keys go under a municipality, so one must be chosen; the error leaves the focus on its
    // picker.
    if (p.cmbMunicipio->currentIndex() < 0) {
        p.cmbMunicipio->setFocus();
        throw EKarvoDataException(u"Selecione o município para descarregamento."_s);
    }
    // The manifest goes into edit, so the added rows are saved with it.
    EditarManifesto();
    const QString modelo = aCTe ? u"57"_s : u"55"_s;
    // The set grows as keys are added, so a key pasted twice is refused the second time as already
    // included.
    QSet<QString> existentes = ChavesExistentes(aCTe);
    int incluidos = 0;
    // Keys may be split by line breaks, commas, semicolons or tabs. Traced: "k1;k2\r\n\r\nk3"
    // gives three items, with empty parts skipped.
    static const QRegularExpression separadores(u"[\\r\\n,;\\t]+"_s);
    for (const QString& parte : aTexto.split(separadores, Qt::SkipEmptyParts)) {
        const QString item = parte.trimmed();
        if (item.isEmpty())
            continue;
        const QString chave = ChaveDoTexto(item); // letters of an alphanumeric CNPJ kept
        // A key is refused when it does not have 44 characters or fails ChaveAcessoValida.
        if (chave.size() != 44 || !ChaveAcessoValida(chave)) {
            FRelatorio << u"Chave inválida: %1"_s.arg(item);
            continue;
        }
        // A key of another model (57 for CT-e, 55 for NF-e) is refused, naming the page's kind.
        if (ModeloChaveAcesso(chave) != modelo) {
            FRelatorio << (aCTe ? u"Não é chave de CT-e: %1"_s : u"Não é chave de NF-e: %1"_s).arg(chave);
            continue;
        }
        if (existentes.contains(chave)) {
            FRelatorio << u"Chave já incluída no manifesto: %1"_s.arg(chave);
            continue;
        }
        InserirDocumento(aCTe, chave);
        // Added at once to the set, so a repeat later in the same text is caught.
        existentes.insert(chave);
        ++incluidos;
    }
    // Reports the count and every refusal, or nothing for a single barcode reading.
    Relatar(incluidos, aCTe);
    return incluidos;
}

// Adds the documents of the chosen XML files and adds their value and weight to the totals;
// returns how many were included.
int TfrmMDFEcadastro::ImportarArquivos(const QStringList& aArquivos, bool aCTe)
{
    FRelatorio.clear();
    ArmazenarManifesto();
    if (!ManifestoEditavel())
        return 0;
    EditarManifesto();
    // A file of the other kind is refused, naming which it is.
    const TDocumentoFiscalXML::TTipo esperado =
        aCTe ? TDocumentoFiscalXML::TTipo::CTe : TDocumentoFiscalXML::TTipo::NFe;
    QSet<QString> existentes = ChavesExistentes(aCTe);
    RecordSet* desc = FDtm->tabMDFE_LOCAL_DESCARREGAMENTO();
    double valor = 0;
    double peso = 0;
    int incluidos = 0;
    for (const QString& arquivo : aArquivos) {
        const QString nome = QFileInfo(arquivo).fileName();
        QFile f(arquivo);
        // An unreadable file is reported and the next one is tried.
        if (!f.open(QIODevice::ReadOnly)) {
            FRelatorio << u"%1: não foi possível ler o arquivo"_s.arg(nome);
            continue;
        }
        // The parse result says the kind of document, its key, its unloading municipality and
        // state, its value and its weight.
        const TDocumentoFiscalXML doc = TDocumentoFiscalXML::Ler(f.readAll());
        if (doc.Tipo == TDocumentoFiscalXML::TTipo::Nenhum) {
            FRelatorio << u"%1: não é um XML de NF-e nem de CT-e"_s.arg(nome);
            continue;
        }
        // An NF-e on the CT-e page, or the reverse, is reported and skipped.
        if (doc.Tipo != esperado) {
            FRelatorio
                << (aCTe ? u"%1: é uma NF-e, não um CT-e"_s : u"%1: é um CT-e, não uma NF-e"_s).arg(nome);
            continue;
        }
        if (!ChaveAcessoValida(doc.Chave)) {
            FRelatorio << u"%1: chave inválida %2"_s.arg(nome, doc.Chave);
            continue;
        }
        if (existentes.contains(doc.Chave)) {
            FRelatorio << u"%1: chave já incluída no manifesto %2"_s.arg(nome, doc.Chave);
            continue;
        }
        // A document naming its unloading municipality goes under that municipality's row, which
        // is found or added. One naming none goes under the municipality chosen on the page, which
        // must exist.
        if (doc.cMunDescarga > 0) {
            if (const QString erro = MunicipioDescarga(doc.cMunDescarga, doc.UFDescarga); !erro.isEmpty()) {
                FRelatorio << u"%1: %2"_s.arg(nome, erro);
                continue;
            }
        } else if (desc->Vazio() || Pagina(aCTe).cmbMunicipio->currentIndex() < 0) {
            FRelatorio << u"%1: o documento não informa o município de descarregamento; selecione-o e "
                          u"importe de novo"_s.arg(nome);
            continue;
        }
        // Only included documents add to the value and weight below.
        InserirDocumento(aCTe, doc.Chave);
        existentes.insert(doc.Chave);
        valor += doc.Valor;
        peso += doc.PesoKG;
        ++incluidos;
    }

    // With nothing included, or only zero values, the totals are left untouched.
    if (valor > 0 || peso > 0) {
        // The documents' value and weight are added to the totals.
        RecordSet* m = FDtm->tabMDFE();
        GravarCampos();
        // Traced: a previous weight of 1000 plus imported weights of 250.5 stores 1250.5.
        const double pesoAnterior = m->Valor(u"TOTF_PES_BRUTO"_s).toDouble();
        m->SetValor(u"TOTF_VLR_TOT_MERCADORIA"_s, m->Valor(u"TOTF_VLR_TOT_MERCADORIA"_s).toDouble() + valor);
        m->SetValor(u"TOTF_PES_BRUTO"_s, pesoAnterior + peso);
        // The unit is set only when there was no earlier weight, so a unit chosen for a weight
        // typed earlier is kept.
        if (peso > 0 && pesoAnterior == 0)
            m->SetValor(u"TOTF_COD_UNIDADE"_s, 1); // the documents weigh in kilograms
    }
    Relatar(incluidos, aCTe);
    return incluidos;
}

// Tells the clerk how many documents went in and lists those refused, as information or as a
// warning.
void TfrmMDFEcadastro::Relatar(int aIncluidos, bool aCTe)
{
    IInteracaoMDFe* interacao = FDtm->Interacao();
    // Without an interaction object the report is not shown.
    if (!interacao)
        return;
    // A reading that went in needs no box: the list shows it.
    if (FRelatorio.isEmpty() && aIncluidos == 1 && focusWidget() == Pagina(aCTe).edtChave)
        return;
    // Traced: three keys in with one refused gives "3 CT-e incluído(s)." followed by the refusal
    // under "Não incluídos".
    QString texto =
        aCTe ? u"%1 CT-e incluído(s)."_s.arg(aIncluidos) : u"%1 NF-e incluída(s)."_s.arg(aIncluidos);
    if (!FRelatorio.isEmpty())
        texto += u"\r\n\r\nNão incluídos:\r\n"_s + FRelatorio.join(u"\r\n"_s);
    // Any refusal turns the message into a warning.
    interacao->Mensagem(u"Inclusão de documentos"_s, texto,
                        FRelatorio.isEmpty() ? IInteracaoMDFe::TTipoMensagem::Informacao
                                             : IInteracaoMDFe::TTipoMensagem::Aviso);
}
