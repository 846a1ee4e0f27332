// Pages that do not come. The run chain goes on from load ends and markers only, so a page
// that fails to load, never finishes loading, or a page turn that stays where it was would
// leave a run waiting for nothing: each is told here, logged with its reason, and the run
// then goes on as after an empty page (garner-tool ends on these lines).

#include "RunnerUnit.h"

#include "RunTimers.h"

#include <QLineEdit>
#include <QTimer>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A page may open a window only this soon after one of Garner's own clicks (a next link
// with target="_blank"); it is the engine's reaction time, not a run interval.
constexpr int PopupAfterOwnScriptMs = 2000;

bool SameDocument(const QString &a, const QString &b)
{
    return QUrl(a).adjusted(QUrl::RemoveFragment) == QUrl(b).adjusted(QUrl::RemoveFragment);
}

QString Seconds(int ms)
{
    return QString::number(ms / 1000);
}

} // namespace

void TRunnerFrm::BuildLoadGuard()
{
    FLoadGuard = new QTimer(this);
    FLoadGuard->setObjectName(u"FLoadGuard"_s);
    FLoadGuard->setSingleShot(true);
    FAnswerWait = new QTimer(this);
    FAnswerWait->setObjectName(u"FAnswerWait"_s);
    FAnswerWait->setSingleShot(true);
    connect(FLoadGuard, &QTimer::timeout, this, [this] { RunGuarded([this] { LoadGuardTimer(); }); });
    connect(FAnswerWait, &QTimer::timeout, this, [this] {
        RunGuarded([this] {
            ++FAnswerGeneration;
            if (!FStartDoing || !crm)
                return;
            WriteLog(u"页面脚本无响应："_s + Seconds(RunTimers::PageAnswer)
                     + u"秒内没有执行采集脚本，已停止加载："_s + crm->MainFrame().GetUrl());
            crm->StopLoading();
        });
    });
}

void TRunnerFrm::ArmLoadGuard()
{
    FAnswerWait->stop();
    ++FAnswerGeneration;
    // A failed load is a verdict on the page, not a pace: a quickened run still gives a page
    // the seconds a slow first start of the browser takes before it counts as failed.
    FLoadGuard->start(qMax(RunInterval(RunTimers::PageLoad), RunTimers::PageLoadAtLeast));
}

void TRunnerFrm::StopLoadGuard()
{
    FLoadGuard->stop();
    FAnswerWait->stop();
    ++FAnswerGeneration;
    FTurnFromAddress.clear();
    FTurnReported = false;
}

void TRunnerFrm::LoadGuardTimer()
{
    if (!FStartDoing || !crm)
        return;
    // A page stuck in a script of its own runs none of ours: the question is never answered.
    const int generation = ++FAnswerGeneration;
    FAnswerWait->start(RunTimers::PageAnswer);
    crm->AskResponsive(this, [this, generation] {
        if (generation != FAnswerGeneration)
            return;
        FAnswerWait->stop();
        RunGuarded([this] { PageAnsweredAfterGuard(); });
    });
}

void TRunnerFrm::PageAnsweredAfterGuard()
{
    if (!FStartDoing || !crm)
        return;
    const QString address = crm->MainFrame().GetUrl();
    if (crm->MainFrameLoading()) {
        WriteLog(u"页面 "_s + Seconds(RunTimers::PageLoad) + u" 秒未加载完成，已停止加载："_s + address);
        crm->StopLoading();
        return;
    }
    // A turn the next-page script did not report is the watchdog's: nothing was clicked.
    if (FTurnFromAddress.isEmpty() || !FTurnReported)
        return;
    if (SameDocument(address, FTurnFromAddress))
        WriteLog(u"下一页地址与当前页相同，页面没有重新加载："_s + address);
    else
        WriteLog(u"页面 "_s + Seconds(RunTimers::PageLoad) + u" 秒未加载完成，下一页没有加载："_s + address);
    FTurnFromAddress.clear();
}

bool TRunnerFrm::LogLoadFailure(TBrowserControl *browser)
{
    const std::optional<TLoadFailure> &failure = browser->MainFrameLoadFailure();
    if (!failure)
        return false;
    const QString address = browser->MainFrame().GetUrl();
    WriteLog(u"页面加载失败："_s + failure->Reason + u"，地址："_s + address);
    if (address != FFailedAddress) {
        FFailedAddress = address;
        FReloads = 0;
    }
    return true;
}

void TRunnerFrm::ShowPageAddress(TBrowserControl *browser)
{
    // The blank page between visits is no page of the run; the box must keep the address the
    // visit that follows it loads.
    const QUrl shown(browser->MainFrame().GetUrl());
    if (shown.isEmpty() || shown.scheme() == u"about"_s || shown == QUrl(edAddress->text().trimmed()))
        return;
    edAddress->setText(shown.toString());
}

bool TRunnerFrm::ReloadFailedPage()
{
    // The retry of an empty page would read the engine's error page again and again: a page
    // that could not be had is asked for again instead.
    if (!FStartDoing || !crm || !crm->MainFrameLoadFailure() || FFailedAddress.isEmpty())
        return false;
    ++FReloads;
    WriteLog(u"第%1次重新加载：%2"_s.arg(FReloads).arg(FFailedAddress));
    ClearSourceView();
    FGetSourceUrl.clear();
    // The load's end starts the content step again, as the first visit's did.
    FisStarGetMemo_Ending = false;
    crm->Load(FFailedAddress);
    return true;
}

bool TRunnerFrm::TurnStayedOnPage() const
{
    if (FMainFrameLoadSinceGoNext || FTurnFromAddress.isEmpty() || !crm)
        return false;
    const QString address = crm->MainFrame().GetUrl();
    return address != FTurnFromAddress && SameDocument(address, FTurnFromAddress);
}

void TRunnerFrm::EndRunOnUnchangedPage()
{
    // A turn that only moved to a fragment is a next link that cannot lead anywhere, not the
    // end of a list whose last "next" stays put.
    if (TurnStayedOnPage())
        WriteLog(u"下一页地址与当前页相同，页面没有重新加载："_s + crm->MainFrame().GetUrl());
    EndRunBy(TRunStop::Unchanged);
}

void TRunnerFrm::KeepWatchdogPast(int ms)
{
    if (!Timer1_CheckEnd->isActive())
        return;
    const qint64 needed = qint64(ms) + RunInterval(RunTimers::CheckEnd);
    if (Timer1_CheckEnd->remainingTime() < needed)
        Timer1_CheckEnd->Restart(int(qMin<qint64>(needed, std::numeric_limits<int>::max())));
}

void TRunnerFrm::crmBeforePopup(TBrowserControl *browser, const QUrl &targetUrl)
{
    // During a run a window the page opens by itself would replace the page being collected;
    // only one that follows Garner's own click (a next link opening a new window) is loaded,
    // in this view: a click that navigated this view already had its page.
    if (FStartDoing && crm && !crm->TakePopupAfterOwnScript(PopupAfterOwnScriptMs)) {
        WriteLog(u"页面自行打开的弹出窗口没有打开："_s + targetUrl.toDisplayString().left(200));
        return;
    }
    TEditor_SubBaseFrm::crmBeforePopup(browser, targetUrl);
}
