/*
 * These tests cover TeFields and TeField, which tie named fields to columns of a TStringGridData,
 * and TStringGridModel, which shows that grid to views. Grid row 0 holds captions and data starts
 * at row 1; Cell takes the column first, then the row. A command text alternates each field name
 * with a comma list of its column's data cells. SetCommandText rebuilds the fields and rows from
 * such a text, and CommandText writes them back. Content-rule fields are installed by
 * BindContentFields, and their stored text must also read into TPelMemoryDataSet.
 */
#include "CommaList.h"
#include "ContentFields.h"
#include "PelMemoryDataSet.h"
#include "QtPrinters.h"
#include "StringGridModel.h"
#include "StringGridUnit.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TeFields, CommandTextWorkedExampleBothWays)
{
    TStringGridData grid;
    TeFields fields(&grid);
    const QString text = uR"(NO,"01,02",NAME,"a,b")"_s;
    fields.SetCommandText(text);
    // Three rows: the header plus the two values of each field.
    EXPECT_EQ(grid.RowCount(), 3);
    ASSERT_EQ(fields.Count(), 2);
    // Fields take columns from 1, leaving column 0 free.
    EXPECT_EQ(fields.GetItem(0)->Col(), 1);
    EXPECT_EQ(fields.GetItem(1)->Col(), 2);
    EXPECT_EQ(grid.Cell(2, 2), u"b"_s);
    EXPECT_EQ(fields.CommandText(), text);
    fields.SetRowIndex(2);
    // FindField ignores case and surrounding spaces. At row 2, NAME holds "b".
    EXPECT_EQ(fields.FindField(u" name "_s)->AsString(), u"b"_s);
}

// With no values, the grid shrinks from 9 rows to the header and one empty row.
TEST(TeFields, CommandTextWithoutRecordsLeavesOneEmptyRow)
{
    TStringGridData grid;
    grid.SetRowCount(9);
    TeFields fields(&grid);
    fields.SetCommandText(u"NO,,NAME,"_s);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(fields.Count(), 2);
    EXPECT_EQ(fields.GetItem(0)->AsString(), QString());
}

// An empty cell is stored in the grid as one blank. AsString trims it away, and CommandText writes
// it as a quoted blank inside the quoted list.
TEST(TeFields, EmptyCellsComeBackAsOneBlank)
{
    TStringGridData grid;
    TeFields fields(&grid);
    fields.SetCommandText(uR"(NO,"01,02",NAME,",b")"_s);
    fields.SetRowIndex(1);
    EXPECT_EQ(fields.FindField(u"NAME"_s)->AsString(), QString());
    EXPECT_EQ(grid.Cell(2, 1), u" "_s);
    EXPECT_EQ(fields.CommandText(), uR"(NO,"01,02",NAME,""" "",b")"_s);

    // and the stored text reads back as empty values into a record table
    TPelMemoryDataSet table;
    // The record table trims the blank too, so NAME reads back as empty.
    table.SetCommaText(fields.CommandText());
    EXPECT_EQ(table.V(u"NAME"_s), QString());
}

// Add puts the caption in the header cell. A column's command text fills data rows only, as far as
// the grid has rows.
TEST(TeFields, ColumnCommandTextKeepsTheHeaderAndDropsOverflow)
{
    TStringGridData grid;
    grid.SetRowCount(3);
    TeFields fields(&grid);
    TeField *name = fields.Add(u"NAME"_s, u"名称"_s, 2, etString, -1);
    EXPECT_EQ(grid.Cell(2, 0), u"名称"_s);
    // The grid has data rows 1 and 2, so "a" and "b" fit and "c" and "d" are dropped.
    name->SetCommandText(u"a,b,c,d"_s);
    EXPECT_EQ(grid.Cell(2, 0), u"名称"_s);
    EXPECT_EQ(grid.Cell(2, 1), u"a"_s);
    EXPECT_EQ(grid.Cell(2, 2), u"b"_s);
    EXPECT_EQ(name->CommandText(), u"a,b"_s);
    name->SetCommandText(u"x"_s);                 // the rest of the column is emptied
    EXPECT_EQ(grid.Cell(2, 2), QString());
    EXPECT_EQ(name->FieldCName(), u"名称"_s);
}

