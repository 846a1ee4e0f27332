// Waiting for the page instead of the clock: a rule may name a text or element identifier
// ("等待出现"). The content step then starts as soon as the page shows it, and at the latest
// when the wait's own bound is over ("最多等待"), whatever the fixed waiting time is: that one
// is not waited at all, so a waiting time of 0 cannot end the wait before the first check. The page is asked
// every PollMs; the source is fetched again once it shows the text, since the one taken at
// the load end may predate what a script filled in.
#include "RunnerUnit.h"

#include "PageScripts.h"
#include "RunChainText.h"
#include "CommaList.h"
#include "RunLimit.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

using namespace Qt::StringLiterals;

namespace {

// Often enough that a ready page waits little, rarely enough to cost the page nothing; the
// check runs in the page's process, in a world of its own.
constexpr int PollMs = 100;

} // namespace

bool TRunnerFrm::StartWaitFor()
{
    if (TrimText(FMemo_WaitFor).isEmpty() || !crm)
        return false;
    Timer1_MainFrameWork->stop();
    Timer1_GetMemo->stop();
    Timer1_GetMemo2->stop();
    FisStarGetMemo_Ending = true;
    if (FNeedTryWork)
        Timer1_GetMemo2->Tag = 0;
    FSource_Tmp.clear();
    if (!FWaitForPoll) {
        FWaitForPoll = new QTimer(this);
        FWaitForPoll->setObjectName(u"FWaitForPoll"_s);
        FWaitForPoll->setInterval(PollMs);
        connect(FWaitForPoll, &QTimer::timeout, this, [this] { RunGuarded([this] { PollWaitFor(); }); });
    }
    const int bound = WaitForMaxSeconds(FMemo_WaitForMax);
    ++FWaitForGeneration;
    FWaitForActive = true;
    Timer1_PageWaintTime->Restart(RunInterval(bound * 1000));
    KeepWatchdogPast(Timer1_PageWaintTime->interval());
    WriteLog(u"第【%1】页等待出现[%2]，最多等待[%3]秒！"_s.arg(FPage_Index).arg(FMemo_WaitFor).arg(bound));
    FWaitForPoll->start();
    PollWaitFor();
    return true;
}

void TRunnerFrm::PollWaitFor()
{
    if (!FWaitForActive || !FStartDoing || !crm) {
        FWaitForPoll->stop();
        FWaitForActive = false;
        return;
    }
    const int generation = FWaitForGeneration;
    QPointer<TRunnerFrm> self(this);
    crm->page()->runJavaScript(PageShowsScript(FMemo_WaitFor), QWebEngineScript::ApplicationWorld,
                               [self, generation](const QVariant &shown) {
                                   if (!self || !self->FWaitForActive || generation != self->FWaitForGeneration
                                       || !shown.toBool())
                                       return;
                                   self->RunGuarded([&] { self->WaitForFound(true); });
                               });
}

bool TRunnerFrm::WaitForTimedOut()
{
    if (!FWaitForActive)
        return false;
    WaitForFound(false);
    return true;
}

void TRunnerFrm::WaitForFound(bool found)
{
    FWaitForActive = false;
    ++FWaitForGeneration;
    FWaitForPoll->stop();
    Timer1_PageWaintTime->stop();
    if (!FStartDoing)
        return;
    WriteLog(found ? u"页面已出现[%1]，开始提取内容！"_s.arg(FMemo_WaitFor)
                   : u"等待时间结束，页面仍未出现[%1]！"_s.arg(FMemo_WaitFor));
    if (!crm) {
        Timer1_PageWaintTimeTimer();
        return;
    }
    const TBrowserFrame main = crm->MainFrame();
    const int generation = FSourceGeneration;
    crm->GetSource(main, this, [this, generation, address = main.GetUrl()](const QString &source) {
        RunGuarded([&] {
            if (generation != FSourceGeneration || !FStartDoing)
                return;
            if (FMemo_Source.contains(u"2-"_s)) {
                FGetElememntSource = ElementSourceOf(FMemo_ElementBS, source);
                mmSource->setPlainText(FGetElememntSource);
            } else {
                mmSource->setPlainText(ReplaceSourceBlock(mmSource->toPlainText(), address, source));
            }
            // From here on the content step is the one the waiting time ends in.
            Timer1_PageWaintTimeTimer();
        });
    });
}
