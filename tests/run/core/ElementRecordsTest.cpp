/*
 * Checks fields that use element selection. Element stores a field's selector settings through
 * ElementFieldValue. Answer builds the JSON that the page-side reader returns, and Loop runs
 * TRecordLoop over it, collecting each record's joined values and its text. The tests check
 * several steps in turn: ReadFieldRules marks a rule as an element rule, ElementQueryJson asks for
 * markup only when something reads it, and ReadElementAnswer rejects text that is not an answer
 * and words its errors. TPageExtractor then applies value processing and duplicate filtering to
 * element values.
 */
#include "ElementRules.h"
#include "PageExtractor.h"
#include "QtPrinters.h"
#include "RecordLoop.h"
#include "RunCoreFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The page-side reader's answer turned into records: the element fields carry the page's
// values, every other field reads the record's outer markup, and from there on the records
// are written like cut records.

namespace {

// This mode text goes in the fourth column of a FieldList row, in the same place as CutMode and
// PatternMode.
const char *const ElementMode = "4-元素选择";

// By default the element's text is taken, and no attribute name is given.
QString Element(const QString &selector, TElementTake take = TElementTake::Text, const QString &attribute = {})
{
    return ElementFieldValue(TElementField{selector, take, attribute, false});
}

// An answer as the reader gives it: per record its markup and its element values.
QString Answer(const QList<QStringList> &records, int frames = 1)
{
    // Each record is an array with the record's outer markup first, followed by its element values
    // in slot order.
    QJsonArray list;
    for (const QStringList &record : records)
        list.append(QJsonArray::fromStringList(record));
    // The top-level object carries "records" and "frames", and frames defaults to 1.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{u"records"_s, list}, {u"frames"_s, frames}}).toJson());
}

struct TLoopOutcome
{
    QStringList Records;   // values joined by "|"
    QStringList Texts;
};

TLoopOutcome Loop(const QString &answer, const TFieldRules &rules)
{
    // The "<li>" marker is passed in, but the first test expects an element answer to ignore it.
    TRecordLoop loop(answer, u"<li>"_s, rules);
    TLoopOutcome outcome;
    TCutRecord record;
    // The 100-record cap stops a loop that never ends from hanging the test.
    while (loop.Next(record) && outcome.Records.size() < 100) {
        QStringList values;
        for (const TFieldValue &value : record.Values)
            values.append(value.Value);
        outcome.Records.append(values.join(u'|'));
        outcome.Texts.append(record.Text.toString());
    }
    return outcome;
}

} // namespace

TEST(ElementRecords, ElementFieldsTakeThePagesValuesAndTheOthersCutTheMarkup)
{
    const QString title = Element(u"a"_s);
    const QString link = Element(u"a"_s, TElementTake::Attribute, u"href"_s);
    // Each row gives id, name, source, mode and expression. Field 5 has a fixed source, so it
    // takes its text as it stands.
    const auto fields = FieldList({{"1", "标题", PageSource, ElementMode, title.toUtf8().constData()},
                                   {"2", "编号", PageSource, CutMode, "{#start#}id=\"{#@#}{#end#}\"{#@#}"},
                                   {"3", "数字", PageSource, PatternMode, "n(\\d+)"},
                                   {"4", "链接", PageSource, ElementMode, link.toUtf8().constData()},
                                   {"5", "来源", FixedSource, "", "固定"}});
    const TFieldRules rules = ReadFieldRules(*fields, {u"li"_s, false});
    ASSERT_TRUE(rules.ElementRule);
    EXPECT_EQ(rules.Fields[0].Kind, TFieldKind::Element);
    // Field 4 is the second element field, so it reads slot 1, which is the third entry of each
    // answer record, after the markup and slot 0.
    EXPECT_EQ(rules.Fields[3].ElementSlot, 1);
    // The marker is not used: every record of the answer is a record, one without its cut
    // text (the second) as well.
    const TLoopOutcome outcome = Loop(Answer({{u"<li id=\"a1\">n10 <a href=\"x\">X</a></li>"_s, u"X"_s, u"x"_s},
                                              {u"<li>no id</li>"_s, u"Y"_s, QString()},
                                              {u"<li id=\"a3\">n30</li>"_s, QString(), u"z"_s}}),
                                      rules);
    // In the first record, X comes from slot 0, a1 is cut from id="a1" in the markup, 10 comes
    // from n(\d+) matched against "n10", x comes from slot 1, and 固定 is the fixed value. The
    // second expected record has only three parts.
    EXPECT_EQ(outcome.Records, (QStringList{u"X|a1|10|x|固定"_s, u"Y||固定"_s, u"|a3|30|z|固定"_s}));
    // A record's text is the markup the answer gave it.
    EXPECT_EQ(outcome.Texts.at(1), u"<li>no id</li>"_s);
}

