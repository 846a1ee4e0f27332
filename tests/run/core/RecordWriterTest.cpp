/*
 * Checks how TPageExtractor writes a page's records into a result table: row numbers and stamps,
 * value scripts, dropping duplicates by key columns, SetOneValue from code fields, computed and
 * associated fields, and failures. TRig holds a field list, a result table built from it and an
 * extractor over that table, and it gathers script call failures. Run extracts one page with the
 * shared stamps, and the tests read whole columns back through ColumnText. AddRow puts saved rows
 * in the table beforehand so duplicate checks have something to match.
 */
#include "PageExtractor.h"
#include "QtPrinters.h"
#include "RunCoreFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The keyword and URL text that every written row takes in its KEYWORD and URL columns.
const TRecordStamps Stamps{u"关键词"_s, u"第[1]页[http://x/]"_s};

// The table's column as the rows show it, "|" between rows.
QString ColumnText(const TDataTable &table, const QString &column)
{
    QStringList values;
    // The column is looked up once and then read for every row, from first to last.
    const int c = table.FindColumn(column);
    for (int row = 0; row < table.RecordCount(); ++row)
        values.append(table.CellText(row, c));
    return values.join(u'|');
}

// Adds a row as if saved by an earlier run: numbered, one column set, posted. Callers that need a
// second column edit the same row afterwards.
void AddRow(TDataTable &table, const QString &column, const QString &value)
{
    AppendNumberedRow(table);
    table.SetText(table.FindColumn(column), value);
    table.Post();
}

// Members are set up in declaration order: Fields first, then Table, then Extractor. Extractor
// takes Table by reference, so it must stay declared after it.
struct TRig
{
    explicit TRig(const std::vector<TFieldRow> &rows) : Fields(FieldList(rows))
    {
        BuildResultTable(Table, *Fields);
        // The lambda captures this, so a copied TRig would still append to the original's
        // Failures.
        Extractor.Runner().OnCallFailed = [this](const QString &, const TScriptError &error) {
            Failures.append(error.Text());
        };
    }
    // The marker defaults to "<li>", the one most of these pages use.
    TPageExtractor::TCounts Run(const QString &page, const QString &marker = u"<li>"_s)
    {
        return Extractor.Extract(page, marker, *Fields, Stamps);
    }

    std::unique_ptr<TPelMemoryDataSet> Fields;
    TDataTable Table;
    TPageExtractor Extractor{Table};
    QStringList Failures;
};

const char *const NameCut = "{#start#}<a>{#@#}{#end#}</a>{#@#}";

} // namespace

TEST(RecordWriter, NumbersRowsAndStampsEveryValue)
{
    TRig rig({{"1", "名称", PageSource, CutMode, NameCut}, {"2", "来源", FixedSource, CutMode, "固定"}});
    const auto counts = rig.Run(u"<li><a>一</a><li><a> 二 </a>"_s);
    EXPECT_EQ(counts.Taken, 2);
    EXPECT_EQ(counts.Filtered, 0);
    EXPECT_TRUE(counts.Messages.isEmpty()) << counts.Messages.join(u'\n').toStdString();
    // Row numbers are six digits with leading zeros, counted from 1.
    EXPECT_EQ(ColumnText(rig.Table, u"NO"_s), u"000001|000002"_s);
    EXPECT_EQ(ColumnText(rig.Table, u"F1"_s), u"一|二"_s);
    EXPECT_EQ(ColumnText(rig.Table, u"F2"_s), u"固定|固定"_s);
    EXPECT_EQ(ColumnText(rig.Table, u"KEYWORD"_s), u"关键词|关键词"_s);
    EXPECT_EQ(ColumnText(rig.Table, u"URL"_s), u"第[1]页[http://x/]|第[1]页[http://x/]"_s);
    // Only the length of TIME is checked, 23 characters, since its value depends on the clock.
    EXPECT_EQ(rig.Table.CellText(0, rig.Table.FindColumn(u"TIME"_s)).size(), 23);
    // After the run the table is back in Browse, with no row left open for editing.
    EXPECT_EQ(rig.Table.State(), TDataTableState::Browse);
}

