// What lets a run go on without a person: its limits, the end of paging that gets nowhere,
// a list that the page's script replaces in place, and the evidence a failed run leaves.

#include "RunnerUnit.h"

#include "AutomationWindow.h"
#include "EvidenceFolder.h"
#include "ResultStore.h"
#include "RunLimit.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolBar>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// How long a page turn may go without a main-frame load before the list counts as replaced
// in place by the page's script.
constexpr int PageReplacedWaitMs = 3000;
// How long the evidence waits for the page's source; a page that hangs its renderer must not
// hold the run.
constexpr int EvidenceSourceWaitMs = 5000;

int LimitOf(const QLineEdit *box)
{
    return ReadRunLimit(box->text()).Value;
}

} // namespace

void TRunnerFrm::BuildRunGuardParts()
{
    auto *panel = new QWidget(RzToolbar1);
    panel->setObjectName(u"Panel_Limits"_s);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(4);
    auto box = [&](QLabel *&label, QLineEdit *&edit, const QString &name, const QString &caption) {
        label = new QLabel(caption, panel);
        label->setObjectName(u"lbl"_s + name);
        edit = new QLineEdit(panel);
        edit->setObjectName(u"edt"_s + name);
        edit->setFixedWidth(56);
        edit->setPlaceholderText(u"不限"_s);
        // Only a positive whole number or nothing can be typed, so no run starts with a limit
        // it would not keep.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[1-9][0-9]{0,8}"_s), edit));
        row->addWidget(label);
        row->addWidget(edit);
    };
    box(lblMaxPages, edtMaxPages, u"MaxPages"_s, u"最大页数"_s);
    box(lblMaxRecords, edtMaxRecords, u"MaxRecords"_s, u"最大记录数"_s);
    // The room the tool bar gives the panel stays after the boxes, so that each caption
    // stands next to its own box.
    row->addStretch();
    RzToolbar1->insertWidget(FEdit1Action, panel);

    Timer1_PageReplaced = new QTimer(this);
    Timer1_PageReplaced->setObjectName(u"Timer1_PageReplaced"_s);
    Timer1_PageReplaced->setSingleShot(true);
    connect(Timer1_PageReplaced, &QTimer::timeout, this, [this] { RunGuarded([this] { Timer1_PageReplacedTimer(); }); });
}

void TRunnerFrm::ShowLimits(const QString &maxPages, const QString &maxRecords)
{
    // A limit the store holds but the boxes cannot take (written by hand) is shown as none
    // rather than cut to something else.
    edtMaxPages->setText(ReadRunLimit(maxPages).Valid ? maxPages.trimmed() : QString());
    edtMaxRecords->setText(ReadRunLimit(maxRecords).Valid ? maxRecords.trimmed() : QString());
}

void TRunnerFrm::ResetRunGuard()
{
    FRunGuard.Reset(LimitOf(edtMaxPages), LimitOf(edtMaxRecords), FEmptyRetries);
    FRendererReloads = 0;
    FMarkerMissingSeen = false;
    FFailedAddress.clear();
    Timer1_PageReplaced->stop();
}

void TRunnerFrm::EndRunBy(TRunStop stop)
{
    WriteLog(RunStopText(stop));
    Timer1_PageReplaced->stop();
    StopRun();
}

bool TRunnerFrm::EmptyRoundEndsRun(TRunStop stop)
{
    const bool first = FRunGuard.EmptyRound() == 1;
    // A streak with a page that lacked its marker ends as such: the rounds after it (a source
    // read again, still without a record) do not hide why the page yields nothing.
    FStreakMarkerMissing = (!first && FStreakMarkerMissing) || stop == TRunStop::MarkerMissing;
    // A page without its marker kept its evidence when it was found so.
    if (first && stop == TRunStop::Empty)
        SaveEvidence(u"empty"_s);
    if (!FRunGuard.EmptyLimitReached())
        return false;
    EndRunBy(FStreakMarkerMissing ? TRunStop::MarkerMissing : TRunStop::Empty);
    return true;
}

bool TRunnerFrm::MarkerMissingOnPage(const QString &marker)
{
    WriteWarning(u"首记录起始标识在本页中没有找到："_s + marker);
    if (!FMarkerMissingSeen) {
        FMarkerMissingSeen = true;
        SaveEvidence(u"marker-missing"_s);
    }
    return FEmptyRetries > 0;
}

void TRunnerFrm::WatchForPageReplacedInPlace()
{
    if (!FMemo_Source.contains(u"1-"_s) || FMainFrameLoadSinceGoNext)
        return;
    Timer1_PageReplaced->start(RunInterval(PageReplacedWaitMs));
}

void TRunnerFrm::Timer1_PageReplacedTimer()
{
    if (!FStartDoing || FMainFrameLoadSinceGoNext || FisStarGetMemo_Ending || !crm)
        return;
    SetCurrentAutomationWindow(this);
    WriteLog(u"翻页后页面未重新加载，重新读取页面源码！"_s);
    ClearSourceView();
    RequestFrameSource(crm, crm->MainFrame());
    TryStartGetMemo();
}

QStringList TRunnerFrm::SaveEvidence(const QString &reason)
{
    if (FID.isEmpty())
        return {};
    QStringList files;
    try {
        const TEvidenceFolder folder(ResultFolder(FID));
        const QString piece = folder.NewPiece(reason, QDateTime::currentDateTime());
        if (crm) {
            const QString png = piece + u".png"_s;
            if (crm->grab().save(png, "PNG"))
                files.append(png);
            // The answer may come after the wait gave up: it must find nothing of this frame.
            auto answer = std::make_shared<std::optional<QString>>();
            QEventLoop wait;
            const QPointer<QEventLoop> waiting(&wait);
            crm->GetSource(crm->MainFrame(), this, [answer, waiting](const QString &html) {
                *answer = html;
                if (waiting)
                    waiting->quit();
            });
            QTimer::singleShot(EvidenceSourceWaitMs, &wait, &QEventLoop::quit);
            if (!answer->has_value())
                wait.exec();
            const QString html = piece + u".html"_s;
            QFile file(html);
            if (answer->has_value() && file.open(QIODevice::WriteOnly) && file.write((*answer)->toUtf8()) >= 0)
                files.append(html);
        }
        folder.Prune();
    } catch (const std::exception &error) {
        WriteLog(u"保存现场失败："_s + QString::fromUtf8(error.what()));
    }
    for (const QString &file : std::as_const(files))
        WriteLog(u"已保存现场："_s + file);
    return files;
}