// A "*1" suffix makes a check box and "*2" a number. No digit, or no suffix, gives a string.
// Captions given before the fields are applied by position once the fields are added.
TEST(TeFields, FieldListKindsAndCaptions)
{
    TStringGridData grid;
    TeFields fields(&grid);
    fields.SetFieldCNList(u"甲,,丙"_s);
    fields.SetFieldList(u"A,B*1,C*2,D*"_s);
    const TeType kinds[] = {etString, etCheckBox, etNumber, etString};
    ASSERT_EQ(fields.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields.GetItem(i)->DataType, kinds[i]);
        EXPECT_EQ(fields.GetItem(i)->Col(), i + 1);
    }
    EXPECT_EQ(fields.FieldList(), u"A,B,C,D"_s);
    EXPECT_EQ(grid.Cell(1, 0), u"甲"_s);
    EXPECT_EQ(grid.Cell(2, 0), QString());      // no caption: the header is left alone
    EXPECT_EQ(grid.HeaderList(), (QStringList{QString(), u"甲"_s, QString(), u"丙"_s}));
    // One caption slot per field, so D adds a trailing empty entry.
    EXPECT_EQ(fields.FieldCNList(), u"甲,,丙,"_s);   // stored captions; none for B and D

    fields.SetFieldList(u",X"_s);              // an empty first name is swallowed when read
    EXPECT_EQ(fields.FieldList(), u"X"_s);
}

// NO gets running numbers and FTREP gets check boxes. The grid's 13 rows are the header plus 12
// data rows.
TEST(TeFields, NumbersAndCheckBoxes)
{
    TStringGridData grid;
    grid.SetRowCount(13);
    TeFields fields(&grid);
    BindContentFields(fields);
    TeField *no = fields.FindField(u"NO"_s);
    // AddNo(3) pads to three digits: row 1 gets "001" and row 12 gets "012".
    no->AddNo(3);
    EXPECT_EQ(grid.Cell(1, 1), u"001"_s);
    EXPECT_EQ(grid.Cell(1, 12), u"012"_s);
    no->AddNoEx(3);
    EXPECT_EQ(grid.Cell(1, 12), u"12"_s);
    no->AddNo(1);
    EXPECT_EQ(grid.Cell(1, 12), u"12"_s);       // longer numbers keep every digit

    TeField *ftrep = fields.FindField(u"FTREP"_s);
    EXPECT_EQ(ftrep->Col(), 9);
    grid.SetCell(9, 1, u"0"_s);
    // AddCheckBox on one row keeps an existing "0" and turns an empty cell into "1".
    ftrep->AddCheckBox(1);
    ftrep->AddCheckBox(2);
    EXPECT_EQ(grid.Cell(9, 1), u"0"_s);         // stays unchecked
    EXPECT_EQ(grid.Cell(9, 2), u"1"_s);         // an empty cell becomes checked
    fields.SetRowIndex(3);
    // AddCheckBoxs marks every data row, not only row 3: row 12 has a box too.
    ftrep->AddCheckBoxs();
    EXPECT_TRUE(grid.HasCheckBox(9, 12));

    ftrep->DataType = etCheckBox;
    // A check-box field trims what it is given, so " 0 " is stored as "0".
    ftrep->SetAsString(u" 0 "_s);
    EXPECT_EQ(grid.Cell(9, 3), u"0"_s);
    ftrep->AddCheckBox();
    EXPECT_FALSE(grid.IsChecked(9, 3));          // a written "0" stays unchecked
    ftrep->SetAsString(u"1"_s);
    EXPECT_TRUE(grid.IsChecked(9, 3));
}