TEST(RecordWriter, ValueProcessingGetsTheValueQuoted)
{
    TRig rig({{"1", "名称", PageSource, CutMode, NameCut, "'<' + {value} + '>'"},
              {"2", "code", PageSource, CodeMode, "unit MainU; procedure Main; begin end; end.", "'empty:' + {VALUE}"},
              {"3", "none", PageSource, CutMode, NameCut, "Copy({VALUE}, 1, 0)"}});
    // The value holds a single quote, and it arrives whole in the script's result, so the inserted
    // value is quoted with the quote kept.
    rig.Run(u"<li><a>O'Brien</a>"_s);
    EXPECT_EQ(ColumnText(rig.Table, u"F1"_s), u"<O'Brien>"_s);
    // A code field whose unit never calls SetOneValue keeps its processed empty value.
    EXPECT_EQ(ColumnText(rig.Table, u"F2"_s), u"empty:"_s);
    // Copy of zero characters gives an empty value, and the column stays empty.
    EXPECT_EQ(ColumnText(rig.Table, u"F3"_s), u""_s);
}

TEST(RecordWriter, DropsDuplicatesIgnoringCase)
{
    // Both fields are key fields, so the key is name plus price, compared ignoring case.
    TRig rig({{"1", "名称", PageSource, CutMode, NameCut, "", "1"},
              {"2", "价格", PageSource, CutMode, "{#start#}<b>{#@#}{#end#}</b>{#@#}", "", "1"}});
    AddRow(rig.Table, u"F1"_s, u"Apple"_s);
    rig.Table.Edit();
    rig.Table.SetText(rig.Table.FindColumn(u"F2"_s), u"1"_s);
    rig.Table.Post();
    // The saved row is Apple|1. Here apple|1 matches it and PEAR|2 matches Pear|2, so both are
    // dropped. pear|3 differs in price and stays. That gives 5 taken, 2 filtered and 4 keys.
    const auto counts = rig.Run(u"<li><a>apple</a><b>1</b><li><a>Pear</a><b>2</b><li><a>PEAR</a><b>2</b>"
                                u"<li><a>pear</a><b>3</b><li><a>Kiwi</a><b>1</b>"_s);
    EXPECT_EQ(counts.Taken, 5);
    EXPECT_EQ(counts.Filtered, 2);
    EXPECT_EQ(ColumnText(rig.Table, u"F1"_s), u"Apple|Pear|pear|Kiwi"_s);
    // Dropped records take no number, so numbering stays gap-free.
    EXPECT_EQ(ColumnText(rig.Table, u"NO"_s), u"000001|000002|000003|000004"_s);
    EXPECT_EQ(rig.Extractor.Writer().Keys().Count(), 4);
}

TEST(RecordWriter, KeysAreReadAgainOnlyWhenTheRowCountChanges)
{
    TRig rig({{"1", "名称", PageSource, CutMode, NameCut, "", "1"}});
    rig.Run(u"<li><a>old</a>"_s);
    ASSERT_EQ(rig.Table.RecordCount(), 1);
    // The row changes behind the key list's back; the counts still match, so "old" is still a key.
    rig.Table.First();
    rig.Table.Edit();
    rig.Table.SetText(rig.Table.FindColumn(u"F1"_s), u"new"_s);
    rig.Table.Post();
    // The table still has one row, the same count as the key list, so the keys are not reread and
    // "old" is still a key.
    EXPECT_EQ(rig.Run(u"<li><a>old</a>"_s).Filtered, 1);
    // Another row makes the counts differ: the keys are read from the table again.
    AddRow(rig.Table, u"F1"_s, u"other"_s);
    // The count is now 2 against 1 key, so the keys are reread as new and other. OLD is kept and
    // NEW is dropped as a copy of new.
    const auto counts = rig.Run(u"<li><a>OLD</a><li><a>NEW</a>"_s);
    EXPECT_EQ(counts.Filtered, 1);
    EXPECT_EQ(ColumnText(rig.Table, u"F1"_s), u"new|other|OLD"_s);
}

