/*
 * Holds the non-blank condition fragments in the order they were added. Add refuses blank ones,
 * and destruction simply empties the list.
 */
#include "ui/TParametrosSelecao.h"

TParametrosSelecao::~TParametrosSelecao()
{
    Clear();
}

int TParametrosSelecao::Add(const QString& aTexto)
{
    if (aTexto.trimmed().isEmpty())
        return Count();
    FItens.append(aTexto);
    return Count() - 1;
}

void TParametrosSelecao::Clear()
{
    FItens.clear();
}