// The 27 content fields include ID in column 27, far past the grid's 11 columns. A value with
// commas and quotes must survive two levels of quoting.
TEST(TeFields, ContentFieldColumnsRoundTripThroughTheRuleStoreText)
{
    TStringGridData grid;
    grid.SetColCount(11);
    TeFields fields(&grid);
    BindContentFields(fields);
    ASSERT_EQ(fields.Count(), 27);
    EXPECT_EQ(fields.GetItem(26)->FieldName, u"ID"_s);
    EXPECT_EQ(fields.GetItem(26)->Col(), 27);
    EXPECT_EQ(fields.GetItem(9)->FieldCName(), u"不可见"_s);
    fields.SetRowIndex(1);
    fields.FindField(u"NAME"_s)->SetAsString(u"标题"_s);
    fields.FindField(u"VALUE"_s)->SetAsString(u"{#start#}<a, \"b\">{#@#}{#end#}</a>{#@#}"_s);
    fields.FindField(u"ID"_s)->SetAsString(u"20260101120000123401"_s);
    fields.FindField(u"NO"_s)->AddNo(2);
    const QString stored = fields.CommandText();

    TStringGridData other;
    TeFields back(&other);
    BindContentFields(back);
    // A second grid loads the stored text through its own bound fields.
    back.SetCommandText(stored);
    // Empty cells come back as single blanks, which every reader trims away.
    TPelMemoryDataSet first;
    first.SetCommaText(stored);
    TPelMemoryDataSet second;
    second.SetCommaText(back.CommandText());
    ASSERT_EQ(second.Fields()->FieldList(), first.Fields()->FieldList());
    for (int i = 0; i < first.Fields()->Count(); ++i)
        EXPECT_EQ(second.Fields()->GetField(i)->AsString(), first.Fields()->GetField(i)->AsString());
    back.SetRowIndex(1);
    EXPECT_EQ(back.FindField(u"VALUE"_s)->AsString(), u"{#start#}<a, \"b\">{#@#}{#end#}</a>{#@#}"_s);
    // Cells past the shown columns are still stored and restored.
    EXPECT_EQ(other.Cell(27, 1), u"20260101120000123401"_s);  // kept past the shown columns
    EXPECT_EQ(other.Cell(1, 0), u"序号"_s);                    // the header survives
}

// The model hides header row 0 and column 0. Model cell (r, c) is grid cell (c + 1, r + 1), so 3
// grid rows and 11 columns show as 2 by 10.
TEST(StringGridModel, ShowsDataRowsAndTogglesCheckBoxes)
{
    TStringGridData grid;
    grid.SetColCount(11);
    grid.SetRowCount(3);
    TeFields fields(&grid);
    BindContentFields(fields);
    fields.FindField(u"FTREP"_s)->AddCheckBoxs();
    grid.SetCell(2, 2, u"名"_s);
    TStringGridModel model(&grid);
    model.SetReadOnlyColumn(1, true);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 10);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"序号"_s);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), u"名"_s);
    // Read-only grid column 1 is model column 0, so it cannot be edited.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    // Model column 8 is grid column 9, FTREP. AddCheckBoxs left it checked.
    const QModelIndex box = model.index(0, 8);
    EXPECT_TRUE(model.flags(box) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.data(box, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Unchecking writes "0" into the grid and sends exactly one dataChanged.
    EXPECT_TRUE(model.setData(box, int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_EQ(grid.Cell(9, 1), u"0"_s);
    EXPECT_EQ(changed.count(), 1);
    // The read-only column refuses the edit.
    EXPECT_FALSE(model.setData(model.index(0, 0), u"x"_s));

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    grid.SetCell(27, 2, u"id-2"_s);
    // Moving a row resets the model once. The hidden column-27 cell and the check box move with
    // it.
    grid.MoveRow(2, 1);                          // hidden cells and check boxes move along
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(grid.Cell(27, 1), u"id-2"_s);
    EXPECT_TRUE(grid.HasCheckBox(9, 1));
    grid.RemoveRow(1);
    EXPECT_EQ(grid.Cell(27, 1), QString());
    EXPECT_EQ(model.rowCount(), 1);
}

} // namespace
