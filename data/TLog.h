#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

// Daily text log in the folder Log of the application folder. One file a day
// named "dd _ MM _ yyyy_LOG.Txt"; each line "#>_ hh:mm:ss|message" ended by
// CR LF, written in Windows-1252. Never log a password.
class TLog
{
public:
    using TRelogio = std::function<QDateTime()>;

    // aPasta: the application folder (default: PastaAplicacao()).
    // aRelogio: the clock (tests pass a fixed one).
    explicit TLog(const QString& aPasta = QString(), TRelogio aRelogio = {});

    // Appends one line to today's file, creating the Log folder (one level)
    // and the file when absent. Throws EKarvoDataException on an I/O failure.
    void Logar(const QString& aLog) const;

    // Full path of the log file for the given date.
    QString ArquivoDoDia(const QDate& aData) const;

    // File name for a date: "05 _ 03 _ 2019_LOG.Txt".
    static QString NomeArquivo(const QDate& aData);

    // Text to Windows-1252 bytes; a character without a code becomes '?'.
    static QByteArray ParaWindows1252(const QString& aTexto);

private:
    QString FPasta;
    TRelogio FRelogio;
};