// Collecting only new records: without a marked field every page field makes the key, and a
// record equal to a saved row in all of them is dropped; marked fields keep their own key.
TEST(RecordWriter, OnlyNewKeysOnEveryPageFieldWhenNoneIsMarked)
{
    // Neither field is marked as a key, so filtering depends only on
    // SetKeyOnAllFieldsWhenNoneMarked.
    const std::vector<TFieldRow> fields = {{"1", "名称", PageSource, CutMode, NameCut, "", "0"},
                                           {"2", "价格", PageSource, CutMode, "{#start#}<b>{#@#}{#end#}</b>{#@#}", "", "0"}};
    const QString page = u"<li><a>apple</a><b>1</b><li><a>Apple</a><b>2</b><li><a>Pear</a><b>2</b>"_s;
    for (const bool onlyNew : {false, true}) {
        TRig rig(fields);
        AddRow(rig.Table, u"F1"_s, u"Apple"_s);
        rig.Table.Edit();
        rig.Table.SetText(rig.Table.FindColumn(u"F2"_s), u"1"_s);
        rig.Table.Post();
        rig.Extractor.Writer().SetKeyOnAllFieldsWhenNoneMarked(onlyNew);
        // The saved row is Apple|1. With the option on, apple|1 equals it on both fields, ignoring
        // case, so 1 is filtered. With it off, all three are appended.
        const auto counts = rig.Run(page);
        EXPECT_EQ(counts.Filtered, onlyNew ? 1 : 0);
        EXPECT_EQ(ColumnText(rig.Table, u"F1"_s), onlyNew ? u"Apple|Apple|Pear"_s : u"Apple|apple|Apple|Pear"_s);
    }
    std::vector<TFieldRow> marked = fields;
    marked[1] = {"2", "价格", PageSource, CutMode, "{#start#}<b>{#@#}{#end#}</b>{#@#}", "", "1"};
    TRig rig(marked);
    rig.Extractor.Writer().SetKeyOnAllFieldsWhenNoneMarked(true);
    // A fresh table with the price alone as key: prices 1, 2, 2 lose the second 2.
    EXPECT_EQ(rig.Run(page).Filtered, 1) << "the price alone is the key";
}

TEST(RecordWriter, FieldWithoutKeyColumnMeansNoFiltering)
{
    TRig rig({{"1", "名称", PageSource, CutMode, NameCut, "", "0"}});
    rig.Run(u"<li><a>a</a><li><a>a</a>"_s);
    // No field is marked and the option is off, so the writer does no filtering and both equal
    // records are written.
    EXPECT_FALSE(rig.Extractor.Writer().Filtering());
    EXPECT_EQ(rig.Table.RecordCount(), 2);
}

// While filtering, a code field's first SetOneValue goes to the staging record; a second one
// finds nothing pending and goes to the result table's current row.
TEST(RecordWriter, SetOneValueTwiceWhileFiltering)
{
    TRig rig({{"1", "名称", PageSource, CutMode, NameCut, "", "1"},
              {"2", "code", PageSource, CodeMode,
               "unit MainU;\nprocedure Main;\nbegin\n  SetOneValue('first:' + GetHtmlSource_Cur);\n"
               "  SetOneValue('second');\nend;\nend."}});
    // The saved row z is the table's current row when the first record's code runs.
    AddRow(rig.Table, u"F1"_s, u"z"_s);
    const auto counts = rig.Run(u"<li><a>a</a><li><a>b</a>"_s);
    EXPECT_TRUE(counts.Messages.isEmpty()) << counts.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(rig.Failures.isEmpty()) << rig.Failures.join(u'\n').toStdString();
    EXPECT_EQ(ColumnText(rig.Table, u"F1"_s), u"z|a|b"_s);
    // For record a, "first" stays in staging and "second" lands on z. For record b, "second" lands
    // on row a, which is current after a was appended. Only b keeps its own "first" value.
    EXPECT_EQ(ColumnText(rig.Table, u"F2"_s), u"second|second|first:<a>b</a>"_s);
    // After the run no staging record is left pending.
    EXPECT_EQ(PendingStagingRecord(), nullptr);
}

