/*
 * Drives one collection run in the runner window: starting it with or without a login, visiting
 * the start address by way of a blank page, following main-frame and subframe load ends, fetching
 * frame sources asynchronously, picking the whole-source ("1-") or element-source ("2-") content
 * step through a set of timers, handing the text to a worker and turning to the next page. The
 * timers share FStartDoing, FisStarGetMemo_Ending and Timer1_GetMemo2->Tag, which counts retries
 * on an empty page, and each step stops its sibling timers before it acts. ClearSourceView raises
 * FSourceGeneration, so source answers that come late for a page already left are dropped. The
 * watchdog Timer1_CheckEnd is armed again at the start, on each page turn and on each retry, and
 * it stops the run when it fires.
 */
#include "RunnerUnit.h"

#include "AutomationWindow.h"
#include "ChekThread.h"
#include "CommaList.h"
#include "DataTable.h"
#include "ElementReader.h"
#include "FieldRules.h"
#include "PageScripts.h"
#include "RunChainText.h"
#include "RunTimers.h"
#include "ScriptRunner.h"
#include "TalPubFuncUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

void Arm(TTagTimer *timer, int designMs)
{
    // The design value goes through RunInterval each time the timer is armed, so whatever
    // RunInterval applies is read at that moment.
    timer->Restart(RunInterval(designMs));
}

// "Enabled := True": a timer that already runs keeps counting.
void Enable(TTagTimer *timer)
{
    if (!timer->isActive())
        timer->start();
}

// Inserts address into the sorted list; false when it was there already.
bool AddOnce(QStringList &sorted, const QString &address)
{
    // The list must stay sorted in ascending order. With ["a","c"], adding "b" finds "c" and
    // inserts before it, giving ["a","b","c"]; adding "c" again finds an equal entry and returns
    // false.
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), address);
    if (at != sorted.end() && *at == address)
        return false;
    sorted.insert(at, address);
    return true;
}

const QString NoStartAddressText = u"这条规则没有起始网址，无法开始采集。请在编辑规则的“1.采集网址”中填写起始网址。"_s;

} // namespace

// ---------------------------------------------------------------- start, visit, stop

void TRunnerFrm::btnStartClick()
{
    // A run without an address would sit on the blank page and say nothing.
    if (TrimText(FURL).isEmpty()) {
        // Nothing else changes: no timer is armed and the buttons stay as they were.
        WriteWarning(NoStartAddressText);
        TPub::MsgErrBox(NoStartAddressText);
        return;
    }
    FStartTime = QDateTime::currentDateTime();
    FNeedGL = false;
    Timer1_GetMemo2->Tag = 0;
    // FStartDoing is set without BeginRun, so load ends do run, but TryStartGetMemo returns early
    // until SpeedButton4Click sets FHadLogin and calls BeginRun.
    if (FIsKEY_LOGIN) {
        if (FLoginPwdUnreadable) {
            // The user may still type it into the page and confirm with "已登录".
            WriteLog(LoginPasswordUnreadableText);
            TPub::MsgBox(LoginPasswordUnreadableText);
        }
        // The log and the counters are reset when the user confirms the login ("已登录").
        FStartDoing = true;
        VisitStartAddress();
        btnStart->setEnabled(false);
        btnStop->setEnabled(true);
        btnExeGl->setEnabled(false);
    } else {
        // The visit comes first and BeginRun second, which is why BeginRun arms the load guard
        // itself.
        VisitStartAddress();
        BeginRun(FURL);
        btnExeGl->setEnabled(false);
    }
    // The watchdog is armed on both paths, once the visit has been asked for.
    Arm(Timer1_CheckEnd, RunTimers::CheckEnd);
    ShowBrowserPanel();
}

void TRunnerFrm::VisitStartAddress()
{
    // The box shows the page a run is on: a new run visits its start address again, a resumed
    // one the saved page that btnResumeClick put there.
    if (!FResuming)
        edAddress->setText(FURL);
    // The base visit that follows loads whatever the address box holds at that moment.
    btnGoClick();
}

