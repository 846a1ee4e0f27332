#pragma once

#include <QList>
#include <QString>
#include <functional>

class TDataTable;
class TPelMemoryDataSet;

// What the associated-value pass does for one row of the result table, decided without a
// window: which fields start a run of their associated rule, and which column of that run's
// answer row each field takes.

// A content field that names an associated rule.
struct TAssociatedField
{
    QString Id;
    QString RuleId;
    // The result table has the field's associated-value column ("F" + id + "_GL"), the input
    // of its rule; a field without one never starts a run.
    bool HasValueColumn = false;
};

// The fields of the list whose GLVALUE_ID, trimmed, is not empty, in list order; leaves the
// list on its first record.
QList<TAssociatedField> AssociatedFields(TPelMemoryDataSet &fields, const TDataTable &table);

struct TAssociatedStep
{
    QString FieldId;
    // Run RuleId with Value before taking the answer; otherwise the answer row of the run
    // started earlier in the same row is read again.
    bool StartsRun = false;
    QString RuleId;
    QString Value;
    // Column of the associated table's answer row that goes into the field's own column:
    // 1 (the column after NO) for the field that starts the run, 2, 3, … for the fields after
    // it that share its rule.
    int AnswerColumn = 1;
};

// The steps for one row. cell answers a result column's text in that row. Consecutive fields
// of one rule share one run and take its second, third, … columns; a field already answered
// (or holding "#") is passed over but keeps its place in the group, so a later field of the
// group still takes its own column, from a run of its own when the group has not run yet.
QList<TAssociatedStep> PlanAssociatedRow(const QList<TAssociatedField> &fields,
                                         const std::function<QString(const QString &column)> &cell);

// The answer marker for an associated run that found no record.
inline constexpr QStringView NoAnswer = u"#";

struct TAssociatedAnswer
{
    QString Text;
    // The answer row has no such column: the answer is empty.
    bool ColumnMissing = false;
};

// The answer of a finished associated run: "#" when its table has no rows, otherwise the
// text of column in its first row.
TAssociatedAnswer AssociatedAnswer(const TDataTable &table, int column);