TEST(RecordWriter, SetOneValueWithoutFilteringWritesTheRecordsRow)
{
    TRig rig({{"1", "名称", PageSource, CutMode, NameCut},
              {"2", "code", PageSource, CodeMode,
               "unit MainU; procedure Main; begin SetOneValue(GetDeliBack(GetHtmlSource_Cur, '</a>')); end; end."}});
    rig.Run(u"<li><a>a</a>x1<li><a>b</a>x2"_s);
    // Without filtering, each call writes its own record's row, one value per record.
    EXPECT_EQ(ColumnText(rig.Table, u"F2"_s), u"x1|x2"_s);
}

TEST(RecordWriter, ComputedFieldsReadHiddenColumnsOfTheKeptRecord)
{
    for (const char *inKey : {"0", "1"}) {
        // The name column is hidden (last value "1"). The second field is computed from it, and
        // the column it names that does not exist adds nothing.
        TRig rig({{"1", "名称", PageSource, CutMode, NameCut, "", inKey, "", "1"},
                  {"2", "合成", PageSource, CutMode, "", "CoyOneCol('名称') + '!' + CoyOneCol('没有这列')"}});
        const auto counts = rig.Run(u"<li><a>x</a><li><a>y</a><li><a>x</a>"_s);
        // As a key, the name drops the third x, and the computed field is only written for kept
        // records.
        EXPECT_EQ(ColumnText(rig.Table, u"F2"_s), QString::fromLatin1(inKey) == u"1"_s ? u"x!|y!"_s : u"x!|y!|x!"_s)
            << inKey;
        // Reading a column that does not exist produces no message.
        EXPECT_TRUE(counts.Messages.isEmpty()) << counts.Messages.join(u'\n').toStdString();
    }
}

TEST(RecordWriter, AssociatedFieldWritesItsInputColumn)
{
    // The eighth value is a GLVALUE_ID, so the cut value goes to F1_GL and F1 stays empty.
    TRig rig({{"1", "详情", PageSource, CutMode, NameCut, "", "0", "98765"}});
    rig.Run(u"<li><a>http://d/1</a>"_s);
    EXPECT_EQ(ColumnText(rig.Table, u"F1_GL"_s), u"http://d/1"_s);
    EXPECT_EQ(ColumnText(rig.Table, u"F1"_s), u""_s);
}

TEST(RecordWriter, FailedRecordsAreLoggedAndTheLoopGoesOn)
{
    TRig rig({{"1", "名称", PageSource, CutMode, NameCut},
              {"2", "bad", PageSource, CodeMode, "unit MainU; procedure Main; begin x := ; end; end."}});
    const auto counts = rig.Run(u"<li><a>a</a><li><a>b</a>"_s);
    EXPECT_EQ(counts.Taken, 0);   // a record that failed is not counted
    ASSERT_EQ(counts.Messages.size(), 2);
    // One message per record. The first one names the failing field by its id and line position
    // after the table's "GetMemoEx:" prefix.
    EXPECT_TRUE(counts.Messages[0].startsWith(u"GetMemoEx: 1:"_s)) << counts.Messages[0].toStdString();
    // The name was written for both records even though each failed, so the failure comes after
    // the cut field is stored.
    EXPECT_EQ(ColumnText(rig.Table, u"F1"_s), u"a|b"_s);

    // A result table without the field's column.
    TRig other({{"1", "名称", PageSource, CutMode, NameCut}});
    TDataTable narrow;
    // The object name appears in the missing-field message checked below.
    narrow.setObjectName(u"cdsMemo"_s);
    narrow.AddColumn(u"NO"_s, TColumnType::String, 20);
    narrow.CreateDataSet();
    TPageExtractor extractor(narrow);
    // The narrow table has only NO, so writing F1 fails and gives one message for the one record.
    const auto missing = extractor.Extract(u"<li><a>a</a>"_s, u"<li>"_s, *other.Fields, Stamps);
    ASSERT_EQ(missing.Messages.size(), 1);
    EXPECT_EQ(missing.Messages[0], u"GetMemoEx: cdsMemo: Field 'F1' not found"_s);
}