void TRunnerFrm::btnGoClick()
{
    RunGuarded([this] {
        // The run first goes to about:blank, so the visit that follows always starts from a known
        // empty page.
        if (crm)
            crm->Load(u"about:blank"_s);
        WaitSeconds(RunInterval(RunTimers::VisitPause) / 1000.0);
        // A visit asked for while a browser that is still starting has not shown the blank
        // page yet is dropped by the engine: the run would wait for a page never loaded.
        QElapsedTimer blank;
        blank.start();
        // The loop ends once the blank page is loaded and shown, once crm is gone, or after
        // BlankPageAtMost milliseconds. That limit is not passed through RunInterval.
        while (crm && (crm->MainFrameLoading() || crm->MainFrame().GetUrl() != u"about:blank"_s)
               && blank.elapsed() < RunTimers::BlankPageAtMost)
            WaitSeconds(0.05);
        // Clearing the source view here raises the generation, so source answers still coming for
        // the page before are dropped.
        FGetElememntSource.clear();
        ClearSourceView();
        TEditor_SubBaseFrm::btnGoClick();
    });
}

void TRunnerFrm::BeginRun(const QString &Address)
{
    SetCurrentAutomationWindow(this);
    FisStarGetMemo_Ending = false;
    // Rows show in the order they arrive while a run is on.
    cdsMemo->ClearIndexes();
    ClearGridSort();
    mmLog->clear();
    ClearSourceView();
    FGetSourceUrl.clear();
    // A resumed run sets FPage_Index again after btnStartClick returns, so this 1 holds only for a
    // fresh run.
    FPage_Index = 1;
    FNewRecords = 0;
    ResetRunGuard();
    // FStartDoing must be true before the load guard is armed and before any load end arrives,
    // because LoadEnd ignores everything while it is false.
    FStartDoing = true;
    // The visit has started already (the engine reports its start before the run is on).
    ArmLoadGuard();
    const QString search = FIsKEY_NEEDKEY ? u"需要，搜索关键词为："_s + GetKeyWord() + u"。"_s : u"不需要。"_s;
    const QString login = FIsKEY_LOGIN ? u"需要。"_s : u"不需要。"_s;
    WriteLog(u"开始采集，网址为："_s + Address + u"。"_s + u"是否需要搜索："_s + search + u"是否需要登录："_s + login);
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
}

void TRunnerFrm::btnStopClick()
{
    // Unlike StopRun, the button waits out the visit pause first, and this pause is also part of
    // the watchdog's stop path.
    WaitSeconds(RunInterval(RunTimers::VisitPause) / 1000.0);
    StopRun();
}

void TRunnerFrm::StopRun()
{
    for (TTagTimer *timer : {Timer1_GetMemo, Timer1_CheckEnd, Timer1_GetMemo2, Timer1_Oenscript, Timer1_PostSearch,
                             Timer1_PageWaintTime, Timer1_MainFrameWork})
        timer->stop();
    Timer1_GetMemo2->Tag = 0;
    FHandWhenSourceCame = false;
    StopLoadGuard();
    FisStarGetMemo_Ending = false;
    FStartDoing = false;
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    btnExeGl->setEnabled(true);
    FNeedGL = false;
    // Stops the associated runner and lets its events run, repeating as long as it still reports a
    // run. Its own StopRun clears its FStartDoing, so one pass is normally enough.
    while (FGL_RunnerFrm && FGL_RunnerFrm->FStartDoing) {
        FGL_RunnerFrm->btnStopClick();
        QCoreApplication::processEvents();
    }
    if (cdsMemo->Active())
        cdsMemo->First();
    WriteLog(u"已停止采集！"_s);
}

// FStartDoing is cleared before the evidence is saved, so load ends and source answers that arrive
// meanwhile do nothing. The full stop then goes through btnStopClick.
void TRunnerFrm::Timer1_CheckEndTimer()
{
    SetCurrentAutomationWindow(this);
    Timer1_CheckEnd->stop();
    Timer1_GetMemo2->stop();
    FStartDoing = false;
    WriteLog(u"超时搜索结束！TimeOut!"_s);
    SaveEvidence(u"watchdog"_s);
    if (cdsMemo->Active())
        cdsMemo->First();
    btnStopClick();
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
}

