/*
 * Carries out the workflows' exchanges with the clerk through Qt message boxes owned by FDono and
 * the framework's wait-window functions.
 */
#include "workflows/janelas/TInteracaoJanelas.h"

#include <QMessageBox>

#include "ui/TfrmMENSAGEMespera.h"

void TInteracaoJanelas::Mensagem(const QString& aTitulo, const QString& aTexto, TTipoMensagem aTipo)
{
    switch (aTipo) {
    case TTipoMensagem::Informacao:
        QMessageBox::information(FDono, aTitulo, aTexto);
        break;
    case TTipoMensagem::Aviso:
        QMessageBox::warning(FDono, aTitulo, aTexto);
        break;
    case TTipoMensagem::Erro:
        QMessageBox::critical(FDono, aTitulo, aTexto);
        break;
    }
}

bool TInteracaoJanelas::Perguntar(const QString& aTitulo, const QString& aTexto)
{
    // Only a click on Yes gives true. No is the default button, so pressing Enter at once answers
    // no.
    return QMessageBox::question(FDono, aTitulo, aTexto, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TInteracaoJanelas::MostrarEspera(const QString& aTexto)
{
    MostrarMensagemEspera(FDono, aTexto);
}

void TInteracaoJanelas::FecharEspera()
{
    FecharMensagemEspera();
}
