/*
 * Checks the planned rules against the rule store before any run starts, throwing ERunUsage at the
 * first problem met in plan order, and works out the one proxy the process will use.
 * CheckRunSettings loads the store, walks the plan and tests each stored rule's start address,
 * proxy, element rules and user agent. With --resume it also tests the rule's paging and saved
 * place. Without --proxy, the first rule's proxy becomes the process proxy. PrepareExportFolder
 * runs only after every rule has passed.
 */
#include "RunSettingsCheck.h"

#include "CommaList.h"
#include "ElementReader.h"
#include "ElementRules.h"
#include "ResultStore.h"
#include "RuleCheck.h"
#include "ResumePlace.h"
#include "RuleStore.h"
#include "RunResumable.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A cron line may export into a folder named by the date, which the run makes; one that
// cannot be made is said before any page is collected, not after.
void PrepareExportFolder(const QString &exportFile)
{
    // Without --export there is no folder to prepare.
    if (exportFile.isEmpty())
        return;
    // The folder is the export file's parent; mkpath also makes any missing folders above it.
    const QString folder = QFileInfo(exportFile).absolutePath();
    const QFileInfo info(folder);
    if (!info.exists() && !QDir().mkpath(folder))
        throw ERunUsage(u"--export: the folder %1 does not exist and cannot be made"_s.arg(QDir::toNativeSeparators(folder)));
    // Checked again after mkpath, since an existing plain file at that path passes the exists
    // test.
    if (!QFileInfo(folder).isDir())
        throw ERunUsage(u"--export: %1 is not a folder"_s.arg(QDir::toNativeSeparators(folder)));
    if (!QFileInfo(folder).isWritable())
        throw ERunUsage(u"--export: the folder %1 cannot be written"_s.arg(QDir::toNativeSeparators(folder)));
}

} // namespace

TProxySetting CheckRunSettings(const TRunOptions &options, const QList<TPlannedRule> &plan)
{
    TRuleStore store;
    store.Load();
    QString error;
    std::optional<TProxySetting> processProxy;
    if (!options.Proxy.isEmpty())
        processProxy = ParseProxyAddress(options.Proxy, error);
    QString firstProxyRule;
    for (const TPlannedRule &planned : plan) {
        const std::optional<TRuleRecord> rule = store.Read(planned.Id);
        // A planned id that the store does not hold is skipped here, not refused.
        if (!rule)
            continue;
        const QString which = u"the rule %1 (%2)"_s.arg(planned.Id, planned.Name);
        if (TrimText(rule->UrlUrl).isEmpty())
            throw ERunUsage(which + u" has no start address (没有起始网址): set it in the editor or with rules put"_s);
        // The rule's own proxy is parsed even when --proxy replaces it, so a bad address saved in
        // a rule still refuses the run.
        const std::optional<TProxySetting> proxy = ParseProxyAddress(rule->UrlProxy, error);
        if (!proxy)
            throw ERunUsage(which + u": "_s + error);
        const QStringList elementProblems =
            ElementRuleProblems(rule->Memo, TRecordElements{rule->MemoRecordSel, rule->MemoRecordSpan},
                                [](const QString &query) { return TryElementQuery(query); });
        if (!elementProblems.isEmpty())
            throw ERunUsage(which + u": "_s + elementProblems.join(u"; "_s));
        // A user agent given on the command line replaces the rule's own, so the rule's own is
        // then not tested.
        if (!options.HasUserAgent)
            if (const QString problem = UserAgentProblem(rule->UrlUserAgent); !problem.isEmpty())
                throw ERunUsage(which + u": "_s + problem);
        // The first rule sets the proxy and every later rule must equal it. With rules A, B and C,
        // where A and B share an address and C has another, C throws, naming A and C.
        if (options.Proxy.isEmpty()) {
            if (!processProxy) {
                processProxy = *proxy;
                firstProxyRule = which;
            } else if (!(*processProxy == *proxy)) {
                throw ERunUsage(u"%1 and %2 use different proxies, and the browser takes one per program: run them "
                                "separately or give --proxy"_s.arg(firstProxyRule, which));
            }
        }
        // The resume tests apply only with --resume.
        if (!options.Resume)
            continue;
        const QString problem = ResumeProblem(rule->PageNeedGoPage, rule->PageGoPageBS, rule->KeyLogin, rule->KeyNeedKey);
        if (!problem.isEmpty())
            throw ERunUsage(u"--resume: %1: %2"_s.arg(which, problem));
        // ReadResumePlace answers no value when the rule's result folder holds no saved place.
        if (!ReadResumePlace(ResultFolder(planned.Id)))
            throw ERunUsage(u"--resume: %1 has no saved place to go on from (its last run ended normally, or no page "
                            "of it was collected whole)"_s.arg(which));
    }
    // Last, so that a command line refused for another reason makes no folder.
    PrepareExportFolder(options.ExportFile);
    // When no proxy was ever set, a default-constructed TProxySetting is answered.
    return processProxy.value_or(TProxySetting());
}
