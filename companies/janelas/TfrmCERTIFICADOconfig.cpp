/*
 * Edits the configuration row of tabCERTIFICADO_CONFIG in a modal window. The base form handles
 * the bound controls, while the radio groups and the three password boxes are copied by hand:
 * ExibirExtras reads them from the row and GravarExtras writes them back. PosOnShow reopens the
 * record set and puts it in edit or insert mode before the base step runs. Confirmar writes the
 * extras, checks the chosen certificate and only then lets the base form store. The certificate
 * number is checked live against the store in the application folder, and Testar queries the
 * service with the values on screen.
 */
#include "companies/janelas/TfrmCERTIFICADOconfig.h"

#include <memory>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "companies/TEmitenteClass.h"
#include "companies/janelas/TContextoEmpresas.h"
#include "companies/janelas/TTesteServico.h"
#include "companies/janelas/TfrmCERTIFICADOselecao.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TProtecaoDados.h"
#include "data/TconfigINI.h"
#include "data/TdtmDefault.h"
#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TArmazemCertificados.h"
#include "ui/TErroGeral.h"
#include "ui/TIcones.h"
#include "ui/TfrmMENSAGEMespera.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A QPointer becomes null when its window is destroyed, so Atual never returns a dangling pointer.
QPointer<TfrmCERTIFICADOconfig>& Slot()
{
    static QPointer<TfrmCERTIFICADOconfig> sJanela;
    return sJanela;
}

// The 27 state codes offered as the authorizer's UF; each item carries its code as both text and
// data.
const QStringList cUFs = {u"AC"_s, u"AL"_s, u"AP"_s, u"AM"_s, u"BA"_s, u"CE"_s, u"DF"_s, u"ES"_s, u"GO"_s,
                          u"MA"_s, u"MT"_s, u"MS"_s, u"MG"_s, u"PA"_s, u"PB"_s, u"PR"_s, u"PE"_s, u"PI"_s,
                          u"RJ"_s, u"RN"_s, u"RS"_s, u"RO"_s, u"RR"_s, u"SC"_s, u"SP"_s, u"SE"_s, u"TO"_s};

// The store read by the live label, the picker and the confirmation check; it goes through the
// context, so it throws when the context was never set.
QString PastaCertificados()
{
    return QDir(TContextoEmpresas::Atual().PastaAplicacao).filePath(u"CERTIFICADOS"_s);
}

// Closes the wait message in its destructor, so the message goes away even when the query in
// Testar raises.
struct TFecharEspera
{
    ~TFecharEspera() { FecharMensagemEspera(); }
};

} // namespace

