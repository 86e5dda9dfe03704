#pragma once

#include "ui/TfrmDefault.h"

class QFrame;
class QPushButton;
class QVBoxLayout;

// Dialog with the button panel "Confirmar" / "Cancelar" at its bottom right.
// Subclasses put their controls into Conteudo(). Confirmar and Cancelar are
// virtual so that editors can run their own steps.
class TfrmDefaultClean : public TfrmDefault
{
    Q_OBJECT

public:
    explicit TfrmDefaultClean(QWidget* aParent = nullptr);
    ~TfrmDefaultClean() override;

    // True after "Confirmar", false after "Cancelar".
    bool Alterado() const { return FAlterado; }

    QWidget* Conteudo() const { return FConteudo; }
    QFrame* pnlComandos = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnConfirmar = nullptr;

protected:
    virtual void Confirmar();
    virtual void Cancelar();

    // The window's outer layout: content on top, button panel below.
    QVBoxLayout* LayoutPrincipal() const { return FLayout; }

    bool FAlterado = false;

private:
    QWidget* FConteudo = nullptr;
    QVBoxLayout* FLayout = nullptr;
};
