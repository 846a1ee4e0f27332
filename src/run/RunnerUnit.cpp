/*
 * Builds and drives the rule run window. The constructor lays out the toolbar, the hint line, four
 * tabs (results, log, source, associated log) and the floating info panel, and creates the run
 * timers with their intervals scaled through RunInterval. Every button, menu item and timer
 * reaches its handler through RunGuarded, so a std::exception ends up in the log. The expected
 * order is FormCreate, then SetParam/LoadRule to read the rule into fields and widgets, then
 * FormShow. FormCloseQuery stops this window's worker and any associated window's worker;
 * FormDestroy waits for the worker to end before the timers and the rule store go. Each log line
 * gets a time stamp and has its passwords masked.
 */
#include "RunnerUnit.h"

#include "AutomationWindow.h"
#include "ChekThread.h"
#include "CommaList.h"
#include "DataTable.h"
#include "DataTableModel.h"
#include "PelMemoryDataSet.h"
#include "ResultStore.h"
#include "RuleStore.h"
#include "RunError.h"
#include "RunTimers.h"
#include "TalPubFuncUnit.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Where the hidden "test" button posts: the discard port of this computer, so the post
// goes nowhere and the box shows the (empty) answer.
const QString TestPostAddress = u"http://127.0.0.1:9/garner-test"_s;
// Posted by RzToolButton1Click to the PostData script function, together with FTestPostAddress.
const QString TestPostField = u"TestStr=Garner"_s;

// The log is emptied before the line that would make it longer than this.
constexpr int LogLineCap = 2000;

// Makes a flat toolbar button with a bold 16-pixel caption. The bar only becomes its parent; the
// caller still adds it to the bar or reparents it.
QToolButton *MakeToolButton(QToolBar *bar, const QString &name, const QString &caption)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setAutoRaise(true);
    QFont font = button->font();
    font.setBold(true);
    font.setPixelSize(16);
    button->setFont(font);
    return button;
}

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Puts the memo into page as its only widget, with no margins, no wrapping and both scroll bars
// always shown.
QPlainTextEdit *MakeMemo(QWidget *page, const QString &name)
{
    auto *memo = new QPlainTextEdit(page);
    memo->setObjectName(name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    return memo;
}

// The interval is set once, at creation, from the scale in force at that moment.
TTagTimer *MakeRunTimer(QObject *parent, const QString &name, int designMs)
{
    auto *timer = new TTagTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(RunInterval(designMs));
    return timer;
}

// The run time as the status line shows it: hours of the day, minutes and seconds, without
// leading zeros.
QString ElapsedText(qint64 milliseconds)
{
    // Hours wrap at 24: 3,725,000 ms is 3725 s, shown as 1小时2分5秒, and 90,000 s (25 hours) shows as
    // 1小时0分0秒. A negative span shows as 0.
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    return QString::number((seconds / 3600) % 24) + u"小时"_s + QString::number((seconds / 60) % 60) + u"分"_s
        + QString::number(seconds % 60) + u"秒"_s;
}

} // namespace