TfrmCERTIFICADOconfig::TfrmCERTIFICADOconfig(QWidget* aParent) : TfrmDefaultCadastro(aParent)
{
    setObjectName(u"frmCERTIFICADOconfig"_s);
    setWindowTitle(u"Configurações do Sistema"_s);
    // The record set belongs to the data module, which is why the destructor cancels and closes it
    // rather than deleting it.
    SetDtsDefault(TContextoEmpresas::Atual().Dtm->tabCERTIFICADO_CONFIG());
    pageDefault->setTabText(0, u"Configurações"_s);

    // Builds a group of radio buttons whose ids are the option positions, with the first option as
    // 0, and records the group with its column in FGrupos; that id is the column's value, so
    // Homologação writes 1 to ID_TIPO_AMBIENTE.
    const auto lRadios = [this](const QString& aTitulo, const QStringList& aOpcoes, const QString& aColuna,
                                QWidget* aPai, QButtonGroup*& aGrupo, bool aVertical = false) {
        auto* lCaixa = new QGroupBox(aTitulo, aPai);
        QBoxLayout* l = aVertical ? static_cast<QBoxLayout*>(new QVBoxLayout(lCaixa))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(lCaixa));
        aGrupo = new QButtonGroup(lCaixa);
        for (int i = 0; i < aOpcoes.size(); ++i) {
            auto* r = new QRadioButton(aOpcoes[i], lCaixa);
            aGrupo->addButton(r, i);
            l->addWidget(r);
        }
        // Horizontal groups get a trailing stretch so their buttons stay to the left.
        if (!aVertical)
            l->addStretch(1);
        FGrupos.append({aGrupo, aColuna});
        return lCaixa;
    };
    const auto lTexto = [](const QString& aNome, int aTamanho, QWidget* aPai, bool aSenha = false) {
        auto* e = new QLineEdit(aPai);
        e->setObjectName(aNome);
        e->setMaxLength(aTamanho);
        if (aSenha)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    const auto lRotulo = [](const QString& aTexto, QWidget* aCampo, QWidget* aPai) {
        auto* l = new QLabel(aTexto, aPai);
        l->setBuddy(aCampo);
        return l;
    };

    // --- page "Configurações" ---
    auto* lPagina = new QVBoxLayout(PaginaPrincipal());
    auto* grpCertificado = new QGroupBox(u"Certificado"_s, PaginaPrincipal());
    auto* gc = new QGridLayout(grpCertificado);
    edtNumeroSerie = lTexto(u"edtNumeroSerie"_s, 40, grpCertificado);
    btnSelecionarCertificado = new QToolButton(grpCertificado);
    btnSelecionarCertificado->setObjectName(u"btnSelecionarCertificado"_s);
    btnSelecionarCertificado->setText(u"…"_s);
    btnSelecionarCertificado->setIcon(TIcones::Icone(u"application-certificate"_s));
    btnSelecionarCertificado->setToolTip(u"Escolher ou importar o certificado digital"_s);
    btnSelecionarCertificado->setStatusTip(btnSelecionarCertificado->toolTip());
    btnSelecionarCertificado->setFocusPolicy(Qt::StrongFocus);
    edtSenha = lTexto(u"edtSenha"_s, 100, grpCertificado, true);
    lblCertificado = new QLabel(grpCertificado);
    lblCertificado->setObjectName(u"lblCertificado"_s);
    lblCertificado->setWordWrap(true);
    gc->addWidget(lRotulo(u"Número de Série"_s, edtNumeroSerie, grpCertificado), 0, 0);
    auto* lSerie = new QHBoxLayout;
    lSerie->setSpacing(2);
    lSerie->addWidget(edtNumeroSerie, 1);
    lSerie->addWidget(btnSelecionarCertificado);
    gc->addLayout(lSerie, 1, 0);
    gc->addWidget(lRotulo(u"Senha"_s, edtSenha, grpCertificado), 0, 1);
    gc->addWidget(edtSenha, 1, 1);
    gc->addWidget(lblCertificado, 2, 0, 1, 2);
    gc->setColumnStretch(0, 3);
    gc->setColumnStretch(1, 2);
    lPagina->addWidget(grpCertificado);

    auto* grpWebService = new QGroupBox(u"WebService"_s, PaginaPrincipal());
    auto* gw = new QGridLayout(grpWebService);
    cbxUF = new QComboBox(grpWebService);
    cbxUF->setObjectName(u"cbxUF"_s);
    for (const QString& uf : cUFs)
        cbxUF->addItem(uf, uf);
    auto* lRotuloUF = lRotulo(u"Selecione UF da SEFAZ-Autorizadora (Emitente):"_s, cbxUF, grpWebService);
    lRotuloUF->setWordWrap(true);
    gw->addWidget(lRotuloUF, 0, 0);
    gw->addWidget(cbxUF, 1, 0);
    gw->addWidget(lRadios(u"Selecione o Ambiente de Destino"_s, {u"Produção"_s, u"Homologação"_s},
                          u"ID_TIPO_AMBIENTE"_s, grpWebService, rdgAmbiente),
                  0, 1, 2, 1);
    cbxSSLType = new QComboBox(grpWebService);
    cbxSSLType->setObjectName(u"cbxSSLType"_s);
    // The item data is the position in this list, and Testar passes that number on as the SSL
    // type; only the position matching LT_TLSv1_2 is used as is when connecting.
    const QStringList lTipos = {u"LT_all"_s,     u"LT_SSLv2"_s,   u"LT_SSLv3"_s, u"LT_TLSv1"_s,
                                u"LT_TLSv1_1"_s, u"LT_TLSv1_2"_s, u"LT_SSHv2"_s};
    for (int i = 0; i < lTipos.size(); ++i)
        cbxSSLType->addItem(lTipos[i], i);
    cbxSSLType->setToolTip(
        u"A conexão com a SEFAZ usa sempre TLS 1.2 ou superior, qualquer que seja a escolha."_s);
    gw->addWidget(lRotulo(u"SSLType"_s, cbxSSLType, grpWebService), 0, 2);
    gw->addWidget(cbxSSLType, 1, 2);

    auto* grpProxy = new QGroupBox(u"Proxy"_s, grpWebService);
    auto* gp = new QGridLayout(grpProxy);
    edtProxyHost = lTexto(u"edtProxyHost"_s, 200, grpProxy);
    edtProxyPorta = lTexto(u"edtProxyPorta"_s, 5, grpProxy);
    // The length of five plus the validator keep the port within 0 to 65535.
    edtProxyPorta->setValidator(new QIntValidator(0, 65535, edtProxyPorta));
    edtProxyUsuario = lTexto(u"edtProxyUsuario"_s, 60, grpProxy);
    edtProxySenha = lTexto(u"edtProxySenha"_s, 100, grpProxy, true);
    gp->addWidget(lRotulo(u"Host"_s, edtProxyHost, grpProxy), 0, 0);
    gp->addWidget(lRotulo(u"Porta"_s, edtProxyPorta, grpProxy), 0, 1);
    gp->addWidget(lRotulo(u"Usuário"_s, edtProxyUsuario, grpProxy), 0, 2);
    gp->addWidget(lRotulo(u"Senha"_s, edtProxySenha, grpProxy), 0, 3);
    gp->addWidget(edtProxyHost, 1, 0);
    gp->addWidget(edtProxyPorta, 1, 1);
    gp->addWidget(edtProxyUsuario, 1, 2);
    gp->addWidget(edtProxySenha, 1, 3);
    gp->setColumnStretch(0, 3);
    gp->setColumnStretch(2, 2);
    gp->setColumnStretch(3, 2);
    gw->addWidget(grpProxy, 2, 0, 1, 3);

    gw->addWidget(lRadios(u"Forma de Emissão"_s, {u"Normal"_s, u"Contigência"_s}, u"ID_FORMA_EMISSAO"_s,
                          grpWebService, rdgFormaEmissao),
                  3, 0);
    gw->addWidget(lRadios(u"Orientação do Relatório"_s, {u"Retrato"_s, u"Paisagem"_s},
                          u"ID_REPORT_ORIENTACAO"_s, grpWebService, rdgOrientacao),
                  3, 1);
    chkSalvarArquivos = new QCheckBox(u"Salvar Arquivos de Envio e Resposta"_s, grpWebService);
    chkSalvarArquivos->setObjectName(u"chkSalvarArquivos"_s);
    gw->addWidget(chkSalvarArquivos, 4, 0, 1, 3);

    btnTestar = new QPushButton(u"Testar"_s, grpWebService);
    btnTestar->setObjectName(u"btnTestar"_s);
    btnTestar->setIcon(TIcones::Icone(u"network-transmit-receive"_s));
    btnTestar->setToolTip(u"Consulta o status do serviço da SEFAZ com as configurações da tela"_s);
    btnTestar->setStatusTip(btnTestar->toolTip());
    // Turned off so the test button never becomes the dialog's default button.
    btnTestar->setAutoDefault(false);
    lblTeste = new QLabel(grpWebService);
    lblTeste->setObjectName(u"lblTeste"_s);
    lblTeste->setWordWrap(true);
    auto* lTeste = new QHBoxLayout;
    lTeste->addWidget(btnTestar);
    lTeste->addWidget(lblTeste, 1);
    gw->addLayout(lTeste, 5, 0, 1, 3);
    for (int c = 0; c < 3; ++c)
        gw->setColumnStretch(c, 1);
    lPagina->addWidget(grpWebService);
    lPagina->addStretch(1);

    // --- page "Outras" ---
    auto* lOutras = new QWidget(pageDefault);
    pageDefault->addTab(lOutras, u"Outras"_s);
    auto* lo = new QVBoxLayout(lOutras);
    chkEmailEnviar = new QCheckBox(u"Envia E-Mail Automático"_s, lOutras);
    chkEmailEnviar->setObjectName(u"chkEmailEnviar"_s);
    lo->addWidget(chkEmailEnviar);

    auto* grpTimeZone = new QGroupBox(u"TimeZone"_s, lOutras);
    auto* gt = new QGridLayout(grpTimeZone);
    // Options get ids 0 to 2; RegraTimeZone enables the offset combo only for id 2, Entrada
    // Manual, the mode in which the rules require the manual zone.
    gt->addWidget(
        lRadios(u"Configuração de Fuso Horário"_s,
                {u"Obter do Windows"_s, u"Tramento alternativo (Tenta utilizar a UF para obter o TimeZone)"_s,
                 u"Entrada Manual"_s},
                u"TIME_ZONE_MODO"_s, grpTimeZone, rdgTimeZone, true),
        0, 0, 2, 1);
    cbxFusoHorario = new QComboBox(grpTimeZone);
    cbxFusoHorario->setObjectName(u"cbxFusoHorario"_s);
    // Each offset's item data is its position, 0 for -02:00 up to 3 for -05:00.
    const QStringList lFusos = {u"-02:00"_s, u"-03:00"_s, u"-04:00"_s, u"-05:00"_s};
    for (int i = 0; i < lFusos.size(); ++i)
        cbxFusoHorario->addItem(lFusos[i], i);
    gt->addWidget(lRotulo(u"Fuso Horário"_s, cbxFusoHorario, grpTimeZone), 0, 1, Qt::AlignBottom);
    gt->addWidget(cbxFusoHorario, 1, 1, Qt::AlignTop);
    gt->setColumnStretch(0, 1);
    lo->addWidget(grpTimeZone);

    auto* grpEmail = new QGroupBox(u"E-Mail"_s, lOutras);
    auto* ge = new QGridLayout(grpEmail);
    edtEmailServidor = lTexto(u"edtEmailServidor"_s, 200, grpEmail);
    edtEmailPorta = lTexto(u"edtEmailPorta"_s, 5, grpEmail);
    edtEmailPorta->setValidator(new QIntValidator(0, 65535, edtEmailPorta));
    edtEmailUsuario = lTexto(u"edtEmailUsuario"_s, 60, grpEmail);
    edtEmailSenha = lTexto(u"edtEmailSenha"_s, 100, grpEmail, true);
    chkEmailSeguro = new QCheckBox(u"SMTP exige conexão segura"_s, grpEmail);
    chkEmailSeguro->setObjectName(u"chkEmailSeguro"_s);
    ge->addWidget(lRotulo(u"Servidor SMTP"_s, edtEmailServidor, grpEmail), 0, 0);
    ge->addWidget(lRotulo(u"Porta"_s, edtEmailPorta, grpEmail), 0, 1);
    ge->addWidget(edtEmailServidor, 1, 0);
    ge->addWidget(edtEmailPorta, 1, 1);
    ge->addWidget(lRotulo(u"Usuário"_s, edtEmailUsuario, grpEmail), 2, 0);
    ge->addWidget(lRotulo(u"Senha"_s, edtEmailSenha, grpEmail), 2, 1);
    ge->addWidget(edtEmailUsuario, 3, 0);
    ge->addWidget(edtEmailSenha, 3, 1);
    ge->addWidget(chkEmailSeguro, 4, 0, 1, 2);
    ge->setColumnStretch(0, 3);
    ge->setColumnStretch(1, 1);
    lo->addWidget(grpEmail);
    lo->addStretch(1);

    // Only these controls are bound; the radio groups and the password boxes are copied by
    // ExibirExtras and GravarExtras.
    Vincular(edtNumeroSerie, u"CERTIFICADO_NUMERO"_s);
    Vincular(cbxUF, u"WS_UF_DESTINO"_s);
    Vincular(cbxSSLType, u"ID_SSL_TYPE"_s);
    Vincular(edtProxyHost, u"WS_PROXY_HOST"_s);
    Vincular(edtProxyPorta, u"WS_PROXY_PORTA"_s);
    Vincular(edtProxyUsuario, u"WS_PROXY_USUARIO"_s);
    Vincular(chkSalvarArquivos, u"MANTER_ARQUIVOS_TEMPORARIOS"_s);
    Vincular(chkEmailEnviar, u"EMAIL_ENVIAR"_s);
    Vincular(cbxFusoHorario, u"TIME_ZONE_MANUAL"_s);
    Vincular(edtEmailServidor, u"EMAIL_SERVIDOR"_s);
    Vincular(edtEmailPorta, u"EMAIL_PORTA"_s);
    Vincular(edtEmailUsuario, u"EMAIL_USUARIO"_s);
    Vincular(chkEmailSeguro, u"EMAIL_SENHA_SEGURA"_s);
    // The same three columns the rules write in protected form; the boxes themselves only ever
    // hold clear text.
    FSenhas = {{edtSenha, u"CERTIFICADO_SENHA"_s},
               {edtProxySenha, u"WS_PROXY_SENHA"_s},
               {edtEmailSenha, u"EMAIL_SENHA"_s}};

    connect(chkEmailEnviar, &QCheckBox::toggled, this, [this] { RegraEmail(); });
    // idToggled fires for the button turned off as well as for the one turned on; RegraTimeZone
    // reads the checked id, so either call leaves the right state.
    connect(rdgTimeZone, &QButtonGroup::idToggled, this, [this] { RegraTimeZone(); });
    // Every change of the number relists the store to refresh the certificate label.
    connect(edtNumeroSerie, &QLineEdit::textChanged, this, [this] { MostrarCertificado(); });
    // Both actions are wrapped in ExecutarProtegido because SelecionarCertificado and Testar
    // report problems by throwing.
    connect(btnSelecionarCertificado, &QToolButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { SelecionarCertificado(); }); });
    connect(btnTestar, &QPushButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { Testar(); }); });
    resize(760, 560);
}

