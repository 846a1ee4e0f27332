/*
 * Builds the cut dialog on TEditor_SubBaseFrm. A tool bar holds the OK, clear, code, pick and
 * detect buttons, above a page control whose tabs are hidden: the cut page with its start and end
 * boxes plus marker and preview, an element page and an empty third page, with the browser below.
 * SetParam2 stores the call type, starts navigation and, by mode, picks the page and which tool
 * bar actions show. btnStartClick collects the results and validates them through EvaluateCutOk.
 * Escape first leaves pick mode, then closes. Stored placement is kept apart per call type and
 * pick start.
 */
#include "Editor_QHSubUnit.h"

#include "PageScripts.h"
#include "PageTree.h"
#include "PickProposal.h"
#include "PlainMemo.h"
#include "PubStringUnit.h"
#include "TalPubFuncUnit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A plain-text box sized to exactly one unwrapped line, with no scroll bars. Its height is the
// line spacing plus twice the frame width, twice the document margin and 2. For example, 16 + 2 ×
// 1 + 2 × 4 + 2 = 28 pixels.
QPlainTextEdit *OneLineEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * edit->frameWidth() + int(2 * edit->document()->documentMargin());
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() + frame + 2);
    return edit;
}

QLabel *Caption(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TEditor_QHSubFrm::TEditor_QHSubFrm(QWidget *parent)
    : TEditor_SubBaseFrm(parent)
{
    setObjectName(u"Editor_QHSubFrm"_s);
    setWindowTitle(u"前后字符串截取"_s);

    // The base dialog's start button becomes the OK button.
    btnStart->setText(u"确定"_s);
    btnClear = new QToolButton(RzToolbar1);
    btnClear->setObjectName(u"btnClear"_s);
    btnClear->setText(u"清空"_s);
    btnClear->setAutoRaise(true);
    RzToolbar1->addWidget(btnClear);
    btnCode = new QToolButton(RzToolbar1);
    btnCode->setObjectName(u"btnCode"_s);
    btnCode->setText(u"生成代码格式"_s);
    btnCode->setAutoRaise(true);
    // addWidget returns the action that controls the button's visibility in the tool bar;
    // SetParam2 shows and hides buttons through these actions.
    FCodeAction = RzToolbar1->addWidget(btnCode);
    FCodeAction->setVisible(false); // the dialog starts in cut mode
    btnPick = new QToolButton(RzToolbar1);
    btnPick->setObjectName(u"btnPick"_s);
    btnPick->setText(u"点选"_s);
    btnPick->setAutoRaise(true);
    FPickAction = RzToolbar1->addWidget(btnPick);
    btnDetect = new QToolButton(RzToolbar1);
    btnDetect->setObjectName(u"btnDetect"_s);
    btnDetect->setText(u"自动识别"_s);
    btnDetect->setAutoRaise(true);
    FDetectAction = RzToolbar1->addWidget(btnDetect);

    // The mode alone decides the page: the tabs stay hidden.
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(u"PageControl1"_s);
    PageControl1->tabBar()->hide();
    panelLayout->addWidget(PageControl1);

    auto *cutPage = new QWidget(PageControl1);
    cutPage->setObjectName(u"TabSheet1"_s);
    // The edits on the left, the preview beside them with the panel's whole height, so that
    // it shows several records while the page below keeps most of the window.
    auto *cutRow = new QHBoxLayout(cutPage);
    cutRow->setContentsMargins(4, 4, 4, 4);
    auto *cutLayout = new QVBoxLayout;
    // The edits get stretch 2 against 3 for the preview that BuildPickControls adds to this row.
    cutRow->addLayout(cutLayout, 2);
    lblStart = Caption(cutPage, u"lblStart"_s, u"开头字符串"_s);
    edtStart = OneLineEdit(cutPage, u"edtStart"_s);
    lblEnd = Caption(cutPage, u"lblEnd"_s, u"结尾字符串"_s);
    edtEnd = OneLineEdit(cutPage, u"edtEnd"_s);
    for (QWidget *widget : {static_cast<QWidget *>(lblStart), static_cast<QWidget *>(edtStart),
                            static_cast<QWidget *>(lblEnd), static_cast<QWidget *>(edtEnd)})
        cutLayout->addWidget(widget);
    // The stretch keeps the boxes at the top; BuildPickControls then inserts the marker form above
    // them.
    cutLayout->addStretch();
    // Must follow the creation of edtStart and edtEnd, which BuildPreview connects to the preview
    // timer.
    BuildPickControls(cutPage, cutLayout, cutRow);

    auto *elementPage = new QWidget(PageControl1);
    elementPage->setObjectName(u"TabSheet2"_s);
    auto *elementLayout = new QVBoxLayout(elementPage);
    elementLayout->setContentsMargins(4, 4, 4, 4);
    lblOneElement = Caption(elementPage, u"lblOneElement"_s, QString());
    lblOneElement->setWordWrap(true);
    elementLayout->addWidget(lblOneElement);
    edtOneElement = new QPlainTextEdit(elementPage);
    edtOneElement->setObjectName(u"edtOneElement"_s);
    edtOneElement->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtOneElement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtOneElement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    elementLayout->addWidget(edtOneElement);

    auto *otherPage = new QWidget(PageControl1);
    otherPage->setObjectName(u"TabSheet3"_s);
    // The order of these tabs sets the indices that SetParam2 selects through PageCut and
    // PageOneElement.
    PageControl1->addTab(cutPage, QString());
    PageControl1->addTab(elementPage, QString());
    PageControl1->addTab(otherPage, QString());

    Panel1->setMinimumHeight(120);
    // The splitter shares space in proportion to these sizes, so the page gets nearly all of it
    // until ArrangeSplitters sets real sizes.
    Splitter1->setSizes({330, 10000});

    connect(btnStart, &QToolButton::clicked, this, &TEditor_QHSubFrm::btnStartClick);
    connect(btnClear, &QToolButton::clicked, this, &TEditor_QHSubFrm::btnClearClick);
    connect(btnCode, &QToolButton::clicked, this, &TEditor_QHSubFrm::btnCodeClick);
    connect(btnPick, &QToolButton::clicked, this, &TEditor_QHSubFrm::btnPickClick);
    connect(btnDetect, &QToolButton::clicked, this, &TEditor_QHSubFrm::btnDetectClick);
}

TEditor_QHSubFrm::~TEditor_QHSubFrm()
{
    DestroyForm();
}

void TEditor_QHSubFrm::FormCreate()
{
    TEditor_SubBaseFrm::FormCreate();
    // The developer tools wait for the user (their button, F12 or "查找元素"): opened with
    // every page they would take the height the page needs for picking.
    FNeedAutoOpenDevWindow = false;
}

void TEditor_QHSubFrm::ArrangeSplitters()
{
    // The edits and the preview above, the page below with two thirds of the height. The
    // window is not laid out yet: the splitter gets the height below the tool bar.
    const int height = this->height() - RzToolbar1->height() - Splitter1->handleWidth();
    // For example, height 900, tool bar 30 and handle 5 give 865: 288 above and 577 for the page.
    Splitter1->setSizes({height / 3, height - height / 3});
}

QString TEditor_QHSubFrm::PlacementName() const
{
    // The call type and pick start are part of the name, so each combination remembers its own
    // window placement.
    return FormName() % u'.' % QString::number(FCallType) % u'.' % QString::number(int(FPickStart));
}

void TEditor_QHSubFrm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        TEditor_SubBaseFrm::keyPressEvent(event);
        return;
    }
    event->accept();
    // The first Escape only leaves pick mode and stops the page script; the next one closes the
    // dialog with reject. Other keys go to the base handler.
    if (FPicking != TPickStart::None) {
        FPicking = TPickStart::None;
        if (crm)
            crm->ExecuteJavaScript(StopPickScript());
        ShowStatus(u"已退出点选"_s);
        return;
    }
    reject();
}

