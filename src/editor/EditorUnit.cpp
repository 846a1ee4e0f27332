/*
 * Builds and runs the modal editor for one collection rule. The constructor lays out a tool bar, a
 * flow chart and five pages in a tab widget whose tabs are hidden, then wires the widgets'
 * signals. FormCreate and SetParam each end by taking a TRuleRecord snapshot with CollectRule, and
 * Modified compares the window against that snapshot. SaveRule checks the limits, the other
 * settings and the element rules, and asks the user about run problems. Only then does it write to
 * the store and take a fresh snapshot. The cut, rule-pick, function-catalogue and test dialogs are
 * reached through FDialogs callbacks, and each callback is checked before it is called.
 */
#include "EditorUnit.h"
#include "ElementFieldDialog.h"

#include "ButtonEdit.h"
#include "CommaList.h"
#include "ContentGrid.h"
#include "ElementReader.h"
#include "ElementRules.h"
#include "FlowChart.h"
#include "RuleCheck.h"
#include "RuleStore.h"
#include "RunLimit.h"
#include "TalPubFuncUnit.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A bare named frame used as a show-and-hide container; UpdatePanels and SetOtherOpen switch these
// frames by visibility.
QFrame *Panel(QWidget *parent, const QString &name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    return panel;
}

// Sets the object name and returns the same pointer with its own type, so a widget can be built
// and named in one expression. The names matter: ButtonEditClick finds an edit's label by its
// object name.
template <class TControl>
TControl *Named(TControl *control, const QString &name)
{
    control->setObjectName(name);
    return control;
}

// A named label, so that a label created with the "lbl" prefix can be found again with findChild.
QLabel *Label(const QString &text, QWidget *parent, const QString &name)
{
    return Named(new QLabel(text, parent), name);
}

// Works on a copy of the palette and sets the WindowText role, which is the colour QLabel uses to
// draw its text.
void SetTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