// ---------------------------------------------------------------- page loads and sources

void TRunnerFrm::LoadStart(TBrowserControl *browser, const TBrowserFrame *frame)
{
    RunGuarded([&] {
        // A main-frame start (or one with no frame given) is recorded even outside a run, so
        // GoNextPage's flag and the proxy-login answer are reset on every new page.
        if (!frame || frame->IsMain()) {
            FMainFrameLoadSinceGoNext = true;
            // A new page may ask for the proxy login once more.
            FProxyAuthAnswered = false;
        }
        if (!FStartDoing)
            return;
        SetCurrentAutomationWindow(this);
        // The load guard covers only main-frame loads, and a subframe never arms it.
        if (IsMain(browser, frame))
            ArmLoadGuard();
        QString text;
        if (browser)
            text = u"browser: "_s + browser->MainFrame().GetUrl() + u"。"_s;
        // When a frame is given its address replaces the browser's in the log text.
        if (frame)
            text = u"frame: "_s + frame->GetUrl() + u"。"_s;
        WriteLog(edAddress->text() + u": 开始加载！"_s + u'{' + text + u'}');
    });
}

void TRunnerFrm::LoadEnd(TBrowserControl *browser, const TBrowserFrame *frame, qint32 httpStatusCode)
{
    RunGuarded([&] {
        if (!FStartDoing)
            return;
        if (IsMain(browser, frame)) {
            // The main frame has ended, so the load guard for it stops before any other handling.
            FLoadGuard->stop();
            ShowPageAddress(browser);
            if (EndRunOnProxyFailure(browser))
                return;
            // While a run is resuming, the first main load end is used only to page on, and no
            // content is taken from it.
            if (ResumeAtLoadEnd(browser, httpStatusCode)) {
                FTurnFromAddress.clear();
                return;
            }
            // A page that did not load gives no source: the error page's body is no record.
            if (LogLoadFailure(browser)) {
                FTurnFromAddress.clear();
                // No source is requested for a failed page, so the content step that starts here
                // finds only what the source view already holds.
                if (!FisStarGetMemo_Ending) {
                    Enable(Timer1_MainFrameWork);
                    TryStartGetMemo();
                }
                return;
            }
            FTurnFromAddress.clear();
        }
        QString text;
        if (browser) {
            const TBrowserFrame main = browser->MainFrame();
            text = u"browser: "_s + main.GetUrl() + u"。"_s;
            // Each address is asked for once per page, because FGetSourceUrl is cleared only by
            // BeginRun and GoNextPage. The main frame's address is also checked on subframe ends,
            // so it is asked for at most once.
            if (AddOnce(FGetSourceUrl, main.GetUrl()))
                RequestFrameSource(browser, main);
        }
        if (frame && !frame->IsMain()) {
            text = u"frame: "_s + frame->GetUrl() + u"。"_s;
            if (browser && AddOnce(FGetSourceUrl, frame->GetUrl()))
                RequestFrameSource(browser, *frame);
            // Every later subframe end arms the timer again, so the content step follows the last
            // subframe to finish.
            ArmGetSourceTimer();
        }
        WriteLog(edAddress->text() + u": 加载完成！"_s + u'{' + text + u'}');
        if (IsMain(browser, frame)) {
            AutoLogin();
            // The main-frame path starts the content step itself, so the subframe timer is no
            // longer needed.
            Timer1_GetSource->stop();
            if (!FisStarGetMemo_Ending) {
                Enable(Timer1_MainFrameWork);
                TryStartGetMemo();
            }
        } else if (FHadSearch && !Timer1_GetMemo2->isActive() && !FisStarGetMemo_Ending) {
            Timer1_GetMemo2->setInterval(RunInterval(RunTimers::AfterPageLoad));
            if (FMemo_Source.contains(u"2-"_s)) {
                Timer1_GetMemo2->start();
                FisStarGetMemo_Ending = true;
            }
        }
    });
}