void TEditor_QHSubFrm::AddOthLanguage(TeLanguage *fl)
{
    TEditor_SubBaseFrm::AddOthLanguage(fl);
    // Null is the refusal text passed to EvaluateCutOk; Element and Code become the window titles
    // in SetParam2.
    fl->AddConst(u"Null"_s, u"为空，请输入后继续！"_s);
    fl->AddConst(u"Element"_s, u"提取元素关键词"_s);
    fl->AddConst(u"Code"_s, u"编写代码"_s);
}

void TEditor_QHSubFrm::SetParam2(int CallType, const QString &S, const QString &URL, const QString &KeyWord,
                                 const QString &Key_BS, const QString &Key_Button, bool NeedPostSearch)
{
    FCallType = CallType;
    edAddress->setText(URL);
    // Set before the visit: the first main-frame load end of the page runs the keyword step.
    FKeyWord = KeyWord;
    // The keyword needs a key only when Key_BS is not blank.
    FIsKEY_NEEDKEY = !DelphiTrim(Key_BS).isEmpty();
    FKey_BS = Key_BS;
    FKey_Button = Key_Button;
    FNeedPostSearch = NeedPostSearch;
    btnGoClick();

    // Cut mode splits S into the start and end boxes only when S is not blank. Expression mode
    // hides detection but keeps picking. Code mode hides both and uses the code frame when S is
    // blank. Any other call type leaves the first page and every button as they are.
    switch (FCallType) {
    case QHCut:
        PageControl1->setCurrentIndex(PageCut);
        FCodeAction->setVisible(false);
        if (!DelphiTrim(S).isEmpty()) {
            const TCutExpression parts = SplitCutExpression(S);
            edtStart->setPlainText(parts.Front);
            edtEnd->setPlainText(parts.Back);
        }
        break;
    case QHExpression:
        PageControl1->setCurrentIndex(PageOneElement);
        setWindowTitle(FL->GetConst(u"Element"_s, true));
        edtOneElement->setPlainText(S);
        FCodeAction->setVisible(true);
        FDetectAction->setVisible(false);
        ShowElementCaption();
        break;
    case QHCode:
        PageControl1->setCurrentIndex(PageOneElement);
        setWindowTitle(FL->GetConst(u"Code"_s, true));
        edtOneElement->setPlainText(DelphiTrim(S).isEmpty() ? CodeFrameText() : S);
        FCodeAction->setVisible(true);
        FPickAction->setVisible(false);
        FDetectAction->setVisible(false);
        lblOneElement->setText(u"代码（unit MainU; … end.，由“生成代码格式”给出框架）："_s);
        break;
    default:
        break;
    }
}

