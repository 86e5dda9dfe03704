#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

// Errors of the data layer. Each carries the Portuguese message shown to the
// user as is; the kind tells the command line which exit code it deserves.
class EKarvoDataException : public std::exception
{
public:
    explicit EKarvoDataException(const QString& aMensagem) : FMensagem(aMensagem), FUtf8(aMensagem.toUtf8())
    {}
    const QString& Mensagem() const { return FMensagem; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMensagem;
    QByteArray FUtf8;
};

// The operation was refused on purpose (for example: the database file exists).
class EKarvoOperacaoRecusada : public EKarvoDataException
{
public:
    using EKarvoDataException::EKarvoDataException;
};

// The database could not be reached or opened; the message says why.
class EKarvoConexaoException : public EKarvoDataException
{
public:
    using EKarvoDataException::EKarvoDataException;
};

// The database is at an older schema version and could not be upgraded;
// nothing was changed. The program cannot work on it.
class EKarvoAtualizacaoBancoException : public EKarvoConexaoException
{
public:
    using EKarvoConexaoException::EKarvoConexaoException;
};
