/*
 * Shows a record set as a read-only list and keeps the list's selected row and the record set's
 * cursor in step. TModeloGrade reads each cell from the record set when the view asks for it. It
 * turns the record set's Reiniciado signal into a model reset and its LinhaAlterada signal into a
 * repaint of one row. TGradeRecordSet installs that model. When the clerk picks a row it moves the
 * cursor, and when the record set moves its cursor or the model resets it selects the cursor's
 * row. The FMovendo flag stops a change made in one direction from echoing back through the other.
 */
#include "workflows/janelas/TGradeRecordSet.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "data/RecordSet.h"

TModeloGrade::TModeloGrade(RecordSet* aRecordSet, std::vector<TColunaGrade> aColunas, QObject* aParent)
    : QAbstractTableModel(aParent), FRecordSet(aRecordSet), FColunas(std::move(aColunas))
{
    // A reset makes the view ask again for the row count and every cell, since rows may have come
    // or gone, or the record set may have closed.
    connect(aRecordSet, &RecordSet::Reiniciado, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Only a row the view already knows is repainted; an index outside the current count, such as
    // -1, is ignored.
    connect(aRecordSet, &RecordSet::LinhaAlterada, this, [this](int aLinha) {
        if (aLinha >= 0 && aLinha < rowCount())
            Q_EMIT dataChanged(index(aLinha, 0), index(aLinha, columnCount() - 1));
    });
}

int TModeloGrade::rowCount(const QModelIndex& aParent) const
{
    // A closed record set shows no rows. A valid parent asks for children, and a flat table has
    // none.
    if (aParent.isValid() || !FRecordSet || !FRecordSet->Ativo())
        return 0;
    return FRecordSet->RecordCount();
}

int TModeloGrade::columnCount(const QModelIndex& aParent) const
{
    return aParent.isValid() ? 0 : int(FColunas.size());
}

QVariant TModeloGrade::data(const QModelIndex& aIndex, int aRole) const
{
    if (aRole != Qt::DisplayRole || !aIndex.isValid() || aIndex.row() >= rowCount() ||
        aIndex.column() >= columnCount())
        return {};
    const TColunaGrade& coluna = FColunas[size_t(aIndex.column())];
    const QVariant valor = FRecordSet->Valor(aIndex.row(), coluna.Coluna);
    if (coluna.Formato)
        return coluna.Formato(valor);
    // Without a format, null shows as empty text and any other value is trimmed, so a padded char
    // column shows without its trailing spaces.
    return valor.isNull() ? QString() : valor.toString().trimmed();
}

QVariant TModeloGrade::headerData(int aSecao, Qt::Orientation aOrientacao, int aRole) const
{
    if (aRole != Qt::DisplayRole)
        return {};
    if (aOrientacao == Qt::Vertical)
        return aSecao + 1;
    if (aSecao < 0 || aSecao >= columnCount())
        return {};
    return FColunas[size_t(aSecao)].Titulo;
}

TGradeRecordSet::TGradeRecordSet(RecordSet* aRecordSet, std::vector<TColunaGrade> aColunas, QWidget* aParent)
    : QTableView(aParent), FRecordSet(aRecordSet)
{
    FModelo = new TModeloGrade(aRecordSet, std::move(aColunas), this);
    setModel(FModelo);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    // Fixed row heights keep a list of thousands of documents quick to scroll.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The columns share the width of the list: captions and values stay whole.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& aAtual) {
                // FMovendo is set while SelecionarCursor changes the selection, so a selection
                // made by code never moves the cursor back. A pick of the row the cursor is
                // already on is skipped.
                if (FMovendo || !FRecordSet || !aAtual.isValid() || aAtual.row() == FRecordSet->RecNo())
                    return;
                FMovendo = true;
                FRecordSet->MoverPara(aAtual.row());
                FMovendo = false;
            });
    connect(aRecordSet, &RecordSet::CursorMovido, this, [this] { SelecionarCursor(); });
    connect(FModelo, &QAbstractItemModel::modelReset, this, [this] { SelecionarCursor(); });
}

QString TGradeRecordSet::Texto(int aLinha, int aColuna) const
{
    return FModelo->data(FModelo->index(aLinha, aColuna)).toString();
}

void TGradeRecordSet::SelecionarCursor()
{
    if (FMovendo || !FRecordSet)
        return;
    // A closed record set gives -1, which clears the selection, as does a cursor past the model's
    // rows.
    const int linha = FRecordSet->Ativo() ? FRecordSet->RecNo() : -1;
    FMovendo = true;
    if (linha < 0 || linha >= FModelo->rowCount())
        selectionModel()->clearSelection();
    else
        selectionModel()->setCurrentIndex(FModelo->index(linha, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FMovendo = false;
}
