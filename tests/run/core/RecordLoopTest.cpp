/*
 * Checks how TRecordLoop cuts a page into records and how ReadFieldRules reads a field list into
 * rules. The Records helper reads the rules, drives the loop until Next returns false and turns
 * each record into its values joined by "|", so each case compares one string list. It can also
 * return each record's text. Table-driven cases cover splitting with and without a marker, line
 * breaks written either way, pages that must end, and pattern fields. The last tests check that a
 * broken pattern is reported once and how each field row is classified.
 */
#include "QtPrinters.h"
#include "RecordLoop.h"
#include "RunCoreFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Each record as its values joined by "|".
QStringList Records(const QString &page, const QString &marker, TPelMemoryDataSet &fields,
                    QStringList *texts = nullptr)
{
    // The rules are read once, before the loop starts; the loop only sees the page, the marker and
    // those rules.
    const TFieldRules rules = ReadFieldRules(fields);
    TRecordLoop loop(page, marker, rules);
    QStringList out;
    TCutRecord record;
    // One TCutRecord is reused, and Next refills it each pass, so only its values at that moment
    // are copied out.
    while (loop.Next(record)) {
        QStringList values;
        for (const TFieldValue &value : record.Values)
            values.append(value.Value);
        out.append(values.join(u'|'));
        if (texts)
            texts->append(record.Text.toString());
        // The check runs after the append, so a loop that never ends returns 1001 entries, and any
        // expected list in these tests is far shorter.
        if (out.size() > 1000)
            break;   // a loop that does not end fails the comparison instead of hanging
    }
    return out;
}

const QString Anchor = Cut(u"<a>"_s, u"</a>"_s);

} // namespace

TEST(RecordLoop, SplitsAtTheMarker)
{
    // One page field cut between "<a>" and "</a>", so each record yields at most its first anchor
    // text.
    const auto fields = FieldList({{"1", "名称", PageSource, CutMode, "{#start#}<a>{#@#}{#end#}</a>{#@#}"}});
    struct
    {
        const char *Page;
        const char *Marker;
        QStringList Expected;
    } cases[] = {
        {"junk<a>J</a><li><a>1</a></li><li><a>2</a></li>", "<li>", {u"1"_s, u"2"_s}},   // text before the first marker skipped
        {"<a>1</a><a>2</a>", "<li>", {u"1"_s}},                        // marker absent: one record, the whole text
        {"<li><a>1</a><li><a>2</a><li>", "<li>", {u"1"_s, u"2"_s}},      // an empty last record finds nothing
        {"<li><a>1</a><li>no anchor<li><a>3</a>", "<li>", {u"1"_s}},    // a record without any value ends the page
        {"x|<a>a</a>|<a>a</a>", "|", {u"a"_s, u"a"_s}},                // equal texts either side of the last marker
        {"<li><a>1</a> and <a>2</a>", "<li>", {u"1"_s}},                 // the first start text counts
        {"<li><a>open to the end", "<li>", {u"open to the end"_s}},     // end text absent: to the record's end
        {"<a>1</a><a>2</a>", " ", {u"1"_s, u"2"_s}},                     // a blank marker is no marker
        {"", "<li>", {}},
    };
    // The page text follows a failed comparison so the failing case can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(Records(QString::fromUtf8(c.Page), QString::fromUtf8(c.Marker), *fields), c.Expected) << c.Page;
}

TEST(RecordLoop, WithoutMarkerEachRecordStartsAfterTheFurthestStartText)
{
    // Start texts at positions 10 and 40 (from 1): the next record begins at 40 + 4.
    QString page = QString(9, u'.') + u"<s1>one</s1>"_s;
    // The first part is 9 dots plus "<s1>one</s1>", 21 characters, so "<s1>" sits at index 9.
    // Padding with 39 - 21 = 18 dots puts "<s2>" at index 39.
    page += QString(39 - page.size(), u'.') + u"<s2>two</s2>"_s + u"<s1>three</s1><s2>four</s2>"_s;
    const auto fields = FieldList({{"1", "a", PageSource, CutMode, "{#start#}<s1>{#@#}{#end#}</s1>{#@#}"},
                                   {"2", "b", PageSource, CutMode, "{#start#}<s2>{#@#}{#end#}</s2>{#@#}"}});
    QStringList texts;
    // The first record yields one|two; the second starts after "<s2>" and yields the next pair,
    // three|four.
    EXPECT_EQ(Records(page, QString(), *fields, &texts), (QStringList{u"one|two"_s, u"three|four"_s}));
    ASSERT_EQ(texts.size(), 2);
    // This confirms the padding arithmetic before the record text is checked against it.
    EXPECT_EQ(page.indexOf(u"<s2>"_s), 39);
    EXPECT_EQ(texts[1], page.mid(39 + 4));
}

