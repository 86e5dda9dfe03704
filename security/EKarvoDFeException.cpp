/*
 * Keeps the message as QString plus a UTF-8 copy whose buffer what() returns.
 */
#include "security/EKarvoDFeException.h"

EKarvoDFeException::EKarvoDFeException(const QString &AMessage)
    : FMessage(AMessage), FUtf8(AMessage.toUtf8())
{
}

EKarvoDFeException::~EKarvoDFeException() = default;

const char *EKarvoDFeException::what() const noexcept
{
  return FUtf8.constData();
}
