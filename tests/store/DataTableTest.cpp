/*
 * These tests cover TDataTable, a record table with typed columns and a cursor. It moves by First,
 * Next, Last and MoveTo, and its rows change through Append or Edit followed by Post or Cancel;
 * named ascending indexes can reorder the rows. TDataTableModel shows a table to views and follows
 * its changes, optionally holding appended rows back and announcing them together.
 * TPelMemoryDataSet copies columns and rows to and from a table. A table's saved binary form must
 * load back exactly, and every truncated copy must be refused without touching the loaded rows.
 */
#include "DataTable.h"
#include "DataTableModel.h"
#include "PelMemoryDataSet.h"
#include "QtPrinters.h"
#include "StoreError.h"
#include "TempHome.h"

#include <QSignalSpy>
#include <QTest>
#include <QSize>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The columns of a run window's result table with one content field.
void BuildResultColumns(TDataTable &table)
{
    table.AddColumn(u"NO"_s, TColumnType::String, 20);
    table.AddColumn(u"F123"_s, TColumnType::String, 10000);
    table.AddColumn(u"URL"_s, TColumnType::String, 3000);
    table.AddColumn(u"PIC"_s, TColumnType::Blob);
    // Opens the table. Columns can only be added before this, as the late AddColumn below shows.
    table.CreateDataSet();
}

// FieldByName ignores case and surrounding spaces, so "no" and " F123 " reach NO and F123.
void AddRow(TDataTable &table, const QString &no, const QString &value)
{
    table.Append();
    table.FieldByName(u"no"_s).SetAsString(no);
    table.FieldByName(u" F123 "_s).SetAsString(value);
    table.Post();
}

// Walks from First to Eof, leaving the cursor past the last row.
QStringList Column(TDataTable &table, const QString &name)
{
    QStringList values;
    for (table.First(); !table.Eof(); table.Next())
        values.append(table.FieldByName(name).AsString());
    return values;
}

TEST(DataTable, AppendEditPostDeleteAndWalk)
{
    TDataTable table;
    BuildResultColumns(table);
    EXPECT_TRUE(table.IsEmpty());
    // On an empty table, First already stands at Eof.
    table.First();
    EXPECT_TRUE(table.Eof());
    AddRow(table, u"000001"_s, u"a"_s);
    AddRow(table, u"000002"_s, u"b"_s);
    AddRow(table, u"000003"_s, u"c"_s);
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(Column(table, u"F123"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s}));

    table.MoveTo(1);
    table.Edit();
    table.FieldByName(u"F123"_s).SetAsString(u"B"_s);
    // CellText takes the row first, then the column. The edited value stays in the edit buffer
    // until Post.
    EXPECT_EQ(table.CellText(1, 1), u"b"_s);   // not stored before Post
    table.Post();
    EXPECT_EQ(table.CellText(1, 1), u"B"_s);

    table.Edit();
    table.FieldByName(u"F123"_s).SetAsString(u"dropped"_s);
    table.Cancel();
    EXPECT_EQ(table.CellText(1, 1), u"B"_s);

    table.Edit();
    table.FieldByName(u"F123"_s).SetAsString(u"posted by moving"_s);
    // Moving off a row that is being edited posts it first.
    table.Next();                               // leaving the row posts it
    EXPECT_EQ(table.CellText(1, 1), u"posted by moving"_s);

    table.MoveTo(0);
    table.Delete();
    EXPECT_EQ(Column(table, u"NO"_s), (QStringList{u"000002"_s, u"000003"_s}));
    table.Last();
    table.Delete();
    // After the last of two rows is deleted, the cursor falls back to the remaining row 0.
    EXPECT_EQ(table.RecNo(), 0);
    table.Delete();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_THROW(table.Delete(), TStoreError);

    EXPECT_THROW(table.FieldByName(u"MISSING"_s), TStoreError);
    // FindField reports an unknown name as column -1 instead of throwing.
    EXPECT_EQ(table.FindField(u"MISSING"_s).Column(), -1);
    // Setting a value outside Edit or Append throws.
    EXPECT_THROW(table.FieldByName(u"NO"_s).SetAsString(u"x"_s), TStoreError);   // not editing
    EXPECT_THROW(table.AddColumn(u"LATE"_s, TColumnType::String), TStoreError);  // open
}

