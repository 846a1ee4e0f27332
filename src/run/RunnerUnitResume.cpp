// Resuming a paged run: after every page whose records were all saved, the result folder
// keeps that page's number and address (resume.txt). After a stop, a crash or the watchdog,
// "从第N页继续" opens that page again, pages on to the next one and collects from there,
// with the results kept and the page numbers going on. A normal end removes the place.
#include "RunnerUnit.h"

#include "BrowserControl.h"
#include "DataTable.h"
#include "ResultStore.h"
#include "RunResumable.h"
#include "RunTimers.h"
#include "SafeFile.h"

#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <utility>

using namespace Qt::StringLiterals;

bool TRunnerFrm::CanResume() const
{
    return ResumeProblem(FPAGE_NEEDGOPAGE, FPAGE_GOPAGEBS, FIsKEY_LOGIN, FIsKEY_NEEDKEY).isEmpty();
}

void TRunnerFrm::LoadResumePlace()
{
    if (!FIsMainForm)
        return;
    FResumePlace = ReadResumePlace(ResultFolder(FID));
    // Emptying the results ("清空", --clear) leaves nothing to go on from.
    connect(cdsMemo, &TDataTable::StoredRowsReset, this, &TRunnerFrm::ForgetEmptiedPlace, Qt::UniqueConnection);
    // A run started afresh replaces the place of the run before.
    connect(btnStart, &QToolButton::clicked, this, &TRunnerFrm::RunEndedNormally, Qt::UniqueConnection);
    UpdateResumeButton();
}

void TRunnerFrm::ForgetEmptiedPlace()
{
    if (cdsMemo->Active() && cdsMemo->RecordCount() == 0 && FResumePlace)
        RunEndedNormally();
}

void TRunnerFrm::BuildResumeButton()
{
    btnResume = new QToolButton(RzToolbar1);
    btnResume->setObjectName(u"btnResume"_s);
    btnResume->setAutoRaise(true);
    btnResume->setFont(btnStart->font());
    // Right after "开始".
    const QList<QAction *> actions = RzToolbar1->actions();
    QAction *after = nullptr;
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (RzToolbar1->widgetForAction(actions.at(i)) == btnStart)
            after = actions.value(i + 1);
    FResumeAction = after ? RzToolbar1->insertWidget(after, btnResume) : RzToolbar1->addWidget(btnResume);
    FResumeAction->setVisible(false);
    connect(btnResume, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnResumeClick(); }); });
}

void TRunnerFrm::UpdateResumeButton()
{
    // Offered only between runs: during one the place moves on with every page, and the offer
    // names the page a resumed run collects first.
    const bool offered = FIsMainForm && FResumePlace && CanResume() && !FStartDoing;
    FResumeAction->setVisible(offered);
    if (!offered)
        return;
    btnResume->setText(u"从第%1页继续"_s.arg(FResumePlace->Page + 1));
    btnResume->setEnabled(btnStart->isEnabled());
}

void TRunnerFrm::KeepResumePlace(int count)
{
    if (count == 0 || !FIsMainForm || !crm || !CanResume())
        return;
    const TResumePlace place{FPage_Index, crm->MainFrame().GetUrl(), cdsMemo->RecordCount()};
    try {
        WriteResumePlace(ResultFolder(FID), place);
        FResumePlace = place;
        UpdateResumeButton();
    } catch (const TFileError &error) {
        WriteLog(u"resume.txt 无法写入（%1）。"_s.arg(error.Reason()));
    }
}

void TRunnerFrm::RunEndedNormally()
{
    if (!FIsMainForm)
        return;
    FResumePlace.reset();
    ForgetResumePlace(ResultFolder(FID));
    UpdateResumeButton();
}

void TRunnerFrm::btnResumeClick()
{
    if (!FResumePlace || !CanResume() || FStartDoing)
        return;
    const TResumePlace place = *FResumePlace;
    // Rows after the place belong to the page that was cut short: it is collected again.
    cdsMemo->ClearIndexes();
    ClearGridSort();
    const int cutShort = cdsMemo->RecordCount() - place.Rows;
    while (cdsMemo->RecordCount() > place.Rows) {
        cdsMemo->Last();
        cdsMemo->Delete();
    }
    edAddress->setText(place.Address);
    FResuming = place;
    btnStartClick();
    FPage_Index = place.Page;
    if (cutShort > 0)
        WriteLog(u"删除未采集完的第%1页已保存的[%2]条记录，该页将重新采集。"_s.arg(place.Page + 1).arg(cutShort));
    WriteLog(u"从第%1页继续采集：先打开已采集完的第%2页[%3]。"_s.arg(place.Page + 1).arg(place.Page).arg(place.Address));
    UpdateResumeButton();
}

bool TRunnerFrm::ResumeAtLoadEnd(TBrowserControl *browser, int httpStatusCode)
{
    if (!FResuming)
        return false;
    const TResumePlace place = *std::exchange(FResuming, std::nullopt);
    // A saved page that is gone is no failure of the run: it starts afresh instead.
    const std::optional<TLoadFailure> &failure = browser->MainFrameLoadFailure();
    if (failure || httpStatusCode == 0 || httpStatusCode >= 400) {
        const int status = failure && failure->HttpStatus > 0 ? failure->HttpStatus : httpStatusCode;
        const QString reason = status >= 400 ? u"HTTP %1"_s.arg(status) : failure ? failure->Reason : u"加载失败"_s;
        WriteLog(u"第%1页[%2]已无法打开（%3），从起始网址重新开始采集：%4"_s.arg(place.Page).arg(place.Address, reason, FURL));
        FPage_Index = 1;
        if (crm)
            crm->Load(FURL);
        return true;
    }
    ++FPage_Index;
    WriteLog(u"准备跳转第【"_s + QString::number(FPage_Index) + u"】页..."_s);
    // The page's own scripts settle before the next-page element is looked for.
    QTimer::singleShot(RunInterval(RunTimers::ContentSoon), this, [this] {
        RunGuarded([this] {
            if (FStartDoing)
                GoNextPage();
        });
    });
    return true;
}
