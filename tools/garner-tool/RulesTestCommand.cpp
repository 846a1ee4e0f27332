// garner-tool rules test: a rule tried on its first page, as a run reads it, without saving
// anything; a report per field and the warnings, for a person or (--json) for a script that
// decides whether the scheduled run may go on.

#include "EvidenceFolder.h"
#include "HeadlessRunner.h"
#include "ResultStore.h"
#include "RuleCheck.h"
#include "RuleJson.h"
#include "RuleSelfTestRun.h"
#include "RunPlan.h"
#include "SafeFile.h"
#include "StopSignals.h"
#include "TextCodec.h"
#include "ToolCommand.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The parsed command line of "rules test"; Json asks for a single JSON object on standard output
// in place of the readable report.
struct TTestOptions
{
    QString RuleId;
    QString Page;      // a saved page or an address; empty: the rule's start address
    bool Json = false;
};

const QString Usage = u"usage: garner-tool [--home DIR] rules test RULE_ID [--page FILE|URL] [--json]"_s;

TTestOptions ParseTestOptions(const QStringList &args)
{
    TTestOptions options;
    // "--page" takes the next argument, so "--page" given last falls to the dash branch and
    // throws; a second bare argument also throws, so only one rule is tested.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == u"--json"_s) {
            options.Json = true;
        } else if (arg == u"--page"_s && i + 1 < args.size()) {
            options.Page = args.at(++i);
        } else if (arg.startsWith(u"-"_s) || !options.RuleId.isEmpty()) {
            throw ERunUsage(Usage);
        } else {
            options.RuleId = arg.trimmed();
        }
    }
    if (options.RuleId.isEmpty())
        throw ERunUsage(Usage);
    return options;
}

bool IsSavedPage(const QString &page)
{
    return !page.isEmpty() && !page.contains(u"://"_s) && !page.startsWith(u"local:"_s, Qt::CaseInsensitive);
}

// A saved page has no browser view; its evidence is the page itself.
QStringList SavePageEvidence(const QString &ruleId, const QString &page)
{
    // The page is written as UTF-8 into a new piece of the rule's evidence folder; if the file
    // cannot be opened or written, no evidence is listed and the folder is not pruned.
    const TEvidenceFolder folder(ResultFolder(ruleId));
    const QString html = folder.NewPiece(u"selftest"_s, QDateTime::currentDateTime()) + u".html"_s;
    QFile file(html);
    if (!file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0)
        return {};
    folder.Prune();
    return {html};
}

void Report(const TTestOptions &options, const TPlannedRule &rule, const QString &address, const TSelfTestRun &run)
{
    // A page that could not be got reports "passed": false with the problem in place of the
    // per-field members; "evidence" always comes last.
    if (options.Json) {
        const QString page = run.Page.Got
            ? QString(SelfTestJsonMembers(run.Report) + u", "_s)
            : QString(u"\"passed\": false, \"problem\": "_s + RuleJson::Quoted(run.Page.Problem) + u", "_s);
        ToolOut(u"{\"rule\": "_s + RuleJson::Quoted(rule.Id) + u", \"name\": "_s + RuleJson::Quoted(rule.Name)
                + u", \"page\": "_s + RuleJson::Quoted(address) + u", "_s + page
                + u"\"evidence\": "_s + RuleJson::QuotedList(run.Evidence) + u'}');
        return;
    }
    ToolOut(u"规则：%1（%2）\n页面：%3"_s.arg(rule.Name, rule.Id, address));
    ToolOut(run.Page.Got ? SelfTestText(run.Report) : u"未能取到页面："_s + run.Page.Problem);
    for (const QString &file : run.Evidence)
        ToolOut(u"已保存现场："_s + file);
}

} // namespace

// Exit statuses: 2 for usage or an unreadable page file, 5 when the rule's login needs a person,
// 130 after a stop signal, 0 when the page was got and passed, 1 otherwise.
int RulesTestCommand(const QStringList &args)
{
    TTestOptions options;
    TPlannedRule rule;
    try {
        options = ParseTestOptions(args);
        TRunOptions run;
        run.RuleIds = {options.RuleId};
        QStringList notes;
        rule = PlanRuleRuns(run, notes).value(0);
    } catch (const ERunUsage &e) {
        ToolErr(u"garner-tool rules test: "_s + e.Message());
        return 2;
    }

    TSelfTestRun run;
    QString address = options.Page;
    TRuleStore store;
    store.Load();
    const TRuleRecord stored = *store.Read(rule.Id);
    // An element rule reads its records in the live page: a saved page is opened in the
    // browser as a run would open it.
    if (IsSavedPage(options.Page) && IsElementRule(stored))
        options.Page = QUrl::fromLocalFile(QFileInfo(options.Page).absoluteFilePath()).toString();
    // A saved page that is still a file path here is checked offline from its text, with no
    // browser window.
    if (IsSavedPage(options.Page)) {
        QString page;
        try {
            page = DecodeFileText(ReadWholeFile(options.Page));
        } catch (const std::exception &e) {
            ToolErr(u"garner-tool rules test: "_s + QString::fromUtf8(e.what()));
            return 2;
        }
        address = QFileInfo(options.Page).absoluteFilePath();
        run.Page = {true, page, address, QString(), false};
        // The key goes to the self-test only when the rule needs one; otherwise an empty key is
        // passed.
        run.Report = SelfTestPage(page, {stored.MemoFirstRecBS, stored.Memo, stored.PageNeedGoPage, stored.PageGoPageBS,
                                         stored.KeyNeedKey ? stored.KeyKey : QString(), {}},
                                  address);
        // Evidence is kept only for a failing report, so a passing test leaves nothing in the
        // results folder.
        if (!run.Report.Passed())
            run.Evidence = SavePageEvidence(rule.Id, page);
    } else {
        TToolMessageSeam messages([](const QString &line) { ToolErr(line); });
        TStopSignals stopSignals;
        std::unique_ptr<THeadlessRunnerFrm> form = CreateForm<THeadlessRunnerFrm>();
        form->OnLog = [](const QString &line) { ToolErr(line); };
        form->SetParam(rule.Id, rule.Name, true);
        // The login check comes before any page is loaded, so a rule that needs a person ends with
        // 5 without opening a browser.
        if (const QString why = LoginNeedsPerson(*form); !why.isEmpty()) {
            ToolErr(u"garner-tool rules test: the rule %1 (%2) logs in, but %3: it cannot log in without a person"_s.arg(rule.Id, rule.Name, why));
            return 5;
        }
        run = SelfTestInWindow(*form, options.Page, 5, [] { return TStopSignals::Requested(); });
        // Without --page the report names the address the page came from, or the window's start
        // address when no page was got.
        if (address.isEmpty())
            address = run.Page.Got ? run.Page.Address : form->FURL;
        form->close();
        // Cleared after closing, so the log handler is no longer set once the window is gone.
        form->OnLog = nullptr;
        if (run.Page.NeedsPerson) {
            ToolErr(u"garner-tool rules test: "_s + run.Page.Problem + u"; the rule cannot log in without a person"_s);
            return 5;
        }
        // The stop signal is checked only after the window is closed, so a stopped test still
        // shuts its browser.
        if (TStopSignals::Requested())
            return 130;
    }
    Report(options, rule, address, run);
    return run.Page.Got && run.Report.Passed() ? 0 : 1;
}