TEST(DataTable, TypedColumnsAndBlobs)
{
    TDataTable table;
    table.AddColumn(u"I"_s, TColumnType::Integer);
    table.AddColumn(u"F"_s, TColumnType::Float);
    table.AddColumn(u"B"_s, TColumnType::Boolean);
    table.AddColumn(u"D"_s, TColumnType::DateTime);
    table.AddColumn(u"X"_s, TColumnType::Blob);
    // Open is used here where BuildResultColumns used CreateDataSet. Either opens the table for
    // rows.
    table.Open();
    table.Append();
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    table.FieldByName(u"I"_s).SetAsInteger(-7);
    table.FieldByName(u"F"_s).SetAsFloat(2.5);
    table.FieldByName(u"B"_s).SetAsBoolean(true);
    table.FieldByName(u"D"_s).SetAsDateTime(when);
    // The blob holds a NUL and a 0xff byte, which must come back byte for byte.
    const QByteArray bytes("\x00\x01\x02\xff", 4);
    table.FieldByName(u"X"_s).SetAsBytes(bytes);
    table.Post();
    // A row posted without values leaves every column null.
    table.Append();
    table.Post();

    table.First();
    EXPECT_EQ(table.FieldByName(u"I"_s).AsInteger(), -7);
    EXPECT_DOUBLE_EQ(table.FieldByName(u"F"_s).AsFloat(), 2.5);
    EXPECT_TRUE(table.FieldByName(u"B"_s).AsBoolean());
    EXPECT_EQ(table.FieldByName(u"D"_s).AsDateTime(), when);
    EXPECT_EQ(table.FieldByName(u"X"_s).AsBytes(), bytes);
    EXPECT_FALSE(table.FieldByName(u"X"_s).IsNull());
    table.Next();
    EXPECT_TRUE(table.FieldByName(u"I"_s).IsNull());
    EXPECT_TRUE(table.FieldByName(u"X"_s).IsNull());
    // A null blob reads as an empty byte array.
    EXPECT_EQ(table.FieldByName(u"X"_s).AsBytes(), QByteArray());
}

TEST(DataTable, AscendingIndexOrdersRowsAndCanBeRemoved)
{
    TDataTable table;
    BuildResultColumns(table);
    AddRow(table, u"000003"_s, u"c"_s);
    AddRow(table, u"000001"_s, u"a"_s);
    table.AddIndex(u"Index_1"_s, u"NO"_s);
    table.SetIndexName(u"Index_1"_s);
    // The cursor was on 000001, appended last, and it follows that row to sorted position 0.
    EXPECT_EQ(table.RecNo(), 0);                 // the cursor stays on its row: 000001
    EXPECT_EQ(table.FieldByName(u"NO"_s).AsString(), u"000001"_s);
    AddRow(table, u"000002"_s, u"b"_s);
    EXPECT_EQ(table.RecNo(), 1);                 // the new row, in its sorted place
    EXPECT_EQ(Column(table, u"F123"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s}));

    table.MoveTo(0);
    table.Edit();
    // Changing the key moves the row to the end of the order, and the cursor follows it to 2.
    table.FieldByName(u"NO"_s).SetAsString(u"000009"_s);
    table.Post();
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(Column(table, u"F123"_s), (QStringList{u"b"_s, u"c"_s, u"a"_s}));

    table.MoveTo(1);
    table.Delete();                              // 000003 goes; physical rows shift
    EXPECT_EQ(Column(table, u"NO"_s), (QStringList{u"000002"_s, u"000009"_s}));

    // Without the index, rows go back to insertion order. The row once numbered 000001 now reads
    // 000009 and was stored before 000002.
    table.ClearIndexes();                        // a run's start: back to insertion order
    EXPECT_EQ(Column(table, u"NO"_s), (QStringList{u"000009"_s, u"000002"_s}));
    // ClearIndexes removed the index, so its name can no longer be chosen.
    EXPECT_THROW(table.SetIndexName(u"Index_1"_s), TStoreError);
}

