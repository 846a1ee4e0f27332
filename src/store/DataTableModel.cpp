/*
 * Shows a TDataTable in a Qt grid, keeping its own row and column counts that change only through
 * the table's signals, so a view never sees a row it was not told of. When an append pace is set,
 * rows added right after the last announced one are held and announced together by a single-shot
 * timer; any other insert or remove announces the held rows first. Cells are read by view row
 * through CellText, with blob columns shown as a placeholder and long text cut for display. Column
 * title, width and visibility reach the view through header roles.
 */
#include "DataTableModel.h"

#include <QSize>

using namespace Qt::StringLiterals;

TDataTableModel::TDataTableModel(TDataTable *table, QObject *parent)
    : QAbstractTableModel(parent), FTable(table)
{
    FRows = table->RecordCount();
    FColumns = table->ColumnCount();
    connect(table, &TDataTable::RowsReset, this, &TDataTableModel::Reset);
    // A changed column count needs a full reset; with the same count only grid attributes can have
    // changed, so a header refresh is enough.
    connect(table, &TDataTable::ColumnsChanged, this, [this] {
        if (FTable->ColumnCount() != FColumns) {
            Reset();
        } else if (FColumns > 0) {
            emit headerDataChanged(Qt::Horizontal, 0, FColumns - 1);
        }
        emit ColumnLayoutChanged();
    });
    FAppendTimer.setSingleShot(true);
    connect(&FAppendTimer, &QTimer::timeout, this, &TDataTableModel::AnnounceHeldRows);
    connect(table, &TDataTable::RowInserted, this, [this](int row) {
        // Only a row landing right after the held ones is held: with 100 rows shown and 3 held,
        // row 103 is held, while row 50 first announces the three.
        if (FAppendTimer.interval() > 0 && row == FRows + FHeldRows) {
            ++FHeldRows;
            // A running timer is not restarted, so a batch waits at most one interval after its
            // first held row.
            if (!FAppendTimer.isActive())
                FAppendTimer.start();
            return;
        }
        // Rows are numbered with the held ones counted: they go first.
        AnnounceHeldRows();
        beginInsertRows(QModelIndex(), row, row);
        ++FRows;
        endInsertRows();
    });
    connect(table, &TDataTable::RowRemoved, this, [this](int row) {
        AnnounceHeldRows();
        beginRemoveRows(QModelIndex(), row, row);
        --FRows;
        endRemoveRows();
    });
    connect(table, &TDataTable::RowChanged, this, [this](int row) {
        // A held row shows its values when it is announced.
        if (FColumns > 0 && row < FRows)
            emit dataChanged(index(row, 0), index(row, FColumns - 1));
    });
    // Counts drop to zero so no view asks for cells of the destroyed table.
    connect(table, &QObject::destroyed, this, [this] {
        beginResetModel();
        FRows = 0;
        FColumns = 0;
        FHeldRows = 0;
        endResetModel();
    });
}

void TDataTableModel::SetAppendPace(int ms)
{
    // A negative pace counts as zero, which turns holding off and announces any held rows at once.
    FAppendTimer.setInterval(qMax(ms, 0));
    if (ms <= 0) {
        FAppendTimer.stop();
        AnnounceHeldRows();
    }
}

void TDataTableModel::AnnounceHeldRows()
{
    FAppendTimer.stop();
    if (FHeldRows == 0)
        return;
    // With 100 rows shown and 3 held, rows 100 to 102 are inserted.
    beginInsertRows(QModelIndex(), FRows, FRows + FHeldRows - 1);
    FRows += FHeldRows;
    FHeldRows = 0;
    endInsertRows();
}

void TDataTableModel::Reset()
{
    beginResetModel();
    FAppendTimer.stop();
    FHeldRows = 0;
    FRows = FTable ? FTable->RecordCount() : 0;
    FColumns = FTable ? FTable->ColumnCount() : 0;
    endResetModel();
}

int TDataTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int TDataTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FColumns;
}

QVariant TDataTableModel::data(const QModelIndex &index, int role) const
{
    // Bounds come from the model's own counts, since the table may already have rows that are held
    // and not yet announced.
    if (!FTable || !index.isValid() || index.row() >= FRows || index.column() >= FColumns)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (FTable->ColumnAt(index.column()).Type) {
    case TColumnType::Bytes:
    case TColumnType::Blob:
    case TColumnType::Graphic:
        // Blob values are never read for display: a value shows as "(BLOB)", a null as empty.
        return FTable->CellIsNull(index.row(), index.column()) ? QString() : u"(BLOB)"_s;
    default:
        break;
    }
    QString text = FTable->CellText(index.row(), index.column());
    // A grid cell shows the start of a long value: laying out a value of a megabyte for every
    // paint took seconds per record. Editing (and what reads the edit role) gets it whole.
    if (role == Qt::DisplayRole && text.size() > ShownCharacters) {
        text.truncate(ShownCharacters);
        text += u'…';
    }
    return text;
}

QVariant TDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!FTable)
        return QVariant();
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= FColumns)
        return QVariant();
    const TDataColumn &column = FTable->ColumnAt(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.Title.isEmpty() ? column.Name : column.Title;
    case Qt::SizeHintRole:
        // Only the width is suggested; the -1 height is left to the view.
        return QSize(column.Width, -1);
    case ColumnVisibleRole:
        return column.Visible;
    default:
        return QVariant();
    }
}

Qt::ItemFlags TDataTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable flag, so views do not start editing through this model.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
