/*
 * Walks a record set's columns in order and throws on the first required column that is null, or
 * that is a string column left blank after trimming. When the value is null, focus moves first to
 * the enabled control bound to that column.
 */
#include "ui/ValidarCamposObrigatorios.h"

#include <QWidget>

#include "data/EKarvoDataException.h"
#include "data/RecordSet.h"
#include "ui/TVinculoWidget.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Always throws. The message starts with CR LF, followed by the column name.
[[noreturn]] void Obrigatorio(const QString& aColuna)
{
    // Columns carry no display label, so the user sees the column name.
    throw EKarvoDataException(u"\r\nO Campo \"%1\" é obrigatório!"_s.arg(aColuna));
}

} // namespace

void ValidarCamposObrigatorios(const RecordSet& aDataSet)
{
    for (const TColuna& lColuna : aDataSet.Colunas()) {
        if (!lColuna.Obrigatorio)
            continue;
        const QVariant lValor = aDataSet.Valor(lColuna.Nome);
        // Only the null case moves the focus. A blank string is reported without touching any
        // control.
        if (lValor.isNull()) {
            if (QWidget* lControle = TVinculoWidget::ControleDe(&aDataSet, lColuna.Nome);
                lControle && lControle->isEnabled())
                lControle->setFocus();
            Obrigatorio(lColuna.Nome);
        }
        if (lColuna.Tipo.id() == QMetaType::QString && lValor.toString().trimmed().isEmpty())
            Obrigatorio(lColuna.Nome);
    }
}
