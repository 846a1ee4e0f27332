/*
 * Cuts a page into records with the run's own record loop and fills a preview table. Each field
 * rule becomes a column, named by the rule or by its row number when unnamed.
 */
#include "RecordPreview.h"

#include "FieldRules.h"
#include "RecordLoop.h"

using namespace Qt::StringLiterals;

TRecordPreview PreviewRecords(const QString &page, const QString &marker, TPelMemoryDataSet &fields, int maxRows)
{
    TRecordPreview preview;
    const TFieldRules rules = ReadFieldRules(fields);
    for (const TFieldRule &field : rules.Fields)
        preview.Columns.append(field.Name.isEmpty() ? u"字段"_s + QString::number(field.Row + 1) : field.Name);
    TRecordLoop loop(page, marker, rules);
    TCutRecord record;
    while (loop.Next(record)) {
        ++preview.Records;
        // Rows stop at maxRows, but the loop still runs to the end so that Records counts every
        // record the page yields.
        if (preview.Rows.size() >= maxRows)
            continue;
        QStringList row(preview.Columns.size());
        QList<bool> given(preview.Columns.size(), false);
        // A value whose field index lies outside the columns is dropped; Given marks a field that
        // gave a value, even an empty one.
        for (const TFieldValue &value : std::as_const(record.Values)) {
            if (value.Field >= 0 && value.Field < row.size()) {
                row[value.Field] = value.Value;
                given[value.Field] = true;
            }
        }
        preview.Rows.append(row);
        preview.Given.append(given);
    }
    return preview;
}
