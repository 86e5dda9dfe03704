/*
 * Builds the company editor over tabEMPRESA and binds each widget to its column. The municipality
 * combo comes from a parameterised query on cidades for the state in cbxUF. It is reloaded when
 * the form is shown and when the state changes during insertion or editing. The two lookups write
 * into the current record. ConsultarCEP asks TKarvoCEP for the typed CEP. ConsultarCNPJ opens
 * TfrmCNPJconsulta and, after a yes/no question, copies its result. Both call GravarCampos first,
 * write columns through Definir (which cuts strings to the column size) and end with a
 * municipality reload, so the combo matches the new state and IBGE code.
 */
#include "companies/janelas/TfrmEMPRESAScadastro.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "companies/TConfigConsultas.h"
#include "companies/TKarvoCEP.h"
#include "companies/TKarvoIBGE.h"
#include "companies/janelas/TContextoEmpresas.h"
#include "companies/janelas/TfrmCNPJconsulta.h"
#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "data/TdtmDefault.h"
#include "mdfe/xml/TKarvoValidador.h"
#include "ui/TErroGeral.h"
#include "ui/TFormatacao.h"
#include "ui/TIcones.h"
#include "ui/TfrmMENSAGEMespera.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// StrongFocus lets the button take focus by click as well as by Tab.
QToolButton* BotaoConsulta(const QString& aNome, const QString& aDica, QWidget* aParent)
{
    auto* lBotao = new QToolButton(aParent);
    lBotao->setObjectName(aNome);
    lBotao->setIcon(TIcones::Icone(u"edit-find"_s));
    lBotao->setToolTip(aDica);
    lBotao->setStatusTip(aDica);
    lBotao->setFocusPolicy(Qt::StrongFocus);
    return lBotao;
}

// Closes the wait message when its scope ends, including when the lookup throws.
struct TFecharEspera
{
    ~TFecharEspera() { FecharMensagemEspera(); }
};

} // namespace

