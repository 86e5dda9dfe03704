#pragma once

#include <QString>

#include "mdfe/xml/TLeitor.h"

// The group search of TLeitor written the plain way: every call copies the
// text of the level and cuts it from the start, item by item. Slow on long
// texts, but obviously what the rules say; the reader's walk over items must
// give exactly the same groups.
struct ReferenciaLeitor
{
    QString niveis[TLeitor::kNiveis];
    QString grupo;

    QString Extrai(int nivel, const QString& tagInicio, const QString& tagFim, int item)
    {
        using namespace Qt::Literals::StringLiterals;
        grupo.clear();
        if (nivel < 1 || nivel >= TLeitor::kNiveis || tagInicio.isEmpty())
            return QString();
        bool fimVazio = true;
        for (QChar c : tagFim)
            fimVazio = fimVazio && c.unicode() <= u' ';
        const QString fim = fimVazio ? tagInicio : tagFim;
        const QString fecha = u"</"_s + fim + u">"_s;
        const QString fechaAlt = u"</"_s + fim + u":"_s;
        QString t = niveis[nivel - 1];
        for (int i = 1; i < item; ++i) {
            const qsizetype p = t.indexOf(fecha);
            if (p < 0) {
                t.clear();
                break;
            }
            t = t.mid(p + fecha.size());
        }
        qsizetype p = t.indexOf(fecha);
        if (p >= 0)
            t = t.left(p + fecha.size() + 1);
        else if ((p = t.indexOf(fechaAlt)) >= 0)
            t = t.left(p + fechaAlt.size() + 1);
        else
            t = t.left(fim.size() + 3);
        qsizetype abre = t.indexOf(u"<"_s + tagInicio + u">"_s);
        if (abre < 0)
            abre = t.indexOf(u"<"_s + tagInicio + u" "_s);
        if (abre < 0)
            abre = t.indexOf(u"<"_s + tagInicio + u":"_s);
        QString r;
        if (abre >= 0) {
            qsizetype f = t.indexOf(fecha, abre);
            qsizetype tam = fecha.size();
            if (f < 0) {
                f = t.indexOf(fechaAlt, abre);
                tam = fechaAlt.size();
            }
            if (f >= 0) {
                r = t.mid(abre, f + tam - abre);
                while (!r.isEmpty() && r.back().unicode() <= u' ')
                    r.chop(1);
            }
        }
        niveis[nivel] = r;
        grupo = r;
        return r;
    }
};
