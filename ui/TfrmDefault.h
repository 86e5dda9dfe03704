#pragma once

#include <memory>

#include <QDialog>
#include <QVariant>

#include "ui/TParametrosSelecao.h"

class QLineEdit;

// What a lookup window found.
struct TRetornoConsulta
{
    bool Localizado = false;
    QVariant Identificador;
};

// Root of every window of the system. It gives all of them the same rules:
// Enter moves to the next field (or presses the focused button), the window
// refuses to close until one of its own buttons allowed it (FFecharOK),
// dialogs are centred on the main window, and the live and display
// formatters of document numbers are at hand for any field.
class TfrmDefault : public QDialog
{
    Q_OBJECT

public:
    enum class TMascara
    {
        CNPJ,
        CPF,
        CEP,
        CPFCNPJ,
        TELEFONE,
        CEST,
        IBPT,
        CHAVE // access key: letters in capitals and digits, 44 at most
    };

    explicit TfrmDefault(QWidget* aParent = nullptr);
    ~TfrmDefault() override;

    // Creates a window of class T, shows it modally and destroys it when it closes.
    template <class T> static int ShowForm()
    {
        auto lForm = std::make_unique<T>(JanelaPrincipal());
        lForm->CentralizarNaJanelaPrincipal();
        return lForm->exec();
    }

    // The application's main window (the first visible QMainWindow), or null.
    static QWidget* JanelaPrincipal();
    void CentralizarNaJanelaPrincipal();

    bool FecharOK() const { return FFecharOK; }
    void SetFecharOK(bool aValor) { FFecharOK = aValor; }
    // The window's condition list; null once the window has closed.
    TParametrosSelecao* ParamSelecao() const { return FParamSelecao.get(); }
    const TRetornoConsulta& Retorno() const { return FRetorno; }

    // Each entry of the condition list as CR LF, "AND " and the entry.
    QString GetCondicaoSQL() const;

    // Moves the focus to the next control in tab order (the Enter rule). A
    // window may give Enter another meaning on some of its fields.
    virtual void FocarProximoControle();

    // Live formatters: run on every change of the text box they are bound to.
    void TEditMascaraCNPJ(QLineEdit* aEdit);
    void TEditMascaraCPF(QLineEdit* aEdit);
    void TEditMascaraCEP(QLineEdit* aEdit);
    void TEditMascaraCPFCNPJ(QLineEdit* aEdit);
    void TEditMascaraCHAVE(QLineEdit* aEdit);
    void TEditMascaraTELEFONE(QLineEdit* aEdit);
    void TEditMascaraCEST(QLineEdit* aEdit);
    void TEditMascaraIBPT(QLineEdit* aEdit);
    // Binds a live formatter to aEdit's changes.
    void VincularMascara(QLineEdit* aEdit, TMascara aMascara);

    // Display formatters: the text shown for a stored value.
    static QString TFieldGetFoneFormat(const QString& aValor);
    static QString TFieldGetCPFCNPJFormat(const QString& aValor);
    // aUF is the state code of the same row (column ID_CIDADES_UF).
    static QString TFieldGetIEFormat(const QString& aValor, const QString& aUF);
    static QString TFieldGetNCMFormat(const QString& aValor);
    static QString TFieldGetCEPFormat(const QString& aValor);
    static QString TFieldGetCESTFormat(const QString& aValor);
    static QString TFieldGetCNAEFormat(const QString& aValor);

    // Closing is allowed only while FFecharOK is true.
    void done(int aResultado) override;

protected:
    void closeEvent(QCloseEvent* aEvento) override;
    // A dialog is centred on the main window the first time it shows.
    void showEvent(QShowEvent* aEvento) override;

    bool FFecharOK = false;
    std::unique_ptr<TParametrosSelecao> FParamSelecao;
    TRetornoConsulta FRetorno;

private:
    bool FPosicionado = false;
};