TfrmEMPRESAScadastro::TfrmEMPRESAScadastro(QWidget* aParent) : TfrmDefaultCadastro(aParent)
{
    setObjectName(u"frmEMPRESAScadastro"_s);
    setWindowTitle(u"Empresas/Emitentes"_s);
    const TContextoEmpresas& lCtx = TContextoEmpresas::Atual();
    SetDtsDefault(lCtx.Dtm->tabEMPRESA());
    // Owned by the form. Its :id_cidades_uf parameter is set on each reload, and its rows are
    // ordered by DESCRICAO.
    FqryCIDADES = std::make_unique<RecordSet>(u"qryCIDADES"_s, lCtx.Dtm);
    FqryCIDADES->SetSQL(u"select * from cidades where id_cidades_uf = :id_cidades_uf"_s);
    FqryCIDADES->SetOrdem({u"DESCRICAO"_s});

    // --- page "Principal" ---
    auto* lPrincipal = new QVBoxLayout(PaginaPrincipal());
    auto* grpDados = new QGroupBox(u"Dados Principais"_s, PaginaPrincipal());
    lPrincipal->addWidget(grpDados);
    auto* g = new QGridLayout(grpDados);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(2);
    // Each field uses two grid rows, caption then box, so lLinha moves by 2 after each band of
    // fields.
    int lLinha = 0;
    // A caption above its box; aColunas of the 6 columns of the grid.
    const auto lCampo = [&](const QString& aRotulo, QWidget* aCampo, int aColuna, int aColunas,
                            QWidget* aBotao = nullptr) {
        auto* lRotulo = new QLabel(aRotulo, grpDados);
        lRotulo->setBuddy(aCampo);
        g->addWidget(lRotulo, lLinha, aColuna, 1, aColunas);
        // With a button, the box and the button share one row layout, and only the box stretches.
        if (aBotao) {
            auto* lLinhaCampo = new QHBoxLayout;
            lLinhaCampo->setSpacing(2);
            lLinhaCampo->addWidget(aCampo, 1);
            lLinhaCampo->addWidget(aBotao);
            g->addLayout(lLinhaCampo, lLinha + 1, aColuna, 1, aColunas);
        } else {
            g->addWidget(aCampo, lLinha + 1, aColuna, 1, aColunas);
        }
    };
    const auto lTexto = [&](const QString& aNome, int aTamanho) {
        auto* e = new QLineEdit(grpDados);
        e->setObjectName(aNome);
        e->setMaxLength(aTamanho);
        return e;
    };

    // 18 is the masked CNPJ length.
    edtCNPJ = lTexto(u"edtCNPJ"_s, 18);
    VincularMascara(edtCNPJ, TMascara::CNPJ);
    btnConsultarCNPJ =
        BotaoConsulta(u"btnConsultarCNPJ"_s, u"Consultar dados da empresa pelo CNPJ"_s, grpDados);
    edtDataAbertura = new QDateEdit(grpDados);
    edtDataAbertura->setObjectName(u"edtDataAbertura"_s);
    edtDataAbertura->setDisplayFormat(u"dd/MM/yyyy"_s);
    edtDataAbertura->setCalendarPopup(true);
    edtIE = lTexto(u"edtIE"_s, 20);
    edtIM = lTexto(u"edtIM"_s, 20);
    edtIEST = lTexto(u"edtIEST"_s, 20);
    // The spans of each band add up to the six grid columns, e.g. 2+1+1+1+1 here.
    lCampo(u"CNPJ"_s, edtCNPJ, 0, 2, btnConsultarCNPJ);
    lCampo(u"Data de Abertura"_s, edtDataAbertura, 2, 1);
    lCampo(u"Inscrição Estadual"_s, edtIE, 3, 1);
    lCampo(u"Inscrição Municipal"_s, edtIM, 4, 1);
    lCampo(u"Inscrição ST"_s, edtIEST, 5, 1);
    lLinha += 2;

    edtRazaoSocial = lTexto(u"edtRazaoSocial"_s, 100);
    edtFantasia = lTexto(u"edtFantasia"_s, 100);
    lCampo(u"Razão Social"_s, edtRazaoSocial, 0, 3);
    lCampo(u"Nome Fantasia"_s, edtFantasia, 3, 3);
    lLinha += 2;

    edtResponsavel = lTexto(u"edtResponsavel"_s, 100);
    edtTelefone = lTexto(u"edtTelefone"_s, 15);
    VincularMascara(edtTelefone, TMascara::TELEFONE);
    edtCelular = lTexto(u"edtCelular"_s, 15);
    VincularMascara(edtCelular, TMascara::TELEFONE);
    lCampo(u"Nome do Responsável pela Empresa"_s, edtResponsavel, 0, 4);
    lCampo(u"Telefone Fixo"_s, edtTelefone, 4, 1);
    lCampo(u"Telefone Móvel"_s, edtCelular, 5, 1);
    lLinha += 2;

    // 9 is the masked CEP length, e.g. "12345-678".
    edtCEP = lTexto(u"edtCEP"_s, 9);
    VincularMascara(edtCEP, TMascara::CEP);
    btnConsultarCEP = BotaoConsulta(u"btnConsultarCEP"_s, u"Consultar endereço pelo CEP"_s, grpDados);
    edtEndereco = lTexto(u"edtEndereco"_s, 100);
    edtNumero = lTexto(u"edtNumero"_s, 10);
    lCampo(u"CEP"_s, edtCEP, 0, 1, btnConsultarCEP);
    lCampo(u"Endereço"_s, edtEndereco, 1, 4);
    lCampo(u"Número"_s, edtNumero, 5, 1);
    lLinha += 2;

    edtComplemento = lTexto(u"edtComplemento"_s, 30);
    edtBairro = lTexto(u"edtBairro"_s, 50);
    cbxUF = new QComboBox(grpDados);
    cbxUF->setObjectName(u"cbxUF"_s);
    cbxMunicipio = new QComboBox(grpDados);
    cbxMunicipio->setObjectName(u"cbxMunicipio"_s);
    lCampo(u"Complemento"_s, edtComplemento, 0, 2);
    lCampo(u"Bairro"_s, edtBairro, 2, 2);
    lCampo(u"UF"_s, cbxUF, 4, 1);
    lCampo(u"Município"_s, cbxMunicipio, 5, 1);
    lLinha += 2;

    cbxRegime = new QComboBox(grpDados);
    cbxRegime->setObjectName(u"cbxRegime"_s);
    // Each item's data is the code that starts its caption.
    cbxRegime->addItem(u"1 - SIMPLES NACIONAL"_s, 1);
    cbxRegime->addItem(u"2 - SIMPLES NACIONAL - EXCESSO DE SUBLIMITE DE RECEITA BRUTA"_s, 2);
    cbxRegime->addItem(u"3 - REGIME NORMAL"_s, 3);
    cbxIndicadorAtividade = new QComboBox(grpDados);
    cbxIndicadorAtividade->setObjectName(u"cbxIndicadorAtividade"_s);
    cbxIndicadorAtividade->addItem(u"1 - PRESTADOR DE SERVIÇOS"_s, 1);
    cbxIndicadorAtividade->addItem(u"2 - ATIVIDADE DE COMÉRCIO"_s, 2);
    edtCNAE = lTexto(u"edtCNAE"_s, 20);
    lCampo(u"Regime de Tributação"_s, cbxRegime, 0, 3);
    lCampo(u"Indicador de tipo de atividade preponderante"_s, cbxIndicadorAtividade, 3, 2);
    lCampo(u"CNAE"_s, edtCNAE, 5, 1);
    lLinha += 2;
    // Equal stretch on all six columns makes the spans, not the contents, set the widths.
    for (int c = 0; c < 6; ++c)
        g->setColumnStretch(c, 1);
    lPrincipal->addStretch(1);

    // --- page "MDF-e" ---
    auto* lPaginaMDFe = new QWidget(pageDefault);
    pageDefault->addTab(lPaginaMDFe, u"MDF-e"_s);
    auto* lMDFe = new QVBoxLayout(lPaginaMDFe);
    auto* grpMDFe = new QGroupBox(u"Dados Principais"_s, lPaginaMDFe);
    auto* lSerie = new QGridLayout(grpMDFe);
    edtSerie = new QSpinBox(grpMDFe);
    edtSerie->setObjectName(u"edtSerie"_s);
    edtSerie->setRange(0, 999);
    auto* lRotuloSerie = new QLabel(u"Série"_s, grpMDFe);
    lRotuloSerie->setBuddy(edtSerie);
    lSerie->addWidget(lRotuloSerie, 0, 0);
    lSerie->addWidget(edtSerie, 1, 0);
    lSerie->setColumnStretch(1, 1);
    lMDFe->addWidget(grpMDFe);
    lMDFe->addStretch(1);

    // The state list comes with tabEMPRESA; it is read here once for the picker.
    RecordSet* lUFs = lCtx.Dtm->tabCIDADES_UF();
    // Opened only when inactive. The destructor closes the company record set.
    if (!lUFs->Ativo())
        lUFs->Abrir();
    for (int i = 0; i < lUFs->RecordCount(); ++i) {
        // Trimmed because RecarregarMunicipios accepts only a two-character state text.
        const QString lUF = lUFs->Valor(i, u"ID_CIDADES_UF"_s).toString().trimmed();
        cbxUF->addItem(lUF, lUF);
    }

    Vincular(edtCNPJ, u"CNPJ"_s);
    Vincular(edtDataAbertura, u"DATA_ABERTURA"_s);
    Vincular(edtIE, u"IE_ESTADUAL"_s);
    Vincular(edtIM, u"IE_MUNICIPAL"_s);
    Vincular(edtIEST, u"IE_ESTADUAL_ST"_s);
    Vincular(edtRazaoSocial, u"RAZAOSOCIAL"_s);
    Vincular(edtFantasia, u"NOMEFANTASIA"_s);
    Vincular(edtResponsavel, u"RESPONSAVEL"_s);
    Vincular(edtTelefone, u"TELEFONE"_s);
    Vincular(edtCelular, u"CELULAR"_s);
    Vincular(edtCEP, u"CEP"_s);
    Vincular(edtEndereco, u"ENDERECO"_s);
    Vincular(edtNumero, u"NUMERO"_s);
    Vincular(edtComplemento, u"COMPLEMENTO"_s);
    Vincular(edtBairro, u"BAIRRO"_s);
    Vincular(cbxUF, u"ID_CIDADES_UF"_s);
    Vincular(cbxMunicipio, u"ID_CIDADES_IBGE"_s);
    Vincular(cbxRegime, u"ID_REGIME"_s);
    Vincular(cbxIndicadorAtividade, u"ID_INDICADOR_ATIVIDADE"_s);
    Vincular(edtCNAE, u"CNAE_FISCAL"_s);
    Vincular(edtSerie, u"MDFE_ID_SERIE"_s);

    connect(cbxUF, &QComboBox::currentIndexChanged, this, [this] {
        const auto e = dtsDefault()->Estado();
        // Reloads only during insertion or editing. In browse mode the list is reloaded by
        // PosOnShow. Errors go to the general error handler.
        if (e == TEstadoRecordSet::Insercao || e == TEstadoRecordSet::Edicao)
            TErroGeral::ExecutarProtegido([this] { RecarregarMunicipios(); });
    });
    // Not wrapped in the error handler, because ConsultarCEP shows its own error box.
    connect(btnConsultarCEP, &QToolButton::clicked, this, [this] { ConsultarCEP(); });
    connect(btnConsultarCNPJ, &QToolButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { ConsultarCNPJ(); }); });
    resize(860, 470);
}