// FDialogs starts from the defaults and may be replaced through SetDialogs after construction. The
// pages must be built before the connect calls below, because those calls use widgets such as
// btnOther, chkNeedKey and sgMemo that only the BuildPage methods create.
TEditorFrm::TEditorFrm(QWidget *parent)
    : QDialog(parent), TBaseFrm(this), FStore(std::make_unique<TRuleStore>()), FDialogs(DefaultEditorDialogs())
{
    setObjectName(u"EditorFrm"_s);
    setWindowTitle(u"采集规则编辑"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *toolBar = Named(new QToolBar(this), u"ToolBar1"_s);
    btnSave = Named(new QToolButton(toolBar), u"btnSave"_s);
    btnSave->setText(u"保存"_s);
    QFont saveFont = btnSave->font();
    // The first family found on the system is used, so the bold save button keeps a CJK face
    // across platforms.
    saveFont.setFamilies({u"黑体"_s, u"SimHei"_s, u"Noto Sans CJK SC"_s});
    saveFont.setPixelSize(16);
    saveFont.setBold(true);
    btnSave->setFont(saveFont);
    toolBar->addWidget(btnSave);
    btnTest = Named(new QToolButton(toolBar), u"btnTest"_s);
    btnTest->setText(u"测试规则"_s);
    toolBar->addWidget(btnTest);
    layout->addWidget(toolBar);

    FlowChart1 = Named(new TFlowChart(this), u"FlowChart1"_s);
    FlowChart1->SetBoxes({u"1.采集网址"_s, u"2.登录及搜索"_s, u"3.采集内容"_s, u"4.翻页设置"_s, u"5.其他设置"_s});
    layout->addWidget(FlowChart1);

    // The tabs stay hidden: the flow chart is the only way between the pages.
    PageControl1 = Named(new QTabWidget(this), u"PageControl1"_s);
    PageControl1->tabBar()->hide();
    // These captions are never seen while the tab bar is hidden. What counts is that tab i matches
    // flow-chart box i, because FlowChart1Selected passes the box number straight through as the
    // tab index.
    const QStringList pageCaptions = {QString(), QString(), QString(), u"翻页"_s, u"其他"_s};
    for (int i = 0; i < pageCaptions.size(); ++i)
        PageControl1->addTab(Named(new QWidget(PageControl1), u"TabSheet%1"_s.arg(i + 1)), pageCaptions.at(i));
    BuildPage0(PageControl1->widget(0));
    BuildPage1(PageControl1->widget(1));
    BuildPage2(PageControl1->widget(2));
    BuildPage3(PageControl1->widget(3));
    BuildPage4(PageControl1->widget(4));
    layout->addWidget(PageControl1, 1);

    // Hint and note edits sit below the pages, so they are reachable from every flow-chart step.
    auto *bottom = new QFormLayout;
    edtMainInfo1 = Named(new QLineEdit(this), u"edtMainInfo1"_s);
    edtMainInfo2 = Named(new QLineEdit(this), u"edtMainInfo2"_s);
    bottom->addRow(Label(u"规则使用提示"_s, this, u"lblMainInfo1"_s), edtMainInfo1);
    bottom->addRow(Label(u"规则备注"_s, this, u"lblMainInfo2"_s), edtMainInfo2);
    layout->addLayout(bottom);

    connect(btnSave, &QToolButton::clicked, this, &TEditorFrm::btnSaveClick);
    connect(btnTest, &QToolButton::clicked, this, &TEditorFrm::btnTestClick);
    connect(FlowChart1, &TFlowChart::BoxSelected, this, &TEditorFrm::FlowChart1Selected);
    connect(btnOther, &QToolButton::clicked, this, &TEditorFrm::btnOtherClick);
    connect(chkNeedKey, &QCheckBox::toggled, this, &TEditorFrm::UpdatePanels);
    connect(chkNeedLogin, &QCheckBox::toggled, this, &TEditorFrm::UpdatePanels);
    connect(chkNeedPage, &QCheckBox::toggled, this, &TEditorFrm::UpdatePanels);
    connect(cbbSource, &QComboBox::editTextChanged, this, &TEditorFrm::UpdatePanels);
    // Both signals are connected so the paging label follows typed text as well as a chosen list
    // item.
    connect(cbbPageType, &QComboBox::editTextChanged, this, &TEditorFrm::cbbPageTypeChange);
    connect(cbbPageType, &QComboBox::currentTextChanged, this, &TEditorFrm::cbbPageTypeChange);
    connect(btnAdd, &QToolButton::clicked, this, &TEditorFrm::btnAddClick);
    connect(btnDelete, &QToolButton::clicked, this, &TEditorFrm::btnDeleteClick);
    connect(sgMemo, &TContentGrid::EllipsisClick, this, &TEditorFrm::CellEllipsisClick);

    // The identifier edits open the cut dialog in expression mode; only the three that
    // name page elements of the content and of paging post the search first.
    const QList<std::pair<TButtonEdit *, bool>> buttonEdits = {
        {edtKeyBS, false}, {edtKeyButton, false}, {edtLoginUserNameBS, false}, {edtLoginPwdBS, false},
        {edtLoginPostBS, false}, {edtElementBS, true}, {edtFirstRecBS, true}, {edtPageBS, true}};
    // Each init-capture copies one edit pointer and its flag, so every connection keeps its own
    // pair after the loop ends. For example, clicking edtPageBS calls ButtonEditClick(edtPageBS,
    // true).
    for (const auto &[edit, searchPosting] : buttonEdits) {
        connect(edit, &TButtonEdit::ButtonClick, this, [this, edit = edit, posting = searchPosting] {
            ButtonEditClick(edit, posting);
        });
    }
}

TEditorFrm::~TEditorFrm()
{
    DestroyForm();
}

void TEditorFrm::BuildPage0(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    lblURLS = Label(u"超始网址"_s, page, u"lblURLS"_s);
    SetTextColor(lblURLS, Qt::red);
    edtURLS = Named(new QLineEdit(page), u"edtURLS"_s);
    layout->addWidget(lblURLS);
    layout->addWidget(edtURLS);

    grpOther = Panel(page, u"grpOther"_s);
    // The group is given a fixed height by SetOtherOpen: OtherClosedHeight when closed,
    // FOtherOpenHeight when open.
    grpOther->setFrameStyle(QFrame::StyledPanel);
    auto *group = new QVBoxLayout(grpOther);
    group->setContentsMargins(4, 2, 4, 2);
    btnOther = Named(new QToolButton(grpOther), u"btnOther"_s);
    btnOther->setText(u"其他项目>>"_s);
    btnOther->setAutoRaise(true);
    group->addWidget(btnOther);
    // What the bar opens: hidden while the group is closed, since the closed height has
    // room for the bar alone and a squeezed layout would show clipped pieces of it instead.
    pnlOtherItems = Panel(grpOther, u"pnlOtherItems"_s);
    auto *items = new QVBoxLayout(pnlOtherItems);
    items->setContentsMargins(0, 0, 0, 0);
    lblOtherHint = Label(u"以下项目为备选项目，没必要不用填！"_s, pnlOtherItems, u"lblOtherHint"_s);
    SetTextColor(lblOtherHint, Qt::blue);
    items->addWidget(lblOtherHint);
    auto *fields = new QFormLayout;
    edtURL_TEST = Named(new QLineEdit(pnlOtherItems), u"edtURL_TEST"_s);
    edtURL_MEMO = Named(new QLineEdit(pnlOtherItems), u"edtURL_MEMO"_s);
    fields->addRow(Label(u"测试网址"_s, pnlOtherItems, u"lblURL_TEST"_s), edtURL_TEST);
    fields->addRow(Label(u"备注"_s, pnlOtherItems, u"lblURL_MEMO"_s), edtURL_MEMO);
    items->addLayout(fields);
    // The stretch keeps the hint and the two edits at the top when the open group is taller than
    // they need.
    items->addStretch();
    // Stretch factor 1 lets the items panel take all of the group's fixed height that the bar
    // leaves free.
    group->addWidget(pnlOtherItems, 1);
    layout->addWidget(grpOther);
    layout->addStretch();
}

void TEditorFrm::BuildPage1(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    chkNeedKey = Named(new QCheckBox(u"需要搜索关键词"_s, page), u"chkNeedKey"_s);
    layout->addWidget(chkNeedKey);
    pnlKey = Panel(page, u"pnlKey"_s);
    auto *key = new QFormLayout(pnlKey);
    edtKeyBS = Named(new TButtonEdit(pnlKey), u"edtKeyBS"_s);
    edtKey = Named(new QLineEdit(pnlKey), u"edtKey"_s);
    edtKeyButton = Named(new TButtonEdit(pnlKey), u"edtKeyButton"_s);
    key->addRow(Label(u"搜索框标识"_s, pnlKey, u"lblKeyBS"_s), edtKeyBS);
    key->addRow(Label(u"关键词"_s, pnlKey, u"lblKey"_s), edtKey);
    key->addRow(Label(u"提交搜索按钮"_s, pnlKey, u"lblKeyButton"_s), edtKeyButton);
    layout->addWidget(pnlKey);

    // The login panel sits below the search panel.
    chkNeedLogin = Named(new QCheckBox(u"需要登录"_s, page), u"chkNeedLogin"_s);
    layout->addWidget(chkNeedLogin);
    pnlLogin = Panel(page, u"pnlLogin"_s);
    auto *login = new QFormLayout(pnlLogin);
    edtLoginUserNameBS = Named(new TButtonEdit(pnlLogin), u"edtLoginUserNameBS"_s);
    edtLoginUserName = Named(new QLineEdit(pnlLogin), u"edtLoginUserName"_s);
    edtLoginPwdBS = Named(new TButtonEdit(pnlLogin), u"edtLoginPwdBS"_s);
    edtLoginPwd = Named(new QLineEdit(pnlLogin), u"edtLoginPwd"_s);
    // The password edit hides its text; CollectRule still reads it as typed.
    edtLoginPwd->setEchoMode(QLineEdit::Password);
    edtLoginPostBS = Named(new TButtonEdit(pnlLogin), u"edtLoginPostBS"_s);
    login->addRow(Label(u"登录用户名标识"_s, pnlLogin, u"lblLoginUserNameBS"_s), edtLoginUserNameBS);
    login->addRow(Label(u"登录用户名"_s, pnlLogin, u"lblLoginUserName"_s), edtLoginUserName);
    login->addRow(Label(u"登录密码标识"_s, pnlLogin, u"lblLoginPwdBS"_s), edtLoginPwdBS);
    login->addRow(Label(u"登录密码"_s, pnlLogin, u"lblLoginPwd"_s), edtLoginPwd);
    login->addRow(Label(u"提交按钮标识"_s, pnlLogin, u"lblLoginPostBS"_s), edtLoginPostBS);
    layout->addWidget(pnlLogin);
    layout->addStretch();
}

void TEditorFrm::BuildPage2(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *source = new QFormLayout;
    cbbSource = Named(new QComboBox(page), u"cbbSource"_s);
    // Editable, so the stored text comes back as it was, even when it is not a list item.
    // UpdatePanels only checks for "2-": for example "2-网页中的某个元素" shows pnlElement, and "1-网页"
    // hides it.
    cbbSource->setEditable(true);
    cbbSource->addItems({u"1-网页"_s, u"2-网页中的某个元素"_s});
    cbbSource->setCurrentIndex(0);
    source->addRow(Label(u"提取的内容来自"_s, page, u"lblSource"_s), cbbSource);
    layout->addLayout(source);

    pnlElement = Panel(page, u"pnlElement"_s);
    auto *element = new QFormLayout(pnlElement);
    element->setContentsMargins(0, 0, 0, 0);
    edtElementBS = Named(new TButtonEdit(pnlElement), u"edtElementBS"_s);
    element->addRow(Label(u"网页元素标识"_s, pnlElement, u"lblElementBS"_s), edtElementBS);
    layout->addWidget(pnlElement);

    auto *marker = new QFormLayout;
    edtFirstRecBS = Named(new TButtonEdit(page), u"edtFirstRecBS"_s);
    marker->addRow(Label(u"首记录起始标识"_s, page, u"lblFirstRecBS"_s), edtFirstRecBS);
    layout->addLayout(marker);
    AddRecordSelectorRow(page, layout);

    auto *wait = new QHBoxLayout;
    wait->addWidget(Label(u"提取内容前等待"_s, page, u"lblWaitTime"_s));
    // The starting wait of 2 seconds is the same value LoadRule puts in when a stored rule has an
    // empty wait time.
    edtWaitTime = Named(new QLineEdit(u"2"_s, page), u"edtWaitTime"_s);
    edtWaitTime->setMaximumWidth(60);
    wait->addWidget(edtWaitTime);
    wait->addWidget(Label(u"秒"_s, page, u"lblSeconds"_s));
    AddWaitForEdit(page, wait);
    wait->addStretch();
    layout->addLayout(wait);

    auto *toolBar = Named(new QToolBar(page), u"ToolBar2"_s);
    btnAdd = Named(new QToolButton(toolBar), u"btnAdd"_s);
    btnAdd->setText(u"增加"_s);
    btnDelete = Named(new QToolButton(toolBar), u"btnDelete"_s);
    btnDelete->setText(u"删除"_s);
    toolBar->addWidget(btnAdd);
    toolBar->addWidget(btnDelete);
    // Only the content half is built here, which creates btnPick and btnDetect. BuildPage3 makes
    // the second call with a null tool bar to add btnPickNext.
    BuildPickButtons(toolBar, nullptr);
    layout->addWidget(toolBar);

    sgMemo = Named(new TContentGrid(page), u"sgMemo"_s);
    layout->addWidget(sgMemo, 1);
}

void TEditorFrm::BuildPage3(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    chkNeedPage = Named(new QCheckBox(u"需要翻页"_s, page), u"chkNeedPage"_s);
    layout->addWidget(chkNeedPage);
    pnlPage = Panel(page, u"pnlPage"_s);
    auto *paging = new QFormLayout(pnlPage);
    lblPageBS = Label(u"翻页按钮标识"_s, pnlPage, u"lblPageBS"_s);
    edtPageBS = Named(new TButtonEdit(pnlPage), u"edtPageBS"_s);
    paging->addRow(lblPageBS, edtPageBS);
    // Called right after the identifier row, so "点选下一页" becomes the form row just below edtPageBS.
    BuildPickButtons(nullptr, paging);
    lblPageType = Label(u"按钮执行方式"_s, pnlPage, u"lblPageType"_s);
    cbbPageType = Named(new QComboBox(pnlPage), u"cbbPageType"_s);
    cbbPageType->setEditable(true);
    cbbPageType->addItems({u"1-通过点击按钮"_s, u"2-执行代码"_s});
    cbbPageType->setCurrentIndex(0);
    paging->addRow(lblPageType, cbbPageType);
    // The page type is kept as stored but not offered for change.
    lblPageType->hide();
    cbbPageType->hide();
    layout->addWidget(pnlPage);
    auto *limits = new QFormLayout;
    edtMaxPages = Named(new QLineEdit(page), u"edtMaxPages"_s);
    edtMaxRecords = Named(new QLineEdit(page), u"edtMaxRecords"_s);
    // An empty limit means no limit; the placeholder says so. CollectRule trims these two values
    // before storing them.
    for (QLineEdit *edit : {edtMaxPages, edtMaxRecords})
        edit->setPlaceholderText(u"不限"_s);
    limits->addRow(Label(u"最大页数"_s, page, u"lblMaxPages"_s), edtMaxPages);
    limits->addRow(Label(u"最大记录数"_s, page, u"lblMaxRecords"_s), edtMaxRecords);
    layout->addLayout(limits);
    layout->addStretch();
}

// Runs the base set-up first, then adds 200 pixels of height and starts on box and page 0. It
// collapses the other-items group and syncs the panels with the checkboxes. The snapshot is taken
// last, after the grid reset, so an untouched new window does not count as modified.
void TEditorFrm::FormCreate()
{
    TBaseFrm::FormCreate();
    resize(width(), height() + 200);
    FlowChart1->Select(0);
    PageControl1->setCurrentIndex(0);
    SetOtherOpen(false);
    UpdatePanels();
    sgMemo->Reset();
    FSavedRule = CollectRule();
}

// These keys must match the GetConst lookups: "Saveed" in SaveRule, and "PageButton" and
// "PageCode" in cbbPageTypeChange.
void TEditorFrm::AddOthLanguage(TeLanguage *fl)
{
    TBaseFrm::AddOthLanguage(fl);
    fl->AddConst(u"Saveed"_s, u"恭喜，数据已保存！"_s);
    fl->AddConst(u"PageButton"_s, u"翻页按钮标识"_s);
    fl->AddConst(u"PageCode"_s, u"翻页执行代码"_s);
}

// FPlaced makes the placement restore happen only on the first show of this window.
void TEditorFrm::showEvent(QShowEvent *event)
{
    if (!FPlaced) {
        FPlaced = true;
        // Its pick mode and its grid want room: at least 1000 by 700 (the screen, when that is
        // smaller) the first time, then the size the user left it at.
        RestoreWindowPlacement(this, FormName(), size().expandedTo(QSize(1000, 700)));
    }
    // The open height follows the window's height on every show, for example 700 * 2 / 5 = 280. An
    // open group is applied again so it takes the new height.
    FOtherOpenHeight = height() * 2 / 5;
    if (FOtherOpen)
        SetOtherOpen(true);
    QDialog::showEvent(event);
}

// Placement is saved only after it was restored once and only for hides the program asks for;
// spontaneous hides from the window system are not saved.
void TEditorFrm::hideEvent(QHideEvent *event)
{
    if (FPlaced && !event->spontaneous())
        SaveWindowPlacement(this, FormName());
    QDialog::hideEvent(event);
}

// A value still held in a grid cell editor is committed first, so it counts as a change. The whole
// collected record is compared with the last snapshot.
bool TEditorFrm::Modified()
{
    sgMemo->CommitPendingEdit();
    return CollectRule() != FSavedRule;
}

void TEditorFrm::reject()
{
    // Escape and closing the window come here: edits are never dropped without a word.
    if (Modified()) {
        // Yes saves, but when SaveRule refuses (a bad limit, a rule problem, a declined warning or
        // a store error) the window stays open. No closes without saving, and Cancel or any other
        // answer keeps the window open.
        switch (TPub::MsgYesNoCancelBox(u"是否保存修改？"_s)) {
        case TPub::IdYes:
            if (!SaveRule())
                return;
            break;
        case TPub::IdNo:
            break;
        default:
            return;
        }
    }
    QDialog::reject();
}

void TEditorFrm::FlowChart1Selected(int number)
{
    PageControl1->setCurrentIndex(number);
}

void TEditorFrm::btnOtherClick()
{
    SetOtherOpen(!FOtherOpen);
}

void TEditorFrm::SetOtherOpen(bool open)
{
    FOtherOpen = open;
    btnOther->setText(open ? u"其他项目<<"_s : u"其他项目>>"_s);
    pnlOtherItems->setVisible(open);
    // A fixed height, so the closed group shows the bar alone and the open one has room for its
    // items.
    grpOther->setFixedHeight(open ? FOtherOpenHeight : OtherClosedHeight);
}

void TEditorFrm::UpdatePanels()
{
    pnlKey->setVisible(chkNeedKey->isChecked());
    pnlLogin->setVisible(chkNeedLogin->isChecked());
    pnlPage->setVisible(chkNeedPage->isChecked());
    // Tested by substring, so any typed source text that contains "2-" shows the element
    // identifier row.
    pnlElement->setVisible(cbbSource->currentText().contains(u"2-"_s));
}

void TEditorFrm::cbbPageTypeChange()
{
    // With no language object the label keeps its current text. Otherwise a page type containing
    // "2-", such as "2-执行代码", selects the "PageCode" caption, and anything else selects
    // "PageButton".
    lblPageBS->setText(FL ? FL->GetConst(cbbPageType->currentText().contains(u"2-"_s) ? u"PageCode"_s : u"PageButton"_s, true)
                          : lblPageBS->text());
}

// The ID is trimmed before the store lookup, and the caption goes in front of the window title.
// When the store has no record for the ID, the widgets keep their defaults. The snapshot is taken
// after loading, so a freshly loaded rule is not counted as modified.
void TEditorFrm::SetParam(const QString &ID, const QString &ACap)
{
    FNAME = ACap;
    FID = TrimText(ID);
    setWindowTitle(ACap % u"--" % windowTitle());
    FStore->Load();
    if (const std::optional<TRuleRecord> rule = FStore->Read(FID))
        LoadRule(*rule);
    FSavedRule = CollectRule();
}

void TEditorFrm::LoadRule(const TRuleRecord &rule)
{
    edtMainInfo1->setText(rule.MainInfo1);
    edtMainInfo2->setText(rule.MainInfo2);
    edtURLS->setText(rule.UrlUrl);
    edtURL_TEST->setText(rule.UrlTest);
    edtURL_MEMO->setText(rule.UrlMemo);
    chkNeedLogin->setChecked(rule.KeyLogin);
    chkNeedKey->setChecked(rule.KeyNeedKey);
    edtKey->setText(rule.KeyKey);
    edtKeyBS->setText(rule.KeyBs);
    edtKeyButton->setText(rule.KeyButton);
    edtLoginUserNameBS->setText(rule.LoginUserNameBS);
    edtLoginUserName->setText(rule.LoginUserName);
    edtLoginPwdBS->setText(rule.LoginPwdBS);
    edtLoginPostBS->setText(rule.LoginPostBS);
    // An empty stored password leaves the password edit as it was.
    if (!rule.LoginPwd.isEmpty())
        edtLoginPwd->setText(rule.LoginPwd);
    sgMemo->LoadCommandText(rule.Memo);
    cbbSource->setEditText(rule.MemoSource);
    edtElementBS->setText(rule.MemoElementBS);
    edtFirstRecBS->setText(rule.MemoFirstRecBS);
    // An empty stored wait falls back to the same 2 seconds that BuildPage2 puts in.
    edtWaitTime->setText(rule.MemoWaitTime.isEmpty() ? u"2"_s : rule.MemoWaitTime);
    chkNeedPage->setChecked(rule.PageNeedGoPage);
    edtPageBS->setText(rule.PageGoPageBS);
    cbbPageType->setEditText(rule.PageType);
    LoadOtherSettings(rule);
    edtMaxPages->setText(rule.PageMaxPages);
    edtMaxRecords->setText(rule.PageMaxRecords);
    // Needed even though the checkboxes trigger UpdatePanels: setChecked with the value a box
    // already has emits no toggled, so its panel would otherwise stay out of step.
    UpdatePanels();
}

TRuleRecord TEditorFrm::CollectRule()
{
    TRuleRecord rule;
    rule.UrlUrl = edtURLS->text();
    rule.UrlTest = edtURL_TEST->text();
    rule.UrlMemo = edtURL_MEMO->text();
    rule.MainInfo1 = edtMainInfo1->text();
    rule.MainInfo2 = edtMainInfo2->text();
    rule.KeyLogin = chkNeedLogin->isChecked();
    rule.KeyNeedKey = chkNeedKey->isChecked();
    rule.KeyKey = edtKey->text();
    rule.KeyBs = edtKeyBS->text();
    rule.KeyButton = edtKeyButton->text();
    rule.LoginUserNameBS = edtLoginUserNameBS->text();
    rule.LoginUserName = edtLoginUserName->text();
    rule.LoginPwdBS = edtLoginPwdBS->text();
    rule.LoginPwd = edtLoginPwd->text();
    rule.LoginPostBS = edtLoginPostBS->text();
    rule.Memo = sgMemo->CommandText();
    rule.MemoSource = cbbSource->currentText();
    rule.MemoElementBS = edtElementBS->text();
    rule.MemoFirstRecBS = edtFirstRecBS->text();
    rule.MemoWaitTime = edtWaitTime->text();
    rule.PageNeedGoPage = chkNeedPage->isChecked();
    rule.PageGoPageBS = edtPageBS->text();
    rule.PageType = cbbPageType->currentText();
    CollectOtherSettings(rule);
    // Only the limits are trimmed, so " 5 " is stored as "5"; the other texts are stored exactly
    // as typed.
    rule.PageMaxPages = edtMaxPages->text().trimmed();
    rule.PageMaxRecords = edtMaxRecords->text().trimmed();
    return rule;
}

void TEditorFrm::btnAddClick()
{
    sgMemo->AddRow();
}

void TEditorFrm::btnDeleteClick()
{
    sgMemo->DeleteSelectedRow();
}

bool TEditorFrm::LimitsValid()
{
    // The pages limit is checked before the records limit. The first invalid one switches to the
    // paging step, takes focus and is reported, so at most one limit is named per attempt.
    for (const auto &[edit, what] : {std::pair{edtMaxPages, u"最大页数"_s}, std::pair{edtMaxRecords, u"最大记录数"_s}}) {
        if (ReadRunLimit(edit->text()).Valid)
            continue;
        FlowChart1->Select(3);
        PageControl1->setCurrentIndex(3);
        edit->setFocus();
        TPub::MsgErrBox(RunLimitError(what, edit->text()));
        return false;
    }
    return true;
}

void TEditorFrm::btnSaveClick()
{
    SaveRule();
}

bool TEditorFrm::SaveRule()
{
    if (!LimitsValid())
        return false;
    // Committed before any check, so the checks and the write see the text still being edited in a
    // grid cell.
    sgMemo->CommitPendingEdit();
    if (const QString problem = OtherSettingsProblem(); !problem.isEmpty()) {
        TPub::MsgErrBox(problem);
        return false;
    }
    const TRuleRecord collected = CollectRule();
    // Element rules are checked against the grid's command text and the record selector. Each
    // query is tried through TryElementQuery, and any problem blocks the save.
    const QStringList elementProblems =
        ElementRuleProblems(collected.Memo, TRecordElements{collected.MemoRecordSel, collected.MemoRecordSpan},
                            [](const QString &query) { return TryElementQuery(query); });
    if (!elementProblems.isEmpty()) {
        TPub::MsgErrBox(elementProblems.join(u'\n'));
        return false;
    }
    // Run problems only warn: when the user confirms, the rule is saved anyway.
    const QStringList problems = RuleRunProblems(collected);
    if (!problems.isEmpty()
        && !TPub::MsgYesNoBox(u"这条规则运行时会出问题："_s % problems.join(u"，"_s) % u"。仍要保存吗？"_s))
        return false;
    // Cleaning happens after all checks. The record is then collected again for the write and
    // again for the snapshot, so the snapshot matches what was written.
    sgMemo->CleanBeforeSave();
    try {
        FStore->Write(FID, FNAME, CollectRule());
    } catch (const std::exception &error) {
        // The window stays open with every edit, so nothing is lost.
        TPub::MsgErrBox(QString::fromUtf8(error.what()));
        return false;
    }
    // The snapshot moves only after a successful write, so a failed write still leaves the window
    // counted as modified.
    FSavedRule = CollectRule();
    TPub::MsgBox(FL->GetConst(u"Saveed"_s, true));
    return true;
}

void TEditorFrm::btnTestClick()
{
    // A run reads the stored rule, so the rule is tested as it is saved.
    if (FDialogs.TestRule && SaveRule())
        FDialogs.TestRule(this, FID, FNAME);
}

// The address is the test address when it has non-blank text, else the start address. For example,
// an empty test address sends edtURLS. The keyword, search box and button are filled in only while
// keyword search is ticked; otherwise they stay empty.
TCutRequest TEditorFrm::CutRequest(TCutMode mode, const QString &text, const QString &captionPrefix, bool searchPosting) const
{
    TCutRequest request;
    request.Mode = mode;
    request.Text = text;
    request.CaptionPrefix = captionPrefix;
    request.SearchPosting = searchPosting;
    request.Url = TrimText(edtURL_TEST->text()).isEmpty() ? edtURLS->text() : edtURL_TEST->text();
    if (chkNeedKey->isChecked()) {
        request.Keyword = TrimText(edtKey->text());
        request.KeyBs = TrimText(edtKeyBS->text());
        request.KeyButton = TrimText(edtKeyButton->text());
    }
    return request;
}

// The text goes to the dialog in expression mode and is replaced only when the dialog is accepted.
void TEditorFrm::ButtonEditClick(TButtonEdit *edit, bool searchPosting)
{
    if (!FDialogs.CutBounds)
        return;
    TCutRequest request = CutRequest(TCutMode::Expression, edit->text(), QString(), searchPosting);
    // Every identifier edit has its label beside it, named after it.
    if (const auto *label = findChild<QLabel *>(u"lbl"_s + edit->objectName().mid(3)))
        request.IdentifierName = label->text();
    TCutAnswer answer;
    if (FDialogs.CutBounds(this, request, answer))
        edit->setText(answer.Result);
}

// Grid data rows count from 1 and the probe's index counts from 0, so row 3 is passed as 2. The
// address comes from CutRequest, so it is chosen the same way as for the cut dialog.
void TEditorFrm::OpenElementField(int row)
{
    const TElementFieldProbe probe(sgMemo->CommandText(), TRecordElements{edtRecordSel->text(), chkRecordSpan->isChecked()},
                                   row - 1);
    TElementFieldDialog dialog(this, sgMemo->Cell(u"NAME"_s, row), CutRequest(TCutMode::Expression, {}, {}, false).Url, probe);
    // Only an accepted dialog writes VALUE; Cancel leaves the row as it was.
    if (dialog.exec() == QDialog::Accepted)
        sgMemo->SetCell(u"VALUE"_s, row, dialog.Value());
}

// For VALUE cells the row's TCSTYLE picks the dialog. The style is tested for "1-", "2-" and "3-"
// in that order, for example "2-…" gives Expression mode. An element style opens the element field
// dialog, and any other style does nothing.
void TEditorFrm::CellEllipsisClick(int row, const QString &column)
{
    const QString text = sgMemo->Cell(u"%1"_s.arg(column), row);
    if (column == u"VALUE"_s) {
        const QString style = sgMemo->Cell(u"TCSTYLE"_s, row);
        TCutMode mode;
        if (style.contains(u"1-"_s))
            mode = TCutMode::Cut;
        else if (style.contains(u"2-"_s))
            mode = TCutMode::Expression;
        else if (style.contains(u"3-"_s))
            mode = TCutMode::Code;
        else if (IsElementMode(style)) {
            OpenElementField(row);
            return;
        } else
            return;
        OpenCutForRow(row, mode, TPickStart::None);
    } else if (column == u"GLVALUE"_s) {
        QString id = sgMemo->Cell(u"GLVALUE_ID"_s, row);
        QString name = text;
        // PickRule changes id and name in place, and both cells are written only when it returns
        // true.
        if (FDialogs.PickRule && FDialogs.PickRule(this, id, name)) {
            sgMemo->SetCell(u"GLVALUE_ID"_s, row, id);
            sgMemo->SetCell(u"GLVALUE"_s, row, name);
        }
    } else if (column == u"PRORESULT"_s) {
        QString expression = text;
        // The expression goes in with the cell's current text and is written back only when the
        // catalogue returns true.
        if (FDialogs.FuncCatalogue && FDialogs.FuncCatalogue(this, expression))
            sgMemo->SetCell(u"PRORESULT"_s, row, expression);
    }
}