TfrmCERTIFICADOconfig::~TfrmCERTIFICADOconfig()
{
    // Discards any pending insert, edit or cached change and closes the shared record set, so a
    // row is not stored when the window closes without Confirmar.
    if (RecordSet* r = dtsDefault(); r && r->Ativo()) {
        if (r->Estado() == TEstadoRecordSet::Insercao || r->Estado() == TEstadoRecordSet::Edicao)
            r->Cancelar();
        r->CancelarAtualizacoes();
        r->Fechar();
    }
}

void TfrmCERTIFICADOconfig::showConfig()
{
    // The window lives only for the modal run: when exec returns, the unique_ptr destroys it, and
    // the destructor resets the record set.
    auto lForm = std::make_unique<TfrmCERTIFICADOconfig>();
    // Atual sees the window only while exec runs.
    Slot() = lForm.get();
    lForm->CentralizarNaJanelaPrincipal();
    lForm->exec();
    Slot() = nullptr;
}

TfrmCERTIFICADOconfig* TfrmCERTIFICADOconfig::Atual()
{
    return Slot();
}

void TfrmCERTIFICADOconfig::PosOnShow()
{
    RecordSet* lDados = dtsDefault();
    // Closing first makes Abrir reload the row even when the set was left open.
    lDados->Fechar();
    lDados->Abrir();
    // A company that already has its row edits it; one without a row gets a new row, which the
    // rules fill with the defaults of a new configuration.
    if (!lDados->Vazio()) {
        SetTipoOperacao(TOperacao::TEditar);
        lDados->Editar();
    } else {
        SetTipoOperacao(TOperacao::TIncluir);
        lDados->Inserir();
    }
    TfrmDefaultCadastro::PosOnShow();
    setWindowTitle(u"Configurações do Sistema"_s);
    // The extras are filled after the base step, and then the e-mail and time-zone rules decide
    // which fields are enabled.
    ExibirExtras();
    RegraEmail();
    RegraTimeZone();
    edtNumeroSerie->setFocus();
}