TEST(DataTable, ModelFollowsTheTable)
{
    TDataTable table;
    table.AddColumn(u"NO"_s, TColumnType::String, 20);
    // A column given as a whole: a title for the header, a width for the size hint, and hidden
    // from view.
    TDataColumn value;
    value.Name = u"F1"_s;
    value.Title = u"标题"_s;
    value.Width = 150;
    value.Visible = false;
    table.AddColumn(value);
    table.AddColumn(u"PIC"_s, TColumnType::Graphic);
    table.Open();
    TDataTableModel model(&table);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    table.Append();
    table.SetText(0, u"000001"_s);
    table.SetBytes(2, QByteArray("png"));
    // An appended row reaches the model only when it is posted.
    EXPECT_EQ(model.rowCount(), 0);
    table.Post();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), u"000001"_s);
    // A non-empty blob shows as "(BLOB)" instead of its bytes.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), u"(BLOB)"_s);
    // A column without a title shows its name.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"NO"_s);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"标题"_s);
    // The column width is reported through SizeHintRole.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::SizeHintRole).toSize().width(), 150);
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal, TDataTableModel::ColumnVisibleRole).toBool());

    table.Edit();
    table.SetText(1, u"v"_s);
    table.Post();
    // Posting an edit sends one dataChanged.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), u"v"_s);

    // A long value shows its start in the cell and stays whole for editing.
    constexpr int shown = TDataTableModel::ShownCharacters;
    // Three lengths are tried: exactly ShownCharacters, one more, and 1 << 20 = 1048576. Only the
    // longer two are cut and end with '…'. EditRole always gives the whole text.
    for (const int length : {shown, shown + 1, 1 << 20}) {
        const QString value(length, u'字');
        table.Edit();
        table.SetText(1, value);
        table.Post();
        const QString cell = model.data(model.index(0, 1)).toString();
        EXPECT_EQ(cell, length == shown ? value : value.left(shown) + u'…') << length;
        EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole).toString(), value) << length;
    }

    // While controls are disabled, appended rows are not announced. EnableControls then resets the
    // model once, and all six rows appear.
    table.DisableControls();
    for (int i = 0; i < 5; ++i) {
        table.Append();
        table.Post();
    }
    EXPECT_EQ(model.rowCount(), 1);              // nothing announced while disabled
    const int resets = reset.count();
    table.EnableControls();
    EXPECT_EQ(reset.count(), resets + 1);
    EXPECT_EQ(model.rowCount(), 6);

    // Closing the table leaves the model with no rows.
    table.Close();
    EXPECT_EQ(model.rowCount(), 0);
}

// A run sets a pace while a page's records arrive: rows added at the end reach the view
// together, and whatever else happens to the table meanwhile keeps the view consistent.
TEST(DataTable, ModelAnnouncesRowsAddedAtTheEndTogetherWhilePaced)
{
    TDataTable table;
    table.AddColumn(u"NO"_s, TColumnType::String, 20);
    table.Open();
    TDataTableModel model(&table);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const auto add = [&table](const QString &text) {
        table.Append();
        table.SetText(0, text);
        table.Post();
    };

    add(u"a"_s);
    // From now on, rows appended at the end are held for a pace of 50 and announced together.
    model.SetAppendPace(50);
    for (const QString &text : {u"b"_s, u"c"_s, u"d"_s})
        add(text);
    EXPECT_EQ(model.rowCount(), 1) << "held until the pace has passed";
    table.MoveTo(3);
    table.Edit();
    table.SetText(0, u"d2"_s);
    table.Post();
    // Editing a row that is still held sends no dataChanged. Its new value appears when the row is
    // inserted.
    EXPECT_EQ(changed.count(), 0) << "a held row shows its values when it is announced";
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 4; }, 2000));
    ASSERT_EQ(inserted.count(), 2);
    // One rowsInserted covers rows 1 to 3 together.
    EXPECT_EQ(inserted.last().at(1).toInt(), 1);
    EXPECT_EQ(inserted.last().at(2).toInt(), 3);
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), u"d2"_s);

    // A removal while rows are held announces them first, so the row numbers agree.
    add(u"e"_s);
    table.MoveTo(0);
    table.Delete();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), u"b"_s);
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), u"e"_s);

    add(u"f"_s);
    model.SetAppendPace(0);
    EXPECT_EQ(model.rowCount(), 5) << "ending the pace announces what was held";
    add(u"g"_s);
    EXPECT_EQ(model.rowCount(), 6) << "without a pace every row is announced at once";

    model.SetAppendPace(50);
    add(u"h"_s);
    // Emptying the table drops the held "h". Waiting past the pace shows that it never arrives.
    table.EmptyDataSet();
    EXPECT_EQ(model.rowCount(), 0);
    QTest::qWait(100);
    EXPECT_EQ(model.rowCount(), 0) << "rows held before an emptying are not announced after it";
}

