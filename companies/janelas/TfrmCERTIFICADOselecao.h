#pragma once

#include <QByteArray>
#include <QString>

#include "security/TListaCertificados.h"
#include "ui/TfrmDefaultClean.h"

class QPushButton;
class QTableWidget;

// Certificate picker of the configuration window: the certificates of the
// application's store (CERTIFICADOS/) and of the tokens, with subject,
// CNPJ/CPF, issuer and validity. "Importar arquivo .pfx/.p12…" asks for a
// file and its password once and keeps it in the store. An expired
// certificate, or one of another company than aCNPJEmpresa, is shown but
// cannot be chosen.
class TfrmCERTIFICADOselecao : public TfrmDefaultClean
{
    Q_OBJECT

public:
    // aPasta: the store folder; aCNPJEmpresa: the company's CNPJ (digits),
    // empty to accept any.
    TfrmCERTIFICADOselecao(const QString& aPasta, const QString& aCNPJEmpresa, QWidget* aParent = nullptr);
    ~TfrmCERTIFICADOselecao() override;

    // Shows the picker modally; returns the chosen serial number, empty
    // when cancelled. aSenhaImportada receives the password typed for a
    // certificate imported and chosen in this picker.
    static QString Selecionar(const QString& aPasta, const QString& aCNPJEmpresa, QByteArray* aSenhaImportada,
                              const QString& aSerieAtual = {});

    QTableWidget* grdCertificados = nullptr;
    QPushButton* btnImportar = nullptr;

    // Re-reads the store. Throws EKarvoDFeException when it cannot be read.
    void Listar();
    // Asks for the file and its password, then Importar.
    void ImportarArquivo();
    // Imports aArquivo after checking its password, its validity and its
    // CNPJ; nothing is kept when one of them fails (EKarvoDFeException with
    // the reason). The imported certificate becomes the selected row.
    void Importar(const QString& aArquivo, const QByteArray& aSenha);
    // Selects the row of aNumeroSerie; false when it is not listed.
    bool SelecionarSerie(const QString& aNumeroSerie);

    const QString& SerieEscolhida() const { return FSerie; }
    const QByteArray& SenhaImportada() const { return FSenhaImportada; }

    // Why aDados cannot sign for the company aCNPJEmpresa; empty when it can.
    static QString Impedimento(const TDadosCertificado& aDados, const QString& aCNPJEmpresa);

protected:
    void Confirmar() override;

private:
    QString FPasta;
    QString FCNPJEmpresa;
    TListaCertificados FLista;
    QString FSerie;
    QString FSerieImportada;
    QByteArray FSenhaImportada;
};
