/*
 * Tests the store that mirrors a result table into data.dat in a result folder. It checks that
 * rows, column descriptions, blobs and text survive closing and reopening, and that rows reach the
 * file while the table stays open. It checks that edits reach the right rows under an index or
 * with controls disabled, and that the earlier file form is read and replaced. TWindowSide pairs a
 * table with a store opened over it, and each inner block lets its side go out of scope before the
 * folder is opened again. A second store on a folder already held by a live one is refused.
 */
#include "ResultFile.h"
#include "ResultFixture.h"
#include "ResultStore.h"
#include "Sqlite.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A run window's side of the files: its table and its store over one result folder.
struct TWindowSide
{
    // Members are built in declaration order, so Table exists before Store; they are destroyed in
    // reverse, so the store goes before the table it was opened over.
    explicit TWindowSide(const QString &folder, bool ruleColumns = true) : Store(folder)
    {
        // With the rule's columns built first, Open matches the file against them. Without them,
        // the file's own description defines the columns, which the reopening checks rely on.
        if (ruleColumns)
            BuildResultTable(Table);
        // The outcome is kept in Opened rather than thrown, so a refused opening still yields a
        // usable side whose State the test inspects.
        Opened = Store.Open(Table);
    }
    TDataTable Table;
    TResultStore Store;
    TResultStore::TOpenResult Opened;
};

// Counted through a connection of its own, as another program would see the file; -1 while
// there is no file yet.
qint64 RowsInFile(const QString &folder)
{
    // Only a file probed as SQLite is counted; a missing file or one of another kind gives -1.
    if (ProbeResultFile(folder + u"/data.dat"_s) != TResultFileKind::Sqlite)
        return -1;
    // A connection separate from the store's, so the count reflects only what the writer has
    // committed to the file.
    TSqliteDb db(folder + u"/data.dat"_s, true);
    TSqliteStatement count(db, u"SELECT count(*) FROM rows"_s);
    count.Step();
    return count.Int(0);
}

// viewRow is a position in the shown order, which under an index can differ from the stored order;
// the change is committed by Post.
void EditCell(TDataTable &table, int viewRow, const QString &column, const QString &value)
{
    table.MoveTo(viewRow);
    table.Edit();
    table.FieldByName(column).SetAsString(value);
    table.Post();
}

} // namespace

TEST(ResultStore, RowsSurviveCloseAndReopenWithOrderColumnsBlobsAndHiddenFlags)
{
    QTemporaryDir dir;
    // The length 9 is given explicitly because the bytes contain a zero, at which a plain C string
    // would stop.
    const QByteArray picture("\x89PNG\0\r\n\x1a\xff", 9);
    {
        TWindowSide window(dir.path());
        ASSERT_EQ(window.Opened.State, TResultStore::TOpenState::Loaded);
        EXPECT_TRUE(window.Opened.Message.isEmpty());
        AddResultRow(window.Table, u"first "_s, picture);
        // A CR LF inside the value checks that line breaks survive the round trip.
        AddResultRow(window.Table, u"第二\r\n行 "_s);
        // An empty but non-null blob, to be told apart from the null blobs of the second and
        // fourth rows.
        AddResultRow(window.Table, u"third "_s, QByteArray(""));
        AddResultRow(window.Table, u"fourth "_s);
        // View row 1 is the second row added; after row 0 is deleted below, three rows remain: the
        // edited second, the third and the fourth.
        EditCell(window.Table, 1, u"F1"_s, u"改过"_s);
        window.Table.MoveTo(0);
        window.Table.Delete();
    }
    // Opened with no columns of its own, the table takes the file's description whole.
    TWindowSide reopened(dir.path(), false);
    ASSERT_EQ(reopened.Opened.State, TResultStore::TOpenState::Loaded);
    const TDataTable &table = reopened.Table;
    // Seven columns, exactly as BuildResultTable lays them out, even though the reopening table
    // started with none.
    ASSERT_EQ(table.ColumnCount(), 7);
    EXPECT_EQ(ColumnValues(table, u"NO"_s), (QStringList{u"第二\r\n行 NO"_s, u"third NO"_s, u"fourth NO"_s}));
    EXPECT_EQ(ColumnValues(table, u"F1"_s), (QStringList{u"改过"_s, u"third F1"_s, u"fourth F1"_s}));
    const int picColumn = table.FindColumn(u"F2"_s);
    EXPECT_EQ(table.ColumnAt(picColumn).Type, TColumnType::Blob);
    // Row 0 is the former second row, added without a blob, so its F2 is null.
    EXPECT_TRUE(table.CellIsNull(0, picColumn));
    EXPECT_FALSE(table.CellIsNull(1, picColumn));   // an empty blob is not a missing one
    EXPECT_EQ(table.ColumnAt(table.FindColumn(u"F3"_s)).Visible, false);
    EXPECT_EQ(table.ColumnAt(table.FindColumn(u"F1"_s)).Title, u"标题"_s);
    EXPECT_EQ(table.ColumnAt(table.FindColumn(u"TIME"_s)).Width, 230);
    EXPECT_EQ(table.ColumnAt(table.FindColumn(u"URL"_s)).Size, 3000);
}

