#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

/// Error of the fiscal-document components and of the XML toolkit: carries the
/// Portuguese message shown to the user. Descendants narrow the origin
/// (manifest component, missing private key) but keep the same message contract.
class EKarvoDFeException : public std::exception
{
public:
    explicit EKarvoDFeException(const QString& mensagem);

    /// The message as the user reads it.
    const QString& Message() const noexcept { return FMensagem; }
    /// The same message in UTF-8, for handlers that only know std::exception.
    const char* what() const noexcept override;

private:
    QString FMensagem;
    QByteArray FMensagemUtf8;
};
