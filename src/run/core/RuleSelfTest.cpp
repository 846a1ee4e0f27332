/*
 * Tries a rule on one page and summarises the result. Extract builds a result table with the
 * rule's columns, runs the page extractor into it, and counts each field's filled and empty
 * values, keeping a few samples and warning about empty fields and identical records. SelfTestPage
 * chooses the checks: an element rule is only extracted, while other rules are also checked for
 * the first-record marker and the next-page identifier, and are compared with a list detected in
 * the page tree. SelfTestText and SelfTestJsonMembers render the same report, and both take their
 * verdict from Passed.
 */
#include "RuleSelfTest.h"

#include "DataTable.h"
#include "FieldRules.h"
#include "ListDetect.h"
#include "PageExtractor.h"
#include "PageTree.h"
#include "PelMemoryDataSet.h"
#include "PubStringUnit.h"
#include "ResultColumns.h"
#include "ScriptRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The cap on the samples kept per field.
constexpr int SampleCount = 3;

struct TFieldColumn
{
    QString Name;
    // Negative when the table has no column for the field, which Extract then reads as an empty
    // value in every record.
    int Column = -1;
};

// The content fields in list order with their result columns.
QList<TFieldColumn> FieldColumns(TPelMemoryDataSet &fields, const TDataTable &table)
{
    QList<TFieldColumn> columns;
    fields.First();
    while (!fields.Eof()) {
        columns.append({fields.V(u"NAME"_s), table.FindColumn(FieldColName(fields.V(u"ID"_s), QString()))});
        fields.Next();
    }
    // Rewinds so that the list is left on its first record.
    fields.First();
    return columns;
}

void Extract(const QString &page, const TSelfTestRule &rule, const QString &address, TSelfTestReport &report)
{
    // The field list is parsed afresh here, so the extractor works on its own copy and not on the
    // caller's.
    TPelMemoryDataSet fields;
    fields.SetCommaText(rule.Fields);
    TDataTable table;
    for (const TDataColumn &column : BuildResultLayout(fields).Columns)
        table.AddColumn(column);
    table.CreateDataSet();
    TPageExtractor extractor(table);
    // Failed script calls are collected in the report's messages; the lambda holds report by
    // reference, which stays valid because the extractor lives only inside this function.
    extractor.Runner().OnCallFailed = [&report](const QString &routine, const TScriptError &error) {
        report.Messages.append(TScriptRunner::CallFailedText(routine, error));
    };
    const TPageExtractor::TCounts counts = extractor.Extract(page, rule.Marker, fields, {rule.Keyword, PageStamp(1, address)},
                                                                 rule.Records);
    report.Records = counts.Taken;
    report.Messages.append(counts.Messages);

    // The values of each record in field order, filled column by column, so that whole records can
    // be compared afterwards.
    QList<QStringList> rows;
    for (const TFieldColumn &field : FieldColumns(fields, table)) {
        TSelfTestField stats;
        stats.Name = field.Name;
        for (int row = 0; row < table.RecordCount(); ++row) {
            // Values are trimmed, so a value of only whitespace counts as empty.
            const QString value = field.Column < 0 ? QString() : table.CellText(row, field.Column).trimmed();
            if (rows.size() <= row)
                rows.append(QStringList());
            rows[row].append(value);
            if (value.isEmpty()) {
                ++stats.Empty;
                continue;
            }
            ++stats.Filled;
            if (stats.Samples.size() < SampleCount)
                stats.Samples.append(value);
        }
        report.Fields.append(stats);
    }
    // An empty field is reported only when there are records; with none, the no-records warning
    // stands instead.
    for (const TSelfTestField &field : std::as_const(report.Fields))
        if (field.Filled == 0 && report.Records > 0)
            report.Warnings.append(u"字段[%1]在%2条记录中都没有取到值"_s.arg(field.Name).arg(report.Records));
    // This needs at least two records and at least one field, because rows is built per field; for
    // example, three records that are each ["a", "b"] give "所有[3]条记录的值都相同".
    if (rows.size() >= 2 && std::all_of(rows.begin(), rows.end(), [&](const QStringList &row) { return row == rows.first(); }))
        report.Warnings.append(u"所有[%1]条记录的值都相同"_s.arg(rows.size()));
}

} // namespace

bool TSelfTestReport::Passed() const
{
    // With no fields, all_of is true, so the record count alone decides.
    return Records > 0
        && std::all_of(Fields.begin(), Fields.end(), [](const TSelfTestField &field) { return field.Filled > 0; });
}

