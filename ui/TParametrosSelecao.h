#pragma once

#include <QStringList>

// Ordered list of SQL condition fragments of a browse window. Each fragment is
// joined to the base statement by "AND" (see TfrmDefault::GetCondicaoSQL).
class TParametrosSelecao
{
public:
    TParametrosSelecao() = default;
    ~TParametrosSelecao();

    // Appends aTexto and returns its index. A text that is blank after
    // trimming is ignored and the list's count is returned instead.
    int Add(const QString& aTexto);
    void Clear();
    int Count() const { return int(FItens.size()); }
    const QString& Item(int aIndice) const { return FItens.at(aIndice); }

private:
    QStringList FItens;
};