void TfrmCERTIFICADOconfig::ExibirExtras()
{
    RecordSet* r = dtsDefault();
    if (!r->Ativo() || r->Vazio())
        return;
    for (const auto& [lGrupo, lColuna] : std::as_const(FGrupos)) {
        const QVariant v = r->Valor(lColuna);
        // A null value, or one with no button of that id, leaves the group with nothing checked; a
        // stored 5 in ID_FORMA_EMISSAO, for example, unchecks both options.
        if (QAbstractButton* b = v.isNull() ? nullptr : lGrupo->button(v.toInt()))
            b->setChecked(true);
        else if (lGrupo->checkedButton()) {
            // An exclusive group will not uncheck its checked button, so exclusivity is lifted for
            // the uncheck and restored at once.
            lGrupo->setExclusive(false);
            lGrupo->checkedButton()->setChecked(false);
            lGrupo->setExclusive(true);
        }
    }
    // Stored passwords are turned back into clear text for the boxes; with no protection in the
    // context they are shown as stored.
    const TProtecaoDados* lProtecao = TContextoEmpresas::Atual().Protecao;
    for (const auto& [lEdit, lColuna] : std::as_const(FSenhas)) {
        const QString v = r->Valor(lColuna).toString();
        lEdit->setText(lProtecao ? lProtecao->Desproteger(v) : v);
    }
    RegraTimeZone();
    RegraEmail();
}