TRunnerFrm::TRunnerFrm(QWidget *parent)
    : TEditor_SubBaseFrm(parent)
{
    setObjectName(u"RunnerFrm"_s);
    setWindowTitle(u"采集规则运行"_s);
    setWindowState(Qt::WindowNoState);
    resize(987, 611);

    // The widgets come first, because the timers and ConnectHandlers use them; ConnectHandlers
    // comes last.
    BuildToolBar();
    BuildResumeButton();
    BuildMiddle();
    BuildInfoPanel();
    BuildRunGuardParts();

    StatusBar->setVisible(false);

    cdsMemo = new TDataTable(this);
    cdsMemo->setObjectName(u"cdsMemo"_s);
    DataSource1 = new TDataTableModel(cdsMemo, this);
    DataSource1->setObjectName(u"DataSource1"_s);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    r1 = PopupMenu1->addAction(u"把该列“#”值设置为空"_s);
    r1->setObjectName(u"r1"_s);

    Timer1_GetMemo = MakeRunTimer(this, u"Timer1_GetMemo"_s, RunTimers::GetMemo);
    Timer1_CheckEnd = MakeRunTimer(this, u"Timer1_CheckEnd"_s, RunTimers::CheckEnd);
    Timer1_GetMemo2 = MakeRunTimer(this, u"Timer1_GetMemo2"_s, RunTimers::GetMemo2);
    Timer1_PageWaintTime = MakeRunTimer(this, u"Timer1_PageWaintTime"_s, RunTimers::PageWaintTime);
    Timer1_MainFrameWork = MakeRunTimer(this, u"Timer1_MainFrameWork"_s, RunTimers::MainFrameWork);
    Timer1_GetSource = MakeRunTimer(this, u"Timer1_GetSource"_s, RunTimers::GetSource);
    // Not built through MakeRunTimer: the status interval is not a run interval, so no scale
    // applies to it.
    FStatusTimer = new QTimer(this);
    FStatusTimer->setObjectName(u"FStatusTimer"_s);
    FStatusTimer->setInterval(RunTimers::Status);

    FTestPostAddress = TestPostAddress;
    BuildLoadGuard();
    ConnectHandlers();
}

TRunnerFrm::~TRunnerFrm()
{
    DestroyForm();
}

void TRunnerFrm::BuildToolBar()
{
    // btnStart is not created here; it only gets its caption and the bold 16-pixel font the other
    // buttons have.
    btnStart->setText(u"开始"_s);
    QFont font = btnStart->font();
    font.setBold(true);
    font.setPixelSize(16);
    btnStart->setFont(font);
    btnStop = MakeToolButton(RzToolbar1, u"btnStop"_s, u"停止"_s);
    btnStop->setEnabled(false);
    btnExeGl = MakeToolButton(RzToolbar1, u"btnExeGl"_s, u"获取关联值"_s);
    RzToolButton1 = MakeToolButton(RzToolbar1, u"RzToolButton1"_s, u"test"_s);
    btnExp = MakeToolButton(RzToolbar1, u"btnExp"_s, u"导出"_s);
    RzToolButton3 = MakeToolButton(RzToolbar1, u"RzToolButton3"_s, u"清空"_s);
    Edit1 = new QLineEdit(RzToolbar1);
    Edit1->setObjectName(u"Edit1"_s);
    // A test page script kept with the window; no step runs it.
    Edit1->setText(u"alert(\"{test}\" + TestStr);"_s);

    Panel4_Login = new QWidget(RzToolbar1);
    Panel4_Login->setObjectName(u"Panel4_Login"_s);
    Panel4_Login->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *loginLayout = new QHBoxLayout(Panel4_Login);
    loginLayout->setContentsMargins(0, 0, 0, 0);
    loginLayout->addStretch(1);
    // Both login buttons are made on the toolbar and then moved into Panel4_Login, which
    // right-aligns them after a stretch.
    SpeedButton6 = MakeToolButton(RzToolbar1, u"SpeedButton6"_s, u"登录"_s);
    SpeedButton4 = MakeToolButton(RzToolbar1, u"SpeedButton4"_s, u"已登录"_s);
    SpeedButton6->setParent(Panel4_Login);
    SpeedButton4->setParent(Panel4_Login);
    loginLayout->addWidget(SpeedButton6);
    loginLayout->addWidget(SpeedButton4);

    RzToolbar1->addWidget(btnStop);
    FExeGlAction = RzToolbar1->addWidget(btnExeGl);
    FTestAction = RzToolbar1->addWidget(RzToolButton1);
    // The test button and the script line stay hidden; only their actions are kept, and hiding an
    // action hides its widget on the bar.
    FTestAction->setVisible(false);
    RzToolbar1->addWidget(btnExp);
    RzToolbar1->addWidget(RzToolButton3);
    FEdit1Action = RzToolbar1->addWidget(Edit1);
    FEdit1Action->setVisible(false);
    FLoginPanelAction = RzToolbar1->addWidget(Panel4_Login);
    FLoginPanelAction->setVisible(false);   // shown for a rule with a login
    RzToolbar1->setMovable(false);
}

