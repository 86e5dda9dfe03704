#pragma once

#include "workflows/IInteracaoMDFe.h"

class QWidget;

// The desktop's side of the manifest workflows: message boxes, Yes/No
// questions and the wait window of the window framework.
class TInteracaoJanelas : public IInteracaoMDFe
{
public:
    // aDono: the window the boxes and the wait window belong to (may be null).
    explicit TInteracaoJanelas(QWidget* aDono = nullptr) : FDono(aDono) {}

    void Mensagem(const QString& aTitulo, const QString& aTexto, TTipoMensagem aTipo) override;
    bool Perguntar(const QString& aTitulo, const QString& aTexto) override;
    void MostrarEspera(const QString& aTexto) override;
    void FecharEspera() override;

private:
    QWidget* FDono;
};
