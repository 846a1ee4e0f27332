/*
 * Builds the seven-column result table the result tests share, appends rows whose text cells
 * follow from a base string and the column name, and reads one column back as strings in row
 * order. BuildResultTable replaces the columns and reopens the table, so it has to run before any
 * row is added. The other two functions work on whatever columns are current.
 */
#include "ResultFixture.h"

using namespace Qt::StringLiterals;

void BuildResultTable(TDataTable &table)
{
    const struct
    {
        const char16_t *Name;
        TColumnType Type;
        int Size;
        const char16_t *Title;
        int Width;
        bool Visible;
    } columns[] = {
        {u"NO", TColumnType::String, 20, u"序号", 50, true},
        {u"F1", TColumnType::String, 10000, u"标题", 150, true},
        {u"F2", TColumnType::Blob, 0, u"图片", 150, true},
        {u"F3", TColumnType::String, 10000, u"内部编号", 150, false},
        {u"URL", TColumnType::String, 3000, u"来源地址", 100, true},
        {u"KEYWORD", TColumnType::String, 300, u"关键词", 100, true},
        {u"TIME", TColumnType::String, 30, u"采集时间", 230, true},
    };
    // The columns are swapped between Close and Open, which leaves the table open and ready for
    // Append.
    table.Close();
    table.ClearColumns();
    for (const auto &c : columns) {
        TDataColumn column;
        column.Name = QString::fromUtf16(c.Name);
        column.Type = c.Type;
        column.Size = c.Size;
        column.Title = QString::fromUtf16(c.Title);
        column.Width = c.Width;
        column.Visible = c.Visible;
        table.AddColumn(column);
    }
    table.Open();
}

void AddResultRow(TDataTable &table, const QString &base, const QByteArray &blob)
{
    table.Append();
    for (int c = 0; c < table.ColumnCount(); ++c) {
        if (table.IsBlobColumn(c)) {
            // A null array leaves the blob cell untouched, while an empty non-null one is written,
            // so the two stay distinguishable.
            if (!blob.isNull())
                table.SetBytes(c, blob);
        } else {
            // For example, base "first " gives "first F1" in column F1.
            table.SetText(c, base + table.ColumnAt(c).Name);
        }
    }
    table.Post();
}

QStringList ColumnValues(const TDataTable &table, const QString &name)
{
    QStringList values;
    const int column = table.FindColumn(name);
    for (int row = 0; row < table.RecordCount(); ++row)
        values.append(table.CellText(row, column));
    return values;
}