void TRunnerFrm::BuildMiddle()
{
    auto *middle = new QVBoxLayout(Panel1);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);

    Panel_Hint = MakeLabel(Panel1, u"Panel_Hint"_s, QString());
    Panel_Hint->setFixedHeight(28);
    Panel_Hint->setStyleSheet(u"color: red;"_s);
    Panel_Hint->setVisible(false);
    middle->addWidget(Panel_Hint);

    RzPageControl1 = new QTabWidget(Panel1);
    RzPageControl1->setObjectName(u"RzPageControl1"_s);
    middle->addWidget(RzPageControl1, 1);

    auto page = [this](const QString &name, const QString &caption) {
        auto *sheet = new QWidget(RzPageControl1);
        sheet->setObjectName(name);
        RzPageControl1->addTab(sheet, caption);
        return sheet;
    };
    TabSheet1 = page(u"TabSheet1"_s, u"采集结果"_s);
    auto *resultLayout = new QVBoxLayout(TabSheet1);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    TabSheet2 = page(u"TabSheet2"_s, u"采集日志"_s);
    mmLog = MakeMemo(TabSheet2, u"mmLog"_s);
    mmLog->setReadOnly(true);
    // Nobody can undo in a read-only log, and its history would keep every progress line a
    // page of many records rewrites, until the cap empties the log.
    mmLog->setUndoRedoEnabled(false);
    TabSheet3 = page(u"TabSheet3"_s, u"取到的源码"_s);
    mmSource = MakeMemo(TabSheet3, u"mmSource"_s);
    TabSheet4 = page(u"TabSheet4"_s, u"关联规则采集日志"_s);
    auto *glLayout = new QVBoxLayout(TabSheet4);
    glLayout->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Vertical, TabSheet4);
    Splitter2->setObjectName(u"Splitter2"_s);
    Panel_GL_TOP = new QWidget(Splitter2);
    Panel_GL_TOP->setObjectName(u"Panel_GL_TOP"_s);
    Panel_GL_Bottom = new QWidget(Splitter2);
    Panel_GL_Bottom->setObjectName(u"Panel_GL_Bottom"_s);
    Splitter2->addWidget(Panel_GL_TOP);
    Splitter2->addWidget(Panel_GL_Bottom);
    // The bottom pane takes all extra height; the sizes start the top pane at 105 pixels and give
    // the rest to the bottom.
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({105, 10000});
    glLayout->addWidget(Splitter2);
}

void TRunnerFrm::BuildInfoPanel()
{
    // Floats over the right end of the page tabs; FormResize keeps it there.
    Pl_Info = new QWidget(Panel1);
    Pl_Info->setObjectName(u"Pl_Info"_s);
    auto *row = new QHBoxLayout(Pl_Info);
    row->setContentsMargins(2, 1, 2, 0);
    row->setSpacing(4);
    Label3 = MakeLabel(Pl_Info, u"Label3"_s, u"关键词"_s);
    edtKeyWord = new QLineEdit(Pl_Info);
    edtKeyWord->setObjectName(u"edtKeyWord"_s);
    edtKeyWord->setFixedWidth(110);
    Label1 = MakeLabel(Pl_Info, u"Label1"_s, u"等待时间"_s);
    edtWaint = new QLineEdit(Pl_Info);
    edtWaint->setObjectName(u"edtWaint"_s);
    edtWaint->setFixedWidth(40);
    UpDown1 = new QSpinBox(Pl_Info);
    UpDown1->setObjectName(u"UpDown1"_s);
    // The spin box's start value 12 is copied into edtWaint. LoadRule and FormShow later overwrite
    // the text with the rule's waiting time.
    UpDown1->setRange(0, 9999);
    UpDown1->setValue(12);
    // Only the arrows show: the number itself is in edtWaint, as with an associated up-down.
    UpDown1->setFixedWidth(18);
    edtWaint->setText(QString::number(UpDown1->value()));
    Label2 = MakeLabel(Pl_Info, u"Label2"_s, u"秒"_s);
    lblCount = MakeLabel(Pl_Info, u"lblCount"_s, QString());
    lblCount->setStyleSheet(u"color: grey;"_s);
    lblState = MakeLabel(Pl_Info, u"lblState"_s, QString());
    lblState->setStyleSheet(u"color: red;"_s);
    for (QWidget *w : {static_cast<QWidget *>(Label3), static_cast<QWidget *>(edtKeyWord),
                       static_cast<QWidget *>(Label1), static_cast<QWidget *>(edtWaint),
                       static_cast<QWidget *>(UpDown1), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(lblCount), static_cast<QWidget *>(lblState)})
        row->addWidget(w);
    Pl_Info->setFixedSize(560, 24);
}

