#pragma once

#include <exception>
#include <functional>

#include <QString>

// The application's general error box: every error that a window's handler
// lets through ends here, shown with its own message. Handlers run their body
// through ExecutarProtegido so that no exception crosses the toolkit's event
// loop; the main program's event-loop guard uses the same box.
class TErroGeral
{
public:
    using TApresentador = std::function<void(const QString& aMensagem)>;

    // Shows aMensagem in the general error box (or hands it to the presenter
    // set by DefinirApresentador).
    static void Mostrar(const QString& aMensagem);
    // The message of an exception: the Portuguese text it carries.
    static QString Mensagem(const std::exception& aErro);
    // Replaces the message box (an empty function restores it). Returns the previous one.
    static TApresentador DefinirApresentador(TApresentador aApresentador);

    // Runs aCorpo; an exception it raises is shown in the general error box.
    // Returns false when that happened.
    template <class F> static bool ExecutarProtegido(F&& aCorpo)
    {
        try {
            aCorpo();
            return true;
        } catch (const std::exception& e) {
            Mostrar(Mensagem(e));
        } catch (...) {
            MostrarDesconhecido();
        }
        return false;
    }

private:
    static void MostrarDesconhecido();
};
