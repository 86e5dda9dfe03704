#pragma once

#include <QList>
#include <QStringList>

#include "workflows/IInteracaoMDFe.h"

// The person at the keyboard, for the workflow and window suites: every
// message and question is recorded as "title: text", and the questions are
// answered from Respostas in order, then with Resposta.
class TInteracaoTeste : public IInteracaoMDFe
{
public:
    void Mensagem(const QString& aTitulo, const QString& aTexto, TTipoMensagem aTipo) override
    {
        Mensagens << aTitulo + QStringLiteral(": ") + aTexto;
        Tipos << aTipo;
    }
    bool Perguntar(const QString& aTitulo, const QString& aTexto) override
    {
        Perguntas << aTitulo + QStringLiteral(": ") + aTexto;
        return Respostas.isEmpty() ? Resposta : Respostas.takeFirst();
    }
    void MostrarEspera(const QString& aTexto) override
    {
        Espera << aTexto;
        Aberta = true;
    }
    void FecharEspera() override { Aberta = false; }

    QStringList Mensagens;
    QList<TTipoMensagem> Tipos;
    QStringList Perguntas;
    bool Resposta = true;
    // Answers for the next questions, in order, before Resposta.
    QList<bool> Respostas;
    // The texts of the wait window, and whether it is shown.
    QStringList Espera;
    bool Aberta = false;
};
