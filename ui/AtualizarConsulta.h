#pragma once

#include <QString>
#include <QVariant>

class RecordSet;

// Closes and reopens aDataSet. With a key column, it then returns to the row
// whose key equals aValorChave (or, when that is null, the key of the row
// that was current before); when no row matches it stays on the first row.
// Throws what RecordSet::Abrir throws.
void AtualizarConsulta(RecordSet& aDataSet, const QString& aCampoChave = {},
                       const QVariant& aValorChave = {});
