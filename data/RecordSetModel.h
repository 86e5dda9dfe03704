#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include "data/RecordSet.h"

// Read-only table model over the visible rows of a record set, for grids.
// Columns are the record set's columns (lookup columns included); it
// follows opening, closing, filtering and edits of the record set. A grid
// moves the record set's cursor with RecordSet::MoverPara.
class RecordSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RecordSetModel(RecordSet* aRecordSet, QObject* aParent = nullptr);

    RecordSet* Dados() const { return FRecordSet; }
    // The header caption of column aColuna (its name when none is set).
    void SetTitulo(const QString& aColuna, const QString& aTitulo);

    int rowCount(const QModelIndex& aParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& aIndex, int aRole = Qt::DisplayRole) const override;
    QVariant headerData(int aSecao, Qt::Orientation aOrientacao, int aRole = Qt::DisplayRole) const override;
    // A record set read in pages reads its next page when the grid reaches
    // its last row.
    bool canFetchMore(const QModelIndex& aParent) const override;
    void fetchMore(const QModelIndex& aParent) override;

signals:
    // Reading the next page failed (the message to show).
    void FalhaLeitura(const QString& aMensagem);

private:
    QPointer<RecordSet> FRecordSet;
    QHash<QString, QString> FTitulos;
};
