#include "RuleRun.h"

#include "CommaList.h"
#include "DataTable.h"
#include "DatabaseAddress.h"
#include "ExportKeys.h"
#include "HeadlessRunner.h"
#include "PeakMemory.h"
#include "RuleJson.h"
#include "ResultStore.h"
#include "RunExport.h"
#include "RunStatus.h"
#include "StopSignals.h"
#include "TalPubFuncUnit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// How long a run may stand still without one of its end texts before the tool calls it a
// failure: the run window has ended the run by a way the tool does not know.
constexpr int SilentEndMs = 3000;

int StatusOf(TRunEnd end)
{
    switch (end) {
    case TRunEnd::NoNextPage:
    case TRunEnd::SinglePage:
    case TRunEnd::AssociatedDone:
    case TRunEnd::Unchanged:
    case TRunEnd::MaxPages:
    case TRunEnd::MaxRecords:
    case TRunEnd::NoNew: return 0;
    case TRunEnd::Empty:
    case TRunEnd::MarkerMissing: return 6;
    case TRunEnd::Watchdog: return 3;
    case TRunEnd::Timeout: return 4;
    case TRunEnd::LoadFailed:
    case TRunEnd::LoadTimeout:
    case TRunEnd::SamePage:
    case TRunEnd::PageUnresponsive:
    case TRunEnd::Proxy:
    case TRunEnd::RendererGone: return 7;
    case TRunEnd::NotSaved: return 8;
    case TRunEnd::Locked: return 9;
    default: return 1;
    }
}

int RowCount(const TRunnerFrm &form)
{
    return form.cdsMemo && form.cdsMemo->Active() ? form.cdsMemo->RecordCount() : 0;
}

// Processes events until done() holds, polling every 50 ms.
void WaitFor(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(50);
    if (!done())
        loop.exec();
}

class TRuleDriver
{
public:
    TRuleDriver(const TPlannedRule &rule, const TRunOptions &options, TToolMessageSeam &messages,
                const std::function<void(const QString &)> &log)
        : FRule(rule), FOptions(options), FMessages(messages), FLog(log)
    {
        FOutcome.Id = rule.Id;
        FOutcome.Name = rule.Name;
    }

    TRuleOutcome Run(const QString &exportFile);

private:
    // The command line's settings over the rule's: only new records, proxy, user agent.
    void ApplyRunSettings();
    bool CanLogIn();
    // How the window found the rule's results: false when the run must not start (another
    // run holds them, or data.dat is damaged and the user did not ask to start empty).
    bool ResultsOpened();
    // After the window closed: how many of the run's records reached data.dat; a run whose
    // records did not all reach it ends "not-saved".
    void CountSaved(qint64 savedBefore);
    // Waits for the end of what was just started (the run or the associated pass).
    void WaitForEnd(bool loginRun);
    void Stop(TRunEnd why, int status);
    // Closes the window, which saves the results; it waits for its worker when it goes.
    void CloseWindow();
    // Exports the closed window's results, as they were saved.
    void Export(const QString &file);

    const TPlannedRule &FRule;
    const TRunOptions &FOptions;
    TToolMessageSeam &FMessages;
    std::function<void(const QString &)> FLog;
    std::unique_ptr<THeadlessRunnerFrm> FForm;
    TRunLogWatcher FWatcher;
    QElapsedTimer FClock;
    TRuleOutcome FOutcome;
    bool FStopped = false;
};

void TRuleDriver::ApplyRunSettings()
{
    if (FOptions.OnlyNew)
        FForm->FOnlyNew = true;
    if (!FOptions.Proxy.isEmpty()) {
        QString error;
        const TProxySetting proxy = ParseProxyAddress(FOptions.Proxy, error).value_or(TProxySetting());
        // The address is the run's; a proxy that asks for a login gets the rule's user name.
        FForm->FProxy.Type = proxy.Type;
        FForm->FProxy.Host = proxy.Host;
        FForm->FProxy.Port = proxy.Port;
        ApplyProcessProxy(FForm->FProxy);
    }
    if (FOptions.HasUserAgent) {
        FForm->FUserAgent = FOptions.UserAgent;
        FForm->ApplyUserAgent();
    }
}