void TRunnerFrm::ConnectHandlers()
{
    // Turns a member handler into a slot that runs it inside RunGuarded. A std::exception from any
    // button, timer or the status tick is written to the log and does not leave the handler.
    auto guarded = [this](void (TRunnerFrm::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(btnStart, &QToolButton::clicked, this, guarded(&TRunnerFrm::btnStartClick));
    connect(btnStop, &QToolButton::clicked, this, guarded(&TRunnerFrm::btnStopClick));
    connect(btnExeGl, &QToolButton::clicked, this, guarded(&TRunnerFrm::btnExeGlClick));
    connect(btnExp, &QToolButton::clicked, this, guarded(&TRunnerFrm::btnExpClick));
    connect(RzToolButton1, &QToolButton::clicked, this, guarded(&TRunnerFrm::RzToolButton1Click));
    connect(RzToolButton3, &QToolButton::clicked, this, guarded(&TRunnerFrm::RzToolButton3Click));
    connect(SpeedButton6, &QToolButton::clicked, this, guarded(&TRunnerFrm::SpeedButton6Click));
    connect(SpeedButton4, &QToolButton::clicked, this, guarded(&TRunnerFrm::SpeedButton4Click));
    connect(r1, &QAction::triggered, this, guarded(&TRunnerFrm::r1Click));
    connect(Timer1_GetMemo, &QTimer::timeout, this, guarded(&TRunnerFrm::Timer1_GetMemoTimer));
    connect(Timer1_CheckEnd, &QTimer::timeout, this, guarded(&TRunnerFrm::Timer1_CheckEndTimer));
    connect(Timer1_GetMemo2, &QTimer::timeout, this, guarded(&TRunnerFrm::Timer1_GetMemo2Timer));
    connect(Timer1_PageWaintTime, &QTimer::timeout, this, guarded(&TRunnerFrm::Timer1_PageWaintTimeTimer));
    connect(Timer1_MainFrameWork, &QTimer::timeout, this, guarded(&TRunnerFrm::Timer1_MainFrameWorkTimer));
    connect(Timer1_GetSource, &QTimer::timeout, this, guarded(&TRunnerFrm::Timer1_GetSourceTimer));
    connect(FStatusTimer, &QTimer::timeout, this, guarded(&TRunnerFrm::ShowIno));
    // The two waiting-time widgets mirror each other. textEdited fires only on typing, so setText
    // from the spin box does not loop back. Typed text that is not a number, such as an empty
    // field, leaves the spin box as it was.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int value) { edtWaint->setText(QString::number(value)); });
    connect(edtWaint, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok) {
            // Keeps valueChanged from rewriting the text being typed: typing "012" would otherwise
            // be replaced by "12" at once.
            const QSignalBlocker blocker(UpDown1);
            UpDown1->setValue(value);
        }
    });
    connect(RzToolbar1, &QToolBar::orientationChanged, this, [this] { FormResize(); });
}

