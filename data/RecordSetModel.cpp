/*
 * Adapts a RecordSet to Qt's table model. Counts, cell values and header captions are read from
 * the record set on every call, and its signals become the model's reset, insert and change
 * notifications. Paged reading goes through canFetchMore and fetchMore, which call LerMaisLinhas.
 * The begin/end insert pair depends on the record set emitting AcrescentandoLinhas before it
 * appends rows and LinhasAcrescentadas after.
 */
#include "data/RecordSetModel.h"

RecordSetModel::RecordSetModel(RecordSet* aRecordSet, QObject* aParent)
    : QAbstractTableModel(aParent), FRecordSet(aRecordSet)
{
    // An empty reset pair is enough here: views drop what they cached and ask again, and the
    // counts come live from the record set.
    connect(aRecordSet, &RecordSet::Reiniciado, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(aRecordSet, &RecordSet::AcrescentandoLinhas, this,
            [this](int aPrimeira, int aUltima) { beginInsertRows(QModelIndex(), aPrimeira, aUltima); });
    // Closes the insertion opened by AcrescentandoLinhas, once the rows are already counted by
    // RecordCount.
    connect(aRecordSet, &RecordSet::LinhasAcrescentadas, this, [this] { endInsertRows(); });
    connect(aRecordSet, &RecordSet::LinhaAlterada, this, [this](int aLinha) {
        // Rows outside the current count are ignored. The whole row is refreshed because a change
        // can touch any column.
        if (aLinha >= 0 && aLinha < rowCount())
            emit dataChanged(index(aLinha, 0), index(aLinha, columnCount() - 1));
    });
}

int RecordSetModel::rowCount(const QModelIndex& aParent) const
{
    // A record set that is closed or destroyed shows as empty, since the QPointer becomes null on
    // deletion.
    if (aParent.isValid() || !FRecordSet || !FRecordSet->Ativo())
        return 0;
    return FRecordSet->RecordCount();
}

int RecordSetModel::columnCount(const QModelIndex& aParent) const
{
    if (aParent.isValid() || !FRecordSet || !FRecordSet->Ativo())
        return 0;
    return int(FRecordSet->Colunas().size());
}

QVariant RecordSetModel::data(const QModelIndex& aIndex, int aRole) const
{
    if (!aIndex.isValid() || !FRecordSet || (aRole != Qt::DisplayRole && aRole != Qt::EditRole))
        return {};
    if (aIndex.row() >= rowCount() || aIndex.column() >= columnCount())
        return {};
    return FRecordSet->Valor(aIndex.row(), FRecordSet->Colunas()[aIndex.column()].Nome);
}

QVariant RecordSetModel::headerData(int aSecao, Qt::Orientation aOrientacao, int aRole) const
{
    if (aRole != Qt::DisplayRole || !FRecordSet)
        return {};
    // Vertical headers are 1-based row numbers, so row 0 shows 1.
    if (aOrientacao == Qt::Vertical)
        return aSecao + 1;
    if (aSecao < 0 || aSecao >= columnCount())
        return {};
    const QString& lNome = FRecordSet->Colunas()[aSecao].Nome;
    // Captions are keyed by the upper-cased name, so SetTitulo("nome", ...) applies to column
    // NOME.
    return FTitulos.value(lNome.toUpper(), lNome);
}

void RecordSetModel::SetTitulo(const QString& aColuna, const QString& aTitulo)
{
    FTitulos.insert(aColuna.toUpper(), aTitulo);
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

bool RecordSetModel::canFetchMore(const QModelIndex& aParent) const
{
    return !aParent.isValid() && FRecordSet && FRecordSet->Ativo() && FRecordSet->ExistemMaisLinhas();
}

void RecordSetModel::fetchMore(const QModelIndex& aParent)
{
    if (!canFetchMore(aParent))
        return;
    // Called by the view while it lays out or scrolls, where no error may
    // pass: the failure goes to whoever shows them, and the page is tried
    // again on the next scroll.
    try {
        FRecordSet->LerMaisLinhas();
    } catch (const std::exception& e) {
        emit FalhaLeitura(QString::fromUtf8(e.what()));
    }
}