TEST(ResultStore, BlobBytesComeBackExactly)
{
    QTemporaryDir dir;
    QByteArray bytes;
    // 70000 bytes of i*7 truncated to a char; since 7 is odd, every byte value from 0 to 255
    // occurs.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 7));
    {
        TWindowSide window(dir.path());
        AddResultRow(window.Table, u"a"_s, bytes);
    }
    TWindowSide reopened(dir.path());
    EXPECT_EQ(reopened.Table.CellBytes(0, reopened.Table.FindColumn(u"F2"_s)), bytes);
}

// Text goes to the file as UTF-8 and comes back decoded by Qt. A lone surrogate (a value cut
// inside a pair) becomes U+FFFD and the character after it stays; a file an earlier version
// wrote with such a surrogate reads as that version read it.
TEST(ResultStore, TextComesBackUnitForUnit)
{
    const QChar replacement(QChar::ReplacementCharacter);
    // Each case pairs the value written with the value expected after reopening. Only the two
    // lone-surrogate cases differ: for example, 0xD800 followed by text reads back as U+FFFD
    // followed by the same text.
    const struct
    {
        QString Written;
        QString Loaded;
    } cases[] = {
        {QString(), QString()},
        {u"\uFEFF开头的字节顺序标记"_s, u"\uFEFF开头的字节顺序标记"_s},
        {QString(QChar(0xD800)) + u"落单的高位代理"_s, replacement + u"落单的高位代理"_s},
        {u"落单的低位代理"_s + QChar(0xDC00), u"落单的低位代理"_s + replacement},
        {u"表情\U0001F600成对"_s, u"表情\U0001F600成对"_s},
        {QStringView(u"空\0字符", 4).toString(), QStringView(u"空\0字符", 4).toString()},
    };
    QTemporaryDir dir;
    {
        TWindowSide window(dir.path());
        for (const auto &value : cases) {
            window.Table.Append();
            window.Table.FieldByName(u"F1"_s).SetAsString(value.Written);
            window.Table.Post();
        }
        // An edit goes through the update.
        EditCell(window.Table, 0, u"F3"_s, cases[2].Written);
    }
    {
        // With the window's block ended, a direct connection rewrites F3 of the row with id 2 as
        // raw bytes cast to TEXT, so the reader meets bytes the store itself never encoded.
        TSqliteDb db(dir.filePath(u"data.dat"_s), false);
        db.Exec("UPDATE rows SET F3 = CAST(X'78EDA08079' AS TEXT) WHERE id = 2");
    }
    TWindowSide reopened(dir.path());
    const QStringList loaded = ColumnValues(reopened.Table, u"F1"_s);
    // The counts must agree before the rows are compared case by case.
    ASSERT_EQ(loaded.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(loaded[qsizetype(i)], cases[i].Loaded) << "case " << i;
    // The first two rows' F3: row 0 got the lone high surrogate through the edit, and row 1 got
    // the raw bytes written directly.
    EXPECT_EQ(ColumnValues(reopened.Table, u"F3"_s).mid(0, 2), (QStringList{cases[2].Loaded, u"x"_s + replacement + u"y"_s}));
}

TEST(ResultStore, RecordsReachTheFileWhileTheRunGoesOn)
{
    QTemporaryDir dir;
    // The window stays open for the whole test, so only the store's own writer can bring the rows
    // into the file.
    TWindowSide window(dir.path());
    AddResultRow(window.Table, u"a"_s);
    AddResultRow(window.Table, u"b"_s);
    // No flush and no close: the writer commits on its own.
    QDeadlineTimer deadline(5000);
    // Polls every 20 ms for up to five seconds, because the commit happens on the writer's
    // schedule; the check after the loop reports the count if the deadline passed.
    while (RowsInFile(dir.path()) < 2 && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(RowsInFile(dir.path()), 2);
    // Once the rows are committed, the store's own count agrees with the file's.
    EXPECT_EQ(window.Store.SavedRows(), 2);
}

TEST(ResultStore, EditsMadeWithControlsDisabledAndUnderAnIndexReachTheRightRows)
{
    QTemporaryDir dir;
    {
        TWindowSide window(dir.path());
        // Added out of NO order so that the index reorders them; the stored order is 000003,
        // 000001, 000002.
        for (const QString &no : {u"000003"_s, u"000001"_s, u"000002"_s})
            AddResultRow(window.Table, no);
        window.Table.AddIndex(u"Index_1"_s, u"NO"_s);
        window.Table.SetIndexName(u"Index_1"_s);
        // The "#" item walks the rows with the grid's updates suspended.
        window.Table.DisableControls();
        EditCell(window.Table, 0, u"F1"_s, u"#"_s);   // shown first: the row added second
        window.Table.EnableControls();
    }
    TWindowSide reopened(dir.path());
    // Reopened without the index, the rows come back in stored order, so the edit shows on the
    // second stored row, the one numbered 000001.
    EXPECT_EQ(ColumnValues(reopened.Table, u"F1"_s), (QStringList{u"000003F1"_s, u"#"_s, u"000002F1"_s}));
}

TEST(ResultStore, ClearingAndRebuildingTheColumnsEmptiesTheFile)
{
    QTemporaryDir dir;
    {
        TWindowSide window(dir.path());
        AddResultRow(window.Table, u"old"_s);
        // "清空": the table is built again (here with one more column) and emptied.
        BuildResultTable(window.Table);
        window.Table.Close();
        // An eighth column is appended after the rebuild, so the store has to follow a column
        // change made behind its back.
        window.Table.AddColumn(u"F4"_s, TColumnType::String, 10000);
        window.Table.Open();
        // The flush succeeds with the rebuilt, empty table, leaving zero rows in the file.
        ASSERT_TRUE(window.Store.Flush());
        EXPECT_EQ(RowsInFile(dir.path()), 0);
        // Added after the flush, this row must be saved under the eight-column layout by the time
        // the side ends.
        AddResultRow(window.Table, u"new"_s);
    }
    TWindowSide reopened(dir.path(), false);
    EXPECT_EQ(reopened.Table.ColumnCount(), 8);
    EXPECT_EQ(ColumnValues(reopened.Table, u"F4"_s), QStringList{u"newF4"_s});
}

TEST(ResultStore, ARuleThatChangedItsFieldsKeepsEverySavedValue)
{
    QTemporaryDir dir;
    {
        TWindowSide window(dir.path());
        AddResultRow(window.Table, u"saved "_s);
    }
    {
        // The rule lost F3 and gained F9 since.
        TDataTable table;
        // F3 is left out and F9 is inserted before F2; only F2 is a blob column.
        for (const QString &name : {u"NO"_s, u"F1"_s, u"F9"_s, u"F2"_s, u"URL"_s, u"KEYWORD"_s, u"TIME"_s})
            table.AddColumn(name, name == u"F2"_s ? TColumnType::Blob : TColumnType::String);
        table.SetColumnTitle(1, u"新标题"_s);
        table.Open();
        TResultStore store(dir.path());
        ASSERT_EQ(store.Open(table).State, TResultStore::TOpenState::Loaded);
        // Eight columns: the rule's seven, plus F3 carried over from the file.
        ASSERT_EQ(table.ColumnCount(), 8);
        EXPECT_EQ(table.ColumnAt(7).Name, u"F3"_s);   // kept, after the rule's columns
        EXPECT_EQ(table.ColumnAt(1).Title, u"新标题"_s);
        EXPECT_EQ(ColumnValues(table, u"F3"_s), QStringList{u"saved F3"_s});
        // The saved row had no F9, so its cell reads as a null string.
        EXPECT_EQ(ColumnValues(table, u"F9"_s), QStringList{QString()});
        AddResultRow(table, u"later "_s);
    }
    TWindowSide reopened(dir.path(), false);
    EXPECT_EQ(ColumnValues(reopened.Table, u"F9"_s), (QStringList{QString(), u"later F9"_s}));
    EXPECT_EQ(ColumnValues(reopened.Table, u"F3"_s), (QStringList{u"saved F3"_s, u"later F3"_s}));
    EXPECT_EQ(reopened.Table.ColumnAt(1).Title, u"新标题"_s);
}

TEST(ResultStore, ASecondWriterOnTheSameRuleFindsItInUseAndWritesNothing)
{
    QTemporaryDir dir;
    // Held in a unique_ptr so that the first side can be released at a chosen point, after the
    // second one has been refused.
    auto first = std::make_unique<TWindowSide>(dir.path());
    AddResultRow(first->Table, u"one"_s);
    {
        TWindowSide second(dir.path());
        EXPECT_EQ(second.Opened.State, TResultStore::TOpenState::InUse);
        EXPECT_TRUE(second.Opened.Message.contains(u"正被另一个窗口或程序使用"_s));
        // The holder is named, so that a refused run can say which one runs.
        const QString holder = u"进程 %1"_s.arg(QCoreApplication::applicationPid());
        EXPECT_TRUE(second.Opened.Holder.startsWith(holder)) << second.Opened.Holder.toStdString();
        EXPECT_TRUE(second.Opened.Message.contains(holder));
        // The refused table loads nothing, and the row appended to it is never written, as
        // IsWriting and the third opening confirm.
        EXPECT_EQ(second.Table.RecordCount(), 0);
        AddResultRow(second.Table, u"two"_s);
        EXPECT_FALSE(second.Store.IsWriting());
    }
    // Releasing the first side frees the folder, so the third opening loads instead of being
    // refused.
    first.reset();
    TWindowSide third(dir.path());
    EXPECT_EQ(third.Opened.State, TResultStore::TOpenState::Loaded);
    EXPECT_EQ(ColumnValues(third.Table, u"F1"_s), QStringList{u"oneF1"_s});
}

TEST(ResultStore, TheEarlierSavedFormIsReadAndReplacedAtTheFirstSave)
{
    QTemporaryDir dir;
    {
        TDataTable earlier;
        BuildResultTable(earlier);
        AddResultRow(earlier, u"earlier "_s, QByteArray("pic"));
        // The table's own SaveToFile writes data.dat in the form the store reports as Legacy.
        earlier.SaveToFile(dir.filePath(u"data.dat"_s));
    }
    {
        TWindowSide window(dir.path());
        ASSERT_EQ(window.Opened.State, TResultStore::TOpenState::Loaded);
        EXPECT_EQ(ColumnValues(window.Table, u"F1"_s), QStringList{u"earlier F1"_s});
        // Opening leaves the file in its earlier form; only the first flush below replaces it.
        EXPECT_EQ(ProbeResultFile(dir.filePath(u"data.dat"_s)), TResultFileKind::Legacy);
        AddResultRow(window.Table, u"new "_s);
        ASSERT_TRUE(window.Store.Flush());
        EXPECT_EQ(ProbeResultFile(dir.filePath(u"data.dat"_s)), TResultFileKind::Sqlite);
    }
    TWindowSide reopened(dir.path());
    EXPECT_EQ(ColumnValues(reopened.Table, u"F1"_s), (QStringList{u"earlier F1"_s, u"new F1"_s}));
    // The blob from the earlier form survives the conversion byte for byte.
    EXPECT_EQ(reopened.Table.CellBytes(0, reopened.Table.FindColumn(u"F2"_s)), QByteArray("pic"));
}

TEST(ResultStore, RowsLoadedUnderACurrentIndexShowInItsOrderAndKeepTheirStoredOrder)
{
    QTemporaryDir dir;
    {
        TWindowSide window(dir.path());
        // Stored order 000002, 000003, 000001, so that the index has something to reorder.
        for (const QString &no : {u"000002"_s, u"000003"_s, u"000001"_s})
            AddResultRow(window.Table, no);
    }
    TDataTable table;
    BuildResultTable(table);
    // The index is set before Open, so the loaded rows show sorted by NO and the index stays
    // current afterwards.
    table.AddIndex(u"Index_1"_s, u"NO"_s);
    table.SetIndexName(u"Index_1"_s);
    TResultStore store(dir.path());
    ASSERT_EQ(store.Open(table).State, TResultStore::TOpenState::Loaded);
    EXPECT_EQ(table.IndexName(), u"Index_1"_s);
    EXPECT_EQ(ColumnValues(table, u"F1"_s), (QStringList{u"000001F1"_s, u"000002F1"_s, u"000003F1"_s}));
    // An edit of the row shown first reaches the row saved third.
    EditCell(table, 0, u"F1"_s, u"edited"_s);
    // The store is closed explicitly, because this store and its table are still in scope when a
    // second store opens the same folder.
    store.Close();
    // A table with no columns and no index shows the rows in stored order, so the edit appears on
    // the third row.
    TDataTable plain;
    TResultStore again(dir.path());
    again.Open(plain);
    EXPECT_EQ(ColumnValues(plain, u"F1"_s), (QStringList{u"000002F1"_s, u"000003F1"_s, u"edited"_s}));
}