void TfrmCERTIFICADOconfig::GravarExtras()
{
    // The radio groups and the password boxes are not bound: they are
    // written here, after the bound controls.
    RecordSet* r = dtsDefault();
    GravarCampos();
    for (const auto& [lGrupo, lColuna] : std::as_const(FGrupos))
        r->SetValor(lColuna, lGrupo->checkedId() < 0 ? QVariant() : QVariant(lGrupo->checkedId()));
    for (const auto& [lEdit, lColuna] : std::as_const(FSenhas))
        r->SetValor(lColuna, lEdit->text().isEmpty() ? QVariant() : QVariant(lEdit->text()));
}

void TfrmCERTIFICADOconfig::RegraEmail()
{
    // Disabling keeps the fields' text; the rules require the mail columns only when this box is
    // checked.
    const bool lAtivo = chkEmailEnviar->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edtEmailServidor, edtEmailPorta, edtEmailUsuario,
                                                      edtEmailSenha, chkEmailSeguro})
        w->setEnabled(lAtivo);
}

void TfrmCERTIFICADOconfig::RegraTimeZone()
{
    cbxFusoHorario->setEnabled(rdgTimeZone->checkedId() == 2);
}

void TfrmCERTIFICADOconfig::MostrarCertificado()
{
    const QString lSerie = edtNumeroSerie->text().trimmed();
    // A blank or spaces-only number shows the empty message without opening the store.
    if (lSerie.isEmpty()) {
        lblCertificado->setText(u"Nenhum certificado escolhido."_s);
        return;
    }
    TListaCertificados lLista;
    // A store that cannot be read leaves the label blank instead of raising from a text-changed
    // slot.
    try {
        TArmazemCertificados(PastaCertificados()).Listar(lLista);
    } catch (const std::exception&) {
        lblCertificado->clear();
        return;
    }
    for (int i = 0; i < lLista.Count(); ++i) {
        const TDadosCertificado& d = lLista.Objects(i);
        // Serial numbers are compared ignoring case, here as in the picker and in the confirmation
        // check.
        if (d.NumeroSerie().compare(lSerie, Qt::CaseInsensitive) != 0)
            continue;
        // A certificate counts as expired only when it has a valid expiry earlier than now; one
        // without a date is never marked.
        const bool lVencido = d.DataVenc().isValid() && d.DataVenc() < QDateTime::currentDateTime();
        // The name falls back to the subject when the holder's name is empty, and the VENCIDO mark
        // is added only for an expired certificate.
        lblCertificado->setText(u"%1 — válido até %2%3"_s.arg(
            d.RazaoSocial().isEmpty() ? d.SubjectName() : d.RazaoSocial(),
            d.DataVenc().toString(u"dd/MM/yyyy"_s), lVencido ? u" (VENCIDO)"_s : QString()));
        return;
    }
    // Reached when no certificate in the store has the typed number.
    lblCertificado->setText(u"Certificado não encontrado no repositório."_s);
}

