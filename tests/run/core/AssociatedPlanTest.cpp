/*
 * Checks how associated fields are planned and answered. PlanAssociatedRow takes the fields in
 * order and a lookup from result column to text, and returns the steps a pass takes for one row.
 * AssociatedFields picks the associated fields out of a field list by checking them against a
 * built result table. AssociatedAnswer reads one answer from a result table. Describe renders the
 * steps as short text, so each expected plan is a plain string list.
 */
#include "AssociatedPlan.h"
#include "DataTable.h"
#include "PelMemoryDataSet.h"
#include "ResultColumns.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One planned step as text: "F2<-1 run X(v)" starts a run, "F3<-2" reads the same run again.
QStringList Describe(const QList<TAssociatedStep> &steps)
{
    QStringList out;
    for (const TAssociatedStep &step : steps) {
        // Every step names its field and the answer column it reads. For example, field "2" on
        // column 2 of a run that is already going renders as "F2<-2".
        QString text = u"F"_s + step.FieldId + u"<-"_s + QString::number(step.AnswerColumn);
        // Only the step that starts a run shows its rule and value, so a rendered list shows where
        // each run begins.
        if (step.StartsRun)
            text += u" run "_s + step.RuleId + u'(' + step.Value + u')';
        out.append(text);
    }
    return out;
}

// One table-driven case: the fields in pass order, the row as a column-to-text map, and the
// expected rendered steps. Name is streamed out when the case fails.
struct TPlanCase
{
    const char *Name;
    QList<TAssociatedField> Fields;
    QHash<QString, QString> Row;   // result column -> text
    QStringList Expected;
};

// The third member is HasValueColumn. A1 and A5 have one and A2 and A3 do not, so in A1, A2, A3
// only the first field supplies the rule's value, from "F1_GL".
const TAssociatedField A1{u"1"_s, u"A"_s, true};
const TAssociatedField A2{u"2"_s, u"A"_s, false};
const TAssociatedField A3{u"3"_s, u"A"_s, false};
// B4 uses another rule, so placing it between A fields breaks up a group of rule A.
const TAssociatedField B4{u"4"_s, u"B"_s, true};
const TAssociatedField A5{u"5"_s, u"A"_s, true};

} // namespace

TEST(AssociatedPlan, RowsAsThePassWalksThem)
{
    const QList<TPlanCase> cases = {
        {"one field runs its rule with its value column",
         {A1}, {{u"F1_GL"_s, u"/d/1"_s}}, {u"F1<-1 run A(/d/1)"_s}},
        {"adjacent fields of one rule share one run and take the next columns",
         {A1, A2, A3}, {{u"F1_GL"_s, u"/d/1"_s}}, {u"F1<-1 run A(/d/1)"_s, u"F2<-2"_s, u"F3<-3"_s}},
        {"the same rule separated by another rule runs again from column 1",
         {A1, B4, A5}, {{u"F1_GL"_s, u"x"_s}, {u"F4_GL"_s, u"y"_s}, {u"F5_GL"_s, u"z"_s}},
         {u"F1<-1 run A(x)"_s, u"F4<-1 run B(y)"_s, u"F5<-1 run A(z)"_s}},
        {"an answered field is passed over",
         {A1, B4}, {{u"F1"_s, u"done"_s}, {u"F1_GL"_s, u"x"_s}, {u"F4_GL"_s, u"y"_s}}, {u"F4<-1 run B(y)"_s}},
        {"a field holding # counts as answered, blanks around it included",
         {A1}, {{u"F1"_s, u" # "_s}, {u"F1_GL"_s, u"x"_s}}, {}},
        {"a whole group answered runs nothing",
         {A1, A2}, {{u"F1"_s, u"a"_s}, {u"F2"_s, u"b"_s}, {u"F1_GL"_s, u"x"_s}}, {}},
        {"the group's first field answered: the second still takes column 2, from a run of its own",
         {A1, A2, A3}, {{u"F1"_s, u"a"_s}, {u"F1_GL"_s, u"x"_s}}, {u"F2<-2 run A(x)"_s, u"F3<-3"_s}},
        {"only the middle field empty: one run, its own column",
         {A1, A2, A3}, {{u"F1"_s, u"a"_s}, {u"F3"_s, u"c"_s}, {u"F1_GL"_s, u"x"_s}}, {u"F2<-2 run A(x)"_s}},
        {"a group whose first field has no value column never runs",
         {A2, A3}, {}, {}},
        {"an empty value still runs (the rule decides what it finds)",
         {A1}, {}, {u"F1<-1 run A()"_s}},
    };
    for (const TPlanCase &c : cases) {
        // QHash::value gives an empty string for an absent column. The last case relies on this:
        // with no "F1_GL" entry, the rule still runs with an empty value.
        const auto steps = PlanAssociatedRow(c.Fields, [&](const QString &column) { return c.Row.value(column); });
        EXPECT_EQ(Describe(steps), c.Expected) << c.Name;
    }
}

