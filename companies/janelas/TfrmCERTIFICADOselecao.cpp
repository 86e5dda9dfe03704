/*
 * Shows the certificates of one store folder in a table and lets the user pick one, or import a
 * .pfx/.p12 file into that folder. Selecionar is the entry point: it builds the dialog, fills the
 * grid with Listar and preselects a row. It returns the chosen serial and, when that certificate
 * was just imported, the password typed for it. Impedimento holds the rules shared with the
 * configuration window: expired certificates and those of another CNPJ root are shown dimmed,
 * refused on Confirmar and never imported.
 */
#include "companies/janelas/TfrmCERTIFICADOselecao.h"

#include <memory>

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "mdfe/xml/EKarvoDFeException.h"
#include "security/TArmazemCertificados.h"
#include "ui/TErroGeral.h"
#include "ui/TFormatacao.h"
#include "ui/TIcones.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString Documento(const TDadosCertificado& d)
{
    // A certificate with no CNPJ gives an empty cell; otherwise its bare characters are formatted
    // as CPF or CNPJ.
    const QString lCNPJ = TFormatacao::SomenteAlfanumericos(d.CNPJ());
    return lCNPJ.isEmpty() ? QString() : TFormatacao::FormatoCPFCNPJ(lCNPJ);
}

} // namespace

TfrmCERTIFICADOselecao::TfrmCERTIFICADOselecao(const QString& aPasta, const QString& aCNPJEmpresa,
                                               QWidget* aParent)
    : TfrmDefaultClean(aParent), FPasta(aPasta), FCNPJEmpresa(TFormatacao::SomenteAlfanumericos(aCNPJEmpresa))
{
    setObjectName(u"frmCERTIFICADOselecao"_s);
    setWindowTitle(u"Certificados Digitais"_s);
    auto* lLayout = new QVBoxLayout(Conteudo());
    lLayout->setContentsMargins(0, 0, 0, 0);
    auto* lDica = new QLabel(u"Escolha o certificado da empresa"_s +
                                 (FCNPJEmpresa.isEmpty()
                                      ? QString()
                                      : u" (CNPJ "_s + TFormatacao::FormatoCPFCNPJ(FCNPJEmpresa) + u')') +
                                 u" ou importe um arquivo .pfx/.p12."_s,
                             Conteudo());
    lLayout->addWidget(lDica);
    grdCertificados = new QTableWidget(0, 6, Conteudo());
    grdCertificados->setObjectName(u"grdCertificados"_s);
    grdCertificados->setHorizontalHeaderLabels(
        {u"Número de Série"_s, u"Titular"_s, u"CNPJ/CPF"_s, u"Emissor"_s, u"Validade"_s, u"Situação"_s});
    grdCertificados->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCertificados->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCertificados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCertificados->verticalHeader()->setVisible(false);
    grdCertificados->horizontalHeader()->setStretchLastSection(true);
    lLayout->addWidget(grdCertificados, 1);

    btnImportar = new QPushButton(u"Importar arquivo .pfx/.p12…"_s, pnlComandos);
    btnImportar->setObjectName(u"btnImportar"_s);
    btnImportar->setIcon(TIcones::Icone(u"document-open"_s));
    btnImportar->setAutoDefault(false);
    // The import button goes first among the command buttons when the panel has a box layout;
    // otherwise it is not added to that layout.
    if (auto* lBotoes = qobject_cast<QBoxLayout*>(pnlComandos->layout()))
        lBotoes->insertWidget(0, btnImportar);
    connect(btnImportar, &QPushButton::clicked, this,
            [this] { TErroGeral::ExecutarProtegido([this] { ImportarArquivo(); }); });
    connect(grdCertificados, &QTableWidget::cellDoubleClicked, this, [this] { btnConfirmar->click(); });
    resize(860, 320);
}

TfrmCERTIFICADOselecao::~TfrmCERTIFICADOselecao() = default;

