#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QPointer>

#include "data/RecordSet.h"
#include "ui/TfrmDefault.h"
#include "ui/TfrmDefaultCadastro.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolButton;
class RecordSetModel;

// Browse window: a read-only grid over a list query (qryDefault), embedded in
// a container of the main window by Manutencao. Its buttons open the editor
// class FFormCadastro on a new row, on the selected row or to delete it, and
// re-read the list afterwards. At most one browse window exists at a time.
// A subclass names its list query with SetQryDefault, the editing record set
// with SetDtstabDefault, and sets FFormCadastro, FTabelaNome and
// FTabelaCpChave in its constructor.
class TfrmDefaultConsulta : public TfrmDefault
{
    Q_OBJECT

public:
    using TFormato = std::function<QString(const QVariant& aValor, int aLinha)>;

    explicit TfrmDefaultConsulta(QWidget* aParent = nullptr);
    ~TfrmDefaultConsulta() override;

    // Destroys the browse window in the slot, creates one of class T, makes it
    // borderless, fills aParent with it and shows it. Returns it (owned by aParent).
    template <class T> static T* Manutencao(QWidget* aParent)
    {
        DestruirAtual();
        auto lForm = std::make_unique<T>();
        T* lPonteiro = lForm.get();
        Embutir(std::move(lForm), aParent);
        return lPonteiro;
    }
    // The browse window in the slot, or null.
    static TfrmDefaultConsulta* Atual();
    // Destroys the browse window in the slot, if any.
    static void DestruirAtual();

    // Runs the list: base statement, conditions and order. Throws
    // EKarvoDataException "Ocorreu o erro abaixo ao executar o processo
    // escolhido." with the error's message when the statement fails.
    virtual void ExecutarPesquisa();

    RecordSet* qryDefault() const { return FQry; }
    RecordSet* dtstabDefault() const { return FTab; }
    RecordSetModel* dtsDefault() const { return FModelo.get(); }

    QTableView* dbGrid = nullptr;
    QGroupBox* grpPesquisa = nullptr;
    QLineEdit* edtPesquisa = nullptr;
    QPushButton* btnPesquisar = nullptr;
    QLabel* lblContador = nullptr;
    QToolButton* btnPrimeiro = nullptr;
    QToolButton* btnAnterior = nullptr;
    QToolButton* btnProximo = nullptr;
    QToolButton* btnUltimo = nullptr;
    QToolButton* btnRecarregar = nullptr;
    QPushButton* btnInserir = nullptr;
    QPushButton* btnAlterar = nullptr;
    QPushButton* btnExcluir = nullptr;
    QPushButton* btnAtualizar = nullptr;
    QPushButton* btnSair = nullptr;
    QStatusBar* statConsulta = nullptr;

    // The buttons' actions.
    void Inserir();
    void Alterar();
    void Excluir();
    void Atualizar();
    void Sair();

    // Text of the row counter for row aLinha (1-based, 0 when none) of aTotal.
    static QString TextoContador(int aLinha, int aTotal);

protected:
    void SetQryDefault(RecordSet* aQry);
    void SetDtstabDefault(RecordSet* aTab);
    // How a column of the grid shows its stored values.
    void SetFormatoColuna(const QString& aColuna, TFormato aFormato);

    virtual void PosOnShow();
    void showEvent(QShowEvent* aEvento) override;
    bool event(QEvent* aEvento) override;

    QString FTabelaNome;
    QString FTabelaCpChave;
    TfrmDefaultCadastro::TClasse FFormCadastro;
    QString FSQLPadrao;
    QString FSQLOrdem;
    bool FAbrirQuery = true;

    // Enables the command buttons for the list's rows; a window with rules
    // of its own extends it (it runs after every move and re-reading).
    virtual void AtualizarBotoes();

private:
    static void Embutir(std::unique_ptr<TfrmDefaultConsulta> aForm, QWidget* aParent);
    void SincronizarGrid();
    void Reler(const QVariant& aIdentificador);
    void ExigirTabela() const;

    QPointer<RecordSet> FQry;
    QPointer<RecordSet> FTab;
    std::unique_ptr<RecordSetModel> FModelo;
    QString FSQLDesenho;
    bool FMostrado = false;
    bool FSincronizando = false;
    std::map<QString, TFormato> FFormatos;
};
