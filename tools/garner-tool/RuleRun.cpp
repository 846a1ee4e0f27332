#include "RuleRun.h"

#include "CommaList.h"
#include "DataTable.h"
#include "HeadlessRunner.h"
#include "PeakMemory.h"
#include "RuleJson.h"
#include "RunExport.h"
#include "StopSignals.h"
#include "TalPubFuncUnit.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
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
    case TRunEnd::Proxy: return 7;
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
    if (FForm->cdsMemo && ExportRuleResults(*FForm->cdsMemo, file, FOptions.Format, error)) {
        FOutcome.Export = file;
        return;
    }
    FLog(u"run: export to %1 failed: %2"_s.arg(file, error));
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
    FForm->show(); // showing loads the rule's saved results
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
    FOutcome.Records = RowCount(*FForm) - rowsBefore;
    FOutcome.Seconds = std::round(FClock.elapsed() / 100.0) / 10.0;
    CloseWindow();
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
        u"\"filtered\": "_s + QString::number(outcome.Filtered),
        u"\"pages\": "_s + QString::number(outcome.Pages),
        u"\"new\": "_s + (outcome.New < 0 ? u"null"_s : QString::number(outcome.New)),
        u"\"ended\": "_s + text(RunEndName(outcome.Ended)),
        u"\"seconds\": "_s + QString::number(outcome.Seconds, 'f', 1),
        u"\"export\": "_s + (outcome.Export.isEmpty() ? u"null"_s : text(outcome.Export)),
        u"\"evidence\": "_s + RuleJson::QuotedList(outcome.Evidence),
        u"\"peak_mb\": "_s + (outcome.PeakMb < 0 ? u"null"_s : QString::number(outcome.PeakMb)),
    };
    return u'{' + fields.join(u", "_s) + u'}';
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