// The editor stores line breaks as CR LF; the browser hands pages on with LF.
TEST(RecordLoop, LineBreaksOfRuleAndPageMatchInEitherForm)
{
    // Two rule forms by three page forms makes six runs, so every pairing of CR LF, LF and lone CR
    // is tried.
    for (const QString &ruleBreak : {u"\r\n"_s, u"\n"_s}) {
        for (const QString &pageBreak : {u"\n"_s, u"\r\n"_s, u"\r"_s}) {
            QString page = u"<ul>B<li>B<b>1</b>B</li>B<li>B<b>2</b>B</li>B</ul>"_s;
            page.replace(u'B', pageBreak);
            // The end text spans a line break, so the match must treat the rule's break and the
            // page's break as equal.
            const QString cut = Cut(u"<b>"_s, u"</b>"_s + ruleBreak + u"</li>"_s);
            const auto marked = FieldList({{"1", "n", PageSource, CutMode, ""}});
            // FieldList leaves the cursor on the first row, so S writes the cut into that row's
            // VALUE.
            marked->S(u"VALUE"_s, cut);
            // The marker also carries a line break, which must match the page's break in any form.
            EXPECT_EQ(Records(page, u"<li>"_s + ruleBreak, *marked), (QStringList{u"1"_s, u"2"_s}));
            const auto unmarked = FieldList({{"1", "n", PageSource, CutMode, ""}});
            // Without a marker, the start text itself carries "<li>" and a break, so splitting
            // relies on the furthest start text.
            unmarked->S(u"VALUE"_s, Cut(u"<li>"_s + ruleBreak + u"<b>"_s, u"</b>"_s + ruleBreak));
            EXPECT_EQ(Records(page, QString(), *unmarked), (QStringList{u"1"_s, u"2"_s}));
        }
    }
}

TEST(RecordLoop, EveryPageEnds)
{
    struct
    {
        const char *Name;
        std::vector<TFieldRow> Fields;
        const char *Page;
        const char *Marker;
        QStringList Expected;
    } cases[] = {
        {"fixed data only, with markers", {{"1", "f", FixedSource, CutMode, "固定"}}, "<li>a<li>b<li>c", "<li>",
         {u"固定"_s}},
        {"fixed data only, without marker", {{"1", "f", FixedSource, CutMode, "固定"}}, "abc", "", {u"固定"_s}},
        {"cut and fixed: no record made of the fixed value alone",
         {{"1", "a", PageSource, CutMode, "{#start#}<a>{#@#}{#end#}</a>{#@#}"}, {"2", "f", FixedSource, CutMode, "F"}},
         "<a>1</a><a>2</a>tail", "", {u"1|F"_s, u"2|F"_s}},
        {"an empty start text finds nothing", {{"1", "a", PageSource, CutMode, "{#start#}{#@#}{#end#}x{#@#}"}},
         "one line without any marker", "", {}},
        {"a one-line page without the start text",
         {{"1", "a", PageSource, CutMode, "{#start#}<a>{#@#}{#end#}</a>{#@#}"}}, "one line without any marker", "",
         {}},
        {"a start text at the very end", {{"1", "a", PageSource, CutMode, "{#start#}<a>{#@#}{#end#}</a>{#@#}"}},
         "x<a>", "", {u""_s}},
        {"code field: counts as found, one record", {{"1", "c", PageSource, CodeMode,
                                                     "unit MainU; procedure Main; begin end; end."}},
         "<a>1</a><a>2</a>", "", {u""_s}},
        {"other source mode: found, writes nothing", {{"1", "o", "3-其他", CutMode, "x"}}, "abc", "", {u""_s}},
        {"a computed field alone finds nothing", {{"1", "c", PageSource, CutMode, "", "'x'"}}, "abc", "", {}},
    };
    for (const auto &c : cases) {
        // A fresh field list per case, so no row from an earlier case leaks into the next one.
        const auto fields = FieldList(c.Fields);
        EXPECT_EQ(Records(QString::fromUtf8(c.Page), QString::fromUtf8(c.Marker), *fields), c.Expected) << c.Name;
    }
}