// ---------------------------------------------------------------- creation and destruction

void TRunnerFrm::FormCreate()
{
    TEditor_SubBaseFrm::FormCreate();
    // The result grid is created before anything reads cdsMemo's rows; export stays off until
    // there is something to export.
    CreateResultGrid();
    btnExp->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(edtWaint), static_cast<QWidget *>(UpDown1),
                       static_cast<QWidget *>(edtKeyWord)})
        w->move(w->x(), 1);
    TPub::SetApplicationTitle(windowTitle());
    Tag = 0;
    FNeedTryWork = true;
    FIsMainForm = true;
    FChekThread = nullptr;
    FGL_RunnerFrm = nullptr;
    // A window closed earlier raised the stop-all flag for its own worker, which has gone by
    // now (closing waits for it); this window's worker must be able to run.
    StopAllWorkers() = false;
    // Each window owns its own rule store; mds points into it and is cleared in FormDestroy before
    // the store is reset.
    FRuleStore = std::make_unique<TRuleStore>();
    mds = &FRuleStore->Table();
    mdsMemo = new TPelMemoryDataSet(this);
    FGetSourceUrl.clear();
    FStartDoing = false;

    resize(width(), height() + 200);
    // Splits the taller window about evenly: with height 811 (611+200), browserHeight is
    // qRound(405.5) = 406, so the upper pane gets 405.
    const int browserHeight = qRound(height() * 2.5 / 5);
    Splitter1->setSizes({height() - browserHeight, browserHeight});
    RzPageControl1->setCurrentIndex(0);
    SetCurrentAutomationWindow(this);
    FStatusTimer->start();
}

void TRunnerFrm::FormDestroy()
{
    // The status tick stops first so it cannot read the window while it is torn down; the worker
    // is then waited for before anything it uses goes.
    FStatusTimer->stop();
    WaitForWorkerToEnd();
    // The table and its model go with the window's children, after this class is gone: their
    // last announcements must not reach it.
    disconnect(DataSource1, nullptr, this, nullptr);
    disconnect(cdsMemo, nullptr, this, nullptr);
    for (TTagTimer *timer : {Timer1_GetMemo, Timer1_CheckEnd, Timer1_GetMemo2, Timer1_PageWaintTime,
                             Timer1_MainFrameWork, Timer1_GetSource})
        timer->stop();
    FGetSourceUrl.clear();
    // The rule's proxy leaves with its window; the program's own comes back.
    if (FIsMainForm)
        ApplyProcessProxy(TProxySetting());
    // mds is cleared before the store it points into is destroyed.
    mds = nullptr;
    FRuleStore.reset();
    TEditor_SubBaseFrm::FormDestroy();
}

