#pragma once

#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>

#include "data/RecordSet.h"

// One column of a grid: its caption, the record set's column it shows and,
// when the stored value needs another form, the text to show for it.
struct TColunaGrade
{
    QString Titulo;
    QString Coluna;
    std::function<QString(const QVariant&)> Formato;
};

// Read-only model of the visible rows of a record set, showing only the
// chosen columns under their captions. It follows every change of the
// record set and reads the values on demand, so a list of thousands of rows
// costs nothing until it is painted.
class TModeloGrade : public QAbstractTableModel
{
    Q_OBJECT

public:
    TModeloGrade(RecordSet* aRecordSet, std::vector<TColunaGrade> aColunas, QObject* aParent = nullptr);

    int rowCount(const QModelIndex& aParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& aIndex, int aRole = Qt::DisplayRole) const override;
    QVariant headerData(int aSecao, Qt::Orientation aOrientacao, int aRole = Qt::DisplayRole) const override;

private:
    QPointer<RecordSet> FRecordSet;
    std::vector<TColunaGrade> FColunas;
};

// The list of an editor: a read-only grid over a record set whose selected
// row is the record set's current row, both ways (choosing a row in the grid
// moves the cursor; a cursor moved by code selects the row).
class TGradeRecordSet : public QTableView
{
    Q_OBJECT

public:
    TGradeRecordSet(RecordSet* aRecordSet, std::vector<TColunaGrade> aColunas, QWidget* aParent = nullptr);

    RecordSet* Dados() const { return FRecordSet; }
    // The text shown in a cell (for tests and for a clerk's copy).
    QString Texto(int aLinha, int aColuna) const;

private:
    void SelecionarCursor();

    QPointer<RecordSet> FRecordSet;
    TModeloGrade* FModelo;
    bool FMovendo = false;
};