QString TfrmCERTIFICADOselecao::Impedimento(const TDadosCertificado& aDados, const QString& aCNPJEmpresa)
{
    // Expiry is checked first, so an expired certificate of another company reports the expiry; a
    // certificate without a valid date never counts as expired.
    if (aDados.DataVenc().isValid() && aDados.DataVenc() < QDateTime::currentDateTime())
        return u"O certificado %1 venceu em %2 e não pode ser usado."_s.arg(
            aDados.NumeroSerie(), aDados.DataVenc().toString(u"dd/MM/yyyy"_s));
    const QString lEmpresa = TFormatacao::SomenteAlfanumericos(aCNPJEmpresa);
    // The root check needs two 14-character values, so a CPF certificate, or a company without a
    // CNPJ, is never refused for this reason; for example, 12345678000190 and 12345678000271 share
    // 12345678 and pass.
    const QString lCertificado = TFormatacao::SomenteAlfanumericos(aDados.CNPJ());
    // Branches share the first eight characters of the company's CNPJ.
    if (lEmpresa.size() == 14 && lCertificado.size() == 14 && lEmpresa.left(8) != lCertificado.left(8))
        return u"O certificado %1 pertence a outro CNPJ (%2); a empresa tem o CNPJ %3."_s.arg(
            aDados.NumeroSerie(), TFormatacao::FormatoCPFCNPJ(lCertificado),
            TFormatacao::FormatoCPFCNPJ(lEmpresa));
    return {};
}

void TfrmCERTIFICADOselecao::Listar()
{
    // Cleared and reread on each call, so after an import the grid shows the store as it now is.
    FLista.Clear();
    TArmazemCertificados(FPasta).Listar(FLista);
    grdCertificados->setRowCount(FLista.Count());
    for (int i = 0; i < FLista.Count(); ++i) {
        const TDadosCertificado& d = FLista.Objects(i);
        // The status column puts Vencido before Outra empresa; in that column the tooltip gives
        // the refusal reason, and in the other cells it gives the subject.
        const bool lVencido = d.DataVenc().isValid() && d.DataVenc() < QDateTime::currentDateTime();
        const QString lImpedimento = Impedimento(d, FCNPJEmpresa);
        const QStringList lTextos = {d.NumeroSerie(),
                                     d.RazaoSocial().isEmpty() ? d.SubjectName() : d.RazaoSocial(),
                                     Documento(d),
                                     d.Certificadora().isEmpty() ? d.IssuerName() : d.Certificadora(),
                                     d.DataVenc().toString(u"dd/MM/yyyy"_s),
                                     lVencido                 ? u"Vencido"_s
                                     : lImpedimento.isEmpty() ? u"Válido"_s
                                                              : u"Outra empresa"_s};
        for (int c = 0; c < lTextos.size(); ++c) {
            auto* lItem = new QTableWidgetItem(lTextos[c]);
            lItem->setToolTip(c == 5 && !lImpedimento.isEmpty() ? lImpedimento : d.SubjectName());
            // Refused rows are drawn in the disabled text colour but stay selectable; Confirmar
            // rejects them.
            if (!lImpedimento.isEmpty())
                lItem->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            grdCertificados->setItem(i, c, lItem);
        }
    }
    grdCertificados->resizeColumnsToContents();
    // After fitting to contents, the holder column is capped at 280 pixels so long names do not
    // push the other columns away.
    if (grdCertificados->columnWidth(1) > 280)
        grdCertificados->setColumnWidth(1, 280);
}

bool TfrmCERTIFICADOselecao::SelecionarSerie(const QString& aNumeroSerie)
{
    // The number is trimmed and compared ignoring case; when it is not in the list, the method
    // returns false and the selection is left as it was.
    for (int i = 0; i < FLista.Count(); ++i)
        if (FLista.Objects(i).NumeroSerie().compare(aNumeroSerie.trimmed(), Qt::CaseInsensitive) == 0) {
            grdCertificados->selectRow(i);
            grdCertificados->setCurrentCell(i, 0);
            return true;
        }
    return false;
}