// Each of the 13 column types must open as the field type paired with it.
TEST(DataSetBridge, OpenFieldsMapsColumnTypes)
{
    TDataTable cds;
    const std::pair<TColumnType, TMFieldType> map[] = {
        {TColumnType::SmallInt, TMFieldType::mftInteger}, {TColumnType::Word, TMFieldType::mftInteger},
        {TColumnType::Boolean, TMFieldType::mftBoolean},  {TColumnType::LargeInt, TMFieldType::mftFloat},
        {TColumnType::Bcd, TMFieldType::mftFloat},        {TColumnType::Currency, TMFieldType::mftCurrency},
        {TColumnType::Date, TMFieldType::mftDate},        {TColumnType::Time, TMFieldType::mftTime},
        {TColumnType::DateTime, TMFieldType::mftDateTime}, {TColumnType::Memo, TMFieldType::mftBlob},
        {TColumnType::Graphic, TMFieldType::mftBlob},     {TColumnType::String, TMFieldType::mftString},
        {TColumnType::WideString, TMFieldType::mftString},
    };
    for (const auto &[column, field] : map)
        cds.AddColumn(u"C"_s + QString::number(cds.ColumnCount()), column);
    TPelMemoryDataSet scratch;
    // OpenFields without a dataset throws.
    EXPECT_THROW(scratch.OpenFields(), TStoreError);
    scratch.SetDataSet(&cds);
    scratch.OpenFields();
    ASSERT_EQ(scratch.Fields()->Count(), int(std::size(map)));
    for (int i = 0; i < scratch.Fields()->Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scratch.Fields()->GetField(i)->FieldName, u"C"_s + QString::number(i));
        EXPECT_EQ(scratch.Fields()->GetField(i)->DataType, map[i].second);
    }
}

