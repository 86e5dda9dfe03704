/*
 * Embaralhar serves both for scrambling and for reading back, with the key kept beside the
 * scrambled bytes.
 */
#include "security/TSenhaEmbaralhada.h"

#include <QTime>

using namespace Qt::Literals::StringLiterals;

namespace {
QByteArray Embaralhar(const QByteArray& AValor, const QByteArray& AChave)
{
    if (AChave.isEmpty())
        return AValor;
    QByteArray r = AValor;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char k = AChave.at(i % AChave.size());
        if (r.at(i) != k)
            r[i] = static_cast<char>(r.at(i) ^ k);
    }
    return r;
}
} // namespace

QByteArray TSenhaEmbaralhada::Valor() const
{
    return Embaralhar(FEmbaralhada, FChave);
}

bool TSenhaEmbaralhada::SetValor(const QByteArray& AValor)
{
    if (AValor == Valor())
        return false;
    // Each change takes a fresh nine-character key. Before the first change the key is empty, so
    // Valor returns the empty stored bytes unchanged.
    FChave = QTime::currentTime().toString(u"hhmmsszzz"_s).toLatin1();
    FEmbaralhada = Embaralhar(AValor, FChave);
    return true;
}
