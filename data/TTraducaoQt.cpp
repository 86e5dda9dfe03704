#include "data/TTraducaoQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

bool InstalarTraducaoQt()
{
    static const bool instalada = [] {
        // Owned by the application object, so it lives as long as the texts it translates.
        auto* traducao = new QTranslator(QCoreApplication::instance());
        if (!traducao->load(u"qtbase_pt_BR"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete traducao;
            return false;
        }
        return QCoreApplication::installTranslator(traducao);
    }();
    return instalada;
}