void TfrmCERTIFICADOconfig::SelecionarCertificado()
{
    QByteArray lSenha;
    // The picker judges certificates against the company's CNPJ and preselects the number already
    // typed.
    const QString lSerie = TfrmCERTIFICADOselecao::Selecionar(
        PastaCertificados(), TContextoEmpresas::Atual().Emitente->CNPJ(), &lSenha, edtNumeroSerie->text());
    // A cancelled picker returns an empty number, which is written too, so cancelling clears the
    // field.
    edtNumeroSerie->setText(lSerie);
    // A certificate imported in the picker: its password was typed there once.
    if (!lSerie.isEmpty() && !lSenha.isEmpty())
        edtSenha->setText(QString::fromUtf8(lSenha));
    if (lSerie.isEmpty())
        edtNumeroSerie->setFocus();
    else
        edtSenha->setFocus();
}

void TfrmCERTIFICADOconfig::ConferirCertificado()
{
    const QString lSerie = edtNumeroSerie->text().trimmed();
    // With no number nothing is checked here, and Confirmar goes on to the base step.
    if (lSerie.isEmpty())
        return;
    TListaCertificados lLista;
    TArmazemCertificados lArmazem(PastaCertificados());
    // Any exception from Listar propagates and stops the confirmation.
    lArmazem.Listar(lLista);
    const TDadosCertificado* lDados = nullptr;
    // If several entries share the number, the last one found is the one checked.
    for (int i = 0; i < lLista.Count(); ++i)
        if (lLista.Objects(i).NumeroSerie().compare(lSerie, Qt::CaseInsensitive) == 0)
            lDados = &lLista.Objects(i);
    if (!lDados) {
        edtNumeroSerie->setFocus();
        throw EKarvoDFeException(
            u"Certificado \"%1\" não encontrado no repositório de certificados. Escolha-o "
            u"ou importe-o pelo botão ao lado do número de série."_s.arg(lSerie));
    }
    // The picker's own rules apply here: an expired certificate, or one whose CNPJ root differs
    // from the company's, is refused.
    if (const QString lErro =
            TfrmCERTIFICADOselecao::Impedimento(*lDados, TContextoEmpresas::Atual().Emitente->CNPJ());
        !lErro.isEmpty()) {
        edtNumeroSerie->setFocus();
        throw EKarvoDFeException(lErro);
    }
    // A certificate kept as a file: the password must open it. (A token's PIN
    // is not tried here: wrong tries could block the token.)
    const QString lArquivo = lArmazem.ArquivoPFXDaSerie(lSerie);
    if (lArquivo.isEmpty())
        return;
    // The PFX is imported into a temporary folder only to prove the password; the folder is
    // removed when this method returns, and the real store is not written.
    QTemporaryDir lRascunho;
    try {
        TArmazemCertificados(lRascunho.path()).ImportarArquivoPFX(lArquivo, edtSenha->text().toUtf8());
    } catch (const EKarvoDFeException&) {
        edtSenha->setFocus();
        edtSenha->selectAll();
        throw EKarvoDFeException(
            u"A senha informada não abre o certificado %1. Confira a senha do certificado."_s.arg(lSerie));
    }
}

