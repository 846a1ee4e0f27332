/*
 * Plans which associated rules a result row still needs and where their answers go.
 * AssociatedFields collects the fields that have a GLVALUE_ID, noting whether each field's "_GL"
 * value column exists in the table. PlanAssociatedRow groups fields that follow one another with
 * the same rule, and makes one step for each empty cell; the group's first step starts the rule's
 * run from its leader's value. AssociatedAnswer reads a finished run's answer from the first row
 * of its result table.
 */
#include "AssociatedPlan.h"

#include "CommaList.h"
#include "DataTable.h"
#include "PelMemoryDataSet.h"
#include "ResultColumns.h"

using namespace Qt::StringLiterals;

QList<TAssociatedField> AssociatedFields(TPelMemoryDataSet &fields, const TDataTable &table)
{
    QList<TAssociatedField> found;
    // The cursor is moved to the first row before the scan and left there after it.
    fields.First();
    while (!fields.Eof()) {
        const QString ruleId = fields.V(u"GLVALUE_ID"_s);
        if (!ruleId.isEmpty()) {
            const QString id = fields.V(u"ID"_s);
            found.append({id, ruleId, table.FindColumn(FieldColName(id, u"_GL"_s)) >= 0});
        }
        fields.Next();
    }
    fields.First();
    return found;
}

// For example, take fields A(r1, has a value column), B(r1) and C(r2, no value column), with A
// filled in and B and C empty. A is skipped. B is at position 1 and gives a step with AnswerColumn
// 2 that starts the run with A's "_GL" cell. C's leader has no value column, so C is dropped. Only
// neighbouring fields form a group: an r1 field placed after C would start a new group.
QList<TAssociatedStep> PlanAssociatedRow(const QList<TAssociatedField> &fields,
                                         const std::function<QString(const QString &column)> &cell)
{
    QList<TAssociatedStep> steps;
    const TAssociatedField *leader = nullptr;   // the first field of the current group
    int position = 0;                            // the field's place in its group, from 0
    bool groupRuns = false;                      // a run of the group is planned in this row
    for (const TAssociatedField &field : fields) {
        if (leader && field.RuleId == leader->RuleId) {
            ++position;
        } else {
            leader = &field;
            position = 0;
            groupRuns = false;
        }
        if (!TrimText(cell(FieldColName(field.Id, QString()))).isEmpty())
            continue;
        TAssociatedStep step;
        step.FieldId = field.Id;
        step.RuleId = field.RuleId;
        step.AnswerColumn = position + 1;
        if (!groupRuns) {
            // The group's run starts from its first field's value, whichever field needs it.
            if (!leader->HasValueColumn)
                continue;
            step.StartsRun = true;
            step.Value = cell(FieldColName(leader->Id, u"_GL"_s));
            groupRuns = true;
        }
        steps.append(step);
    }
    return steps;
}

TAssociatedAnswer AssociatedAnswer(const TDataTable &table, int column)
{
    // A result table with no rows gives the NoAnswer text with the flag false; a column outside
    // the table gives empty text with the flag true.
    if (table.RecordCount() == 0)
        return {NoAnswer.toString(), false};
    if (column < 0 || column >= table.ColumnCount())
        return {QString(), true};
    return {table.CellText(0, column), false};
}
