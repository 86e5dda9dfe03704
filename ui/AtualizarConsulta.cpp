/*
 * Reloads a record set and then tries to return to a row by its key, falling back to the first row
 * when that fails.
 */
#include "ui/AtualizarConsulta.h"

#include "data/RecordSet.h"

void AtualizarConsulta(RecordSet& aDataSet, const QString& aCampoChave, const QVariant& aValorChave)
{
    QVariant lChave;
    // The key is read before Fechar, while the set is still open. A non-null aValorChave then
    // overrides it.
    if (!aCampoChave.isEmpty() && aDataSet.Ativo())
        lChave = aDataSet.Valor(aCampoChave);
    if (!aValorChave.isNull())
        lChave = aValorChave;
    aDataSet.Fechar();
    aDataSet.Abrir();
    if (aCampoChave.isEmpty())
        return;
    if (lChave.isNull() || !aDataSet.Localizar(aCampoChave, lChave))
        aDataSet.First();
}
