#pragma once

#include <QString>

// How the manifest workflows reach the person using the program: message
// boxes, yes/no questions and the always-on-top wait window with the
// progress of a web-service call. The windows implement it with dialogs; the
// command line with its standard streams.
class IInteracaoMDFe
{
public:
    enum class TTipoMensagem
    {
        Informacao,
        Aviso,
        Erro
    };

    virtual ~IInteracaoMDFe() = default;

    virtual void Mensagem(const QString& aTitulo, const QString& aTexto, TTipoMensagem aTipo) = 0;
    // True for Yes.
    virtual bool Perguntar(const QString& aTitulo, const QString& aTexto) = 0;
    // Shows the wait window, or updates its text when already shown.
    virtual void MostrarEspera(const QString& aTexto) = 0;
    virtual void FecharEspera() = 0;
};