bool TRuleDriver::CanLogIn()
{
    if (!FForm->FIsKEY_LOGIN)
        return true;
    QString reason;
    if (FForm->FLoginPwdUnreadable) {
        FLog(LoginPasswordUnreadableText);
        reason = u"its stored login password cannot be read (masked with other keys)"_s;
    } else if (TrimText(FForm->FKey_LoginPwd).isEmpty())
        reason = u"its login password is empty"_s;
    else if (TrimText(FForm->FKey_LoginPostBS).isEmpty())
        reason = u"its login button is not set"_s;
    if (reason.isEmpty())
        return true;
    FLog(u"run: the rule %1 (%2) logs in, but %3: it cannot log in without a person"_s.arg(FRule.Id, FRule.Name, reason));
    FOutcome.Ended = TRunEnd::Error;
    FOutcome.Status = 5;
    return false;
}

bool TRuleDriver::ResultsOpened()
{
    const TResultStore::TOpenResult &opened = FForm->FResultsOpened;
    switch (opened.State) {
    case TResultStore::TOpenState::InUse:
        FLog(u"run: the results of rule %1 (%2) are held by another run%3; this run does not start "
             "(--wait-lock SECONDS waits for it)"_s.arg(FRule.Id, FRule.Name,
                                                       opened.Holder.isEmpty() ? QString() : u" ("_s + opened.Holder + u')'));
        FOutcome.Ended = TRunEnd::Locked;
        break;
    case TResultStore::TOpenState::DamagedLeft:
        FLog(u"run: %1 cannot be read and was left as it is; this run does not start. "
             "\"garner-tool results --salvage %2\" copies every readable row of it into a fresh data.dat; "
             "\"--on-damaged start-empty\" keeps it aside and starts the run empty"_s.arg(
                 QDir(ResultFolder(FRule.Id)).filePath(u"data.dat"_s), FRule.Id));
        FOutcome.Ended = TRunEnd::Damaged;
        break;
    case TResultStore::TOpenState::Damaged:
        FOutcome.Damaged = QDir(ResultFolder(FRule.Id)).filePath(opened.Aside);
        return true;
    default:
        return true;
    }
    FOutcome.Status = StatusOf(FOutcome.Ended);
    return false;
}

void TRuleDriver::CountSaved(qint64 savedBefore)
{
    const TResultStore *store = FForm->ResultStore();
    if (store && store->AllSaved()) {
        FOutcome.Saved = FOutcome.Records;
        return;
    }
    const qint64 saved = store && store->IsWriting() ? store->SavedRows() - savedBefore : 0;
    FOutcome.Saved = int(std::clamp<qint64>(saved, 0, FOutcome.Records));
    if (FOutcome.Saved == FOutcome.Records)
        return;
    FLog(u"run: %1 of the %2 records collected did not reach %3"_s.arg(FOutcome.Records - FOutcome.Saved)
             .arg(FOutcome.Records)
             .arg(QDir(ResultFolder(FRule.Id)).filePath(u"data.dat"_s)));
    const int status = WorseStatus(FOutcome.Status, StatusOf(TRunEnd::NotSaved));
    if (status != FOutcome.Status) {
        FOutcome.Status = status;
        FOutcome.Ended = TRunEnd::NotSaved;
    }
}

void TRuleDriver::Stop(TRunEnd why, int status)
{
    FStopped = true;
    FOutcome.Ended = why;
    FOutcome.Status = status;
    // The stop button's own action: it waits a second, then stops every timer and the worker.
    if (FForm->FStartDoing)
        FForm->RunGuarded([this] { FForm->btnStopClick(); });
}

