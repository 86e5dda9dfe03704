#pragma once

#include <QIcon>
#include <QString>

// Icons of the application's buttons, all from one free icon theme (Tango,
// Debian package tango-icon-theme) so that the look stays consistent
// whatever theme the desktop uses. A name the theme lacks falls back to the
// desktop's theme, and then to no icon.
class TIcones
{
public:
    static QIcon Icone(const QString& aNome);
    // The theme's name, for QIcon::setFallbackThemeName.
    static QString Tema();
};
