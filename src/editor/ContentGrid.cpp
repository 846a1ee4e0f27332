/*
 * Implements the content-field grid as a table view over a TStringGridModel that wraps a
 * TStringGridData, with a TeFields bound to that same data to read and write the list as command
 * text. Names become grid columns through RuleContent::ColumnNames plus one for the fixed column
 * 0. The view's model index of a cell is one row and one column less than its grid cell. Every row
 * change (add, delete, move) first commits any open cell editor, then renumbers NO and points the
 * fields at a row. TContentDelegate picks each cell's editor and reports ellipsis clicks through
 * the grid's EllipsisClick signal.
 */
#include "ContentGrid.h"

#include "CommaList.h"
#include "ContentFields.h"
#include "ElementRules.h"
#include "RuleContent.h"
#include "StoreError.h"
#include "StringGridModel.h"
#include "StringGridUnit.h"
#include "TalPubFuncUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Columns 0 (fixed) to 10 (NOVISIBLE) are shown; the rest of the 27 are kept unseen.
constexpr int ShownColumns = 11;
// A removal takes the unseen cells of the row with it; the grid keeps all of them anyway,
// so this only matters for clearing a lone row, which empties columns 0 to 40.
constexpr int ClearedColumns = 41;

// A cell editor with an ellipsis button; GLVALUE's text is read-only.
class TEllipsisEditor : public QWidget
{
public:
    // The editor covers the cell, so it paints its own background to hide the cell's text beneath,
    // and its frameless edit fits the cell's height.
    TEllipsisEditor(QWidget *parent, bool readOnly) : QWidget(parent), Edit(new QLineEdit(this)), Button(new QToolButton(this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(Edit);
        layout->addWidget(Button);
        Edit->setReadOnly(readOnly);
        Edit->setFrame(false);
        Button->setText(u"..."_s);
        Button->setObjectName(u"EllipsisButton"_s);
        setFocusProxy(Edit);
        setAutoFillBackground(true);
    }
    QLineEdit *Edit;
    QToolButton *Button;
};

} // namespace