void TEditor_QHSubFrm::SetIdentifierName(const QString &Name)
{
    FIdentifierName = Name;
    // Only expression mode shows this caption: code mode sets its own, and cut mode uses another
    // page.
    if (FCallType == QHExpression)
        ShowElementCaption();
}

void TEditor_QHSubFrm::ShowElementCaption()
{
    lblOneElement->setText(FIdentifierName
                           + u"：页面中含有这段标记的元素。在下面的页面中点选元素即可填入，也可以直接修改。"_s);
}

void TEditor_QHSubFrm::btnStartClick()
{
    const QString marker = DelphiTrim(edtMarker->text());
    // RetMarker stays empty when the trimmed box equals the marker stored by SetRuleContext, so
    // only a changed marker is returned.
    RetMarker = marker == FRuleMarker ? QString() : marker;
    // Source and element key are returned only while both are proposals. Typing a marker clears
    // FMarkerProposed, and the rule's source is then left as it was.
    if (FSourceProposed && FMarkerProposed) {
        RetMemoSource = FMemoSource;
        RetElementKey = FElementKey;
    }
    // After "自动识别" the rule's fields come from the list; the boxes may stay empty.
    if (FCallType == QHCut && !RetFields.isEmpty() && DelphiTrim(MemoText(edtStart)).isEmpty()
        && DelphiTrim(MemoText(edtEnd)).isEmpty()) {
        // Clearing RetResult keeps an empty cut from being returned alongside the detected fields.
        RetResult.clear();
        accept();
        return;
    }
    TCutOkInput input;
    input.Front = MemoText(edtStart);
    input.Back = MemoText(edtEnd);
    input.Area = MemoText(edtOneElement);
    input.FrontCaption = lblStart->text();
    input.BackCaption = lblEnd->text();
    input.Caption = windowTitle();
    input.NullText = FL->GetConst(u"Null"_s, true);
    const TCutOkOutcome outcome = EvaluateCutOk(FCallType, input);
    // EvaluateCutOk decides by call type; when it refuses, its message is shown and the dialog
    // stays open.
    if (!outcome.Close) {
        TPub::MsgBox(outcome.Refusal);
        return;
    }
    RetResult = outcome.RetResult;
    accept();
}

void TEditor_QHSubFrm::btnClearClick()
{
    // Clears the three boxes whatever the mode; the marker box is left alone.
    edtStart->clear();
    edtEnd->clear();
    edtOneElement->clear();
}

void TEditor_QHSubFrm::btnCodeClick()
{
    // Replaces the element box's whole content with the code frame.
    edtOneElement->setPlainText(CodeFrameText());
}