void TRuleDriver::WaitForEnd(bool loginRun)
{
    bool confirmed = false;
    qint64 confirmAt = -1;
    qint64 idleSince = -1;
    WaitFor([&] {
        const qint64 now = FClock.elapsed();
        if (TStopSignals::Requested()) {
            FOutcome.Interrupted = true;
            Stop(TRunEnd::Stopped, 130);
            return true;
        }
        if (FOptions.TimeoutSeconds > 0 && now >= qint64(FOptions.TimeoutSeconds * 1000)) {
            FLog(u"run: --timeout %1 s reached, stopping"_s.arg(FOptions.TimeoutSeconds));
            Stop(TRunEnd::Timeout, 4);
            return true;
        }
        if (loginRun && FWatcher.LoginButtonMissing()) {
            FLog(u"run: the login button was not found on the page; the rule cannot log in without a person"_s);
            Stop(TRunEnd::Error, 5);
            return true;
        }
        if (loginRun && !confirmed && FWatcher.LoginClicked()) {
            if (confirmAt < 0)
                confirmAt = now + qint64(FOptions.LoginConfirmSeconds * 1000);
            if (now >= confirmAt) {
                confirmed = true;
                FLog(u"run: pressing \"已登录\""_s);
                FForm->SpeedButton4->click();
            }
        }
        // The window would go on retrying a page it cannot get; a run without a person ends.
        if (IsPageFailure(FWatcher.End())) {
            Stop(FWatcher.End(), StatusOf(FWatcher.End()));
            return true;
        }
        if (FForm->FStartDoing) {
            idleSince = -1;
            return false;
        }
        if (FWatcher.End() != TRunEnd::None)
            return true;
        if (idleSince < 0)
            idleSince = now;
        return now - idleSince >= SilentEndMs;
    });
    if (!FStopped) {
        FOutcome.Ended = FWatcher.End() == TRunEnd::None ? TRunEnd::Error : FWatcher.End();
        FOutcome.Status = StatusOf(FOutcome.Ended);
    }
}

void TRuleDriver::CloseWindow()
{
    FForm->close();
    FForm->OnLog = nullptr;
}

void TRuleDriver::Export(const QString &file)
{
    QString error = u"the rule has no result columns"_s;
    const QStringList keys = FForm->cdsMemo && FForm->mdsMemo && IsDatabaseAddress(file)
                                 ? ExportKeyColumns(*FForm->mdsMemo, *FForm->cdsMemo, FForm->FOnlyNew)
                                 : QStringList();
    if (FForm->cdsMemo && ExportRuleResults(*FForm->cdsMemo, file, FOptions.Format, FRule.Id, keys, error)) {
        FOutcome.Export = file;
        return;
    }
    FLog(u"run: export to %1 failed: %2"_s.arg(file, error));
    FOutcome.ExportError = error;
    if (FOutcome.Status == 0)
        FOutcome.Status = 1;
}

