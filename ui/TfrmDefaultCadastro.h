#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QVariant>

#include "ui/TfrmDefaultClean.h"

class IVinculoCampo;
class QStatusBar;
class QTabWidget;
class RecordSet;
class TSchemaAdapter;
class TVinculadorCampos;

// The editor's operation. TConsulta exists for completeness; no window sets it.
enum class TOperacao
{
    TIncluir = 0,
    TEditar = 1,
    TExcluir = 2,
    TConsulta = 3
};

// What an editor did: whether it stored or deleted a row, and the key value
// of the stored row (empty after a deletion or when no key column was named).
struct TRetornoCadastro
{
    bool Alterado = false;
    QVariant Identificador;
};

// Modal editor of one row of a cached record set (dtsDefault), possibly with
// its detail record sets through a schema adapter. Opened by incluir, alterar
// or excluir; nothing reaches the database until "Confirmar" stores the row
// and applies every cached change at once, and "Cancelar" discards them all.
// A subclass builds its fields on the pages of pageDefault (the first page,
// "Principal", is PaginaPrincipal()), binds them with Vincular and names its
// record set with SetDtsDefault in its constructor.
class TfrmDefaultCadastro : public TfrmDefaultClean
{
    Q_OBJECT

public:
    // Creates an editor window (the "class" of the editor to open).
    using TClasse = std::function<std::unique_ptr<TfrmDefaultCadastro>()>;
    template <class T> static TClasse Classe()
    {
        return [] { return std::make_unique<T>(); };
    }

    explicit TfrmDefaultCadastro(QWidget* aParent = nullptr);
    ~TfrmDefaultCadastro() override;

    // Open an editor of class aSender on a new row / on the row whose key
    // column aCampoChave equals aCampoChaveValor / on that row read-only to
    // confirm its deletion. Throws EKarvoDataException "DataSet não foi setado
    // na tela de cadastro, favor corrigir." when the editor names no record
    // set, and the record set's own errors when it cannot open the row.
    static TRetornoCadastro incluir(const TClasse& aSender, const QString& aCampoChave);
    static TRetornoCadastro alterar(const TClasse& aSender, const QString& aCampoChave,
                                    const QVariant& aCampoChaveValor);
    static TRetornoCadastro excluir(const TClasse& aSender, const QString& aCampoChave,
                                    const QVariant& aCampoChaveValor);
    template <class T> static TRetornoCadastro incluir(const QString& aCampoChave)
    {
        return incluir(Classe<T>(), aCampoChave);
    }
    template <class T>
    static TRetornoCadastro alterar(const QString& aCampoChave, const QVariant& aCampoChaveValor)
    {
        return alterar(Classe<T>(), aCampoChave, aCampoChaveValor);
    }
    template <class T>
    static TRetornoCadastro excluir(const QString& aCampoChave, const QVariant& aCampoChaveValor)
    {
        return excluir(Classe<T>(), aCampoChave, aCampoChaveValor);
    }

    // Shows an editor of class T modally as it is (operation TIncluir), kept in
    // the editor slot while shown, and destroys it when it closes.
    template <class T> static int ShowForm() { return ShowForm(Classe<T>()); }
    static int ShowForm(const TClasse& aSender);
    // The editor currently shown by ShowForm, or null.
    static TfrmDefaultCadastro* Atual();

    RecordSet* dtsDefault() const { return FDataSet; }
    TSchemaAdapter* Adaptador() const { return FAdaptador; }
    QTabWidget* pageDefault = nullptr;
    QStatusBar* statDefault = nullptr;
    QWidget* PaginaPrincipal() const { return FPrincipal; }

    TOperacao TipoOperacao() const { return FOperacao; }
    void SetTipoOperacao(TOperacao aOperacao) { FOperacao = aOperacao; }
    const QString& CampoChave() const { return FCampoChave; }
    const TRetornoCadastro& RetornoCadastro() const { return FRetornoCadastro; }

    // The suffix of the caption for an operation (" - Inclusão" ...).
    static QString SufixoOperacao(TOperacao aOperacao);

protected:
    // The record set edited and, when its details are edited with it, the
    // adapter that applies the whole tree.
    void SetDtsDefault(RecordSet* aDataSet, TSchemaAdapter* aAdaptador = nullptr);
    // Binds a control (text box, picker, check box, number box, date box)
    // to a column of dtsDefault.
    void Vincular(QWidget* aControle, const QString& aColuna);
    // Adds a binding of the window's own kind (a decimal or date field...).
    void Vincular(std::unique_ptr<IVinculoCampo> aVinculo);
    // Writes every bound control into the current row of dtsDefault (which
    // is put into edit state when browsing), as "Confirmar" does before it
    // stores the row. Throws when a value does not fit its column.
    void GravarCampos();

    virtual void PosOnShow();
    void Confirmar() override;
    void Cancelar() override;
    bool event(QEvent* aEvento) override;
    void showEvent(QShowEvent* aEvento) override;

    QString FCampoChave;
    TOperacao FOperacao = TOperacao::TIncluir;
    TRetornoCadastro FRetornoCadastro;

private:
    static std::unique_ptr<TfrmDefaultCadastro> Criar(const TClasse& aSender);
    static TRetornoCadastro Abrir(const TClasse& aSender, TOperacao aOperacao, const QString& aCampoChave,
                                  const QVariant& aCampoChaveValor);
    void ConfirmarPassos();

    QWidget* FPrincipal = nullptr;
    RecordSet* FDataSet = nullptr;
    TSchemaAdapter* FAdaptador = nullptr;
    std::unique_ptr<TVinculadorCampos> FVinculador;
    QString FCaptionBase;
    bool FMostrado = false;
};
