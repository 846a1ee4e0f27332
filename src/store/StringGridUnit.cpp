/*
 * Keeps the grid's rows as a vector, each holding a list of cell texts and a set of check-box
 * columns. Bad row and column arguments throw a store error. Single-cell edits emit CellChanged,
 * and changes to the rows or the column count emit LayoutChanged. Row 0 is the header row:
 * SetHeaderList and SetHeader write both the header list and that row's cells, then emit
 * HeadersChanged. Check-box state lives in the cell text, so AddCheckBox, IsChecked and SetChecked
 * all go through Cell and SetCell.
 */
#include "StringGridUnit.h"

#include "CommaList.h"
#include "StoreError.h"

using namespace Qt::StringLiterals;

TStringGridData::TStringGridData(QObject *parent) : QObject(parent)
{
    // Starts with the fixed header row and one data row, so RowCount() is 2 until SetRowCount
    // changes it.
    FRows.resize(2);
}

void TStringGridData::CheckRow(int row) const
{
    if (row < 0 || row >= RowCount())
        throw TStoreError(u"Grid row %1 outside the %2 rows"_s.arg(row).arg(RowCount()));
}

void TStringGridData::CheckCol(int col) const
{
    // Only the lower bound is checked, because cells past ColCount() are stored too, so any
    // non-negative column is accepted.
    if (col < 0)
        throw TStoreError(u"Grid column %1 below 0"_s.arg(col));
}

void TStringGridData::SetRowCount(int rowCount)
{
    // The grid never has fewer rows than the fixed header row: SetRowCount(0) leaves one row. An
    // unchanged count returns without a signal.
    rowCount = qMax(rowCount, FixedRows());
    if (rowCount == RowCount())
        return;
    FRows.resize(size_t(rowCount));
    emit LayoutChanged();
}

void TStringGridData::SetColCount(int colCount)
{
    colCount = qMax(colCount, FixedCols());
    if (colCount == FColCount)
        return;
    FColCount = colCount;
    emit LayoutChanged();
}

QString TStringGridData::Cell(int col, int row) const
{
    CheckCol(col);
    // A row outside the grid reads as an empty text instead of throwing. A column past the row's
    // stored cells also gives an empty text through value().
    if (row < 0 || row >= RowCount())
        return QString();
    return FRows[size_t(row)].Cells.value(col);
}

void TStringGridData::SetCell(int col, int row, const QString &text)
{
    CheckCol(col);
    CheckRow(row);
    QStringList &cells = FRows[size_t(row)].Cells;
    // A row stores cells only up to the last one written. An empty text past that end changes
    // nothing and emits nothing: SetCell(7, row, "") on a row with 3 cells leaves it at 3.
    if (cells.size() <= col) {
        if (text.isEmpty())
            return;
        cells.resize(col + 1);
    }
    if (cells[col] == text)
        return;
    cells[col] = text;
    emit CellChanged(col, row);
}

void TStringGridData::SetHeaderList(const QStringList &headers)
{
    FHeaders = headers;
    // Only the columns the new list covers are written into row 0; header-row cells past its end
    // keep their old text.
    for (int col = 0; col < FHeaders.size(); ++col)
        SetCell(col, 0, FHeaders[col]);
    emit HeadersChanged();
}

void TStringGridData::SetHeader(int col, const QString &text)
{
    CheckCol(col);
    while (FHeaders.size() <= col)
        FHeaders.append(QString());
    FHeaders[col] = text;
    SetCell(col, 0, text);
    emit HeadersChanged();
}

bool TStringGridData::HasCheckBox(int col, int row) const
{
    return row >= 0 && row < RowCount() && FRows[size_t(row)].CheckBoxes.contains(col);
}

void TStringGridData::AddCheckBox(int col, int row)
{
    CheckCol(col);
    CheckRow(row);
    FRows[size_t(row)].CheckBoxes.insert(col);
    // A cell whose text after TrimText is "0" stays unchecked; any other text, an empty cell
    // included, becomes "1".
    const QString state = TrimText(Cell(col, row));
    SetCell(col, row, state == u"0" ? u"0"_s : u"1"_s);
}

void TStringGridData::RemoveCheckBox(int col, int row)
{
    CheckRow(row);
    // Emits CellChanged even though the text stays the same, so a view redraws the cell without
    // its box.
    FRows[size_t(row)].CheckBoxes.remove(col);
    emit CellChanged(col, row);
}

bool TStringGridData::IsChecked(int col, int row) const
{
    return TrimText(Cell(col, row)) == u"1";
}

void TStringGridData::SetChecked(int col, int row, bool checked)
{
    SetCell(col, row, checked ? u"1"_s : u"0"_s);
}

void TStringGridData::InsertRow(int row)
{
    // Inserting at RowCount() appends a row; row 0, the header row's place, is refused.
    if (row < FixedRows() || row > RowCount())
        throw TStoreError(u"Grid row %1 cannot be inserted"_s.arg(row));
    FRows.insert(FRows.begin() + row, TRow());
    emit LayoutChanged();
}

void TStringGridData::RemoveRow(int row)
{
    if (row < FixedRows())
        throw TStoreError(u"The header row cannot be removed"_s);
    CheckRow(row);
    FRows.erase(FRows.begin() + row);
    emit LayoutChanged();
}

void TStringGridData::MoveRow(int from, int to)
{
    if (from < FixedRows() || to < FixedRows())
        throw TStoreError(u"The header row cannot be moved"_s);
    CheckRow(from);
    CheckRow(to);
    if (from == to)
        return;
    // The row is erased first and then inserted, so it ends at index to in the final order: moving
    // 1 to 3 in rows 0..4 gives 0,2,3,1,4.
    TRow moving = std::move(FRows[size_t(from)]);
    FRows.erase(FRows.begin() + from);
    FRows.insert(FRows.begin() + to, std::move(moving));
    emit LayoutChanged();
}

void TStringGridData::ClearRow(int row)
{
    CheckRow(row);
    // The row's check boxes stay and only its texts go. LayoutChanged covers every cell of the row
    // at once.
    FRows[size_t(row)].Cells.clear();
    emit LayoutChanged();
}
