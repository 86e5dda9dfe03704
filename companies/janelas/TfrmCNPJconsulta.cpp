/*
 * Builds the CNPJ lookup dialog and runs the lookup. A single-shot timer, started when the dialog
 * is shown, clicks "Consultar" when the box already holds 14 alphanumerics. Each click runs
 * Consultar under the general error handler and then shows which provider answered. Consultar
 * clears the previous result, queries TKarvoConsultaCNPJ behind a wait message, copies the answer
 * into FCNPJConsulta with digits-only CEP, phone, CNAE and IBGE code, and refreshes the two name
 * boxes. consultarCNPJ wraps it in a modal run and returns FCNPJConsulta whichever button closed
 * the dialog.
 */
#include "companies/janelas/TfrmCNPJconsulta.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "companies/TConfigConsultas.h"
#include "companies/TKarvoConsultaCNPJ.h"
#include "companies/janelas/TContextoEmpresas.h"
#include "ui/TErroGeral.h"
#include "ui/TFormatacao.h"
#include "ui/TIcones.h"
#include "ui/TfrmMENSAGEMespera.h"

using namespace Qt::Literals::StringLiterals;

// Assigning a default-built record resets every field at once, so CIDADE_IBGE goes back to -1 and
// the strings and the CNAE2 list become empty.
void TCNPJCONSULTA::CLEAR()
{
    *this = TCNPJCONSULTA();
}

TfrmCNPJconsulta::TfrmCNPJconsulta(QWidget* aParent)
    : TfrmDefaultClean(aParent), FConsulta(std::make_unique<TKarvoConsultaCNPJ>())
{
    setObjectName(u"frmCNPJconsulta"_s);
    setWindowTitle(u"Consultar CNPJ On-Line"_s);
    FConsulta->PesquisarIBGE = true;
    FConsulta->IsUTF8 = true;
    // Runs only when the current context holds a configuration; otherwise the component keeps its
    // own settings plus the two flags above.
    if (const TconfigINI* lConfig = TContextoEmpresas::Atual().Config)
        ConfigConsultas::Configurar(*lConfig, *FConsulta);

    auto* lLayout = new QVBoxLayout(Conteudo());
    lLayout->setContentsMargins(0, 0, 0, 0);
    auto* lPaginas = new QTabWidget(Conteudo());
    auto* lPagina = new QWidget(lPaginas);
    lPaginas->addTab(lPagina, u"Consultar CNPJ On-Line"_s);
    lLayout->addWidget(lPaginas);
    auto* lCorpo = new QVBoxLayout(lPagina);

    auto* grpDados = new QGroupBox(u"Dados para Consulta"_s, lPagina);
    auto* lDados = new QHBoxLayout(grpDados);
    lDados->addWidget(new QLabel(u"CNPJ"_s, grpDados));
    edtCNPJ = new QLineEdit(grpDados);
    edtCNPJ->setObjectName(u"edtCNPJ"_s);
    // 18 is the length of a masked CNPJ, e.g. "12.345.678/0001-90".
    edtCNPJ->setMaxLength(18);
    VincularMascara(edtCNPJ, TMascara::CNPJ);
    lDados->addWidget(edtCNPJ, 1);
    btnConsultar = new QPushButton(u"Consultar"_s, grpDados);
    btnConsultar->setObjectName(u"btnConsultar"_s);
    btnConsultar->setIcon(TIcones::Icone(u"edit-find"_s));
    // Not auto-default, so taking focus does not make it the button that Enter presses.
    btnConsultar->setAutoDefault(false);
    lDados->addWidget(btnConsultar);
    lCorpo->addWidget(grpDados);

    auto* grpResultado = new QGroupBox(u"Resultado"_s, lPagina);
    auto* lResultado = new QFormLayout(grpResultado);
    edtRazaoSocial = new QLineEdit(grpResultado);
    edtRazaoSocial->setReadOnly(true);
    edtFantasia = new QLineEdit(grpResultado);
    edtFantasia->setReadOnly(true);
    lResultado->addRow(u"Razão Social"_s, edtRazaoSocial);
    lResultado->addRow(u"Nome Fantasia"_s, edtFantasia);
    lCorpo->addWidget(grpResultado);
    auto* lFonte = new QLabel(grpResultado);
    lFonte->setObjectName(u"lblFonte"_s);
    lCorpo->addWidget(lFonte);
    lCorpo->addStretch(1);

    tmrInicio = new QTimer(this);
    tmrInicio->setSingleShot(true);
    // The short delay makes the first lookup run from the event loop after the dialog has
    // appeared, not inside showEvent.
    tmrInicio->setInterval(33);
    connect(tmrInicio, &QTimer::timeout, this, [this] {
        tmrInicio->stop();
        // Only alphanumerics are counted, so the masked "12.345.678/0001-90" gives 14 and starts
        // the lookup. Shorter or empty text only moves the focus to the box.
        if (TFormatacao::SomenteAlfanumericos(edtCNPJ->text()).size() == 14)
            btnConsultar->click();
        else
            edtCNPJ->setFocus();
    });
    connect(btnConsultar, &QPushButton::clicked, this, [this, lFonte] {
        TErroGeral::ExecutarProtegido([this] { Consultar(); });
        // Runs after the protected call returns. The label is blanked when the provider is
        // pcNenhum.
        lFonte->setText(FConsulta->ProvedorUsado() == TProvedorCNPJ::pcNenhum
                            ? QString()
                            : u"Dados obtidos de: "_s +
                                  TKarvoConsultaCNPJ::NomeProvedor(FConsulta->ProvedorUsado()));
    });
    resize(560, 280);
}