TRuleOutcome TRuleDriver::Run(const QString &exportFile)
{
    FLog(u"run: rule %1 (%2)"_s.arg(FRule.Id, FRule.Name));
    FForm = CreateForm<THeadlessRunnerFrm>();
    FForm->OnLog = [this](const QString &text) {
        FLog(text);
        FWatcher.Feed(text);
    };
    FForm->SetParam(FRule.Id, FRule.Name, true);
    ApplyRunSettings();
    if (!CanLogIn()) {
        FForm->OnLog = nullptr;
        FForm.reset();
        return FOutcome;
    }
    FForm->FResultsOpenOptions.LockWait = std::chrono::milliseconds(qint64(FOptions.WaitLockSeconds * 1000));
    FForm->FResultsOpenOptions.OnDamaged =
        FOptions.StartEmptyOnDamage ? TResultStore::TOnDamaged::SetAside : TResultStore::TOnDamaged::Leave;
    FForm->show(); // showing loads the rule's saved results
    if (!ResultsOpened()) {
        CloseWindow();
        FForm.reset();
        return FOutcome;
    }
    if (FOptions.Clear) {
        FMessages.AnswerYesOnce();
        FForm->RzToolButton3->click();
    }
    if (FOptions.HasKeyword)
        FForm->edtKeyWord->setText(FOptions.Keyword);
    if (FOptions.HasWait)
        FForm->edtWaint->setText(FOptions.Wait);
    if (!FOptions.MaxPages.isEmpty())
        FForm->edtMaxPages->setText(FOptions.MaxPages);
    if (!FOptions.MaxRecords.isEmpty())
        FForm->edtMaxRecords->setText(FOptions.MaxRecords);
    FForm->FEmptyRetries = FOptions.EmptyRetries;
    if (!FOptions.WaitForMax.isEmpty())
        FForm->FMemo_WaitForMax = FOptions.WaitForMax;
    const int rowsBefore = RowCount(*FForm);
    TResultStore *store = FForm->ResultStore();
    if (store)
        store->Flush();   // what data.dat holds before the run, the clear included
    const qint64 savedBefore = store ? store->SavedRows() : 0;

    FClock.start();
    FWatcher.Reset();
    if (FOptions.Resume)
        FForm->RunGuarded([this] { FForm->btnResumeClick(); });
    else
        FForm->btnStart->click();
    WaitForEnd(FForm->FIsKEY_LOGIN);
    FOutcome.Pages = FWatcher.Pages();
    if (FForm->FOnlyNew)
        FOutcome.New = FWatcher.New();
    FOutcome.Filtered = FWatcher.Filtered();
    FOutcome.Evidence = FWatcher.Evidence();

    // The pass runs when the main run ended by one of its normal ends; the handler is
    // called as the button's click would, since a run that ended after one page leaves
    // the button disabled.
    if (FOptions.Associated && FOutcome.Status == 0 && !FForm->btnExeGl->isHidden()) {
        FWatcher.Reset();
        FForm->RunGuarded([this] { FForm->btnExeGlClick(); });
        WaitForEnd(false);
    }
    FMessages.LogRepeats();
    FOutcome.Records = RowCount(*FForm) - rowsBefore;
    FOutcome.Seconds = std::round(FClock.elapsed() / 100.0) / 10.0;
    CloseWindow();
    CountSaved(savedBefore);
    if (!exportFile.isEmpty())
        Export(exportFile);
    FForm.reset();
    return FOutcome;
}

} // namespace

QString OutcomeJsonLine(const TRuleOutcome &outcome)
{
    // Written key by key: the keys keep the documented order, which QJsonObject would sort.
    const auto text = RuleJson::Quoted;
    const QStringList fields = {
        u"\"rule\": "_s + text(outcome.Id),
        u"\"name\": "_s + text(outcome.Name),
        u"\"records\": "_s + QString::number(outcome.Records),
        u"\"saved\": "_s + QString::number(outcome.Saved),
        u"\"filtered\": "_s + QString::number(outcome.Filtered),
        u"\"pages\": "_s + QString::number(outcome.Pages),
        u"\"new\": "_s + (outcome.New < 0 ? u"null"_s : QString::number(outcome.New)),
        u"\"ended\": "_s + text(RunEndName(outcome.Ended)),
        u"\"seconds\": "_s + QString::number(outcome.Seconds, 'f', 1),
        u"\"export\": "_s + (!outcome.ExportError.isEmpty() ? text(u"failed"_s)
                                : outcome.Export.isEmpty() ? u"null"_s : text(outcome.Export)),
        u"\"evidence\": "_s + RuleJson::QuotedList(outcome.Evidence),
        u"\"damaged\": "_s + (outcome.Damaged.isEmpty() ? u"null"_s : text(outcome.Damaged)),
        u"\"peak_mb\": "_s + (outcome.PeakMb < 0 ? u"null"_s : QString::number(outcome.PeakMb)),
    };
    QStringList line = fields;
    // Only a failed export has a reason: the lines of every other run stay as they were.
    if (!outcome.ExportError.isEmpty())
        line.insert(line.indexOf(u"\"export\": \"failed\""_s) + 1, u"\"export_error\": "_s + text(outcome.ExportError));
    return u'{' + line.join(u", "_s) + u'}';
}

TRuleOutcome RunRule(const TPlannedRule &rule, const TRunOptions &options, const QString &exportFile,
                     TToolMessageSeam &messages, const std::function<void(const QString &)> &log)
{
    TPeakMemory memory;
    TRuleDriver driver(rule, options, messages, log);
    TRuleOutcome outcome = driver.Run(exportFile);
    outcome.PeakMb = memory.PeakMiB();
    return outcome;
}
