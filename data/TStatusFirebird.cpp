/*
 * Walks the status vector with fb_interpret, which advances p and returns zero once no message is
 * left.
 */
#include "data/TStatusFirebird.h"

using namespace Qt::Literals::StringLiterals;

QString TextoStatus(const ISC_STATUS* aStatus)
{
    QString texto;
    char buffer[512];
    const ISC_STATUS* p = aStatus;
    while (fb_interpret(buffer, sizeof buffer, &p)) {
        if (!texto.isEmpty())
            texto += u" - "_s;
        texto += QString::fromUtf8(buffer);
    }
    return texto;
}