TEST(AssociatedPlan, FieldsComeFromTheListWithTheirValueColumns)
{
    TPelMemoryDataSet list;
    list.Fields()->SetFieldList(u"NAME,TYPE,VALUE,GLVALUE_ID,NOVISIBLE,ID"_s);
    // Each row is NAME, VALUE, GLVALUE_ID, ID. The first row has no rule id, so it is not
    // associated. The second has a padded rule id. The third has no value expression.
    const QList<QStringList> rows = {
        {u"标题"_s, u"{#start#}<b>{#@#}{#end#}</b>{#@#}"_s, u""_s, u"1"_s},
        {u"详情"_s, u"{#start#}href=\"{#@#}{#end#}\"{#@#}"_s, u" R1 "_s, u"2"_s},
        {u"作者"_s, u""_s, u"R1"_s, u"3"_s},
    };
    for (const QStringList &row : rows) {
        list.Append();
        list.S(u"NAME"_s, row[0]);
        list.S(u"TYPE"_s, u"1-文本"_s);
        list.S(u"VALUE"_s, row[1]);
        list.S(u"GLVALUE_ID"_s, row[2]);
        list.S(u"ID"_s, row[3]);
    }
    TDataTable table;
    // The result table is built from the list's own layout, so a "_GL" column exists only for
    // fields that have a value expression.
    for (const TDataColumn &column : BuildResultLayout(list).Columns)
        table.AddColumn(column);
    table.CreateDataSet();
    // The cursor is put on the last row. The final two checks expect it to be back on the row with
    // ID "1" after AssociatedFields.
    list.Last();

    const QList<TAssociatedField> fields = AssociatedFields(list, table);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0].Id, u"2"_s);
    EXPECT_EQ(fields[0].RuleId, u"R1"_s);   // read trimmed
    EXPECT_TRUE(fields[0].HasValueColumn);
    EXPECT_EQ(fields[1].Id, u"3"_s);
    EXPECT_FALSE(fields[1].HasValueColumn);   // no value expression, no "_GL" column
    EXPECT_FALSE(list.Eof());
    EXPECT_EQ(list.V(u"ID"_s), u"1"_s);
}

TEST(AssociatedPlan, AnswerIsTheFirstRowOrTheMarker)
{
    TDataTable table;
    // Index 1 reads F7, the column after NO, and index 2 reads F8. Index 3 is past the last
    // column.
    for (const QString &name : {u"NO"_s, u"F7"_s, u"F8"_s})
        table.AddColumn(name, TColumnType::String, 100);
    table.CreateDataSet();

    // An empty table answers "#" and does not report a missing column.
    const TAssociatedAnswer none = AssociatedAnswer(table, 1);
    EXPECT_EQ(none.Text, u"#"_s);
    EXPECT_FALSE(none.ColumnMissing);

    for (const QString &text : {u"第一条"_s, u"第二条"_s}) {
        table.Append();
        table.FieldByName(u"NO"_s).SetAsString(u"1"_s);
        table.FieldByName(u"F7"_s).SetAsString(text);
        table.FieldByName(u"F8"_s).SetAsString(text + u"-8"_s);
        table.Post();
    }
    // Both rows are posted, but the answer comes from the first one.
    EXPECT_EQ(AssociatedAnswer(table, 1).Text, u"第一条"_s);
    EXPECT_EQ(AssociatedAnswer(table, 2).Text, u"第一条-8"_s);

    const TAssociatedAnswer beyond = AssociatedAnswer(table, 3);
    EXPECT_TRUE(beyond.ColumnMissing);
    EXPECT_TRUE(beyond.Text.isEmpty());
}