void TRunnerFrm::WaitForWorkerToEnd()
{
    // The worker reaches this window until its loop has ended, so it must be gone first. Its
    // calls to this window only return once a stop is requested, and its last one clears
    // FChekThread; only those calls are answered here, nothing else of a window going away.
    TChekThread *worker = FChekThread;
    if (!worker)
        return;
    worker->RequestStop();
    // Each 20 ms slice, queued calls addressed to this window are delivered, so a worker blocked
    // on one of its calls here can finish; only this window's meta-call events run, not the whole
    // event queue.
    while (!worker->wait(QDeadlineTimer(20)))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

QString TRunnerFrm::WindowClassName() const
{
    return u"TRunnerFrm"_s;
}

// ---------------------------------------------------------------- rule

void TRunnerFrm::SetParam(const QString &ID, const QString &ACap, bool CreateGrid)
{
    FID = ID;
    // With a caption, the title becomes "caption--采集规则运行"; the application title follows the
    // window title.
    if (!ACap.isEmpty())
        setWindowTitle(ACap + u"--"_s + windowTitle());
    LoadRule(CreateGrid);
    TPub::SetApplicationTitle(windowTitle());
}

void TRunnerFrm::LoadRule(bool CreateGrid)
{
    // With CreateGrid false and the table open, the rule is not read again: the address goes back
    // to the rule's address kept in the tooltip, and the rows are emptied.
    if (!CreateGrid && cdsMemo->Active()) {
        // A reused associated window: same rule, fresh rows.
        edAddress->setText(edAddress->toolTip());
        cdsMemo->EmptyDataSet();
        return;
    }
    // With no rule file or no record for FID, the window keeps whatever fields it had; nothing is
    // logged.
    if (!FRuleStore->FileExists())
        return;
    FRuleStore->Load();
    mds = &FRuleStore->Table();
    const std::optional<TRuleRecord> found = FRuleStore->Read(FID);
    if (!found)
        return;
    const TRuleRecord &rule = *found;

    Panel_Hint->setText(rule.MainInfo1);
    Panel_Hint->setVisible(!TrimText(rule.MainInfo1).isEmpty());

    edAddress->setText(rule.UrlUrl);
    edAddress->setToolTip(rule.UrlUrl);
    FURL = rule.UrlUrl;

    FIsKEY_LOGIN = rule.KeyLogin;
    FLoginPanelAction->setVisible(FIsKEY_LOGIN);
    // A rule without login counts as already logged in and already past the login click, so the
    // login steps are skipped.
    FHadLogin = !FIsKEY_LOGIN;
    FHadClickLoginPostBtn = !FIsKEY_LOGIN;
    FKey_LoginUserNameBS = rule.LoginUserNameBS;
    FKey_LoginUserName = rule.LoginUserName;
    FKey_LoginPwdBS = rule.LoginPwdBS;
    FKey_LoginPwd = rule.LoginPwd;
    FLoginPwdUnreadable = rule.LoginPwdUnreadable;
    FKey_LoginPostBS = rule.LoginPostBS;

    FIsKEY_NEEDKEY = rule.KeyNeedKey;
    // When the rule needs no keyword, the keyword, its locator and its button are cleared, and the
    // keyword field and its label are hidden.
    FKeyWord = FIsKEY_NEEDKEY ? rule.KeyKey : QString();
    FKey_BS = FIsKEY_NEEDKEY ? rule.KeyBs : QString();
    FKey_Button = FIsKEY_NEEDKEY ? rule.KeyButton : QString();
    edtKeyWord->setText(FKeyWord);
    const bool showKeyWord = !TrimText(FKeyWord).isEmpty();
    edtKeyWord->setVisible(showKeyWord);
    Label3->setVisible(showKeyWord);

    mdsMemo->SetCommaText(rule.Memo);

    FMemo_Source = rule.MemoSource;
    FMemo_ElementBS = rule.MemoElementBS;
    FMEMO_FIRSTRECBS = rule.MemoFirstRecBS;
    FMEMO_WAINTTIME = rule.MemoWaitTime;
    edtWaint->setText(FMEMO_WAINTTIME);

    FPAGE_NEEDGOPAGE = rule.PageNeedGoPage;
    FPAGE_GOPAGEBS = rule.PageGoPageBS;
    FPAGE_TYPE = rule.PageType;
    ShowLimits(rule.PageMaxPages, rule.PageMaxRecords);

    FOnlyNew = rule.PageOnlyNew;
    FMemo_WaitFor = rule.MemoWaitFor;
    FMemo_WaitForMax = rule.MemoWaitForMax;
    FRecordElements = TRecordElements{rule.MemoRecordSel, rule.MemoRecordSpan};
    QString proxyError;
    // An address that does not parse gives the default (no-proxy) setting and a log line. The
    // rule's proxy user and password are still copied onto whatever setting results.
    FProxy = ParseProxyAddress(rule.UrlProxy, proxyError).value_or(TProxySetting());
    if (!proxyError.isEmpty())
        WriteLog(u"代理服务器地址无效，不使用代理："_s + proxyError);
    FProxy.User = rule.UrlProxyUser;
    FProxy.Password = rule.UrlProxyPwd;
    // A user agent that UserAgentProblem objects to is dropped, leaving an empty string.
    FUserAgent = UserAgentProblem(rule.UrlUserAgent).isEmpty() ? rule.UrlUserAgent : QString();
    // Only the main window changes the process proxy; FormDestroy undoes it under the same
    // condition.
    if (FIsMainForm)
        ApplyProcessProxy(FProxy);
    ApplyUserAgent();
    ConnectProxyEvents();

    BuildResultTable(true);
    // Rows are ordered by the NO field through Index_1, and the cursor is put on the first row.
    cdsMemo->AddIndex(u"Index_1"_s, u"NO"_s);
    cdsMemo->SetIndexName(u"Index_1"_s);
    cdsMemo->First();
    UpdateGLButton();
}

// ---------------------------------------------------------------- showing and layout

void TRunnerFrm::FormShow()
{
    TEditor_SubBaseFrm::FormShow();
    HideBrowserPanel();
    LoadData();
    ShowIno();
    edtWaint->setText(FMEMO_WAINTTIME);
    // Allows digits only; an empty field is also accepted.
    edtWaint->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edtWaint));
    ShowBrowserPanel();
    FormResize();
}