void TRunnerFrm::RequestFrameSource(TBrowserControl *browser, const TBrowserFrame &frame)
{
    SetCurrentAutomationWindow(this);
    // The answer comes later and carries the window, the frame's address and the source view
    // it was asked for: answers of several frames (or of a page already left) never mix.
    const QString address = frame.GetUrl();
    // The generation is captured and the pending count raised before the request, so an answer
    // that comes back immediately still finds them.
    const int generation = FSourceGeneration;
    ++FSourcePending;
    browser->GetSource(frame, this, [this, address, generation](const QString &source) {
        RunGuarded([&] {
            if (generation != FSourceGeneration)
                return;
            AppendSource(address, source);
            // The handover happens only on the last answer that is pending, and only when a step
            // asked for it. With two frames asked for, the first answer leaves one pending and
            // returns; the second brings the count to 0 and hands over once, because exchange
            // clears the flag.
            if (--FSourcePending > 0 || !std::exchange(FHandWhenSourceCame, false))
                return;
            if (FStartDoing)
                HandToWorker(TextForWorker());
        });
    });
}

bool TRunnerFrm::WaitForSourceAnswer()
{
    // The step waits only when answers are still pending and nothing has come in yet; any text
    // already present is handed over at once.
    if (FSourcePending <= 0 || !TrimText(TextForWorker()).isEmpty())
        return false;
    FHandWhenSourceCame = true;
    return true;
}

void TRunnerFrm::AppendSource(const QString &FrameUrl, const QString &Source)
{
    mmSource->appendPlainText(SourceBlock(FrameUrl, Source));
}

void TRunnerFrm::ClearSourceView()
{
    mmSource->clear();
    // Raising the generation makes the answers in RequestFrameSource, HandToWorker and
    // WaitForFound that were asked for earlier ignore themselves.
    ++FSourceGeneration;
    FSourcePending = 0;
    FHandWhenSourceCame = false;
}

void TRunnerFrm::ArmGetSourceTimer()
{
    // A subframe end on the blank page between visits does not start the content step.
    if (!edAddress->text().contains(u"about:blank"_s))
        Arm(Timer1_GetSource, RunTimers::AfterSubframe);
}

void TRunnerFrm::Timer1_GetSourceTimer()
{
    Timer1_GetSource->stop();
    // When a page wait is running, the end of that wait starts the step instead.
    if (!Timer1_PageWaintTime->isActive())
        Arm(Timer1_GetMemo, RunTimers::ElementSoon);
}

// ---------------------------------------------------------------- login

void TRunnerFrm::AutoLogin()
{
    // Filling in happens once per login: not after the user confirmed it, and not after the login
    // button was clicked.
    if (!FHadLogin && FIsKEY_LOGIN && !FHadClickLoginPostBtn)
        InputLogin();
}

void TRunnerFrm::InputLogin()
{
    if (!TrimText(FKey_LoginUserNameBS).isEmpty() && crm) {
        WriteLog(u"输入登录用户名："_s + FKey_LoginUserName + u"。"_s);
        // The "_101" and "_102" tags come back in Call_Finished_Word; only "_102" leads on to the
        // login click.
        SetOneInputValue(FKey_LoginUserNameBS, FKey_LoginUserName, u"_101"_s);
    }
    // With an unreadable password nothing is filled in, so no "_102" answer comes back and the
    // login button is never clicked by the run.
    if (!TrimText(FKey_LoginPwdBS).isEmpty() && crm && !FLoginPwdUnreadable) {
        WriteLog(u"输入登录密码：******。"_s);
        SetOneInputValue(FKey_LoginPwdBS, FKey_LoginPwd, u"_102"_s);
    }
}

