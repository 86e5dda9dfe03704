#pragma once

#include <QList>
#include <QPair>

#include "ui/TfrmDefaultCadastro.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Configurações do Sistema": the configuration row of model 58 of the
// current company (certificate, web service, proxy, emission, report,
// e-mail, time zone) over the data module's tabCERTIFICADO_CONFIG. The
// certificate comes from the picker over the application's store; "Testar"
// runs the service-status query with the values on screen. Passwords are
// shown masked and stored protected.
class TfrmCERTIFICADOconfig : public TfrmDefaultCadastro
{
    Q_OBJECT

public:
    explicit TfrmCERTIFICADOconfig(QWidget* aParent = nullptr);
    ~TfrmCERTIFICADOconfig() override;

    // Creates the window, shows it modally and destroys it when it closes.
    static void showConfig();
    // The window shown by showConfig, or null.
    static TfrmCERTIFICADOconfig* Atual();

    QLineEdit* edtNumeroSerie = nullptr;
    QToolButton* btnSelecionarCertificado = nullptr;
    QLineEdit* edtSenha = nullptr;
    QLabel* lblCertificado = nullptr;
    QComboBox* cbxUF = nullptr;
    QButtonGroup* rdgAmbiente = nullptr;
    QComboBox* cbxSSLType = nullptr;
    QLineEdit* edtProxyHost = nullptr;
    QLineEdit* edtProxyPorta = nullptr;
    QLineEdit* edtProxyUsuario = nullptr;
    QLineEdit* edtProxySenha = nullptr;
    QButtonGroup* rdgFormaEmissao = nullptr;
    QButtonGroup* rdgOrientacao = nullptr;
    QCheckBox* chkSalvarArquivos = nullptr;
    QPushButton* btnTestar = nullptr;
    QLabel* lblTeste = nullptr;
    QCheckBox* chkEmailEnviar = nullptr;
    QButtonGroup* rdgTimeZone = nullptr;
    QComboBox* cbxFusoHorario = nullptr;
    QLineEdit* edtEmailServidor = nullptr;
    QLineEdit* edtEmailPorta = nullptr;
    QLineEdit* edtEmailUsuario = nullptr;
    QLineEdit* edtEmailSenha = nullptr;
    QCheckBox* chkEmailSeguro = nullptr;

    // The certificate picker; its choice goes into "Número de Série" (empty when cancelled).
    void SelecionarCertificado();
    // The service-status query with the values on screen; the answer is shown.
    void Testar();
    // The text of the last test ("107 - Serviço em Operação"), empty before one.
    const QString& ResultadoTeste() const { return FResultadoTeste; }

protected:
    void PosOnShow() override;
    void Confirmar() override;

private:
    void ExibirExtras();
    void GravarExtras();
    void RegraEmail();
    void RegraTimeZone();
    void MostrarCertificado();
    // Checks the certificate of "Número de Série" against the company and
    // the password typed; throws with the reason.
    void ConferirCertificado();

    QList<QPair<QButtonGroup*, QString>> FGrupos;
    QList<QPair<QLineEdit*, QString>> FSenhas;
    QString FResultadoTeste;
};