QString TfrmCERTIFICADOselecao::Selecionar(const QString& aPasta, const QString& aCNPJEmpresa,
                                           QByteArray* aSenhaImportada, const QString& aSerieAtual)
{
    // The dialog is parented to the main window and destroyed when this method returns.
    auto lForm = std::make_unique<TfrmCERTIFICADOselecao>(aPasta, aCNPJEmpresa, JanelaPrincipal());
    lForm->Listar();
    // The current number is preselected when it is listed; when no number is given, the first row
    // is selected, if there is one.
    if (!aSerieAtual.trimmed().isEmpty())
        lForm->SelecionarSerie(aSerieAtual);
    else if (lForm->FLista.Count() > 0)
        lForm->grdCertificados->selectRow(0);
    lForm->grdCertificados->setFocus();
    if (lForm->exec() != QDialog::Accepted)
        return {};
    // The imported password is handed back only when the confirmed row is the certificate imported
    // in this dialog, so choosing another row after an import gives no password.
    if (aSenhaImportada && lForm->FSerie == lForm->FSerieImportada)
        *aSenhaImportada = lForm->FSenhaImportada;
    return lForm->FSerie;
}

void TfrmCERTIFICADOselecao::ImportarArquivo()
{
    QFileDialog lArquivo(this, u"Importar certificado digital"_s, QString(),
                         u"Certificados A1 (*.pfx *.p12);;Todos os arquivos (*)"_s);
    lArquivo.setObjectName(u"dlgArquivoCertificado"_s);
    // The Qt file dialog is used, not the native one.
    lArquivo.setOption(QFileDialog::DontUseNativeDialog);
    lArquivo.setFileMode(QFileDialog::ExistingFile);
    // Cancelling either the file dialog or the password prompt ends the import without a message.
    if (lArquivo.exec() != QDialog::Accepted || lArquivo.selectedFiles().isEmpty())
        return;
    const QString lNome = lArquivo.selectedFiles().first();
    QInputDialog lSenha(this);
    lSenha.setObjectName(u"dlgSenhaCertificado"_s);
    lSenha.setWindowTitle(u"Senha do Certificado"_s);
    lSenha.setLabelText(u"Senha do arquivo %1:"_s.arg(QFileInfo(lNome).fileName()));
    lSenha.setTextEchoMode(QLineEdit::Password);
    lSenha.setOkButtonText(u"Confirmar"_s);
    lSenha.setCancelButtonText(u"Cancelar"_s);
    if (lSenha.exec() != QDialog::Accepted)
        return;
    Importar(lNome, lSenha.textValue().toUtf8());
}

void TfrmCERTIFICADOselecao::Importar(const QString& aArquivo, const QByteArray& aSenha)
{
    // Opened first in a scratch store: a wrong password, an expired
    // certificate or another company's certificate leaves the real store
    // untouched.
    QTemporaryDir lRascunho;
    if (!lRascunho.isValid())
        throw EKarvoDFeException(u"Não foi possível criar uma pasta temporária para ler o certificado."_s);
    const TDadosCertificado lDados =
        TArmazemCertificados(lRascunho.path()).ImportarArquivoPFX(aArquivo, aSenha);
    if (const QString lErro = Impedimento(lDados, FCNPJEmpresa); !lErro.isEmpty())
        throw EKarvoDFeException(lErro + u"\r\nO certificado não foi importado."_s);
    // Only after both checks pass is the file imported again, now into the real folder; the serial
    // and password kept come from this import.
    const TDadosCertificado lGuardado = TArmazemCertificados(FPasta).ImportarArquivoPFX(aArquivo, aSenha);
    FSerieImportada = lGuardado.NumeroSerie();
    FSenhaImportada = aSenha;
    // The grid is reread and the new certificate selected, ready for Confirmar.
    Listar();
    SelecionarSerie(FSerieImportada);
}

void TfrmCERTIFICADOselecao::Confirmar()
{
    const int lLinha = grdCertificados->currentRow();
    // Refused with a message when there is no current row or it lies beyond the list.
    if (lLinha < 0 || lLinha >= FLista.Count())
        throw EKarvoDFeException(u"Selecione um certificado da lista."_s);
    const TDadosCertificado& d = FLista.Objects(lLinha);
    // Rows shown as refused are rejected here with the same reason.
    if (const QString lErro = Impedimento(d, FCNPJEmpresa); !lErro.isEmpty())
        throw EKarvoDFeException(lErro);
    // FSerie is set only for a confirmed, allowed row; Selecionar returns it once the dialog is
    // accepted.
    FSerie = d.NumeroSerie();
    TfrmDefaultClean::Confirmar();
}