void TRunnerFrm::Call_Finished_Word(const QString &Key, const QString &BaseCallType, const QString &BaseCallFunName,
                                    const QString &Data, const QString &messageText)
{
    RunGuarded([&] {
        TEditor_SubBaseFrm::Call_Finished_Word(Key, BaseCallType, BaseCallFunName, Data, messageText);
        // The password's answer arms Timer1_PostSearch with Tag 2, and that Tag marks the tick as
        // the login click rather than any other use of the timer.
        if (BaseCallFunName.contains(u"_102"_s)) {
            Timer1_PostSearch->setInterval(RunInterval(RunTimers::LoginClick));
            Timer1_PostSearch->start();
            Timer1_PostSearch->Tag = 2;
        }
    });
}

void TRunnerFrm::Timer1_PostSearchTimer()
{
    RunGuarded([this] {
        TEditor_SubBaseFrm::Timer1_PostSearchTimer();
        if (Timer1_PostSearch->Tag == 2 && !TrimText(FKey_LoginPostBS).isEmpty() && crm) {
            WriteLog(u"输入用户名和密码后开始登录！"_s);
            // This blocks the window's thread for the pause, then lets waiting events run before
            // the click.
            QThread::msleep(RunInterval(RunTimers::LoginClickPause));
            QCoreApplication::processEvents();
            ClickOneElement(FKey_LoginPostBS, u"{ClickLoginPostBtn}"_s, u"{NoneClickLoginPostBtn}"_s);
        }
    });
}

void TRunnerFrm::SpeedButton6Click()
{
    InputLogin();
}

// This is where a login run truly begins: BeginRun resets the log, the counters and the page
// number here, not in btnStartClick.
void TRunnerFrm::SpeedButton4Click()
{
    FHadLogin = true;
    FHadSearch = false;
    // The run starts where the login began, whichever page the login led to.
    BeginRun(FURL);
    if (FIsKEY_NEEDKEY) {
        InputKeyWord();
        return;
    }
    // Without a keyword step, the current page's source is asked for and the content step starts
    // at once from the source view.
    if (crm)
        RequestFrameSource(crm, crm->MainFrame());
    BeginGetMemo(QString());
}

// ---------------------------------------------------------------- content

void TRunnerFrm::TryStartGetMemo()
{
    if (!FStartDoing) {
        // Any timer that reaches this point after the run has ended stops the rest of the run as
        // well.
        StopRun();
        return;
    }
    // Login runs and keyword runs start no content step until the login is confirmed or the search
    // is done.
    if ((FIsKEY_NEEDKEY && !FHadSearch) || (FIsKEY_LOGIN && !FHadLogin))
        return;
    // When the rule names a text to wait for, that wait replaces both timers below.
    if (StartWaitFor())
        return;
    Timer1_MainFrameWork->stop();
    Timer1_GetMemo2->stop();
    Timer1_GetMemo->setInterval(RunInterval(RunTimers::ContentSoon));
    // "1-" takes the whole source soon. Otherwise "2-" fetches the element source; when neither is
    // present no timer starts and FisStarGetMemo_Ending keeps its value.
    if (FMemo_Source.contains(u"1-"_s)) {
        Timer1_GetMemo->start();
    } else {
        Timer1_GetMemo->stop();
        Timer1_GetMemo2->setInterval(RunInterval(RunTimers::ElementSoon));
        if (FMemo_Source.contains(u"2-"_s))
            Timer1_GetMemo2->start();
    }
    if (Timer1_GetMemo->isActive() || Timer1_GetMemo2->isActive())
        FisStarGetMemo_Ending = true;
}

void TRunnerFrm::Timer1_MainFrameWorkTimer()
{
    SetCurrentAutomationWindow(this);
    // This is the fallback for a load end whose content step did not start.
    Timer1_MainFrameWork->stop();
    // A fetch that is armed, or whose page wait or extraction is still on, is not started a
    // second time: the same page would be handed over twice and its records doubled.
    if (!Timer1_GetMemo->isActive() && !Timer1_GetMemo2->isActive() && !FisStarGetMemo_Ending) {
        WriteLog(u"MainFrameWorkTimer start!"_s);
        TryStartGetMemo();
    }
}

void TRunnerFrm::Timer1_GetMemoTimer()
{
    SetCurrentAutomationWindow(this);
    Timer1_MainFrameWork->stop();
    Timer1_GetMemo->stop();
    Timer1_GetMemo2->stop();
    BeginGetMemo(QString());
}

