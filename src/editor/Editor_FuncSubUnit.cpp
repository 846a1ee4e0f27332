/*
 * Runs a modal dialog where the user edits a value-processing expression in a text box, above a
 * read-only grid of ready-made function calls built from the Catalogue table. Calll creates the
 * form, seeds the box with the caller's text, runs it modally and, on OK, hands back the trimmed
 * text. FormCreate fills the grid; each row keeps its insertable example in a hidden column.
 * Double-clicking a row inserts that example at the caret. The other buttons empty the box or
 * replace it with the code frame.
 */
#include "Editor_FuncSubUnit.h"

#include "EditorDialogText.h"
#include "PlainMemo.h"
#include "PubStringUnit.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One catalogue entry as four UTF-16 literals with static storage, so nothing is owned or freed.
// The field order differs from the grid's column order: FormCreate puts Description in column 2
// and Example in the hidden column 3.
struct TCatalogueRow
{
    const char16_t *No;
    const char16_t *Function;
    const char16_t *Example;
    const char16_t *Description;
};

// Shown and inserted exactly as written: users copy these calls into their rules.
const TCatalogueRow Catalogue[] = {
    {u"01", u"Copy(字符串, 开始位置, 个数)", u"Copy({VALUE}, 2, 6)",
     u"复制字符串。如Copy({VALUE},2,6)，表示复制字符串从第二位开始的6个字符。"},
    {u"02", u"Trim(字符串)", u"Trim({VALUE})", u"去掉字符中前后的空格。如Trim({VALUE})。"},
    {u"03", u"Pos(子符串, 字符串)", u"Pos({VALUE}, 'abc')",
     u"查询子符串在字符串中的位置。如Pos({VALUE}, 'abc')，将返回'abc'在{VALUE}中的位置，如果没有返回0。"},
    {u"04", u"GetDeliPri(字符串, 分隔符)", u"GetDeliPri({VALUE}, '@')",
     u"取字符串中第一个分隔符前面的字符串。GetDeliPri({VALUE}, '@')，取{VALUE}中第一个'@'前面的字符串，如果没有'@'，返回{VALUE}。"},
    {u"05", u"GetDeliBack(字符串, 分隔符)", u"GetDeliBack({VALUE}, '@')",
     u"取字符串中第一个分隔符后面的字符串。GetDeliBack({VALUE}, '@')，取{VALUE}中第一个'@'后面的字符串，如果没有'@'，返回{VALUE}。"},
    {u"06", u"GetDeliPriEx(字符串, 分隔符)", u"GetDeliPriEx({VALUE}, '@')",
     u"取字符串中第一个分隔符前面的字符串，与GetDeliBack区别是如果字符串中没有分隔符，则返回空。GetDeliPriEx({VALUE}, '@')，取{VALUE}中第一个'@'前面的字符串，如果没有'@'，返回{VALUE}。"},
    {u"07", u"GetDeliBackEx(字符串, 分隔符)", u"GetDeliBackEx({VALUE}, '@')",
     u"取字符串中第一个分隔符后面的字符串，与GetDeliBack区别是如果字符串中没有分隔符，则返回空。GetDeliBackEx({VALUE}, '@')，取{VALUE}中第一个'@'后面的字符串，如果没有'@'，返回{VALUE}。"},
    {u"08", u"CoyOneCol(列名)", u"CoyOneCol('电话')", u"复制列值。如CoyOneCol('电话')，复制电话列的值。"},
    {u"09", u"IsMobilePhone(字符串)", u"IsMobilePhone('13888888899')",
     u"判断是否是手机号码，如果是返回该值，如果不是返回空值。"},
    {u"10", u"IsTelPhone(字符串)", u"IsTelPhone('07562299999')",
     u"判断是否是普通电话号码，如果是返回该值，如果不是返回空值。"},
};

// The button is parented to the bar and appended to its end, so the order of calls sets the
// left-to-right order of the buttons.
QToolButton *ToolButton(QToolBar *bar, const QString &name, const QString &text)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    bar->addWidget(button);
    return button;
}

} // namespace

