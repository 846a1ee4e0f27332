/*
 * Turns alert dialogs into the run's control channel. Jsdialog passes each alert to
 * HandleRunMarker. HandleRunMarker ignores the alert unless the dialog is trusted and its text
 * holds a known marker; it then suppresses the dialog and acts on the marker. The actions are:
 * paging went on or found no next page, the login click worked or failed, an element's source came
 * or is retried, and a page script's call gets an answer. ReplyToCall builds that answer and runs
 * it in the page. The handlers share the run state FStartDoing, FGetElememntSource and the
 * CheckEnd and GetMemo2 timers with the rest of the window.
 */
#include "RunnerUnit.h"

#include "AlertProtocol.h"
#include "CommaList.h"
#include "DataTable.h"
#include "PageScripts.h"
#include "RunChainText.h"
#include "RunTimers.h"
#include "TalPubFuncUnit.h"

#include <QPlainTextEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

void TRunnerFrm::Jsdialog(TBrowserControl *, const QUrl &, TJsDialogType, const QString &messageText, const QString &,
                          bool &suppressMessage, bool &, bool &)
{
    RunGuarded([&] {
        // With no run going, any alert stops the run before markers are looked at.
        if (!FStartDoing) {
            StopRun();
            return;
        }
        HandleRunMarker(messageText, suppressMessage);
    });
}

void TRunnerFrm::HandleRunMarker(const QString &messageText, bool &suppressMessage)
{
    // The page's own alerts may hold the same words; only Garner's scripts steer the run.
    if (!JsDialogTrusted())
        return;
    const TRunMarker marker = FindRunMarker(messageText);
    // Leaves suppressMessage alone, so a trusted alert without a marker is still shown.
    if (marker == TRunMarker::None)
        return;
    suppressMessage = true;
    switch (marker) {
    case TRunMarker::HadGoNext:
        // The watchdog goes on counting: the next page may never be read (a turn that stays
        // on its page), and nothing else would end the run then.
        Timer1_CheckEnd->Restart(RunInterval(RunTimers::CheckEnd));
        FTurnReported = true;
        if (FMemo_Source.contains(u"2-"_s))
            StopLoadGuard();
        Timer1_GetMemo2->stop();
        Timer1_GetMemo2->setInterval(RunInterval(RunTimers::AfterPageLoad));
        if (FMemo_Source.contains(u"2-"_s)) {
            Timer1_GetMemo2->start();
            // Waiting for the page: the new page's load end starts the wait, this timer only
            // serves paging that loads no page.
            FisStarGetMemo_Ending = TrimText(FMemo_WaitFor).isEmpty();
        }
        WriteLog(u"成功跳转到第"_s + QString::number(FPage_Index) + u"页！"_s);
        WatchForPageReplacedInPlace();
        break;
    // Ends the run the same way a page without new records does: timers stopped, buttons reset,
    // cursor on the first record.
    case TRunMarker::NoneGoNext:
        FStartDoing = false;
        Timer1_CheckEnd->stop();
        Timer1_GetMemo2->stop();
        if (cdsMemo->Active())
            cdsMemo->First();
        WriteLog(u"未能找到下一页，搜索结束！Normal!"_s);
        btnStart->setEnabled(true);
        btnStop->setEnabled(false);
        btnExeGl->setEnabled(true);
        RunEndedNormally();
        break;
    case TRunMarker::ClickLoginPostBtn:
        FHadClickLoginPostBtn = true;
        WriteLog(u"成功点击登录按钮!"_s);
        break;
    case TRunMarker::NoneClickLoginPostBtn:
        FHadClickLoginPostBtn = true;
        ShowLoginPanel();
        WriteLog(u"未成功点击登录按钮，请检查原因或手工登录!"_s);
        break;
    // This is the value GetOneElementHTML waits for. The content step starts soon only if no page
    // wait timer is running.
    case TRunMarker::GetElememntSource:
        FGetElememntSource = messageText;
        WriteLog(u"成功提取到对应元素的源码..."_s);
        mmSource->setPlainText(FGetElememntSource);
        if (!Timer1_PageWaintTime->isActive()) {
            Timer1_GetMemo->Restart(RunInterval(RunTimers::ElementSoon));
            FisStarGetMemo_Ending = true;
        }
        break;
    case TRunMarker::NoneGetElememntSource: {
        const QString key = TPub::GetDeliBack(messageText, RunMarkerText(marker));
        WriteLog(u"未能成功提取到对应元素的源码，元素关键词是："_s + key);
        // The Tag counts element retries. With a Tag of 0, the retry waits ElementRetry(0) and the
        // Tag becomes 1. A negative Tag, or one past LastRetryAttempt, saves evidence and stops
        // the run instead.
        const int c = Timer1_GetMemo2->Tag;
        if (c >= 0 && c <= RunTimers::LastRetryAttempt) {
            const int retryMs = RunTimers::ElementRetry(c);
            WriteLog(QString::number(retryMs / 1000) + u"秒后将重试再提取元素源码！"_s);
            Timer1_GetMemo2->Restart(RunInterval(retryMs));
            Timer1_GetMemo2->Tag = c + 1;
            btnGoClick();
        } else {
            SaveEvidence(u"element"_s);
            btnStopClick();
        }
        break;
    }
    // Each call marker is answered with the window's matching stored text as the expected value.
    case TRunMarker::GetElememntSourceCall:
        ReplyToCall(marker, u"GetElememntSource"_s, FTmp_KeyHtml, messageText);
        break;
    case TRunMarker::ClickElememntCall:
        ReplyToCall(marker, u"ClickElememnt"_s, FTmp_ClickOneEmementHtml, messageText);
        break;
    case TRunMarker::GoNextCall:
        ReplyToCall(marker, u"GoNext"_s, FPAGE_GOPAGEBS, messageText);
        break;
    // A test round trip: the message is shown, and a value is written back into the page's
    // TestStr.
    case TRunMarker::Test:
        TPub::MsgBox(messageText);
        if (crm)
            crm->ExecuteJavaScript(u" TestStr = \"哈哈，我返回的数据！\""_s);
        break;
    case TRunMarker::None:
        break;
    }
}

void TRunnerFrm::ReplyToCall(TRunMarker marker, const QString &name, const QString &expected,
                             const QString &messageText)
{
    const QString data = TPub::GetDeliBack(messageText, RunMarkerText(marker));
    const qsizetype position = ReplyPosition(data, expected);
    const QString reply = ResultReplyScript(name, position);
    // Only a positive position is logged, but the reply script runs in every case, so the page
    // script always gets an answer.
    if (position > 0)
        WriteLog(reply);
    if (crm)
        crm->ExecuteJavaScript(reply);
}
