#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

// Error of the document components and of the security facade. It carries the
// Portuguese message shown to the user as it is.
class EKarvoDFeException : public std::exception
{
public:
  explicit EKarvoDFeException(const QString &AMessage);
  ~EKarvoDFeException() override;

  const QString &Message() const noexcept { return FMessage; }
  const char *what() const noexcept override;

private:
  QString FMessage;
  QByteArray FUtf8;
};

// A certificate whose private key cannot be exported.
class EKarvoDFeExceptionNoPrivateKey : public EKarvoDFeException
{
public:
  using EKarvoDFeException::EKarvoDFeException;
};
