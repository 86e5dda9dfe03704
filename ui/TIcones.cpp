/*
 * Finds button icons in the Tango folders of the standard data locations, trying each folder, size
 * and context for a PNG of the given name. Every match is added to one QIcon, so several sizes end
 * up merged. A name found nowhere falls back to QIcon::fromTheme. Each result, a null icon
 * included, is cached per name for the life of the process.
 */
#include "ui/TIcones.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList PastasTema()
{
    QStringList lPastas;
    const QStringList lBases = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                         u"icons/Tango"_s, QStandardPaths::LocateDirectory);
    for (const QString& lBase : lBases)
        lPastas.append(lBase);
    // The fixed system folder is consulted only when the standard lookup found no Tango folder.
    if (lPastas.isEmpty() && QFileInfo::exists(u"/usr/share/icons/Tango"_s))
        lPastas.append(u"/usr/share/icons/Tango"_s);
    return lPastas;
}

} // namespace

QString TIcones::Tema()
{
    return u"Tango"_s;
}

QIcon TIcones::Icone(const QString& aNome)
{
    static QHash<QString, QIcon> sCache;
    if (auto it = sCache.constFind(aNome); it != sCache.constEnd())
        return *it;

    // The folder list is resolved once, on the first call that misses the cache.
    static const QStringList sPastas = PastasTema();
    static const QStringList sContextos = {u"actions"_s, u"apps"_s,      u"categories"_s, u"devices"_s,
                                           u"emblems"_s, u"mimetypes"_s, u"places"_s,     u"status"_s};
    QIcon lIcone;
    for (const QString& lPasta : sPastas)
        for (const char* lTamanho : {"16x16", "22x22", "24x24", "32x32"})
            for (const QString& lContexto : sContextos) {
                const QString lArquivo = lPasta + u'/' + QString::fromLatin1(lTamanho) + u'/' + lContexto +
                                         u'/' + aNome + u".png"_s;
                if (QFileInfo::exists(lArquivo))
                    lIcone.addFile(lArquivo);
            }
    if (lIcone.isNull())
        lIcone = QIcon::fromTheme(aNome);
    sCache.insert(aNome, lIcone);
    return lIcone;
}
