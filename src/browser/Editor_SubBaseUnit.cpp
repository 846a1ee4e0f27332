/*
 * Runs one embedded browser inside a dialog and steps a page through login, keyword entry and
 * search by injected scripts, hearing back through the page's alerts. The constructor builds the
 * widgets; FormCreate then makes the browser and the script interpreter. btnGoClick resets the
 * login and search flags and loads the address. A main-frame load end types the keyword with
 * suffix "_103". When the page alerts that a call with "_103" in its name finished,
 * Call_Finished_Word arms Timer1_PostSearch with Tag 1. A second later the timer's handler clicks
 * FKey_Button. A later HadSearch or NoneSearch alert marks the search as done, the second after
 * one more click.
 */
#include "Editor_SubBaseUnit.h"

#include "AlertProtocol.h"
#include "AutomationWindow.h"
#include "CommaList.h"
#include "DelphiFormat.h"
#include "PagePolicy.h"
#include "PageScripts.h"
#include "RegexMatch.h"
#include "SafeFile.h"
#include "TalPubFuncUnit.h"
#include "WindowPlacement.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// Makes a flat (auto-raise) tool button owned by parent; parenting does not place it, so each
// caller still adds it to a layout.
QToolButton *MakeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setAutoRaise(true);
    return button;
}

// How much of a page's text a log line repeats.
constexpr qsizetype ShownTextLength = 200;

// The timer is made stopped; each is started by a handler and stops itself in its timeout handler,
// so it fires once per start.
TTagTimer *MakeTimer(QObject *parent, const QString &name, int intervalMs)
{
    auto *timer = new TTagTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(intervalMs);
    return timer;
}

} // namespace

