/*
 * Sends every error message to one place: a presenter function when one is installed, otherwise a
 * critical message box over the active window. Mensagem prefers the text an EKarvoDataException
 * carries and otherwise decodes what() as UTF-8.
 */
#include "ui/TErroGeral.h"

#include <QApplication>
#include <QMessageBox>

#include "data/EKarvoDataException.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A function-local static is created on first use, so the presenter exists whatever the order of
// static initialisation.
TErroGeral::TApresentador& Apresentador()
{
    static TErroGeral::TApresentador sApresentador;
    return sApresentador;
}

} // namespace

void TErroGeral::Mostrar(const QString& aMensagem)
{
    if (Apresentador()) {
        Apresentador()(aMensagem);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), u"Erro"_s, aMensagem);
}

QString TErroGeral::Mensagem(const std::exception& aErro)
{
    if (auto* lErro = dynamic_cast<const EKarvoDataException*>(&aErro))
        return lErro->Mensagem();
    return QString::fromUtf8(aErro.what());
}

TErroGeral::TApresentador TErroGeral::DefinirApresentador(TApresentador aApresentador)
{
    return std::exchange(Apresentador(), std::move(aApresentador));
}

void TErroGeral::MostrarDesconhecido()
{
    Mostrar(u"Ocorreu um erro inesperado."_s);
}
