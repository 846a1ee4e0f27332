/*
 * Runs one run window's extraction worker. The thread waits on a mutex-guarded slot for text the
 * window hands over. A non-blank text gets a page pass: records are cut on the worker thread and
 * written on the main thread in batches through OnMain. A blank wake-up or a timeout instead
 * starts the associated-value pass when the window asks for one. The value processor and record
 * writer are created on the main thread when run starts and destroyed there when it ends, so every
 * use of them goes through OnMain. After a pass, the counts decide whether the window retries,
 * moves to the next page or ends the run.
 */
#include "ChekThread.h"

#include "AutomationWindow.h"
#include "DataTable.h"
#include "DataTableModel.h"
#include "PelMemoryDataSet.h"
#include "PubStringUnit.h"
#include "RecordLoop.h"
#include "ResultColumns.h"
#include "RunError.h"
#include "RunGuard.h"
#include "RunnerUnit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// How often the grid shows a page's records while they arrive: often enough to watch them
// come, rarely enough that laying the grid out again costs the run little.
constexpr int GridAppendPaceMs = 150;
// Records a page pass hands to the main thread in one blocking call: the call costs more than
// writing a record, which a page of thousands of records (an element rule's) would feel, and
// a hundred records keep the window from waiting on the worker for long.
constexpr qsizetype RecordsPerCall = 100;

} // namespace

// A function-local static, so one flag is shared by every worker and is built on first use, also
// when first used from several threads at once.
std::atomic<bool> &StopAllWorkers()
{
    static std::atomic<bool> stopAll{false};
    return stopAll;
}

// One process-wide lock, built on first use like the stop-all flag.
QRecursiveMutex &SourceLock()
{
    static QRecursiveMutex lock;
    return lock;
}

