#pragma once

#include <memory>

#include "ui/TfrmDefaultCadastro.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QToolButton;
class RecordSet;

// Editor of one company (caption "Empresas/Emitentes") over the data
// module's tabEMPRESA: page "Principal" with the registration data, the
// address and the two lookups (address by CEP beside "CEP", registration
// data by CNPJ beside "CNPJ"), page "MDF-e" with the manifest series.
class TfrmEMPRESAScadastro : public TfrmDefaultCadastro
{
    Q_OBJECT

public:
    explicit TfrmEMPRESAScadastro(QWidget* aParent = nullptr);
    ~TfrmEMPRESAScadastro() override;

    QLineEdit* edtCNPJ = nullptr;
    QToolButton* btnConsultarCNPJ = nullptr;
    QDateEdit* edtDataAbertura = nullptr;
    QLineEdit* edtIE = nullptr;
    QLineEdit* edtIM = nullptr;
    QLineEdit* edtIEST = nullptr;
    QLineEdit* edtRazaoSocial = nullptr;
    QLineEdit* edtFantasia = nullptr;
    QLineEdit* edtResponsavel = nullptr;
    QLineEdit* edtTelefone = nullptr;
    QLineEdit* edtCelular = nullptr;
    QLineEdit* edtCEP = nullptr;
    QToolButton* btnConsultarCEP = nullptr;
    QLineEdit* edtEndereco = nullptr;
    QLineEdit* edtNumero = nullptr;
    QLineEdit* edtComplemento = nullptr;
    QLineEdit* edtBairro = nullptr;
    QComboBox* cbxUF = nullptr;
    QComboBox* cbxMunicipio = nullptr;
    QComboBox* cbxRegime = nullptr;
    QComboBox* cbxIndicadorAtividade = nullptr;
    QLineEdit* edtCNAE = nullptr;
    QSpinBox* edtSerie = nullptr;

    // The address lookup of the CEP box. Errors of the service are shown in
    // a box titled "Erro"; an empty box raises "Informe o número do CEP
    // para continuar.".
    void ConsultarCEP();
    // The registration data of the CNPJ box, through the lookup dialog.
    void ConsultarCNPJ();
    // Re-reads the municipalities of the chosen state (two letters only).
    void RecarregarMunicipios();

    // The street for the company row: accents replaced by plain letters,
    // other characters outside printable ASCII by spaces, cut to 50
    // characters, upper case.
    static QString TextoEndereco(const QString& aTipo, const QString& aLogradouro);

protected:
    void PosOnShow() override;

private:
    // Sets a column cut to its size.
    void Definir(const QString& aColuna, const QVariant& aValor);
    void SelecionarMunicipio();

    std::unique_ptr<RecordSet> FqryCIDADES;
    bool FCarregandoMunicipios = false;
};