TfrmEMPRESAScadastro::~TfrmEMPRESAScadastro()
{
    // Closing the editor closes the company record set (and the state list with it).
    if (RecordSet* r = dtsDefault())
        r->Fechar();
}

void TfrmEMPRESAScadastro::PosOnShow()
{
    TfrmDefaultCadastro::PosOnShow();
    // Runs after the base PosOnShow so the reload sees the state of the shown record.
    RecarregarMunicipios();
    edtCNPJ->setFocus();
}

void TfrmEMPRESAScadastro::SelecionarMunicipio()
{
    // Skipped while the list is being refilled and when there is no record to read.
    if (FCarregandoMunicipios || !dtsDefault()->Ativo() || dtsDefault()->Vazio())
        return;
    const QVariant v = dtsDefault()->Valor(u"ID_CIDADES_IBGE"_s);
    // A null code, or a code not in the list (findData gives -1), leaves no municipality selected.
    cbxMunicipio->setCurrentIndex(v.isNull() ? -1 : cbxMunicipio->findData(v.toInt()));
}

void TfrmEMPRESAScadastro::RecarregarMunicipios()
{
    const QString lUF = cbxUF->currentText().trimmed();
    // An empty or longer state text leaves the current list as it is.
    if (lUF.size() != 2)
        return;
    // The flag keeps SelecionarMunicipio idle while the combo is cleared and refilled. TFim resets
    // it even if the query throws.
    FCarregandoMunicipios = true;
    struct TFim
    {
        bool& F;
        ~TFim() { F = false; }
    } lFim{FCarregandoMunicipios};
    // The query is closed before its parameter changes and then reopened with the new state.
    FqryCIDADES->Fechar();
    FqryCIDADES->SetParametro(u"id_cidades_uf"_s, lUF);
    FqryCIDADES->Abrir();
    cbxMunicipio->clear();
    for (int i = 0; i < FqryCIDADES->RecordCount(); ++i)
        cbxMunicipio->addItem(FqryCIDADES->Valor(i, u"DESCRICAO"_s).toString(),
                              FqryCIDADES->Valor(i, u"ID_CIDADES_IBGE"_s).toInt());
    FCarregandoMunicipios = false;
    // The flag is reset beforehand because SelecionarMunicipio does nothing while it is true.
    SelecionarMunicipio();
}