// start() runs at the end of construction, and finished is connected to deleteLater, so the object
// deletes itself once run returns.
TChekThread::TChekThread(TRunnerFrm *form) : FForm(form), FMainCall(form)
{
    SetCurrentAutomationWindow(form);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

TChekThread::~TChekThread() = default;

// The slot holds one text: a second hand-over before the worker takes the first replaces it, so
// only the latest text is extracted.
void TChekThread::HandOver(const QString &text)
{
    const QMutexLocker lock(&FSlotLock);
    FThread_Msg = text;
    FHasMsg = true;
    FSlotFilled.wakeAll();
}

void TChekThread::RequestStop()
{
    // The flag is set before the lock is taken, so a worker that wakes and checks Stopping()
    // already sees it.
    FNeedClose = true;
    const QMutexLocker lock(&FSlotLock);
    FSlotFilled.wakeAll();
}

void TChekThread::OnMain(const std::function<void()> &fn)
{
    Q_ASSERT(QThread::currentThread() == this);
    // fn is captured by reference; this holds because Run waits for the call. FNeedClose is read
    // on the main thread when the call runs, so a stop requested after the call was queued still
    // skips fn.
    FMainCall.Run([this, &fn] {
        if (!FNeedClose)
            fn();
    });
}

bool TChekThread::Stopping() const
{
    return FNeedClose || StopAllWorkers();
}

void TChekThread::Log(const QString &text)
{
    OnMain([&] { FForm->WriteLog(text); });
}

void TChekThread::run()
{
    OnMain([&] {
        FProcessor = std::make_unique<TScriptValueProcessor>(*FForm->JvInterpreterProgram1, *FForm);
        FProcessor->OnField = [form = FForm](const TFieldRule &field) { form->mdsMemo->Go(field.Row); };
        FWriter = std::make_unique<TRecordWriter>(*FForm->cdsMemo, *FProcessor);
    });
    // Each round waits at most 500 ms. Without a hand-over, the loop still checks for a stop and
    // for an associated pass about twice a second.
    while (!Stopping()) {
        OnMain([&] { SetCurrentAutomationWindow(FForm); });
        QString text;
        bool handed = false;
        {
            QMutexLocker lock(&FSlotLock);
            if (!FHasMsg)
                FSlotFilled.wait(&FSlotLock, QDeadlineTimer(500));
            handed = FHasMsg;
            // The slot is emptied under the lock, so each handed-over text is extracted once.
            text = std::exchange(FThread_Msg, QString());
            FHasMsg = false;
        }
        if (Stopping())
            break;
        try {
            // Text that is only blanks counts as no text and goes to the associated-value branch.
            if (handed && !DelphiTrim(text).isEmpty()) {
                ExtractPage(text);
            } else {
                bool associated = false;
                OnMain([&] { associated = FForm->FNeedGL && FForm->FIsMainForm; });
                if (associated)
                    RunAssociatedPass();
            }
        } catch (const std::exception &error) {
            // An error ends only this round; the loop goes on waiting for the next hand-over.
            Log(u"Thread: "_s + ErrorText(error));
        }
    }
    Log(u"提取线程已结束！"_s);
    // Runs even after a stop request: the window must not keep a worker that is about to go.
    FMainCall.Run([this] {
        FWriter.reset();
        FProcessor.reset();
        // The pointer is cleared only if it still names this worker, so a newer worker the window
        // already made stays registered.
        if (FForm->FChekThread == this)
            FForm->FChekThread = nullptr;
    });
}

QString TChekThread::ProgressText(int count, int filtered) const
{
    return u"已获取["_s + QString::number(count) + u"]条记录，本次已过滤["_s + QString::number(filtered)
           + u"]条记录，共["_s + QString::number(FForm->cdsMemo->RecordCount() + 1) + u"]记录！"_s;
}

// Three stages: a main-thread call prepares the grid, log line, rules, writer and run guard for
// the page; the worker then cuts records and writes them in batches; the closing calls save the
// pass and choose what the run does next.
void TChekThread::ExtractPage(const QString &text)
{
    int count = 0;
    int filtered = 0;
    bool unchanged = false;
    bool markerMissing = false;
    // A selector the browser rejected: the run ends at once instead of retrying an empty page.
    QString rejected;
    Log(u"提取内容开始..."_s);
    try {
        QString marker;
        TFieldRules rules;
        OnMain([&] {
            FIsEndWork = false;
            FForm->DBGrid1->setEnabled(false);
            FForm->DataSource1->SetAppendPace(GridAppendPaceMs);
            FForm->Timer1_CheckEnd->stop();
            FLogIndex = FForm->AppendLogLine();
            FForm->SetLogLine(FLogIndex,
                              u"当前已有["_s + QString::number(FForm->cdsMemo->RecordCount() + 1) + u"]记录！"_s);
            marker = FForm->FMEMO_FIRSTRECBS;
            rules = ReadFieldRules(*FForm->mdsMemo, FForm->FRecordElements);
            FWriter->SetKeyOnAllFieldsWhenNoneMarked(FForm->FOnlyNew);
            FForm->FHadFilterRep = FWriter->BeginPagePass(rules);
            FForm->FRunGuard.BeginPage();
        });
        if (!DelphiTrim(marker).isEmpty())
            Log(u"首记录起始标识是："_s + marker);
        Log(u"提取到的内容是"_s + text.left(100) + u"..."_s);
        for (const QString &error : std::as_const(rules.PatternErrors))
            Log(error);
        // Selector errors from the rules become the rejection, which later stops the run instead
        // of retrying.
        if (!rules.ElementErrors.isEmpty())
            rejected = rules.ElementErrors.join(u'\n');

        TRecordLoop loop(text, marker, rules);
        bool goOn = true;
        // The marker is used but absent from this page: the window's MarkerMissingOnPage answer
        // decides whether to go on, and markerMissing later picks TRunStop::MarkerMissing for an
        // empty round.
        if (loop.UsesMarker() && !loop.MarkerFound())
            OnMain([&] {
                markerMissing = true;
                goOn = !FForm->MarkerMissingOnPage(marker);
            });
        if (loop.ReadsElements()) {
            // The element reader's own error counts only when the rules gave none.
            if (rejected.isEmpty())
                rejected = loop.Elements().Error;
            Log(u"页面中读取到[%1]条元素记录（%2个框架）"_s.arg(loop.Elements().Records.size()).arg(loop.Elements().Frames));
        }
        TCutRecord record;
        // Records that equal the previous page's so far wait here until the page shows
        // whether it is that page again, which must not be collected twice.
        QList<THeldRecord> held;
        QList<TCutRecord> batch;
        // Records go over in batches of at most RecordsPerCall. For 250 records that is calls of
        // 100, 100 and 50, then an empty batch ends the loop.
        while (goOn && !Stopping()) {
            batch.clear();
            while (batch.size() < RecordsPerCall && loop.Next(record))
                batch.append(record);
            if (batch.isEmpty())
                break;
            // Set false first: if a stop makes OnMain skip the call, the loop then ends.
            goOn = false;
            OnMain([&] {
                for (const TCutRecord &one : std::as_const(batch)) {
                    goOn = false;
                    if (!FForm->FStartDoing)
                        return;
                    QStringList values;
                    for (const TFieldValue &value : one.Values)
                        values.append(value.Value);
                    // Add reports the record still equals the previous page's, so it waits in
                    // held. The first record that differs writes the held ones before itself,
                    // keeping page order.
                    if (FForm->FRunGuard.Add(values)) {
                        held.append({one.Text.toString(), one.Values});
                        goOn = true;
                        continue;
                    }
                    goOn = WriteHeld(held, rules, loop.UsesMarker(), count, filtered)
                        && WriteRecord(one, rules, loop.UsesMarker(), count, filtered);
                    if (!goOn)
                        return;
                }
            });
        }
        OnMain([&] {
            // Records still held when the page ends are written only when EndPage says the page
            // was not the previous one again.
            unchanged = FForm->FRunGuard.EndPage();
            if (!unchanged)
                WriteHeld(held, rules, loop.UsesMarker(), count, filtered);
        });
        for (const QString &error : loop.MatchErrors())
            Log(error);
    } catch (const std::exception &error) {
        Log(u"GetMemoEx First: "_s + ErrorText(error));
    }

    // These closing calls run even when the pass above threw.
    OnMain([&] {
        FTmpFlAG = true;
        FForm->DataSource1->SetAppendPace(0);
        FForm->DBGrid1->setEnabled(FTmpFlAG);
        if (!FIsEndWork) {
            FIsEndWork = true;
            FForm->DBGrid1->setEnabled(true);
            FForm->DBGrid1->viewport()->update();
            FForm->Timer1_CheckEnd->start();
        }
        try {
            FWriter->PostPendingRow();
            FForm->SavePagePass();
            // A stop during the pass cleared FStartDoing: the page was not gone through whole.
            if (FForm->FStartDoing)
                FForm->KeepResumePlace(count);
        } catch (const std::exception &error) {
            FForm->WriteLog(u"GetMemoEx First: "_s + ErrorText(error));
        }
    });

    try {
        OnMain([&] {
            FForm->WriteLog(u"本次共采集到["_s + QString::number(count) + u"]条记录，共过滤["_s
                            + QString::number(filtered) + u"]条记录，！"_s + FForm->edAddress->text().trimmed());
            FForm->WriteLog(u"提取内容结束!"_s);
            FForm->FisStarGetMemo_Ending = false;
            if (!rejected.isEmpty()) {
                FForm->WriteLog(rejected);
                FForm->btnStopClick();
                return;
            }
            // Rejection, records or a repeated page skip the empty-round handling.
            if (count != 0 || unchanged)
                return;
            const bool ended = FForm->EmptyRoundEndsRun(markerMissing ? TRunStop::MarkerMissing : TRunStop::Empty);
            // Tag counts empty rounds in a row and is reset at the next page with records. The
            // first empty round (Tag 0), if not ended, retries in 5 s. A later one stops the run
            // unless FNeedTryWork is set.
            if (!ended && !FForm->FNeedTryWork && FForm->Tag != 0) {
                FForm->btnStopClick();
            } else if (!ended) {
                FForm->WriteLog(u"5秒后将重试再提取元素源码！"_s);
                FForm->Timer1_GetMemo2->Restart(RunInterval(5000));
            }
            ++FForm->Tag;
        });
    } catch (const std::exception &error) {
        Log(u"GetMemoEx Two: "_s + ErrorText(error));
    }
    if (unchanged) {
        OnMain([&] { FForm->EndRunOnUnchangedPage(); });
        return;
    }
    // Only a page that gave records and was not rejected goes on to the limits and the next page.
    if (count == 0 || !rejected.isEmpty())
        return;

    try {
        OnMain([&] {
            FForm->Tag = 0;
            // When OnlyNewPagePass returns true, this page pass ends here and none of the limits
            // or next-page steps below run.
            if (FForm->OnlyNewPagePass(count, filtered))
                return;
            FForm->FRunGuard.PageYielded();
            const bool running = FForm->FStartDoing;
            // The record limit is checked before the page limit, and both before moving to the
            // next page.
            if (running && FForm->FRunGuard.RecordLimitReached()) {
                FForm->EndRunBy(TRunStop::MaxRecords);
            } else if (running && FForm->FPAGE_NEEDGOPAGE && FForm->FRunGuard.PageLimitReached(FForm->FPage_Index)) {
                FForm->EndRunBy(TRunStop::MaxPages);
            } else if (FForm->FPAGE_NEEDGOPAGE) {
                if (!running)
                    return;
                FForm->mmSource->clear();
                ++FForm->FPage_Index;
                FForm->WriteLog(u"准备跳转第【"_s + QString::number(FForm->FPage_Index) + u"】页..."_s);
                FForm->GoNextPage();
            } else {
                FForm->WriteLog(u"搜索结束！(T)"_s);
                FForm->btnStart->setEnabled(true);
                FForm->btnStop->setEnabled(false);
                // Nothing else would enable it again: the stop button that does is disabled now.
                FForm->btnExeGl->setEnabled(true);
                FForm->FStartDoing = false;
                FForm->cdsMemo->First();
                FForm->RunEndedNormally();
            }
        });
    } catch (const std::exception &error) {
        Log(u"GetMemoEx Three: "_s + ErrorText(error));
    }
}

// count includes filtered records. For 5 records of which 2 are filtered and 3 add rows, count is
// 5 and filtered is 2. The record limit is only checked after a record that added a row.
bool TChekThread::WriteRecord(const TCutRecord &record, const TFieldRules &rules, bool usesMarker, int &count,
                              int &filtered)
{
    // Without a marker a record's text runs to the page's end; only scripts read it, so it is
    // copied only for a rule that runs scripts.
    if (usesMarker || rules.RunsScripts)
        FForm->FGetElememntSource_Cur = record.Text.toString();
    // Every record restarts the check-end timer with a full interval.
    FForm->Timer1_CheckEnd->Restart(FForm->Timer1_CheckEnd->interval());
    FForm->mdsMemo->First();
    const TRecordStamps stamps{FForm->edtKeyWord->text(), PageStamp(FForm->FPage_Index, FForm->edAddress->text())};
    bool limitReached = false;
    try {
        // A record that gave the table no row (a rule without content fields) is not counted
        // as collected.
        const int rowsBefore = FForm->cdsMemo->RecordCount();
        const bool kept = FWriter->Write(record, stamps);
        const bool added = FForm->cdsMemo->RecordCount() > rowsBefore;
        if (!kept)
            ++filtered;
        else if (added)
            limitReached = FForm->FRunGuard.RecordKept();
        if (!kept || added)
            ++count;
        FForm->SaveStep();
    } catch (const std::exception &error) {
        FForm->WriteLog(u"GetMemoEx: "_s + ErrorText(error));
    }
    // Progress is shown at every tenth count, or at every record when the last field has an
    // associated rule.
    if (rules.LastFieldHasAssociatedRule || count % 10 == 0)
        FForm->SetLogLine(FLogIndex, ProgressText(count, filtered));
    return FForm->FStartDoing && !limitReached;
}

// The held list is cleared even when a record stops the run, so the held records after it are
// dropped, not written later.
bool TChekThread::WriteHeld(QList<THeldRecord> &held, const TFieldRules &rules, bool usesMarker, int &count,
                            int &filtered)
{
    bool goOn = true;
    for (const THeldRecord &one : std::as_const(held)) {
        if (!goOn)
            break;
        goOn = WriteRecord(TCutRecord{one.Text, one.Values}, rules, usesMarker, count, filtered);
    }
    held.clear();
    return goOn;
}
