#pragma once

#include "DataTable.h"

#include <QDateTime>
#include <QList>
#include <QString>

class TPelMemoryDataSet;

// The result table's columns as a rule's content fields make them, and the texts every row
// carries (number and stamps). Shared by the run window, the worker, the result files and
// garner-tool, so that a table built anywhere has the same columns in the same order.

// "F" + field id + suffix ("" for the field's own column, "_GL" for its associated-value column).
QString FieldColName(const QString &fieldId, const QString &suffix);

// A field has an associated-value column when both its associated rule id and its value
// expression, trimmed, are not empty.
bool HasAssociatedValueColumn(const QString &glValueId, const QString &valueExpression);

struct TResultLayout
{
    QList<TDataColumn> Columns;   // NO, F<id>[, F<id>_GL] per field, URL, KEYWORD, TIME
    // "获取" + the name of the last field with an associated-value column; empty when none.
    QString GLButtonCaption;
    bool HasAssociatedFields = false;   // some field names an associated rule
};

// Walks the content-field list (ID, NAME, TYPE, GLVALUE_ID, VALUE, NOVISIBLE) from its first
// record; leaves the list on its first record.
TResultLayout BuildResultLayout(TPelMemoryDataSet &fields);

// Number of a new row: the row count before it was added, plus 1, left-padded with "0" to six
// characters; longer numbers keep every digit.
QString RecordNumber(int rowCountBefore);

// The URL stamp: "第[" + page + "]页[" + trimmed address + "]".
QString PageStamp(int page, const QString &address);

// The TIME stamp: "yyyy-mm-dd hh:nn:ss zzz" in local time.
QString TimeStamp(const QDateTime &when);

// The TIME stamp of a moment, the same text as TimeStamp gives. Formatting a date costs more
// than writing a record into the result table, and within a second only the milliseconds
// change (local time differs from UTC by whole seconds), so the text up to the seconds is
// formatted once per second.
class TTimeStamps
{
public:
    QString At(qint64 msecsSinceEpoch);
    QString Now() { return At(QDateTime::currentMSecsSinceEpoch()); }

private:
    qint64 FSecond = 0;
    QString FUpToSeconds;   // empty until the first stamp
};
