#pragma once

#include <memory>

#include <QStringList>

#include "ui/TfrmDefaultClean.h"

class QLineEdit;
class QPushButton;
class QTimer;
class TKarvoConsultaCNPJ;

// The company data a CNPJ lookup found, as the company editor uses it.
struct TCNPJCONSULTA
{
    QString CNPJ;
    QString TIPO;
    QString RAZAOSOCIAL;
    QString ABERTURA; // dd/MM/yyyy
    QString NOMEFANTASIA;
    QString ENDERECO;
    QString NUMERO;
    QString BAIRRO;
    QString COMPLEMENTO;
    int CIDADE_IBGE = -1;
    QString UF;
    QString CEP;
    QString SITUACAO;
    QString CNAE;
    QStringList CNAE2;
    QString EMAIL;
    QString TELEFONE;

    void CLEAR();
};

// Dialog "Consultar CNPJ On-Line": queries the CNPJ of its box in the public
// CNPJ services (primary and fallback of config.ini) as soon as it opens and
// on every "Consultar", shows the legal and trade names found and enables
// "Confirmar" when a company was found. Errors reach the general error box
// and the dialog stays open for another try.
class TfrmCNPJconsulta : public TfrmDefaultClean
{
    Q_OBJECT

public:
    explicit TfrmCNPJconsulta(QWidget* aParent = nullptr);
    ~TfrmCNPJconsulta() override;

    // Opens the dialog on vCNPJ and returns what it found (an empty record,
    // legal name blank, when nothing was found), whichever button closed it.
    static TCNPJCONSULTA consultarCNPJ(const QString& vCNPJ);

    QLineEdit* edtCNPJ = nullptr;
    QPushButton* btnConsultar = nullptr;
    QLineEdit* edtRazaoSocial = nullptr;
    QLineEdit* edtFantasia = nullptr;
    QTimer* tmrInicio = nullptr;

    void Consultar();
    const TCNPJCONSULTA& Resultado() const { return FCNPJConsulta; }
    TKarvoConsultaCNPJ& Componente() { return *FConsulta; }

protected:
    void showEvent(QShowEvent* aEvento) override;

private:
    std::unique_ptr<TKarvoConsultaCNPJ> FConsulta;
    TCNPJCONSULTA FCNPJConsulta;
};
