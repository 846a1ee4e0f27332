/*
 * Presents a grid of strings as a Qt table model, with grid row 0 and grid column 0 serving as the
 * headers, so a grid cell (col, row) appears at model index (row - 1, col - 1). Changes made on
 * the grid reach views through three signal connections: a layout change resets the whole model, a
 * cell change becomes a header or data change, and a header change refreshes every horizontal
 * header. Some cells carry a check box instead of text, and a set of grid column numbers marks the
 * columns whose text may not be edited.
 */
#include "StringGridModel.h"

using namespace Qt::StringLiterals;

TStringGridModel::TStringGridModel(TStringGridData *grid, QObject *parent)
    : QAbstractTableModel(parent), FGrid(grid)
{
    connect(grid, &TStringGridData::LayoutChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Arguments are grid coordinates. Example: cell (3, 2) becomes index(1, 2); cell (3, 0)
    // refreshes horizontal header 2; cell (0, 0) is the corner and emits nothing.
    connect(grid, &TStringGridData::CellChanged, this, [this](int col, int row) {
        if (row == 0) {
            if (col >= 1)
                emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
            return;
        }
        if (col == 0) {
            emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
            return;
        }
        if (col < FGrid->ColCount() && row < FGrid->RowCount())
            emit dataChanged(index(row - 1, col - 1), index(row - 1, col - 1));
    });
    connect(grid, &TStringGridData::HeadersChanged, this, [this] {
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    });
}

// The set holds grid column numbers, the same numbering data, setData and flags compare it
// against.
void TStringGridModel::SetReadOnlyColumn(int gridCol, bool readOnly)
{
    if (readOnly)
        FReadOnly.insert(gridCol);
    else
        FReadOnly.remove(gridCol);
}

int TStringGridModel::rowCount(const QModelIndex &parent) const
{
    // Example: a grid of 10 rows with 1 fixed row gives 9 model rows; a null grid or a child
    // parent gives none.
    return parent.isValid() || !FGrid ? 0 : FGrid->RowCount() - FGrid->FixedRows();
}

int TStringGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !FGrid ? 0 : FGrid->ColCount() - FGrid->FixedCols();
}

QVariant TStringGridModel::data(const QModelIndex &index, int role) const
{
    if (!FGrid || !index.isValid())
        return QVariant();
    const int col = GridCol(index);
    const int row = GridRow(index);
    // A check box cell shows no display text, but its text still comes back under EditRole.
    const bool checkBox = FGrid->HasCheckBox(col, row);
    switch (role) {
    case Qt::DisplayRole:
        return checkBox ? QVariant() : QVariant(FGrid->Cell(col, row));
    case Qt::EditRole:
        return FGrid->Cell(col, row);
    case Qt::CheckStateRole:
        if (!checkBox)
            return QVariant();
        return FGrid->IsChecked(col, row) ? Qt::Checked : Qt::Unchecked;
    default:
        return QVariant();
    }
}

bool TStringGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!FGrid || !index.isValid())
        return false;
    const int col = GridCol(index);
    const int row = GridRow(index);
    // A check state is accepted only for check box cells; a text edit is refused in a read-only
    // column; any other role returns false.
    if (role == Qt::CheckStateRole && FGrid->HasCheckBox(col, row)) {
        FGrid->SetChecked(col, row, value.toInt() == Qt::Checked);
        return true;
    }
    if (role == Qt::EditRole && !FReadOnly.contains(col)) {
        FGrid->SetCell(col, row, value.toString());
        return true;
    }
    return false;
}

// Vertical headers come from grid column 0. Horizontal section s uses HeaderList entry s + 1 when
// the list has that many entries, and grid row 0 otherwise.
QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!FGrid || role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return FGrid->Cell(0, section + 1);
    const int col = section + 1;
    if (col < FGrid->HeaderList().size())
        return FGrid->HeaderList().at(col);
    return FGrid->Cell(col, 0);
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex &index) const
{
    if (!FGrid || !index.isValid())
        return Qt::NoItemFlags;
    // A check box cell is checkable but never editable, even in a column that is not read-only.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int col = GridCol(index);
    if (FGrid->HasCheckBox(col, GridRow(index)))
        flags |= Qt::ItemIsUserCheckable;
    else if (!FReadOnly.contains(col))
        flags |= Qt::ItemIsEditable;
    return flags;
}