void TRunnerFrm::resizeEvent(QResizeEvent *event)
{
    TEditor_SubBaseFrm::resizeEvent(event);
    FormResize();
}

void TRunnerFrm::FormResize()
{
    // The login panel may use the bar's width to the right of the "清空" button, minus 5. With a bar
    // 987 wide and that button at x 300 and 40 wide, the panel may be at most 642 wide; a negative
    // result becomes 0.
    const int loginWidth = RzToolbar1->width() - RzToolButton3->width() - RzToolButton3->x() - 5;
    Panel4_Login->setMaximumWidth(qMax(0, loginWidth));
    // Keeps the 560-wide info panel 5 pixels from the right edge of the tabs, level with their
    // top, and raises it above the tab bar.
    Pl_Info->move(RzPageControl1->width() - Pl_Info->width() - 5, RzPageControl1->y());
    Pl_Info->raise();
}

void TRunnerFrm::ShowLoginPanel()
{
    FLoginPanelAction->setVisible(true);
}

void TRunnerFrm::HideBrowserPanel()
{
    Panel2->setVisible(false);
}

void TRunnerFrm::ShowBrowserPanel()
{
    Panel2->setVisible(true);
}

// ---------------------------------------------------------------- log and status

void TRunnerFrm::WriteLog(const QString &Text)
{
    // An empty document is never cleared. Otherwise a log of 2000 lines or more is emptied before
    // the new line, so the log restarts at one line.
    if (mmLog->document()->isEmpty() ? false : mmLog->blockCount() >= LogLineCap)
        mmLog->clear();
    mmLog->appendPlainText(LogLineText(Text));
}

void TRunnerFrm::WriteWarning(const QString &Text)
{
    WriteLog(Text);
    // Colours only the line just written, which is the last block after WriteLog.
    QTextCursor line(mmLog->document()->lastBlock());
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    line.mergeCharFormat(red);
}

int TRunnerFrm::AppendLogLine()
{
    WriteLog(QString());
    // The line just written carries a stamp; the worker rewrites it with its progress.
    return mmLog->blockCount() - 1;
}

void TRunnerFrm::SetLogLine(int Index, const QString &Text)
{
    QTextBlock block = mmLog->document()->findBlockByNumber(Index);
    // An index beyond the log is ignored. A valid one has its whole text replaced, with a fresh
    // stamp.
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(LogLineText(Text));
}

QString TRunnerFrm::LogLineText(const QString &Text) const
{
    QString text = Text;
    // Whatever a step or an error message carries, the login password never reaches the log.
    if (!FKey_LoginPwd.isEmpty())
        text.replace(FKey_LoginPwd, u"******"_s);
    if (!FProxy.Password.isEmpty())
        text.replace(FProxy.Password, u"******"_s);
    return QDateTime::currentDateTime().toString(u"yy-MM-dd hh:mm:ss zzz"_s) + u':' + text;
}