void TRunnerFrm::BeginGetMemo(const QString &Text)
{
    SetCurrentAutomationWindow(this);
    // With FNeedTryWork set, each new content step begins with the retry count at 0.
    if (FNeedTryWork)
        Timer1_GetMemo2->Tag = 0;
    // An empty Text means the source view is used; see TextForWorker.
    FSource_Tmp = Text;
    const QString wait = GetWaitSeconds();
    if (WaitsBeforeExtracting(wait)) {
        if (!FStartDoing) {
            StopRun();
            return;
        }
        // The watchdog is kept past the page wait, so a long wait set in the rule does not end the
        // run as a timeout.
        Timer1_PageWaintTime->Restart(RunInterval(WaitMilliseconds(wait)));
        KeepWatchdogPast(Timer1_PageWaintTime->interval());
        WriteLog(u"第【"_s + QString::number(FPage_Index) + u"】页提取内容前需要等待["_s + wait + u"]秒！"_s);
        return;
    }
    // Without a wait, the text goes out now, or when the last pending source answer arrives.
    if (!WaitForSourceAnswer())
        HandToWorker(TextForWorker());
}

QString TRunnerFrm::GetWaitSeconds()
{
    const QString wait = WaitSecondsOf(edtWaint->text());
    if (!wait.isEmpty())
        return wait;
    // An empty or unusable entry is replaced by 2 seconds, and that value is also written back
    // into the box.
    edtWaint->setText(u"2"_s);
    return u"2"_s;
}

QString TRunnerFrm::TextForWorker() const
{
    return FSource_Tmp.isEmpty() ? mmSource->toPlainText() : FSource_Tmp;
}

void TRunnerFrm::Timer1_PageWaintTimeTimer()
{
    SetCurrentAutomationWindow(this);
    Timer1_PageWaintTime->stop();
    // While a wait-for is on, its timeout turns into WaitForFound(false), which calls this method
    // again once the wait is over.
    if (WaitForTimedOut() || WaitForSourceAnswer())
        return;
    const QString text = TextForWorker();
    WriteLog(u"等待时间结束，开始执行下一步操作！取到的源码是："_s + text.left(200) + u"..."_s);
    if (!TrimText(text).isEmpty()) {
        HandToWorker(text);
        return;
    }
    if (!FStartDoing || EmptyRoundEndsRun())
        return;
    const int c = Timer1_GetMemo2->Tag;
    // A Tag from 0 to LastRetryAttempt schedules one more element fetch after EmptyPageRetry(c).
    // For example, Tag 0 uses EmptyPageRetry(0) and becomes 1, and each retry moves the watchdog
    // on. A negative Tag or one past the limit goes to the message below.
    if (c >= 0 && c <= RunTimers::LastRetryAttempt) {
        Arm(Timer1_GetMemo2, RunTimers::EmptyPageRetry(c));
        Timer1_GetMemo2->Tag = c + 1;
        Arm(Timer1_CheckEnd, RunTimers::CheckEnd);
    } else {
        // The text itself goes to the worker as the page, so the log shows why nothing came.
        HandToWorker(u"无法取到源码，请换IP后重试！"_s);
    }
}

void TRunnerFrm::Timer1_GetMemo2Timer()
{
    SetCurrentAutomationWindow(this);
    Timer1_MainFrameWork->stop();
    Timer1_GetMemo->stop();
    Timer1_GetMemo2->stop();
    // A failed page is loaded again instead of being read.
    if (ReloadFailedPage())
        return;
    WriteLog(u"定时提取内容..."_s);
    GetOneElementSource(FMemo_ElementBS);
}

void TRunnerFrm::GetOneElementSource(const QString &Key)
{
    FGetElememntSource.clear();
    SetCurrentAutomationWindow(this);
    // FTmp_KeyHtml holds the latest key, while the answer uses the key that was captured.
    FTmp_KeyHtml = Key;
    if (!crm)
        return;
    // The answer carries the key it was asked for, whatever other fetch has started since.
    crm->GetSource(crm->MainFrame(), this, [this, Key](const QString &source) {
        RunGuarded([&] { FindElementSource(Key, source); });
    });
}

