// What the suites that work with certificates share: the throw-away test PKI
// made by tools/test-pki/make-pki.sh, and the message of a DF-e error.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "mdfe/xml/EKarvoDFeException.h"

// Makes the test PKI in aPasta (aOpcoes: "--token" adds the SoftHSM2 token).
// Returns the script's exit code (-1 when it did not run to its end) and, in
// aSaida, its output and errors.
inline int GerarPkiTeste(const QString& aPasta, const QStringList& aOpcoes = {}, QString* aSaida = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            QStringList{QStringLiteral(KARVO_SOURCE_DIR "/tools/test-pki/make-pki.sh"), aPasta} + aOpcoes);
    if (!p.waitForStarted(10000))
        return -1;
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (aSaida)
        *aSaida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The password of the .p12 files of the test PKI in aPasta (empty when it
// cannot be read).
inline QByteArray SenhaPkiTeste(const QString& aPasta)
{
    QFile f(aPasta + QStringLiteral("/senha.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// The message of the EKarvoDFeException aAcao raised; empty when it raised none.
template <typename F> QString MensagemDe(F aAcao)
{
    try {
        aAcao();
    } catch (const EKarvoDFeException& e) {
        return e.Message();
    }
    return {};
}