TEST(RecordLoop, PatternFields)
{
    struct
    {
        const char *Pattern;
        const char *Page;
        const char *Marker;
        QStringList Expected;
    } cases[] = {
        {"<b>(\\d+)</b>", "<b>1</b> x <b>22</b>", "", {u"1"_s, u"22"_s}},      // group 1; records advance past each match
        {"\\d+", "a12b345", "", {u"12"_s, u"345"_s}},                          // no group: the whole match
        {"<b>(x)?\\d</b>", "<b>7</b>", "", {u""_s}},                           // group took no part: empty value
        {"价格：(\\d+)元", "<li>价格：15元<li>价格：7元", "<li>", {u"15"_s, u"7"_s}},
        {"Case", "case", "", {}},                                                // case-sensitive
        {"x*", "abc", "", {}},                                                   // an empty match does not count
        {"(.)", "\xf0\x9f\x98\x80z", "", {u"\U0001F600"_s, u"z"_s}},           // UTF: a character is a code point
    };
    for (const auto &c : cases) {
        // One pattern field per case; its Value column holds the expression itself.
        const auto fields = FieldList({{"1", "p", PageSource, PatternMode, c.Pattern}});
        EXPECT_EQ(Records(QString::fromUtf8(c.Page), QString::fromUtf8(c.Marker), *fields), c.Expected) << c.Pattern;
    }
}

TEST(RecordLoop, PatternThatDoesNotCompileIsReportedOnceAndFindsNothing)
{
    const auto fields = FieldList({{"1", "名称", PageSource, CutMode, "{#start#}<a>{#@#}{#end#}</a>{#@#}"},
                                   {"2", "坏", PageSource, PatternMode, "(unclosed"}});
    // The rules are read directly here, so their PatternErrors list can be inspected.
    const TFieldRules rules = ReadFieldRules(*fields);
    // Exactly one error for the unclosed group, which shows it is reported once per field and not
    // once per record.
    ASSERT_EQ(rules.PatternErrors.size(), 1);
    // The message names the field in brackets, then gives the reason.
    EXPECT_TRUE(rules.PatternErrors[0].startsWith(u"字段[坏]的正则表达式有误："_s)) << rules.PatternErrors[0].toStdString();
    // Each record holds one value, so the broken pattern field adds nothing and the cut field
    // still yields both records.
    EXPECT_EQ(Records(u"<li><a>1</a><li><a>2</a>"_s, u"<li>"_s, *fields), (QStringList{u"1"_s, u"2"_s}));
}

TEST(RecordLoop, FieldKindsFollowTheOrderOfTests)
{
    const auto fields = FieldList({
        {"1", "computed", PageSource, CutMode, "", "'x'"},
        {"2", "code", PageSource, PatternMode, "unit MainU; procedure Main; begin end; end."},
        {"3", "pattern", PageSource, PatternMode, "a"},
        {"4", "cut though code", PageSource, CodeMode, "plain text"},
        {"5", "fixed", FixedSource, CutMode, "v"},
        {"6", "other", "", CutMode, "v"},
        {"7", "associated", PageSource, CutMode, "x", "", "1", "12345"},
    });
    // Row 1 has no Value but a processing script, so it is Computed even in cut mode. Row 2 holds
    // unit text, so it is Code even in pattern mode. Row 4 is in code mode but holds plain text,
    // so it falls back to Cut. Row 6 has no source, so it is Other.
    const TFieldRules rules = ReadFieldRules(*fields);
    ASSERT_EQ(rules.Fields.size(), 7);
    const TFieldKind kinds[] = {TFieldKind::Computed, TFieldKind::Code, TFieldKind::Pattern, TFieldKind::Cut,
                                TFieldKind::Fixed, TFieldKind::Other, TFieldKind::Cut};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(rules.Fields[i].Kind, kinds[i]) << rules.Fields[i].Name.toStdString();
    // A code-mode row holding plain text becomes a cut whose start text is that whole text.
    EXPECT_EQ(rules.Fields[3].Cut.StartText, u"plain text"_s);
    // Row 7 has a GLVALUE_ID, so it writes and keys on the associated column F7_GL while keeping
    // F7 as its own column.
    EXPECT_EQ(rules.Fields[6].WriteColumn, u"F7_GL"_s);
    EXPECT_EQ(rules.Fields[6].KeyColumn, u"F7_GL"_s);
    EXPECT_EQ(rules.Fields[6].OwnColumn, u"F7"_s);
    // A fixed field with no associated id writes F plus its id.
    EXPECT_EQ(rules.Fields[4].WriteColumn, u"F5"_s);
    // The last row is the associated one, which sets this flag; the computed and code rows set
    // RunsScripts.
    EXPECT_TRUE(rules.LastFieldHasAssociatedRule);
    EXPECT_TRUE(rules.RunsScripts);
}