TfrmCNPJconsulta::~TfrmCNPJconsulta() = default;

void TfrmCNPJconsulta::showEvent(QShowEvent* aEvento)
{
    TfrmDefaultClean::showEvent(aEvento);
    // Spontaneous shows, such as the window system restoring the dialog, do not repeat the
    // automatic lookup.
    if (!aEvento->spontaneous())
        tmrInicio->start();
}

TCNPJCONSULTA TfrmCNPJconsulta::consultarCNPJ(const QString& vCNPJ)
{
    auto lForm = std::make_unique<TfrmCNPJconsulta>(JanelaPrincipal());
    lForm->edtCNPJ->setText(vCNPJ);
    // "Confirmar" stays disabled until a lookup finds a legal name.
    lForm->btnConfirmar->setEnabled(false);
    lForm->exec();
    // The result is returned even when the dialog was cancelled, so callers must check it
    // themselves.
    return lForm->FCNPJConsulta;
}

void TfrmCNPJconsulta::Consultar()
{
    struct TFecharEspera
    {
        // The destructor closes the wait message both on normal exit and when Consulta throws.
        ~TFecharEspera() { FecharMensagemEspera(); }
    };
    // Both are cleared first, so a failed query leaves an empty record behind.
    FCNPJConsulta.CLEAR();
    FConsulta->Clear();
    const auto lMostrar = [this] {
        edtRazaoSocial->setText(FCNPJConsulta.RAZAOSOCIAL);
        edtFantasia->setText(FCNPJConsulta.NOMEFANTASIA);
        edtRazaoSocial->setCursorPosition(0);
        edtFantasia->setCursorPosition(0);
        // The button follows the component's legal name, not FCNPJConsulta.
        btnConfirmar->setEnabled(!FConsulta->RazaoSocial().trimmed().isEmpty());
    };
    try {
        TFecharEspera lFechar;
        MostrarMensagemEspera(this, u"Aguarde, consultando CNPJ..."_s);
        FConsulta->Consulta(edtCNPJ->text(), true);
    } catch (...) {
        lMostrar();
        // Before rethrowing, the boxes show the just-cleared record, so no old names stay on
        // screen.
        throw;
    }
    const auto& c = *FConsulta;
    FCNPJConsulta.TIPO = c.EmpresaTipo();
    FCNPJConsulta.CNPJ = TFormatacao::SomenteAlfanumericos(c.CNPJ());
    FCNPJConsulta.RAZAOSOCIAL = c.RazaoSocial();
    // Uses the same dd/MM/yyyy format that the company editor parses. An invalid date gives an
    // empty string.
    FCNPJConsulta.ABERTURA = c.Abertura().isValid() ? c.Abertura().toString(u"dd/MM/yyyy"_s) : QString();
    FCNPJConsulta.NOMEFANTASIA = c.Fantasia();
    FCNPJConsulta.ENDERECO = c.Endereco();
    FCNPJConsulta.NUMERO = c.Numero();
    FCNPJConsulta.COMPLEMENTO = c.Complemento();
    FCNPJConsulta.BAIRRO = c.Bairro();
    FCNPJConsulta.UF = c.UF();
    const QString lIBGE = TFormatacao::SomenteDigitos(c.IBGE_Municipio());
    // No digits gives -1; "3550308" gives 3550308.
    FCNPJConsulta.CIDADE_IBGE = lIBGE.isEmpty() ? -1 : lIBGE.toInt();
    FCNPJConsulta.CEP = TFormatacao::SomenteDigitos(c.CEP());
    // For "4930-2/02 - Transporte", the part before " - " is "4930-2/02", which becomes "4930202".
    FCNPJConsulta.CNAE = TFormatacao::SomenteDigitos(c.CNAE1().trimmed().section(u" - "_s, 0, 0));
    FCNPJConsulta.EMAIL = c.EndEletronico().trimmed();
    // Only the first number is kept: "(11) 1234-5678 / (11) 9999-0000" becomes "1112345678".
    FCNPJConsulta.TELEFONE = TFormatacao::SomenteDigitos(c.Telefone().trimmed().section(u'/', 0, 0));
    FCNPJConsulta.SITUACAO = c.Situacao().trimmed();
    FCNPJConsulta.CNAE2 = c.CNAE2();
    lMostrar();
}