// Builds the widget tree only: a toolbar, then Splitter1 with Panel1 above Panel2; Panel2 holds
// the address row, Splitter (browser over developer tools) and the status bar. No browser exists
// until FormCreate calls CreateBrowser.
TEditor_SubBaseFrm::TEditor_SubBaseFrm(QWidget *parent)
    : QDialog(parent), TBaseFrm(this)
{
    setObjectName(u"Editor_SubBaseFrm"_s);
    setWindowTitle(u"Editor_SubBase"_s);
    // A QDialog has no minimise and maximise buttons unless these hints are added.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);

    RzToolbar1 = new QToolBar(this);
    RzToolbar1->setObjectName(u"RzToolbar1"_s);
    RzToolbar1->setFixedHeight(29);
    btnStart = MakeButton(RzToolbar1, u"btnStart"_s, u"返回"_s);
    RzToolbar1->addWidget(btnStart);
    formLayout->addWidget(RzToolbar1);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(u"Splitter1"_s);
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    formLayout->addWidget(Splitter1, 1);

    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setMinimumHeight(1);
    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(u"Panel2"_s);
    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(Panel2);
    Splitter1->setStretchFactor(1, 1);
    // The sizes act as weights, so Panel1 gets only a thin strip and Panel2 the rest; on first
    // show, stored sizes or ArrangeSplitters may divide it otherwise.
    Splitter1->setSizes({30, 10000});

    auto *panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->setSpacing(0);

    Panel3 = new QWidget(Panel2);
    Panel3->setObjectName(u"Panel3"_s);
    Panel3->setFixedHeight(25);
    auto *panel3Layout = new QHBoxLayout(Panel3);
    panel3Layout->setContentsMargins(2, 0, 2, 0);
    panel3Layout->setSpacing(2);
    SpeedButton1 = MakeButton(Panel3, u"SpeedButton1"_s, u"后退"_s);
    SpeedButton2 = MakeButton(Panel3, u"SpeedButton2"_s, u"前进"_s);
    btnGo = MakeButton(Panel3, u"btnGo"_s, u"访问"_s);
    SpeedButton3 = MakeButton(Panel3, u"SpeedButton3"_s, QString());
    // Hidden, yet still connected: a programmatic click loads DefaultAddress.
    SpeedButton3->setVisible(false);
    SpeedButton5 = MakeButton(Panel3, u"SpeedButton5"_s, QString());
    edAddress = new QLineEdit(Panel3);
    edAddress->setObjectName(u"edAddress"_s);
    edAddress->setText(DefaultAddress());
    // Left to right: back, forward, go, the hidden button and SpeedButton5; the address field
    // added next takes all spare width.
    for (QWidget *w : {static_cast<QWidget *>(SpeedButton1), static_cast<QWidget *>(SpeedButton2),
                       static_cast<QWidget *>(btnGo), static_cast<QWidget *>(SpeedButton3),
                       static_cast<QWidget *>(SpeedButton5)})
        panel3Layout->addWidget(w);
    panel3Layout->addWidget(edAddress, 1);
    btnDevTools = MakeButton(Panel3, u"btnDevTools"_s, u"开发者工具(F12)"_s);
    // Checkable, so its checked state can mirror the tools' visibility; OpenDevWindow and
    // CloseDevWindow set it explicitly.
    btnDevTools->setCheckable(true);
    panel3Layout->addWidget(btnDevTools);
    panel2Layout->addWidget(Panel3);

    // The browser (made by CreateBrowser) sits above the developer tools in this splitter.
    Splitter = new QSplitter(Qt::Vertical, Panel2);
    Splitter->setObjectName(u"Splitter"_s);
    Splitter->setChildrenCollapsible(false);
    panel2Layout->addWidget(Splitter, 1);

    DevTools = new QWidget(Splitter);
    DevTools->setObjectName(u"DevTools"_s);
    auto *devLayout = new QVBoxLayout(DevTools);
    devLayout->setContentsMargins(0, 0, 0, 0);
    // The view that crm->ShowDevTools fills with the developer tools of the current page.
    ChromiumDevTools1 = new QWebEngineView(DevTools);
    ChromiumDevTools1->setObjectName(u"ChromiumDevTools1"_s);
    devLayout->addWidget(ChromiumDevTools1);
    Splitter->addWidget(DevTools);
    // 218 px is also the cap OpenDevWindow applies to the tools' height.
    DevTools->resize(DevTools->width(), 218);
    DevTools->setVisible(false);

    StatusBar = new QStatusBar(Panel2);
    StatusBar->setObjectName(u"StatusBar"_s);
    StatusBar->setSizeGripEnabled(false);
    panel2Layout->addWidget(StatusBar);

    Timer1_Oenscript = MakeTimer(this, u"Timer1_Oenscript"_s, 1000);
    Timer1_PostSearch = MakeTimer(this, u"Timer1_PostSearch"_s, 1000);

    // Handlers go through virtual calls, so a derived window's handler of the same name answers.
    connect(btnGo, &QToolButton::clicked, this, [this] { btnGoClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(Timer1_Oenscript, &QTimer::timeout, this, [this] { Timer1_OenscriptTimer(); });
    connect(Timer1_PostSearch, &QTimer::timeout, this, [this] { Timer1_PostSearchTimer(); });
    // A click already flips the checkable button's state; ToggleDevWindow then sets it to match
    // the panel's visibility.
    connect(btnDevTools, &QToolButton::clicked, this, &TEditor_SubBaseFrm::ToggleDevWindow);
    auto *devToolsKey = new QShortcut(QKeySequence(Qt::Key_F12), this);
    // F12 answers anywhere in this window, not only when the button has focus.
    devToolsKey->setContext(Qt::WindowShortcut);
    connect(devToolsKey, &QShortcut::activated, this, &TEditor_SubBaseFrm::ToggleDevWindow);
}

TEditor_SubBaseFrm::~TEditor_SubBaseFrm()
{
    DestroyForm();
}

// ---------------------------------------------------------------- creation and destruction

void TEditor_SubBaseFrm::FormCreate()
{
    // The base's creation runs first; the flags below then start each window at no login, no
    // search and post-search on.
    TBaseFrm::FormCreate();
    FNeedAutoOpenDevWindow = false;
    CreateBrowser();
    FIsKEY_NEEDKEY = false;
    FHadSearch = false;
    FNeedPostSearch = true;
    FIsKEY_LOGIN = false;
    FHadLogin = false;
    FHadClickLoginPostBtn = false;

    // The interpreter is owned here and handed to the script host base. Each call first makes this
    // window the current automation window, so automation calls made by the script reach it.
    JvInterpreterProgram1 = std::make_unique<TScriptRunner>(this);
    SetRunner(JvInterpreterProgram1.get());
    JvInterpreterProgram1->OnBeforeCall = [this] { SetCurrentAutomationWindow(this); };
    JvInterpreterProgram1->OnCallFailed = [this](const QString &routine, const TScriptError &error) {
        // A failed script routine is reported in a message box, its name and error put in through
        // Delphi-style %s placeholders.
        ShowFormatMessage(u"Call to function %s failed: %s"_s, {routine, error.Text()});
    };
}

void TEditor_SubBaseFrm::FormDestroy()
{
    // The runner calls the script's "done" while the interpreter still exists.
    SetRunner(nullptr);
    JvInterpreterProgram1.reset();
    // The base's teardown runs only after the interpreter is gone.
    TBaseFrm::FormDestroy();
}

void TEditor_SubBaseFrm::CreateBrowser()
{
    // A second call replaces the browser: the old one is hidden at once and deleted by the event
    // loop later, so it may still emit events until then.
    if (crm) {
        crm->hide();
        crm->deleteLater();
    }
    // Made under Panel2, then moved into Splitter by insertWidget; index 0 keeps it above the
    // developer tools and stretch 1 gives it the spare height.
    crm = new TBrowserControl(Panel2);
    crm->setObjectName(u"crm"_s);
    Splitter->insertWidget(0, crm);
    Splitter->setStretchFactor(0, 1);
    connect(crm, &TBrowserControl::BeforeContextMenu, this, &TEditor_SubBaseFrm::crmBeforeContextMenu);
    connect(crm, &TBrowserControl::ContextMenuCommand, this, &TEditor_SubBaseFrm::crmContextMenuCommand);
    connect(crm, &TBrowserControl::JsDialog, this, &TEditor_SubBaseFrm::crmJsdialog);
    connect(crm, &TBrowserControl::LoadEnd, this, &TEditor_SubBaseFrm::crmLoadEnd);
    connect(crm, &TBrowserControl::LoadStart, this, &TEditor_SubBaseFrm::crmLoadStart);
    connect(crm, &TBrowserControl::BeforePopup, this, &TEditor_SubBaseFrm::crmBeforePopup);
    connect(crm, &TBrowserControl::RendererGone, this, &TEditor_SubBaseFrm::crmRendererGone);
}

void TEditor_SubBaseFrm::FormShow()
{
    // Each time the window is shown by the program, the application's title follows this window's
    // title.
    TPub::SetApplicationTitle(windowTitle());
}

bool TEditor_SubBaseFrm::FormCloseQuery()
{
    // The browser runs in its own processes here, so nothing needs unloading first.
    return true;
}

void TEditor_SubBaseFrm::showEvent(QShowEvent *event)
{
    // Placement runs once, before the base shows the window, so it appears at its stored place and
    // size, PageWindowSize being the fallback.
    if (!FPlaced) {
        FPlaced = true;
        RestoreWindowPlacement(this, FormName(), PageWindowSize(this));
        if (!RestoreSplitterSizes(Splitter1, PlacementName()))
            ArrangeSplitters();
    }
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system (restoring from the taskbar, say), so FormShow
    // runs only for shows the program asked for.
    if (!event->spontaneous())
        FormShow();
}

void TEditor_SubBaseFrm::hideEvent(QHideEvent *event)
{
    // Minimising hides spontaneously and saves nothing; only a hide the program asked for stores
    // the window's placement and Splitter1's division.
    if (FPlaced && !event->spontaneous()) {
        SaveWindowPlacement(this, FormName());
        SaveSplitterSizes(Splitter1, PlacementName());
    }
    QDialog::hideEvent(event);
}

void TEditor_SubBaseFrm::ArrangeSplitters()
{
}

QString TEditor_SubBaseFrm::PlacementName() const
{
    return FormName();
}

int TEditor_SubBaseFrm::PageHeight() const
{
    return crm && crm->isVisible() ? crm->height() : 0;
}

void TEditor_SubBaseFrm::closeEvent(QCloseEvent *event)
{
    // A derived window's FormCloseQuery returning false keeps the window open.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TEditor_SubBaseFrm::keyPressEvent(QKeyEvent *event)
{
    // A window of this kind closes by its own commands only, never by Escape.
    if (event->key() == Qt::Key_Escape) {
        // Accepting here keeps QDialog from rejecting, and so closing, the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- virtual operations

QString TEditor_SubBaseFrm::GetKeyWord()
{
    // Derived windows may override it to supply the keyword InputKeyWord types.
    return FKeyWord;
}

// Empty here, so every log line of this class goes nowhere unless a derived window overrides it.
void TEditor_SubBaseFrm::WriteLog(const QString &)
{
}

void TEditor_SubBaseFrm::Call_Finished_Word(const QString &, const QString &, const QString &BaseCallFunName,
                                            const QString &, const QString &)
{
    // "_103" is the suffix InputKeyWord hands SetOneInputValue; only such a finished call
    // schedules the search, one second on.
    if (BaseCallFunName.contains(u"_103"_s)) {
        Timer1_PostSearch->setInterval(1000);
        Timer1_PostSearch->start();
        // Setting Tag after start is fine: the timeout can only run once control is back in the
        // event loop.
        Timer1_PostSearch->Tag = 1;
    }
}

// Hooks for derived windows; they do nothing here. In Jsdialog, suppressMessage and
// CancelDefaultEvent are bound to the event's SuppressMessage and Handled.
void TEditor_SubBaseFrm::Jsdialog(TBrowserControl *, const QUrl &, TJsDialogType, const QString &, const QString &,
                                  bool &, bool &, bool &)
{
}

void TEditor_SubBaseFrm::LoadEnd(TBrowserControl *, const TBrowserFrame *, qint32)
{
}

void TEditor_SubBaseFrm::LoadStart(TBrowserControl *, const TBrowserFrame *)
{
}

bool TEditor_SubBaseFrm::JvInterpreterProgram1GetValue(const QString &Identifier, QList<TValue> &Args, TValue &Value)
{
    // Names the script host base knows are answered first, so a name here never shadows one of the
    // base's.
    if (TBaseScriptHost::GetValue(Identifier, Args, Value))
        return true;
    // Names match case-insensitively: "executejscript" reaches ExecuteJScript.
    auto is = [&Identifier](QStringView name) { return Identifier.compare(name, Qt::CaseInsensitive) == 0; };
    auto arg = [&](int i) {
        // Too few arguments raise a script runtime error that names the identifier.
        if (i >= Args.size())
            ScriptErrors::Runtime(0, 0, u"not enough actual parameters for '"_s + Identifier + u"'"_s);
        return Args[i].ToStr();
    };
    if (is(u"ExecuteJScript")) {
        ExecuteJScript(arg(0));
        Value = TValue();
    } else if (is(u"GetHtmlSource")) {
        Value = TValue(FGetElememntSource);
    } else if (is(u"GetHtmlSource_Cur")) {
        Value = TValue(FGetElememntSource_Cur);
    } else if (is(u"ClickOneElement")) {
        ClickOneElement(arg(0), QString(), QString());
        Value = TValue();
    } else {
        // False lets the interpreter treat the identifier as unknown.
        return false;
    }
    return true;
}

bool TEditor_SubBaseFrm::JvInterpreterProgram1SetValue(const QString &Identifier, const TValue &Value)
{
    return TBaseScriptHost::SetValue(Identifier, Value);
}

bool TEditor_SubBaseFrm::GetValue(const QString &name, QList<TValue> &args, TValue &result)
{
    // Routed through the virtual method, so a derived window's override answers the interpreter.
    return JvInterpreterProgram1GetValue(name, args, result);
}

bool TEditor_SubBaseFrm::SetValue(const QString &name, const TValue &value)
{
    return JvInterpreterProgram1SetValue(name, value);
}

QString TEditor_SubBaseFrm::WindowClassName() const
{
    // Taken from the meta-object, so a derived class that declares Q_OBJECT reports its own name.
    return QString::fromLatin1(metaObject()->className());
}

void TEditor_SubBaseFrm::SetParam(const QString &, const QString &URL)
{
    edAddress->setText(URL);
    if (!TrimText(URL).isEmpty())
        btnGo->click();
}

QPlainTextEdit *TEditor_SubBaseFrm::GetmmSource()
{
    // Null here; a derived window returning a memo gets the page source written into it by
    // ExecuteJScript.
    return nullptr;
}

// ---------------------------------------------------------------- operations

bool TEditor_SubBaseFrm::IsMain(TBrowserControl *b, const TBrowserFrame *f) const
{
    // An event from a replaced browser still waiting for deletion, or from a subframe, is not
    // main; a null frame counts as main.
    return b && crm && b->GetIdentifier() == crm->GetIdentifier() && (!f || f->IsMain());
}

void TEditor_SubBaseFrm::ExecuteJScript(const QString &S)
{
    SetCurrentAutomationWindow(this);
    QString code = S;
    // A {ZZB}…{/ZZB} block is swapped for the first match of its pattern in the stored page
    // source; if the pattern fails to compile or finds nothing, only a log line is written and no
    // code runs.
    if (code.contains(u"{ZZB}"_s)) {
        const QString expr = TPub::GetDeliPri(TPub::GetDeliBack(code, u"{ZZB}"_s), u"{/ZZB}"_s);
        const QString page = QString::number(FPage_Index);
        const TRegexMatch match = FirstRegexMatch(expr, FGetElememntSource);
        if (!match.Error.isEmpty()) {
            // A pattern that does not compile runs nothing, like one that finds nothing.
            WriteLog(u"第【"_s + page + u"】页在执行正则表达式["_s + expr + u"]时出错："_s + match.Error
                     + u"，不能继续！"_s);
            return;
        }
        if (!match.Matched) {
            WriteLog(u"第【"_s + page + u"】页在执行正则表达式["_s + expr + u"]时没有找到匹配的值，不能继续！"_s);
            return;
        }
        WriteLog(u"第【"_s + page + u"】页在执行正则表达式["_s + expr + u"]时找到匹配的值["_s + match.Value + u"]！"_s);
        if (QPlainTextEdit *memo = GetmmSource())
            memo->setPlainText(FGetElememntSource);
        // Every copy of that exact block is replaced, matched without regard to case.
        code.replace(u"{ZZB}"_s + expr + u"{/ZZB}"_s, match.Value, Qt::CaseInsensitive);
    }
    // {Page_Index} becomes the page number: with FPage_Index 2, "go({Page_Index})" becomes
    // "go(2)".
    code.replace(u"{Page_Index}"_s, QString::number(FPage_Index), Qt::CaseInsensitive);
    if (crm)
        crm->RunUserCode(UserCodeScript(code));
}

void TEditor_SubBaseFrm::SetOneInputValue(const QString &Key, const QString &Value, const QString &Suffix)
{
    // InputKeyWord passes "_103" here, the text Call_Finished_Word looks for in a finished call's
    // function name.
    WriteLog(u"before "_s + u"SetOneInputValue"_s + Suffix);
    if (crm)
        crm->RunOwnScript(SetInputScript(Key, Value, Suffix));
}

void TEditor_SubBaseFrm::SearchPost(const QString &Key)
{
    if (!FNeedPostSearch)
        return;
    // Cleared before the click, so only the HadSearch or NoneSearch alert that follows sets it
    // again.
    FHadSearch = false;
    // Events keep being processed during the wait, so loads and alerts may be handled, and
    // re-enter this window, before the click runs.
    WaitSeconds(1.5);
    if (crm)
        crm->RunOwnScript(SearchClickScript(Key));
    WriteLog(u"输入关键词后开始搜索！"_s);
}

void TEditor_SubBaseFrm::ClickOneElement(const QString &Key, const QString &DoneMarker, const QString &FailMarker)
{
    // The element key is kept; both markers are passed into the click script, and empty markers
    // are given from the interpreter and the NoneSearch retry.
    FTmp_ClickOneEmementHtml = Key;
    if (crm)
        crm->RunOwnScript(ClickElementScript(Key, DoneMarker, FailMarker));
}

void TEditor_SubBaseFrm::InputKeyWord()
{
    // Types only once logged in, before a search, and when a keyword is wanted. With FIsKEY_LOGIN
    // false, btnGoClick already sets FHadLogin, so the first main-frame load end types it.
    if (!FHadLogin || FHadSearch || !FIsKEY_NEEDKEY)
        return;
    if (TrimText(FKey_BS).isEmpty() || !crm)
        return;
    SetOneInputValue(FKey_BS, GetKeyWord(), u"_103"_s);
    WriteLog(u"输入关键词："_s + GetKeyWord() + u"。"_s);
}

int TEditor_SubBaseFrm::WaitRounds(double Seconds)
{
    // Zero or negative seconds still yield one round, since round 0 already reaches the limit.
    int rounds = 0;
    for (int round = 0;; ++round) {
        ++rounds;
        if (round >= Seconds * 100)
            break;
    }
    return rounds;
}

void TEditor_SubBaseFrm::WaitSeconds(double Seconds)
{
    const int rounds = WaitRounds(Seconds);
    // Each round processes pending events and then sleeps 10 ms, so the wait lasts at least rounds
    // × 10 ms and the window stays responsive.
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

void TEditor_SubBaseFrm::OpenDevWindow(const QPoint &Point)
{
    DevTools->setVisible(true);
    btnDevTools->setChecked(true);
    // The tools take at most a third of the height: the page stays what the user looks at.
    const int toolsHeight = qMin(218, Splitter->height() / 3);
    // With a 900 px splitter the tools get min(218, 300) = 218 and the page 682; at 300 px they
    // get 100 and the page 200. qMax keeps the page at least 1 px.
    Splitter->setSizes({qMax(1, Splitter->height() - toolsHeight), toolsHeight});
    if (crm)
        crm->ShowDevTools(ChromiumDevTools1, Point);
}

void TEditor_SubBaseFrm::CloseDevWindow()
{
    // Hidden before the browser closes its tools; the button is unchecked last.
    DevTools->setVisible(false);
    if (crm)
        crm->CloseDevTools();
    btnDevTools->setChecked(false);
}

void TEditor_SubBaseFrm::ToggleDevWindow()
{
    if (DevTools->isVisible())
        CloseDevWindow();
    else
        OpenDevWindow(FmousePoint);
}

void TEditor_SubBaseFrm::ShowFormatMessage(const QString &Pattern, const QList<QVariant> &Args)
{
    QString text;
    try {
        // A pattern and arguments that do not fit show the formatter's error text rather than
        // throwing out of here.
        text = DelphiFormat(Pattern, Args);
    } catch (const TFormatError &error) {
        text = error.Message();
    }
    TPub::MsgBox(text);
}

// ---------------------------------------------------------------- handlers

void TEditor_SubBaseFrm::btnGoClick()
{
    // With no login required, both login flags start true; with one required, both stay false
    // until the login steps set them. Each visit allows a new search.
    FHadLogin = !FIsKEY_LOGIN;
    FHadClickLoginPostBtn = !FIsKEY_LOGIN;
    FHadSearch = false;
    if (crm)
        crm->Load(edAddress->text());
}

void TEditor_SubBaseFrm::SpeedButton1Click()
{
    if (crm)
        crm->GoBack();
}

void TEditor_SubBaseFrm::SpeedButton2Click()
{
    if (crm)
        crm->GoForward();
}

void TEditor_SubBaseFrm::SpeedButton3Click()
{
    if (crm)
        crm->Load(DefaultAddress());
}

void TEditor_SubBaseFrm::edAddressKeyPress()
{
}

// Started by crmContextMenuCommand. It stops itself, lets the closing of the tools finish, then
// opens them at the point that command stored.
void TEditor_SubBaseFrm::Timer1_OenscriptTimer()
{
    Timer1_Oenscript->stop();
    QCoreApplication::processEvents();
    OpenDevWindow(FmousePoint);
}

void TEditor_SubBaseFrm::Timer1_PostSearchTimer()
{
    Timer1_PostSearch->stop();
    // Only Tag 1, set by Call_Finished_Word, searches; any other tag just stops the timer.
    if (Timer1_PostSearch->Tag == 1)
        SearchPost(FKey_Button);
}

// ---------------------------------------------------------------- browser events

void TEditor_SubBaseFrm::crmLoadStart(TBrowserControl *browser, const TBrowserFrame &frame)
{
    LoadStart(browser, &frame);
}

void TEditor_SubBaseFrm::crmLoadEnd(TBrowserControl *browser, const TBrowserFrame &frame, int httpStatusCode)
{
    // Both actions concern only the main frame of the current browser; the tools open before the
    // keyword is typed. The hook below hears every frame.
    if (IsMain(browser, &frame) && FNeedAutoOpenDevWindow)
        OpenDevWindow(FmousePoint);
    if (IsMain(browser, &frame))
        InputKeyWord();
    LoadEnd(browser, &frame, httpStatusCode);
}

void TEditor_SubBaseFrm::crmJsdialog(TBrowserControl *browser, TJsDialogEvent &event)
{
    // Garner's own scripts run in the main frame; a frame of another origin (an advertising
    // frame, say) raises a plain alert whatever it holds, and the window never hears it.
    if (event.DialogType == TJsDialogType::Prompt)
        WriteLog(u"网页的输入框（prompt）已自动以空白回答："_s + event.MessageText.left(ShownTextLength));
    // A prompt is logged even from a foreign frame, before that frame's alert is dropped.
    if (event.ForeignOrigin)
        return;
    // Only trusted alerts are read for markers; an untrusted one keeps SuppressMessage as it came.
    if (event.Trusted)
        event.SuppressMessage = HandleFormMarkers(event.MessageText);
    bool cancel = false; // nobody reads it
    // True only for the length of the Jsdialog call, which is when JsDialogTrusted can see it.
    FJsDialogTrusted = event.Trusted;
    Jsdialog(browser, event.OriginUrl, event.DialogType, event.MessageText, event.DefaultPromptText,
             event.SuppressMessage, cancel, event.Handled);
    FJsDialogTrusted = false;
    // The event leaves with Handled false whatever Jsdialog set.
    event.Handled = false;
}

bool TEditor_SubBaseFrm::HandleFormMarkers(const QString &message)
{
    // A getinfo page is written yet still shown; call messages and the two search markers are
    // suppressed.
    switch (FindFormMarker(message)) {
    case TFormMarker::GetInfo:
        WriteGetInfoPage(message);
        return false;
    case TFormMarker::CallMessage:
        HandleCallMessage(message);
        return true;
    case TFormMarker::HadSearch:
        FHadSearch = true;
        WriteLog(u"成功点击搜索按钮！已为下一步提取数据准备好！"_s);
        return true;
    case TFormMarker::NoneSearch:
        // No search was found to have happened, yet the flag is set, so InputKeyWord types nothing
        // more; the search button is clicked once more.
        FHadSearch = true;
        WriteLog(u"尝试再次点击搜索按钮！"_s);
        ClickOneElement(FKey_Button, QString(), QString());
        return true;
    case TFormMarker::None:
        break;
    }
    return false;
}

void TEditor_SubBaseFrm::WriteGetInfoPage(const QString &message)
{
    const std::optional<QByteArray> bytes = GetInfoFileBytes(message);
    // Pages above GetInfoMaxBytes are skipped; the limit is logged in whole MB by integer
    // division, e.g. 5,242,880 bytes as 5.
    if (!bytes) {
        WriteLog(u"getinfo页面超过%1 MB，没有写入！"_s.arg(GetInfoMaxBytes / (1024 * 1024)));
        return;
    }
    // A failed write is logged, not passed on to the alert handling.
    try {
        WriteFileAtomically(GetInfoFilePath(), *bytes);
        WriteLog(u"getinfo页面已写入："_s + QDir::toNativeSeparators(GetInfoFilePath()));
    } catch (const TFileError &error) {
        WriteLog(QString::fromUtf8(error.what()));
    }
}

void TEditor_SubBaseFrm::HandleCallMessage(const QString &message)
{
    const TCallMessage call = ParseCallMessage(message);
    if (call.Finished) {
        WriteLog(call.FunName + u"_Call Finished!"_s);
        // The full alert text is passed on as well, for derived windows.
        Call_Finished_Word(call.Key, call.CallType, call.FunName, call.Data, message);
    } else if (call.Request) {
        const qsizetype position = CallKeyPosition(call);
        // Only a positive key position is answered; the reply script is run in the page and also
        // logged.
        if (position > 0) {
            const QString reply = ResultReplyScript(call.FunName, position);
            if (reply.isEmpty()) {
                WriteLog(u"调用消息的函数名不是合法的标识符，没有回复："_s + call.FunName.left(ShownTextLength));
                return;
            }
            if (crm)
                crm->ExecuteJavaScript(reply);
            WriteLog(reply);
        }
    }
}

void TEditor_SubBaseFrm::crmBeforePopup(TBrowserControl *, const QUrl &targetUrl)
{
    // Loading is what the user's typing does, which no rule of the page's own applies to.
    if (!IsPopupAddressAllowed(targetUrl)) {
        WriteLog(u"弹出窗口的地址不是http、https或about:blank，没有打开："_s
                 + targetUrl.toDisplayString().left(ShownTextLength));
        return;
    }
    // A popup opens in this same browser instead of a new window.
    if (crm)
        crm->Load(targetUrl.toString());
}

void TEditor_SubBaseFrm::crmRendererGone(TBrowserControl *browser, const QString &reason)
{
    // Only logged: the page is not reloaded, and the address is cut to 200 characters.
    WriteLog(u"页面进程已退出："_s + reason + u"，地址："_s + browser->url().toString().left(ShownTextLength));
}

void TEditor_SubBaseFrm::crmBeforeContextMenu(TBrowserControl *, TContextMenuModel &model)
{
    // The engine's menu has its own order, so the items are found by what they do.
    model.SetLabelOf(QWebEnginePage::Back, u"后退"_s);
    model.SetLabelOf(QWebEnginePage::Forward, u"前进"_s);
    model.SetLabelOf(QWebEnginePage::ViewSource, u"查看源码"_s);
    model.AddSeparator();
    // Appended after a separator; crmContextMenuCommand answers its id.
    model.AddItem(FindElementCommand, u"查找元素"_s);
}

void TEditor_SubBaseFrm::crmContextMenuCommand(TBrowserControl *, int commandId, const QPoint &point)
{
    // The engine's own items are handled by the engine; only find-element is handled here.
    if (commandId != FindElementCommand)
        return;
    CloseDevWindow();
    QCoreApplication::processEvents();
    FmousePoint = point;
    // The timer opens the tools at the stored point about a second later; the events and the 500
    // ms pause around it let the menu and the closing tools go first.
    Timer1_Oenscript->start();
    QCoreApplication::processEvents();
    QThread::msleep(500);
    QCoreApplication::processEvents();
}
