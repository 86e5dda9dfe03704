#pragma once

#include <memory>

#include "ui/TfrmDefaultConsulta.h"

class QPushButton;
class RecordSet;

// Browse window of the companies: every company (no search), with the
// editor TfrmEMPRESAScadastro behind Inserir / Alterar / Excluir, and
// "Iniciar Emitente", which makes the selected company current and closes
// the window. Embedded in the main window by Manutencao.
class TfrmEMPRESASmanutencao : public TfrmDefaultConsulta
{
    Q_OBJECT

public:
    explicit TfrmEMPRESASmanutencao(QWidget* aParent = nullptr);
    ~TfrmEMPRESASmanutencao() override;

    QPushButton* btnIniciarEmitente = nullptr;

    // Asks, then makes the selected company current; on success the window hides.
    void IniciarEmitente();

private:
    void AjustarGrid();
    void AtualizarIniciar();

    std::unique_ptr<RecordSet> FqryEMPRESA;
};
