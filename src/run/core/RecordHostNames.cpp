/*
 * Reads and writes one field of the current record by column. A pending staging record, when there
 * is one, takes precedence over the table's current row.
 */
#include "RecordHostNames.h"

#include "DataTable.h"
#include "PelMemoryDataSet.h"
#include "RecordWriter.h"

void SetOneValue(TDataTable &table, const QString &column, const QString &value)
{
    if (TPelMemoryDataSet *staging = PendingStagingRecord()) {
        // Cleared before the write, so a staging record takes exactly one value and the next call
        // goes to the table.
        PendingStagingRecord() = nullptr;
        staging->FieldByName(column)->SetAsString(value);
        return;
    }
    const TDataField field = table.FieldByName(column);
    if (table.State() == TDataTableState::Browse)
        table.Edit();
    field.SetAsString(value);
}

QString CoyOneCol(const TDataTable &table, bool filtering, const QString &caption)
{
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const TDataColumn &column = table.ColumnAt(c);
        // A column without a grid title is matched by its name.
        const QString title = column.Title.isEmpty() ? column.Name : column.Title;
        if (QString::compare(title, caption, Qt::CaseInsensitive) != 0)
            continue;
        if (filtering && PendingStagingRecord())
            return PendingStagingRecord()->V(column.Name);
        return table.Active() ? table.Text(c) : QString();
    }
    return QString();
}