QString TfrmEMPRESAScadastro::TextoEndereco(const QString& aTipo, const QString& aLogradouro)
{
    // An empty tipo leaves a leading space: "" and "das Flores" give " DAS FLORES".
    const QString lTexto = aTipo + u' ' + aLogradouro;
    // Plain letters for accented ones; what Windows-1252 cannot hold, and
    // control characters other than backspace, line feed and carriage
    // return, become spaces.
    QString lSaida;
    for (const QChar c : TKarvoIBGE::RemoverAcentos(lTexto)) {
        const char16_t u = c.unicode();
        if ((u >= 0x20 && u < 0x7F) || u == 0x08 || u == 0x0A || u == 0x0D)
            lSaida += c;
        else
            lSaida += u' ';
    }
    // The 50-character cut is applied after the replacement, so replaced characters count toward
    // it.
    return lSaida.left(50).toUpper();
}

void TfrmEMPRESAScadastro::Definir(const QString& aColuna, const QVariant& aValor)
{
    RecordSet* r = dtsDefault();
    QVariant v = aValor;
    const TColuna& c = r->Coluna(aColuna);
    // Only string values are cut, and only when the column has a positive size. A 120-character
    // text in a 100-character column keeps its first 100 characters.
    if (v.typeId() == QMetaType::QString && c.Tamanho > 0)
        v = v.toString().left(c.Tamanho);
    r->SetValor(aColuna, v);
}