void TRunnerFrm::FindElementSource(const QString &Key, const QString &Source)
{
    const QString element = ElementSourceOf(Key, Source);
    const int c = Timer1_GetMemo2->Tag;
    // An empty element ends the run only once the retries are used up; evidence is saved before
    // the stop.
    if (element.isEmpty() && (c < 0 || c > RunTimers::LastRetryAttempt)) {
        WriteLog(u"未能提取到元素源码！"_s + Key);
        SaveEvidence(u"element"_s);
        btnStopClick();
        return;
    }
    if (element.isEmpty() && !FStartDoing) {
        btnStopClick();
        return;
    }
    // An element that is empty while retries remain is still stored and shown, so the step that
    // follows finds an empty source and retries.
    FGetElememntSource = element;
    mmSource->setPlainText(FGetElememntSource);
    if (!Timer1_PageWaintTime->isActive())
        Arm(Timer1_GetMemo, RunTimers::ElementSoon);
}

// ---------------------------------------------------------------- worker and paging

void TRunnerFrm::HandToWorker(const QString &Text)
{
    const TFieldRules rules = ReadFieldRules(*mdsMemo, FRecordElements);
    // Without an element rule, with empty text or without a browser, the text goes to the worker
    // as it is.
    if (!rules.ElementRule || TrimText(Text).isEmpty() || !crm) {
        PassToWorker(Text);
        return;
    }
    const int generation = FSourceGeneration;
    WriteLog(u"读取页面元素记录..."_s);
    ReadPageElements(OwnWorldCall(crm->page()), this, ElementQueryJson(rules), [this, generation](const QString &answer) {
        RunGuarded([&] {
            // An answer for a page already left, or one that arrives after the run stopped, is
            // dropped.
            if (generation != FSourceGeneration || !FStartDoing)
                return;
            if (answer.isEmpty())
                WriteLog(u"读取记录时页面被替换，重试后仍未读到，本页按没有记录处理！"_s);
            PassToWorker(answer.isEmpty() ? EmptyElementAnswer() : answer);
        });
    });
}

void TRunnerFrm::PassToWorker(const QString &Text)
{
    // A handler set in OnHandOver can take the text and return true, and then the worker never
    // sees it.
    if (OnHandOver && OnHandOver(Text))
        return;
    // The worker is created on first use and kept for the rest of the window's life.
    if (!FChekThread)
        FChekThread = new TChekThread(this);
    FChekThread->HandOver(Text);
    QCoreApplication::processEvents();
}

void TRunnerFrm::GoNextPage()
{
    SetCurrentAutomationWindow(this);
    Arm(Timer1_CheckEnd, RunTimers::CheckEnd);
    // Each page starts with a fresh retry count and a watchdog armed again.
    Timer1_GetMemo2->Tag = 0;
    ClearSourceView();
    // The next page may come back under an address read before (a next link to the same
    // page): its source must be read again, or the run would wait for it forever.
    FGetSourceUrl.clear();
    // LoadStart sets this flag again, so it tells whether the turn led to any main-frame load.
    FMainFrameLoadSinceGoNext = false;
    if (crm)
        FTurnFromAddress = crm->MainFrame().GetUrl();
    FTurnReported = false;
    // The load guard is armed before the turn's code runs, so it also covers a turn that loads
    // nothing.
    ArmLoadGuard();
    RunGuarded([this] {
        // A turn written as program code goes to the interpreter; any other text is run as script
        // in the page.
        if (TScriptRunner::IsPasUnit(FPAGE_GOPAGEBS)) {
            WriteLog(u"执行代码进行跳转！"_s);
            JvInterpreterProgram1->RunPasCode(FPAGE_GOPAGEBS);
        } else {
            WriteLog(u"执行Js进行跳转！"_s);
            if (crm)
                crm->RunOwnScript(NextPageScript(FPAGE_GOPAGEBS));
        }
    });
}