// Builds only the widgets and their connections; the grid gets its columns, headers and rows
// later, in FormCreate.
TEditor_FuncSubFrm::TEditor_FuncSubFrm(QWidget *parent)
    : QDialog(parent), TBaseFrm(this)
{
    setObjectName(u"Editor_FuncSubFrm"_s);
    setWindowTitle(u"结果值处理函数"_s);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowState(Qt::WindowMaximized);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(u"RzToolbar1"_s);
    btnOK = ToolButton(toolBar, u"btnOK"_s, u"确定"_s);
    btnClear = ToolButton(toolBar, u"btnClear"_s, u"清空"_s);
    btnCode = ToolButton(toolBar, u"btnCode"_s, u"生成代码格式"_s);
    layout->addWidget(toolBar);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(u"Splitter1"_s);
    auto *top = new QWidget(Splitter1);
    top->setObjectName(u"Panel1"_s);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(4, 4, 4, 4);
    mmValue = new QPlainTextEdit(top);
    mmValue->setObjectName(u"mmValue"_s);
    mmValue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    topLayout->addWidget(mmValue, 1);
    lblNote = new QLabel(u"说明：待结果处理的结果值以"_s % u"\"{VALUE}\""_s
                             % u"表示，如调用Copy时，可以这样写：Copy({VALUE},3,5),表示复制结果值从第三位开始的5个字符。"_s,
                         top);
    lblNote->setObjectName(u"lblNote"_s);
    lblNote->setWordWrap(true);
    topLayout->addWidget(lblNote);

    sgFunc = new QTableWidget(Splitter1);
    sgFunc->setObjectName(u"sgFunc"_s);
    // Read-only cells with single whole-row selection, so currentRow is enough for sgFuncDblClick
    // to find the chosen entry.
    sgFunc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgFunc->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgFunc->setSelectionMode(QAbstractItemView::SingleSelection);
    sgFunc->setWordWrap(true);
    sgFunc->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Rows start 40 pixels high so wrapped descriptions have room; the user can still resize them.
    sgFunc->verticalHeader()->setDefaultSectionSize(40);
    sgFunc->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgFunc->horizontalHeader()->setStretchLastSection(true);
    // When the window grows, the grid takes twice the extra height the expression box takes.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 2);
    layout->addWidget(Splitter1, 1);

    connect(btnOK, &QToolButton::clicked, this, &TEditor_FuncSubFrm::btnOKClick);
    connect(btnClear, &QToolButton::clicked, this, &TEditor_FuncSubFrm::btnClearClick);
    connect(btnCode, &QToolButton::clicked, this, &TEditor_FuncSubFrm::btnCodeClick);
    // The row and column passed by cellDoubleClicked are dropped; the slot reads the current row
    // instead.
    connect(sgFunc, &QTableWidget::cellDoubleClicked, this, &TEditor_FuncSubFrm::sgFuncDblClick);
}

TEditor_FuncSubFrm::~TEditor_FuncSubFrm()
{
    DestroyForm();
}

void TEditor_FuncSubFrm::FormCreate()
{
    TBaseFrm::FormCreate();
    sgFunc->setColumnCount(ColCount);
    // The fourth label is empty because that column, the example, is hidden just below.
    sgFunc->setHorizontalHeaderLabels({u"序号"_s, u"函数名"_s, u"说明"_s, QString()});
    sgFunc->setColumnHidden(ColExample, true);
    // One row per Catalogue entry, ten in all.
    sgFunc->setRowCount(int(std::size(Catalogue)));
    int row = 0;
    for (const TCatalogueRow &entry : Catalogue) {
        // Ordered to match ColNo, ColFunction, ColDescription, ColExample, so the loop index is
        // the column index.
        const QString texts[ColCount] = {QString::fromUtf16(entry.No), QString::fromUtf16(entry.Function),
                                         QString::fromUtf16(entry.Description), QString::fromUtf16(entry.Example)};
        for (int column = 0; column < ColCount; ++column)
            sgFunc->setItem(row, column, new QTableWidgetItem(texts[column]));
        // A blank header item on every row replaces the default row numbers, since column ColNo
        // already numbers the entries.
        sgFunc->setVerticalHeaderItem(row, new QTableWidgetItem(QString()));
        ++row;
    }
    sgFunc->setColumnWidth(ColNo, 50);
    sgFunc->setColumnWidth(ColFunction, 260);
}

bool TEditor_FuncSubFrm::Calll(QString &Value)
{
    auto form = CreateForm<TEditor_FuncSubFrm>();
    form->mmValue->setPlainText(Value);
    // Cancel or closing the window leaves Value untouched and returns false.
    if (form->exec() != QDialog::Accepted)
        return false;
    Value = DelphiTrim(MemoText(form->mmValue));
    return true;
}

void TEditor_FuncSubFrm::btnOKClick()
{
    accept();
}

void TEditor_FuncSubFrm::btnClearClick()
{
    mmValue->clear();
}

void TEditor_FuncSubFrm::btnCodeClick()
{
    // Replaces everything in the box, including what the user typed.
    mmValue->setPlainText(CodeFrameText());
}

void TEditor_FuncSubFrm::sgFuncDblClick()
{
    const int row = sgFunc->currentRow();
    // No current row gives -1, and a missing cell gives null; either way nothing is inserted.
    const QTableWidgetItem *example = row < 0 ? nullptr : sgFunc->item(row, ColExample);
    if (!example)
        return;
    // Inserted at the caret, never over a selection: the catalogue adds text, it does not
    // replace what the user wrote.
    QTextCursor cursor = mmValue->textCursor();
    // Moving to the selection start collapses any selection. For example, with characters 3 to 8
    // selected, the example goes in at 3 and the selected text moves to the right of it.
    cursor.setPosition(cursor.selectionStart());
    cursor.insertText(example->text());
    // Writing the cursor back leaves the caret after the inserted text. Focus goes back to the box
    // so typing continues there rather than in the grid.
    mmValue->setTextCursor(cursor);
    mmValue->setFocus();
}