TEST(ElementRecords, TheQueryAsksForTheMarkupOnlyWhenSomethingReadsIt)
{
    const QString title = Element(u"h2 a"_s);
    const auto elementOnly = FieldList({{"1", "标题", PageSource, ElementMode, title.toUtf8().constData()}});
    const QJsonObject bare = QJsonDocument::fromJson(ElementQueryJson(ReadFieldRules(*elementOnly)).toUtf8()).object();
    // Without a record selector, the query selects ":root".
    EXPECT_EQ(bare.value(u"records"_s).toString(), u":root"_s) << "without a record selector the page is one record";
    EXPECT_FALSE(bare.value(u"markup"_s).toBool());
    EXPECT_EQ(bare.value(u"fields"_s).toArray().at(0).toObject().value(u"sel"_s).toString(), u"h2 a"_s);

    // The sixth column adds the value-processing script "Trim({VALUE})".
    const auto processed =
        FieldList({{"1", "标题", PageSource, ElementMode, title.toUtf8().constData(), "Trim({VALUE})"}});
    const QJsonObject withScript =
        QJsonDocument::fromJson(ElementQueryJson(ReadFieldRules(*processed, {u"div.item"_s, true})).toUtf8()).object();
    EXPECT_TRUE(withScript.value(u"markup"_s).toBool()) << "a value-processing script may read the record's text";
    EXPECT_TRUE(withScript.value(u"span"_s).toBool());
    EXPECT_EQ(withScript.value(u"records"_s).toString(), u"div.item"_s);

    // A cut rule never reads the page through the reader.
    const auto cut = FieldList({{"1", "标题", PageSource, CutMode, "{#start#}<a>{#@#}{#end#}</a>{#@#}"}});
    EXPECT_FALSE(ReadFieldRules(*cut).ElementRule);
}

TEST(ElementRecords, AnAnswerThatIsNotTheReadersGivesNoRecord)
{
    const QString title = Element(u"a"_s);
    const auto fields = FieldList({{"1", "标题", PageSource, ElementMode, title.toUtf8().constData()}});
    const TFieldRules rules = ReadFieldRules(*fields, {u"ul > li"_s, false});
    // The four texts are empty, HTML, JSON whose "records" is a number, and a plain message. Each
    // one must give Read false and no records.
    for (const QString &answer : {QString(), u"<html><body><li>not an answer</li></body></html>"_s, u"{\"records\": 3}"_s,
                                  u"无法取到源码，请换IP后重试！"_s}) {
        const TElementAnswer read = ReadElementAnswer(answer, rules);
        EXPECT_FALSE(read.Read) << answer.toStdString();
        EXPECT_TRUE(Loop(answer, rules).Records.isEmpty()) << answer.toStdString();
    }
    EXPECT_TRUE(ReadElementAnswer(EmptyElementAnswer(), rules).Read);

    // A "field" index of 0 names field 标题 and its selector in the error, while -1 names the record
    // selector instead.
    const TElementAnswer field = ReadElementAnswer(u"{\"error\": \"'a[' is not a valid selector.\", \"field\": 0}"_s, rules);
    EXPECT_EQ(field.Error, u"字段[标题]的选择器[a]有误：'a[' is not a valid selector."_s);
    const TElementAnswer record = ReadElementAnswer(u"{\"error\": \"bad\", \"field\": -1}"_s, rules);
    EXPECT_EQ(record.Error, u"记录选择器[ul > li]有误：bad"_s);
    EXPECT_TRUE(Loop(u"{\"error\": \"bad\", \"field\": -1}"_s, rules).Records.isEmpty());
}

// Value processing and duplicate filtering see element values as they see cut values.
TEST(ElementRecords, ValueProcessingAndDuplicateFilteringWorkOnElementFields)
{
    const QString title = Element(u"a"_s);
    // The script wraps each value in angle brackets. The seventh column "1" on field 1 goes with
    // the duplicate check, so "One" and "one" leave a single row.
    const auto fields = FieldList({{"1", "标题", PageSource, ElementMode, title.toUtf8().constData(), "'<' + {VALUE} + '>'", "1"},
                                   {"2", "编号", PageSource, CutMode, "{#start#}id=\"{#@#}{#end#}\"{#@#}"}});
    TDataTable table;
    BuildResultTable(table, *fields);
    TPageExtractor extractor(table);
    const TPageExtractor::TCounts counts =
        extractor.Extract(Answer({{u"<li id=\"1\"></li>"_s, u"One"_s},
                                  {u"<li id=\"2\"></li>"_s, u"one"_s},
                                  {u"<li id=\"3\"></li>"_s, u"Two"_s}}),
                          QString(), *fields, {}, {u"li"_s, false});
    EXPECT_TRUE(counts.Messages.isEmpty()) << counts.Messages.join(u'\n').toStdString();
    // All three records are taken and one is filtered out, so the table keeps two rows.
    EXPECT_EQ(counts.Taken, 3);
    EXPECT_EQ(counts.Filtered, 1);
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.CellText(0, table.FindColumn(u"F1"_s)), u"<One>"_s);
    EXPECT_EQ(table.CellText(1, table.FindColumn(u"F1"_s)), u"<Two>"_s);
    // Row 1 holds the third record, so its F2 is cut from id="3".
    EXPECT_EQ(table.CellText(1, table.FindColumn(u"F2"_s)), u"3"_s);

    // "EL_TAKE=attr" asks for an attribute but names none, and Extract reports this as its only
    // message.
    const auto broken = FieldList({{"1", "作者", PageSource, ElementMode, "EL_TAKE=attr"}});
    TDataTable other;
    BuildResultTable(other, *broken);
    TPageExtractor second(other);
    EXPECT_EQ(second.Extract(EmptyElementAnswer(), QString(), *broken, {}).Messages,
              QStringList{u"字段[作者]的元素设置有误：没有填写要取的属性名"_s});
}
