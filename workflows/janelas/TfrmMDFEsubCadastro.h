#pragma once

#include <functional>
#include <memory>

#include <QPointer>

#include "ui/TfrmDefaultCadastro.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordSet;
class TGradeRecordSet;
class TdtmMDFE;

// Base of the small modal editors of the manifest's child rows (insurance,
// trailer, toll voucher, transport documents and their units). Each edits one
// row of a child record set of the manifest data module, under the row that
// is current in the calling list: Novo appends a row there, Alterar edits the
// current one. They never write to the database: what they store stays in
// the manifest's cache until the manifest editor confirms or cancels.
//
// "Confirmar" stores the row in the cache (its before-store rules may refuse
// it with "Ocorreu o erro abaixo no processo, favor contactar suporte!" and
// the rule's message; the window then stays open with everything typed);
// "Cancelar" discards the row's insert or edit.
class TfrmMDFEsubCadastro : public TfrmDefaultCadastro
{
    Q_OBJECT

public:
    // aDtm is not owned; aDados is the child record set the window edits.
    TfrmMDFEsubCadastro(TdtmMDFE* aDtm, RecordSet* aDados, QWidget* aParent = nullptr);
    ~TfrmMDFEsubCadastro() override;

    // Sets the operation and appends (TIncluir) or puts into edit (TEditar)
    // the row; then the window's own preparation. Throws the record set's
    // errors (no master row, a new-row rule).
    void Preparar(TOperacao aOperacao);

protected:
    // The window's own steps once the row is ready (disabling the key of an
    // existing row...) and whenever its lists change.
    virtual void PrepararOperacao() {}
    virtual void AtualizarEstado() {}

    // A new row (still in insert state) is stored in the cache and put back
    // into edit state, so that child rows can hang from it. With
    // aTambemEdicao, a row being changed is stored the same way.
    void ArmazenarPrimeiro(bool aTambemEdicao = false);
    // Appends a row to aLista, lets aPreencher fill it and stores it. Any
    // error cancels the new row and is raised again as it is.
    void AdicionarLinha(RecordSet* aLista, const std::function<void(RecordSet&)>& aPreencher);
    // The error of a store in the window's own row, with the support prefix.
    [[noreturn]] static void ErroGravacao(const std::exception& aErro);
    // The document box of a party that may be foreign: caption, length and
    // live formatting follow aEstrangeiro; what was typed is kept.
    void RegraDocumentoEstrangeiro(bool aEstrangeiro, QLabel* aRotulo, QLineEdit* aDocumento);

    // Layout helpers shared by the family.
    static QGroupBox* Grupo(const QString& aTitulo, QWidget* aPai);
    static QPushButton* Botao(const QString& aTexto, const QString& aNome, QWidget* aPai);
    static void Opcoes(QComboBox* aCombo, const QList<QPair<QString, QVariant>>& aOpcoes);
    static void Estados(QComboBox* aCombo, TdtmMDFE* aDtm);

    void Confirmar() override;
    void Cancelar() override;

    TdtmMDFE* FDtm;
};

// Middle base of the transport-document and unit windows, whose rows are
// keyed by what the user types in them (access key, unit identification):
// "Confirmar" stores only a new row and refuses to close when that fails;
// "Cancelar", captioned "Retornar", discards only a row still new (one
// stored because a child was added to it stays), and keeps the changes of an
// existing row. In the NF-e windows (aMostrarConfirmar false) "Confirmar" is
// not shown: a new row survives only when a child was added to it.
class TfrmMDFEsubDocumento : public TfrmMDFEsubCadastro
{
    Q_OBJECT

public:
    TfrmMDFEsubDocumento(TdtmMDFE* aDtm, RecordSet* aDados, bool aMostrarConfirmar,
                         QWidget* aParent = nullptr);

protected:
    // Checks and normalises the typed key before the row is stored; throws
    // with the message to show.
    virtual void ValidarChave() {}
    void Confirmar() override;
    void Cancelar() override;
};

// Gives a member of the family its own slot (the window while it is shown)
// and the class operations that open it.
template <class T, class TBase = TfrmMDFEsubCadastro> class TSubCadastro : public TBase
{
public:
    using TBase::TBase;

    // Opens the window on a new row / on the current row of its record set,
    // modally; returns the dialog's result. The window is destroyed when it
    // closes, also after an error.
    static int Novo(TdtmMDFE* aDtm) { return Abrir(aDtm, TOperacao::TIncluir); }
    static int Alterar(TdtmMDFE* aDtm) { return Abrir(aDtm, TOperacao::TEditar); }
    // The window being shown, or null.
    static T* Atual() { return Slot(); }

protected:
    // Shows aJanela modally on aOperacao as the window being shown.
    static int Executar(std::unique_ptr<T> aJanela, TOperacao aOperacao)
    {
        struct TLiberarSlot
        {
            ~TLiberarSlot() { Slot() = nullptr; }
        } liberar;
        Slot() = aJanela.get();
        aJanela->Preparar(aOperacao);
        return aJanela->exec();
    }

private:
    static QPointer<T>& Slot()
    {
        static QPointer<T> sJanela;
        return sJanela;
    }
    static int Abrir(TdtmMDFE* aDtm, TOperacao aOperacao)
    {
        return Executar(std::make_unique<T>(aDtm), aOperacao);
    }
};
