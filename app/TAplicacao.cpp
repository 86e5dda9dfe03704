/*
 * Sets up the desktop application object: a fallback icon theme, an event dispatch that turns
 * exceptions escaping any handler into the general error box, and message-box presenters for the
 * data module's errors and the company's notices.
 */
#include "app/TAplicacao.h"

#include <QMessageBox>

#include "companies/TEmitenteClass.h"
#include "data/TdtmDefault.h"
#include "ui/TErroGeral.h"
#include "ui/TIcones.h"

using namespace Qt::Literals::StringLiterals;

TAplicacao::TAplicacao(int& argc, char** argv) : QApplication(argc, argv)
{
    // Icons missing from the desktop's theme come from the application's one.
    QIcon::setFallbackThemeName(TIcones::Tema());
}

bool TAplicacao::notify(QObject* aReceptor, QEvent* aEvento)
{
    try {
        // Every event goes through here, so an exception leaving any handler is caught at this
        // point and the event loop keeps running.
        return QApplication::notify(aReceptor, aEvento);
    } catch (const std::exception& e) {
        TErroGeral::Mostrar(TErroGeral::Mensagem(e));
    } catch (...) {
        TErroGeral::Mostrar(u"Ocorreu um erro inesperado."_s);
    }
    // Reached only after a caught exception; the event is then reported as not handled.
    return false;
}

void TAplicacao::InstalarApresentacao(TdtmDefault& aDtm, TEmitenteClass& aEmitente)
{
    aDtm.ApresentarErro = [](const QString& aTitulo, const QString& aTexto) {
        QMessageBox::warning(QApplication::activeWindow(), aTitulo, aTexto);
    };
    aEmitente.Avisar = [](const QString& aTitulo, const QString& aTexto, TEmitenteClass::TTipoAviso aTipo) {
        // Alerta gets a warning box; every other kind gets an information box.
        if (aTipo == TEmitenteClass::TTipoAviso::Alerta)
            QMessageBox::warning(QApplication::activeWindow(), aTitulo, aTexto);
        else
            QMessageBox::information(QApplication::activeWindow(), aTitulo, aTexto);
    };
}
