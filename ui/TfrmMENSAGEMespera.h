#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

// Small borderless, always-on-top window that tells the user to wait while a
// long operation runs. At most one exists (MostrarMensagemEspera creates it,
// FecharMensagemEspera destroys it); while it is shown every other window of
// the application is disabled. It refuses every other request to close.
class TfrmMENSAGEMespera : public QWidget
{
    Q_OBJECT

public:
    TfrmMENSAGEMespera();
    ~TfrmMENSAGEMespera() override;

    void SetMensagem(const QString& aMensagem);
    QString Mensagem() const;

    QLabel* lblMensagem = nullptr;
    // Windows disabled when the wait window appeared, enabled again when it goes.
    QList<QPointer<QWidget>> WindowsList;

    // The wait window currently shown, or null.
    static TfrmMENSAGEMespera* Atual();

protected:
    void closeEvent(QCloseEvent* aEvento) override;

private:
    friend void FecharMensagemEspera();
    bool FPodeFechar = false;
};

// Shows (or updates) the wait window with aMensagem, centred on aOwner, then
// waits aSegundos seconds on the calling thread after processing pending
// window messages once. Width: 8 pixels per character of the trimmed text plus 110.
void MostrarMensagemEspera(QWidget* aOwner, const QString& aMensagem, int aSegundos = 0);
// Re-enables the windows the wait window disabled and destroys it. Nothing
// happens when no wait window is shown.
void FecharMensagemEspera();
