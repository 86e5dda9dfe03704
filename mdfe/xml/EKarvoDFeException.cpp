/*
 * Keeps the message twice, so that what() returns a UTF-8 pointer owned by the exception.
 */
#include "mdfe/xml/EKarvoDFeException.h"

EKarvoDFeException::EKarvoDFeException(const QString& mensagem)
    : FMensagem(mensagem), FMensagemUtf8(mensagem.toUtf8())
{}

const char* EKarvoDFeException::what() const noexcept
{
    return FMensagemUtf8.constData();
}
