// A page whose process ended (killed, crashed, out of memory) during a run. Nothing of the
// page answers any more, so the step that waited for it would wait until the watchdog: the
// page is loaded again once, and its load end starts the content step as after any load; a
// process that ends again in the same run ends the run.

#include "RunnerUnit.h"

#include "BrowserControl.h"

using namespace Qt::StringLiterals;

void TRunnerFrm::crmRendererGone(TBrowserControl *browser, const QString &reason)
{
    RunGuarded([&] {
        TEditor_SubBaseFrm::crmRendererGone(browser, reason);
        if (!FStartDoing || browser != crm)
            return;
        if (FRendererReloads > 0) {
            EndRunBy(TRunStop::RendererGone);
            return;
        }
        ++FRendererReloads;
        const QString address = crm->url().toString();
        WriteLog(u"重新加载页面："_s + address);
        for (TTagTimer *timer : {Timer1_GetMemo, Timer1_GetMemo2, Timer1_PageWaintTime, Timer1_MainFrameWork, Timer1_GetSource})
            timer->stop();
        Timer1_GetMemo2->Tag = 0;
        StopLoadGuard();
        FisStarGetMemo_Ending = false;
        FGetSourceUrl.clear();
        ClearSourceView();
        ArmLoadGuard();
        crm->Load(address);
    });
}
