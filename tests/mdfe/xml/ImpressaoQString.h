#pragma once

#include <ostream>

#include <QString>

// GoogleTest prints QString values through this in failure messages, as UTF-8
// text instead of raw code units.
inline void PrintTo(const QString& texto, std::ostream* os)
{
    *os << '"' << texto.toStdString() << '"';
}