// FGrid is a Qt child of the view, while FFields is owned by the unique_ptr and works on FGrid;
// Reset at the end leaves one empty data row.
TContentGrid::TContentGrid(QWidget *parent)
    : QTableView(parent), FGrid(new TStringGridData(this)), FFields(std::make_unique<TeFields>(FGrid))
{
    FGrid->SetColCount(ShownColumns);
    BindContentFields(*FFields);
    auto *model = new TStringGridModel(FGrid, this);
    model->SetReadOnlyColumn(Column(u"NO"_s), true);
    FModel = model;
    setModel(FModel);
    setItemDelegate(new TContentDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // One line per cell: a cut expression too long for its column ends in "…" instead of
    // being wrapped out of sight after its first piece.
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Rows are moved by dragging their number in the left header.
    verticalHeader()->setSectionsMovable(true);
    connect(verticalHeader(), &QHeaderView::sectionMoved, this, &TContentGrid::VerticalSectionMoved);
    Reset();
}

TContentGrid::~TContentGrid() = default;

void TContentGrid::Reset()
{
    // Row 0 is the fixed header row and row 1 the single data row; ClearRow empties whatever that
    // row held before.
    FGrid->SetRowCount(2);
    FGrid->ClearRow(1);
    BindContentFields(*FFields);
    FFields->SetRowIndex(1);
}

void TContentGrid::LoadCommandText(const QString &memo)
{
    // The memo is first reordered into the fixed column order, and its comma text is what the
    // fields load.
    const std::unique_ptr<TPelMemoryDataSet> fixed = RuleContent::FixedColumns(memo);
    FFields->SetCommandText(fixed->CommaText());
    const int ftrep = Column(u"FTREP"_s);
    const int novisible = Column(u"NOVISIBLE"_s);
    // The check boxes of FTREP and NOVISIBLE are put on every data row the load produced, from row
    // 1 on.
    for (int row = 1; row < FGrid->RowCount(); ++row) {
        FGrid->AddCheckBox(ftrep, row);
        FGrid->AddCheckBox(novisible, row);
    }
    FFields->SetRowIndex(1);
}

QString TContentGrid::CommandText() const
{
    return FFields->CommandText();
}

int TContentGrid::DataRowCount() const
{
    // For example, after Reset the grid has 2 rows; with one fixed row that gives 1 data row.
    return FGrid->RowCount() - FGrid->FixedRows();
}

int TContentGrid::SelectedRow() const
{
    const QModelIndex current = currentIndex();
    // GridRow turns the view's row into a grid row; with no current cell the first data row is
    // assumed.
    return current.isValid() ? TStringGridModel::GridRow(current) : 1;
}

void TContentGrid::SelectRow(int row)
{
    // A row move keeps the current column; with none, the cursor lands in the NAME column.
    const int col = currentIndex().isValid() ? currentIndex().column() : CellIndex(u"NAME"_s, row).column();
    setCurrentIndex(FModel->index(row - 1, col));
}

QModelIndex TContentGrid::CellIndex(const QString &name, int row) const
{
    return FModel->index(row - 1, Column(name) - 1);
}

int TContentGrid::Column(const QString &name) const
{
    // The lookup trims the name and ignores case, so " name" finds NAME; an unknown name throws
    // instead of returning a column.
    const qsizetype at = RuleContent::ColumnNames().indexOf(TrimText(name), Qt::CaseInsensitive);
    if (at < 0)
        throw TStoreError(u"字段["_s % name % u"]没找到，请检查！");
    // Grid column 0 is the fixed column, so the first name in the list maps to grid column 1.
    return int(at) + 1;
}

QString TContentGrid::Cell(const QString &name, int row) const
{
    return TrimText(FGrid->Cell(Column(name), row));
}

void TContentGrid::SetCell(const QString &name, int row, const QString &text)
{
    FGrid->SetCell(Column(name), row, text);
}

void TContentGrid::Renumber()
{
    const int no = Column(u"NO"_s);
    // Writes each data row's position into NO, padded through TPub::FillCharEx with "0" to 2, so
    // NO always follows the current row order.
    for (int row = 1; row < FGrid->RowCount(); ++row)
        FGrid->SetCell(no, row, TPub::FillCharEx(QString::number(row), u"0"_s, 2));
}

void TContentGrid::AddRow()
{
    // An open editor's text is written to its row before the rows change under it.
    CommitPendingEdit();
    // A lone data row whose NO is empty is unused (after Reset or after clearing the last row), so
    // it is reused instead of adding another.
    if (!(DataRowCount() == 1 && Cell(u"NO"_s, 1).isEmpty()))
        FGrid->SetRowCount(FGrid->RowCount() + 1);
    // Whether appended or reused, the row to fill is always the last one.
    const int row = FGrid->RowCount() - 1;
    SelectRow(row);
    FFields->SetRowIndex(row);
    Renumber();
    SetCell(u"ID"_s, row, TPub::GetClientUniqueCode());
    SetCell(u"TYPE"_s, row, u"1-字符"_s);
    SetCell(u"LYSTYLE"_s, row, u"1-网页"_s);
    SetCell(u"TCSTYLE"_s, row, u"1-前后字符截取"_s);
    for (const QString &check : {u"FTREP"_s, u"NOVISIBLE"_s}) {
        FGrid->AddCheckBox(Column(check), row);
        SetCell(check, row, u"0"_s);
    }
}

void TContentGrid::DeleteSelectedRow()
{
    CommitPendingEdit();
    // The grid always keeps one data row: deleting the last one only blanks columns 0 to 40 of row
    // 1, NO included, which lets AddRow reuse it.
    if (DataRowCount() == 1) {
        for (int col = 0; col < ClearedColumns; ++col)
            FGrid->SetCell(col, 1, QString());
        return;
    }
    FGrid->RemoveRow(SelectedRow());
    Renumber();
    // The removed row may have been the last, so the fields' row is clamped; for example, with 3
    // rows and row 3 removed, it becomes 2.
    FFields->SetRowIndex(qMin(SelectedRow(), DataRowCount()));
}

void TContentGrid::MoveRow(int from, int to)
{
    // Only moves between two different data rows in 1 .. DataRowCount are carried out; anything
    // else is ignored.
    if (from == to || from < 1 || to < 1 || from > DataRowCount() || to > DataRowCount())
        return;
    CommitPendingEdit();
    FGrid->MoveRow(from, to);
    Renumber();
    SelectRow(to);
}

void TContentGrid::VerticalSectionMoved(int, int oldVisual, int newVisual)
{
    // moveSection below emits sectionMoved again; the flag makes that second call return at once.
    if (FMovingSection)
        return;
    // The header only shows the move; the rows themselves move in the grid data, and the
    // header goes back to showing rows in their order.
    FMovingSection = true;
    verticalHeader()->moveSection(newVisual, oldVisual);
    FMovingSection = false;
    // The visual positions of the drag are turned into grid rows through the model, and the grid
    // data is what actually moves.
    MoveRow(TStringGridModel::GridRow(FModel->index(oldVisual, 0)), TStringGridModel::GridRow(FModel->index(newVisual, 0)));
}

void TContentGrid::CleanBeforeSave()
{
    for (int row = 1; row < FGrid->RowCount(); ++row) {
        if (Cell(u"GLVALUE"_s, row).isEmpty())
            SetCell(u"GLVALUE_ID"_s, row, QString());
        // The test is a substring match on "2-", so "2-固定数据" clears the extraction mode.
        if (Cell(u"LYSTYLE"_s, row).contains(u"2-"_s))
            SetCell(u"TCSTYLE"_s, row, QString());
    }
}

void TContentGrid::CommitPendingEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // Only widgets set with setIndexWidget are found here, so delegate editors usually fall
    // through to the search below.
    QWidget *editor = indexWidget(currentIndex());
    if (!editor) {
        // Delegate editors are not index widgets; the one open is the focused child.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w->parentWidget() == viewport()) {
                editor = w;
                break;
            }
        }
    }
    if (editor) {
        // commitData writes the editor's text to the model; closeEditor with NoHint then closes it
        // without moving to another cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

TContentDelegate::TContentDelegate(TContentGrid *grid) : QStyledItemDelegate(grid), FGridView(grid) {}

QStringList TContentDelegate::ComboItems(const QString &column)
{
    if (column == u"TYPE"_s)
        return {u"1-字符"_s, u"2-图片"_s, u"3-文件"_s};
    if (column == u"LYSTYLE"_s)
        return {u"1-网页"_s, u"2-固定数据"_s};
    if (column == u"TCSTYLE"_s)
        return {QString(), u"1-前后字符截取"_s, u"2-正则表达式提取"_s, u"3-执行代码"_s,
                QStringView(ElementExtractionMode).toString()};
    return {};
}

QWidget *TContentDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int col = TStringGridModel::GridCol(index);
    const int row = TStringGridModel::GridRow(index);
    // Column 0 is the fixed column and is never edited.
    if (col < 1)
        return nullptr;
    const QString column = RuleContent::ColumnNames().value(col - 1);
    // The list follows the cell about to be edited.
    FGridView->Fields()->SetRowIndex(row);
    // NO is numbered by Renumber, and FTREP and NOVISIBLE carry check boxes, so none of them gets
    // a text editor.
    if (column == u"NO"_s || column == u"FTREP"_s || column == u"NOVISIBLE"_s)
        return nullptr;
    const QStringList items = ComboItems(column);
    if (!items.isEmpty()) {
        auto *combo = new QComboBox(parent);
        // Editable, so a value outside the list can still be typed.
        combo->setEditable(true);
        combo->addItems(items);
        return combo;
    }
    if (column == u"VALUE"_s || column == u"GLVALUE"_s || column == u"PRORESULT"_s) {
        auto *editor = new TEllipsisEditor(parent, column == u"GLVALUE"_s);
        // createEditor is const, but the lambda has to emit the delegate's commitData signal.
        auto *self = const_cast<TContentDelegate *>(this);
        // Row and column are captured when the editor is created; FGridView as the context object
        // disconnects the lambda when the grid goes away.
        connect(editor->Button, &QToolButton::clicked, FGridView, [self, editor, row, column, grid = FGridView] {
            // What was typed counts as the cell's text when the dialog opens.
            emit self->commitData(editor);
            emit grid->EllipsisClick(row, column);
        });
        return editor;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TContentDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // setEditText shows the cell's text even when it is none of the combo's items.
        combo->setEditText(text);
        return;
    }
    if (auto *ellipsis = dynamic_cast<TEllipsisEditor *>(editor)) {
        ellipsis->Edit->setText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TContentDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // currentText of an editable combo is the typed text, which may be outside the list.
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto *ellipsis = dynamic_cast<TEllipsisEditor *>(editor)) {
        model->setData(index, ellipsis->Edit->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