void TfrmEMPRESAScadastro::ConsultarCEP()
{
    // "12345-678" becomes "12345678". Text without digits is treated as empty.
    const QString lCEP = TFormatacao::SomenteDigitos(edtCEP->text());
    if (lCEP.isEmpty()) {
        edtCEP->setFocus();
        TErroGeral::Mostrar(u"Informe o número do CEP para continuar."_s);
        return;
    }
    try {
        int lQuantidade = 0;
        // Declared outside the inner block so the results can still be read after the wait message
        // closes.
        TKarvoCEP lConsulta;
        {
            TFecharEspera lFechar;
            MostrarMensagemEspera(this, u"Aguarde consultando webservice do CEP."_s);
            const TContextoEmpresas& lCtx = TContextoEmpresas::Atual();
            lConsulta.WebService = TKarvoCEPWebService::wsViaCep;
            // ViaCep is set first. Configurar runs only when both Config and Protecao are present.
            if (lCtx.Config && lCtx.Protecao)
                ConfigConsultas::Configurar(*lCtx.Config, *lCtx.Protecao, lConsulta);
            lQuantidade = lConsulta.BuscarPorCEP(lCEP);
        }
        // When no address is found, the record is left unchanged and the focus goes back to the
        // CEP box.
        if (lQuantidade == 0) {
            activateWindow();
            edtCEP->setFocus();
            QMessageBox::information(this, u"Aviso!"_s, u"CEP %1 não encontrado."_s.arg(edtCEP->text()));
            return;
        }
        // When several addresses come back, only the first is used.
        const TKarvoCEPEndereco& e = lConsulta.Enderecos().front();
        GravarCampos();
        Definir(u"ENDERECO"_s, TextoEndereco(e.Tipo_Logradouro, e.Logradouro));
        Definir(u"COMPLEMENTO"_s, e.Complemento.toUpper());
        Definir(u"BAIRRO"_s, e.Bairro.toUpper());
        Definir(u"ID_CIDADES_UF"_s, e.UF.toUpper());
        const QString lIBGE = TFormatacao::SomenteDigitos(e.IBGE_Municipio());
        // A missing IBGE code is written as 0, whereas the CNPJ path writes -1.
        Definir(u"ID_CIDADES_IBGE"_s, lIBGE.isEmpty() ? 0 : lIBGE.toInt());
        // Runs after both the state and the IBGE code are written, so SelecionarMunicipio reads
        // the new code.
        RecarregarMunicipios();
        // The wait window took the focus away: back to this window, on "Número".
        activateWindow();
        edtNumero->setFocus();
    } catch (const std::exception& e) {
        QMessageBox::critical(this, u"Erro"_s, TErroGeral::Mensagem(e));
    }
}

void TfrmEMPRESAScadastro::ConsultarCNPJ()
{
    const QString lCNPJ = TFormatacao::SomenteAlfanumericos(edtCNPJ->text());
    // ConferirCNPJ returns the reason the CNPJ is rejected. An empty text means the check passed.
    if (const QString lErro = ConferirCNPJ(lCNPJ); !lErro.isEmpty()) {
        edtCNPJ->setFocus();
        QMessageBox::warning(this, u"Aviso!"_s, lErro);
        return;
    }
    // The masked text is passed on, and the dialog starts its own lookup once it counts 14
    // alphanumerics.
    const TCNPJCONSULTA r = TfrmCNPJconsulta::consultarCNPJ(edtCNPJ->text());
    activateWindow();
    // A cancelled dialog still returns an earlier successful result, so cancelling does not always
    // stop here. Only an empty legal name does.
    if (r.RAZAOSOCIAL.trimmed().isEmpty())
        return;
    if (QMessageBox::question(this, u"Confirmação"_s,
                              u"Deseja atualizar os dados com os dados da consulta ?"_s,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    GravarCampos();
    Definir(u"RAZAOSOCIAL"_s, r.RAZAOSOCIAL);
    Definir(u"NOMEFANTASIA"_s, r.NOMEFANTASIA);
    Definir(u"ENDERECO"_s, r.ENDERECO);
    Definir(u"NUMERO"_s, r.NUMERO);
    Definir(u"COMPLEMENTO"_s, r.COMPLEMENTO);
    Definir(u"BAIRRO"_s, r.BAIRRO);
    const QDate lAbertura = QDate::fromString(r.ABERTURA, u"dd/MM/yyyy"_s);
    // An empty or unparsable opening date is replaced by today's date.
    Definir(u"DATA_ABERTURA"_s, lAbertura.isValid() ? lAbertura : QDate::currentDate());
    Definir(u"CEP"_s, TFormatacao::SomenteDigitos(r.CEP));
    Definir(u"ID_CIDADES_UF"_s, r.UF);
    // This can be -1 when the lookup returned no municipality code.
    Definir(u"ID_CIDADES_IBGE"_s, r.CIDADE_IBGE);
    Definir(u"EMAIL"_s, r.EMAIL.toLower());
    Definir(u"TELEFONE"_s, TFormatacao::SomenteDigitos(r.TELEFONE));
    Definir(u"CNAE_FISCAL"_s, TFormatacao::SomenteDigitos(r.CNAE));
    RecarregarMunicipios();
}