void TfrmCERTIFICADOconfig::Confirmar()
{
    // The screen values go into the row first; if the certificate check then throws, the base step
    // is skipped and the row stays in edit or insert mode with those values.
    GravarExtras();
    ConferirCertificado();
    TfrmDefaultCadastro::Confirmar();
}

void TfrmCERTIFICADOconfig::Testar()
{
    const TContextoEmpresas& lCtx = TContextoEmpresas::Atual();
    TParametrosTeste p;
    // Values come from the screen, not from the row, so settings not yet confirmed can be tested.
    p.NumeroSerie = edtNumeroSerie->text();
    p.Senha = edtSenha->text().toUtf8();
    p.UF = cbxUF->currentText();
    // When no ambient is chosen (id -1), the test uses homologation, 1.
    p.Ambiente = rdgAmbiente->checkedId() < 0 ? 1 : rdgAmbiente->checkedId();
    // The combo's data is the item position, for example 5 for LT_TLSv1_2; TestarStatusServico
    // decides how that number is used.
    p.SSLType = cbxSSLType->currentData().toInt();
    p.ProxyHost = edtProxyHost->text();
    p.ProxyPorta = edtProxyPorta->text();
    p.ProxyUsuario = edtProxyUsuario->text();
    p.ProxySenha = edtProxySenha->text();
    p.PastaAplicacao = lCtx.PastaAplicacao;
    // The extra trusted CA comes from config.ini, section WEBSERVICES, key ARQUIVO_CA; with no
    // config in the context, none is used.
    if (lCtx.Config)
        p.ArquivoCA = lCtx.Config->ReadString(u"WEBSERVICES"_s, u"ARQUIVO_CA"_s, QString());
    // Checked before the previous result is cleared, so a missing certificate leaves the last
    // result on screen.
    if (p.NumeroSerie.trimmed().isEmpty())
        throw EKarvoDFeException(u"Escolha o certificado digital antes de testar."_s);

    // Cleared before the query, so a failed test leaves no old result in ResultadoTeste or in the
    // label.
    FResultadoTeste.clear();
    lblTeste->clear();
    TResultadoTeste r;
    {
        TFecharEspera lFechar;
        MostrarMensagemEspera(this, u"Aguarde, consultando status do serviço..."_s);
        r = TestarStatusServico(p);
    }
    FResultadoTeste = u"%1 - %2"_s.arg(r.cStat).arg(r.xMotivo);
    lblTeste->setText(u"Status do serviço: "_s + FResultadoTeste);
    // 107 is the answer shown as service in operation; any other code is shown as a warning.
    if (r.cStat == 107)
        QMessageBox::information(this, u"Status do Serviço"_s, FResultadoTeste);
    else
        QMessageBox::warning(this, u"Status do Serviço"_s, FResultadoTeste);
}