TEST(DataSetBridge, RowsTravelBothWays)
{
    TDataTable cds;
    BuildResultColumns(cds);
    cds.AddIndex(u"i"_s, u"NO"_s);
    AddRow(cds, u"000001"_s, u"第一"_s);
    AddRow(cds, u"000002"_s, u" padded "_s);
    // The cursor is still on the row AddRow just posted, 000002, so that row gets the picture.
    cds.Edit();
    cds.FieldByName(u"PIC"_s).SetAsBytes(QByteArray("img"));
    cds.Post();

    TPelMemoryDataSet mds;
    mds.SetDataSet(&cds);
    mds.Open();
    ASSERT_EQ(mds.RecordCount(), 2);
    EXPECT_EQ(mds.CurRecordPos(), 0);
    EXPECT_EQ(mds.V(u"F123"_s), u"第一"_s);
    mds.Next();
    // Values read through V are trimmed: " padded " gives "padded".
    EXPECT_EQ(mds.V(u"F123"_s), u"padded"_s);
    EXPECT_EQ(mds.FieldByName(u"PIC"_s)->BlobBytes(), QByteArray("img"));

    mds.First();
    mds.S(u"F123"_s, u"changed"_s);
    mds.Post();                                  // rewrites every row of the dataset
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.CellText(0, 1), u"changed"_s);
    EXPECT_EQ(cds.CellBytes(1, 3), QByteArray("img"));

    TPelMemoryDataSet staging;
    // The staging table's fields come from a comma text that pairs each name with an empty value
    // list.
    staging.SetCommaText(u"NO,,F123,,OTHER,"_s);
    cds.First();
    // The cast selects the overload that copies from a TDataTable. Fields are matched by name, so
    // OTHER stays empty.
    staging.CopyOneRecord(static_cast<const TDataTable &>(cds));
    EXPECT_EQ(staging.V(u"NO"_s), u"000001"_s);
    EXPECT_EQ(staging.V(u"OTHER"_s), QString());
    TPelMemoryDataSet copy;
    copy.SetCommaText(u"F123,,NO,"_s);
    // Copying between memory datasets also goes by name, whatever the field order.
    copy.CopyOneRecord(staging);
    EXPECT_EQ(copy.V(u"F123"_s), u"changed"_s);

    copy.S(u"F123"_s, u"back"_s);
    cds.Last();
    // CopyToOneRecord puts the current row into Edit and leaves posting to the caller.
    copy.CopyToOneRecord(cds);
    EXPECT_EQ(cds.State(), TDataTableState::Edit);
    cds.Post();
    EXPECT_EQ(cds.CellText(1, 1), u"back"_s);
    // The copy also carried NO = 000001, so the last row's NO was overwritten as well.
    EXPECT_EQ(cds.CellText(1, 0), u"000001"_s);

    auto temporary = std::make_unique<TDataTable>();
    mds.SetDataSet(temporary.get());
    temporary.reset();
    // The dataset was destroyed, so mds no longer points to it, and Post then throws.
    EXPECT_EQ(mds.DataSet(), nullptr);           // a destroyed dataset is forgotten
    EXPECT_THROW(mds.Post(), TStoreError);
}

} // namespace

namespace {

TEST(DataTable, SavedFormRoundTripAndDamage)
{
    TTempHome home;
    TDataTable table;
    table.AddColumn(u"NO"_s, TColumnType::String, 20);
    table.AddColumn(u"F123"_s, TColumnType::String, 10000);
    table.AddColumn(u"PIC"_s, TColumnType::Blob);
    table.Open();
    AddRow(table, u"000001"_s, u"第一行\r\n\"二\", 三"_s);
    table.Append();
    table.SetText(0, u"000002"_s);
    table.SetBytes(2, QByteArray("\0\1\2", 3));
    table.Post();
    const QString path = home.File(u"data.dat"_s);
    table.SaveToFile(path);

    TDataTable back;
    // The receiving table already knows a column "no" with a title and width. Loading keeps those
    // grid attributes and takes the size and the other columns from the file.
    back.AddColumn(TDataColumn{u"no"_s, TColumnType::String, 20, u"序号"_s, 50, true});
    back.LoadFromFile(path);
    ASSERT_EQ(back.ColumnCount(), 3);
    EXPECT_EQ(back.ColumnAt(0).Title, u"序号"_s);   // grid attributes of a known column stay
    EXPECT_EQ(back.ColumnAt(1).Size, 10000);
    EXPECT_EQ(back.RecordCount(), 2);
    EXPECT_EQ(back.CellText(0, 1), u"第一行\r\n\"二\", 三"_s);
    // The second row never set F123, and it loads back as null rather than empty.
    EXPECT_TRUE(back.CellIsNull(1, 1));
    EXPECT_EQ(back.CellBytes(1, 2), QByteArray("\0\1\2", 3));
    EXPECT_EQ(back.SavedForm(), table.SavedForm());

    const QByteArray full = table.SavedForm();
    // Every cut, from zero bytes up to one byte short, must throw EReadError. Each time the table
    // keeps the two rows it already had.
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(back.LoadSavedForm(full.left(cut), u"cut"_s), EReadError);
        EXPECT_EQ(back.RecordCount(), 2);          // unchanged by the failed load
    }
    // The first eight bytes followed by four bytes of large value must also be refused rather than
    // read.
    QByteArray huge = full.left(8);
    huge += QByteArray("\xff\xff\xff\x7f", 4);
    EXPECT_THROW(back.LoadSavedForm(huge, u"huge"_s), EReadError);
}

} // namespace