void TRunnerFrm::ShowIno()
{
    // A hidden window skips the tick, so its labels are only as current as its last visible tick.
    if (!isVisible())
        return;
    const int rows = cdsMemo->Active() ? cdsMemo->RecordCount() : 0;
    lblCount->setText(u"当前共有["_s + QString::number(rows) + u"]个"_s
                      + (FOnlyNew ? u"，本次新[%1]个"_s.arg(FNewRecords) : QString()));
    UpdateResumeButton();
    if (FStartDoing)
        lblState->setText(u"已执行["_s + ElapsedText(FStartTime.msecsTo(QDateTime::currentDateTime())) + u"]!"_s);
    else
        lblState->setText(u"未采集!"_s);
}

void TRunnerFrm::RunGuarded(const std::function<void()> &step)
{
    // Only std::exception and its subclasses are caught and logged; anything else still
    // propagates.
    try {
        step();
    } catch (const std::exception &error) {
        ApplicationEvents1Exception(ErrorText(error));
    }
}

void TRunnerFrm::ApplicationEvents1Exception(const QString &Message)
{
    WriteLog(Message);
}

// ---------------------------------------------------------------- commands

QString TRunnerFrm::GetKeyWord()
{
    return edtKeyWord->text();
}

QPlainTextEdit *TRunnerFrm::GetmmSource()
{
    return mmSource;
}

void TRunnerFrm::btnExeGlClick()
{
    // Puts the window into the running state (start and associated-value buttons off, stop on) and
    // hands the worker an empty text.
    FStartTime = QDateTime::currentDateTime();
    FNeedGL = true;
    FStartDoing = true;
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    btnExeGl->setEnabled(false);
    HandToWorker(QString());
}

void TRunnerFrm::RzToolButton1Click()
{
    QList<TValue> args{TValue(FTestPostAddress), TValue(TestPostField)};
    TValue answer;
    // A script call that fails shows an empty message instead of an error.
    if (!JvInterpreterProgram1GetValue(u"PostData"_s, args, answer))
        answer = TValue(QString());
    TPub::MsgBox(answer.ToStr());
}

// ---------------------------------------------------------------- closing

bool TRunnerFrm::FormCloseQuery()
{
    TEditor_SubBaseFrm::FormCloseQuery();
    // Only asks the workers to stop; FormDestroy waits for this window's worker to end.
    if (FChekThread)
        FChekThread->RequestStop();
    if (FGL_RunnerFrm) {
        if (FGL_RunnerFrm->crm)
            FGL_RunnerFrm->crm->Load(u"about:blank"_s);
        // The associated window's page is blanked and its parts are given back before its worker
        // is asked to stop.
        GiveBackGLParts();
        if (FGL_RunnerFrm->FChekThread)
            FGL_RunnerFrm->FChekThread->RequestStop();
    }
    WaitSeconds(0.2);
    // Only the main window raises the stop-all flag; FormCreate of the next window lowers it
    // again.
    if (FIsMainForm)
        StopAllWorkers() = true;
    SetCurrentAutomationWindow(this);
    if (crm)
        crm->Load(u"about:blank"_s);
    if (FStartDoing) {
        btnStopClick();
        // Waits the scaled visit pause after stopping; at scale 0.5 this is 500 ms, 0.5 s.
        WaitSeconds(RunInterval(RunTimers::VisitPause) / 1000.0);
    }
    // Never refuses the close.
    return true;
}

void TRunnerFrm::closeEvent(QCloseEvent *event)
{
    TEditor_SubBaseFrm::closeEvent(event);
    // Data is saved only when the close was accepted, and an exception from saving is logged.
    if (event->isAccepted())
        RunGuarded([this] { FormClose(); });
}

void TRunnerFrm::FormClose()
{
    SaveData();
}
