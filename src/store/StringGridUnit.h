#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// The data behind an editor grid: cells by column and row, kept also for columns past the
// ones shown (a content-field list binds 27 columns to a grid that shows 11), one fixed
// header row and one fixed column, a header list, and check boxes in cells. A check-box
// cell keeps its state as text: "1" checked, "0" unchecked.
class TStringGridData : public QObject
{
    Q_OBJECT

public:
    explicit TStringGridData(QObject *parent = nullptr);

    int RowCount() const { return int(FRows.size()); }
    // Rows added are empty; rows cut off lose their cells.
    void SetRowCount(int rowCount);
    // The columns shown, fixed column included; cells past it are kept all the same.
    int ColCount() const { return FColCount; }
    void SetColCount(int colCount);
    int FixedRows() const { return 1; }
    int FixedCols() const { return 1; }

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);

    // Header texts by column; a column past the list's end has none.
    const QStringList &HeaderList() const { return FHeaders; }
    void SetHeaderList(const QStringList &headers);
    // Writes the header of col, extending the list with empty texts as needed, and the
    // header row's cell with it.
    void SetHeader(int col, const QString &text);

    bool HasCheckBox(int col, int row) const;
    // A cell whose text is neither "1" nor "0" becomes "1" (checked).
    void AddCheckBox(int col, int row);
    void RemoveCheckBox(int col, int row);
    bool IsChecked(int col, int row) const;
    void SetChecked(int col, int row, bool checked);

    // Whole rows, with every cell they hold, shown or not.
    void InsertRow(int row);
    void RemoveRow(int row);
    void MoveRow(int from, int to);
    void ClearRow(int row);

signals:
    void CellChanged(int col, int row);
    // Rows or columns came, went or moved.
    void LayoutChanged();
    void HeadersChanged();

private:
    struct TRow
    {
        QStringList Cells;
        QSet<int> CheckBoxes;
    };
    void CheckRow(int row) const;
    void CheckCol(int col) const;

    std::vector<TRow> FRows;
    int FColCount = 5;
    QStringList FHeaders;
};