TSelfTestReport SelfTestPage(const QString &page, const TSelfTestRule &rule, const QString &address)
{
    TSelfTestReport report;
    TPelMemoryDataSet fields;
    fields.SetCommaText(rule.Fields);
    // For an element rule the page is the element reader's answer, so only extraction is checked
    // and the marker, next-page and list checks are skipped.
    if (ReadFieldRules(fields, rule.Records).ElementRule) {
        Extract(page, rule, address, report);
        if (report.Records == 0)
            report.Warnings.append(u"页面中没有取到任何记录"_s);
        return report;
    }
    // A marker that the page lacks would make the whole page one record; the records the
    // rule means are not there.
    const bool markerMissing = !DelphiTrim(rule.Marker).isEmpty() && !page.contains(rule.Marker);
    // When the marker is missing, extraction is skipped, so Records stays 0 and Fields stays
    // empty; the no-records warning at the end is then withheld, because this warning explains the
    // missing records.
    if (markerMissing)
        report.Warnings.append(u"页面中找不到首记录起始标识：%1"_s.arg(rule.Marker));
    else
        Extract(page, rule, address, report);
    // The identifier is looked for literally only when the rule pages, the identifier is non-blank
    // and it is not something IsPasUnit accepts, since such text is not expected to appear in the
    // page itself.
    if (rule.Paging && !DelphiTrim(rule.NextPage).isEmpty() && !TScriptRunner::IsPasUnit(rule.NextPage)
        && !page.contains(rule.NextPage))
        report.Warnings.append(u"页面中找不到翻页按钮标识：%1"_s.arg(rule.NextPage));

    // ListItems stays -1 unless a list is found, which SelfTestText and the JSON output use to
    // tell "none detected" apart from a count.
    const TDetectedList list = DetectList(TPageTree(page));
    if (list.Found) {
        report.ListItems = list.Members;
        // For example, a detected list of 20 items and 12 cut records gives "页面中有 20 项，规则只截取到 12
        // 项".
        if (report.Records < list.Members)
            report.Warnings.append(u"页面中有 %1 项，规则只截取到 %2 项"_s.arg(list.Members).arg(report.Records));
    }
    if (report.Records == 0 && !markerMissing)
        report.Warnings.append(u"页面中没有取到任何记录"_s);
    return report;
}

QString SelfTestText(const TSelfTestReport &report)
{
    QStringList lines;
    QString records = u"记录数：%1"_s.arg(report.Records);
    // The detected list count is shown only when a list was found.
    if (report.ListItems >= 0)
        records += u"（页面中识别到的列表有 %1 项）"_s.arg(report.ListItems);
    lines.append(records);
    for (const TSelfTestField &field : report.Fields) {
        QString line = u"字段[%1]：有值 %2 条，空值 %3 条"_s.arg(field.Name).arg(field.Filled).arg(field.Empty);
        if (!field.Samples.isEmpty())
            line += u"；示例：%1"_s.arg(field.Samples.join(u" | "_s));
        lines.append(line);
    }
    for (const QString &message : report.Messages)
        lines.append(message);
    for (const QString &warning : report.Warnings)
        lines.append(u"警告："_s + warning);
    lines.append(report.Passed() ? u"结论：规则可用。"_s : u"结论：规则需要检查。"_s);
    return lines.join(u'\n');
}

QString SelfTestJsonMembers(const TSelfTestReport &report)
{
    QJsonArray fields;
    for (const TSelfTestField &field : report.Fields)
        fields.append(QJsonObject{{u"name"_s, field.Name},
                                  {u"filled"_s, field.Filled},
                                  {u"empty"_s, field.Empty},
                                  {u"samples"_s, QJsonArray::fromStringList(field.Samples)}});
    // A ListItems of -1 is written as JSON null.
    const QJsonObject members{
        {u"passed"_s, report.Passed()},
        {u"records"_s, report.Records},
        {u"list_items"_s, report.ListItems < 0 ? QJsonValue() : QJsonValue(report.ListItems)},
        {u"fields"_s, fields},
        {u"warnings"_s, QJsonArray::fromStringList(report.Warnings)},
    };
    // The members in the order written, which an object would sort.
    QStringList parts;
    for (const QString &key : {u"passed"_s, u"records"_s, u"list_items"_s, u"fields"_s, u"warnings"_s}) {
        // QJsonDocument serialises only an object or an array, so each value is wrapped in a
        // one-element array and the outer brackets are cut off; for example, records 5 gives "[5]"
        // and then "5".
        const QByteArray value = QJsonDocument(QJsonArray{members.value(key)}).toJson(QJsonDocument::Compact);
        // The keys are fixed ASCII names, so they are written between quotes without escaping.
        parts.append(u"\"%1\": %2"_s.arg(key, QString::fromUtf8(value.mid(1, value.size() - 2))));
    }
    return parts.join(u", "_s);
}
