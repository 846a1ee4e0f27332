/*
 * Turns the parsed options into the ordered list of rules to run. It loads the rule tree from
 * MainData.ini and the rule settings from the store, then adds the rules named by id in
 * command-line order, followed by the runnable rules of the named category in tree order, dropping
 * any repeats. Last, it keeps only this shard's share of that list. Problems with the whole
 * selection are thrown as ERunUsage, while rules merely left out of a category are reported
 * through notes.
 */
#include "RunPlan.h"

#include "CommaList.h"
#include "DemoRules.h"
#include "ProgramFolder.h"
#include "RuleStore.h"
#include "RuleTree.h"
#include "TalPubFuncUnit.h"

using namespace Qt::StringLiterals;

namespace {

TRuleTree LoadTree()
{
    TRuleTree tree;
    const QString path = ProgramFile(u"MainData.ini"_s);
    const TRuleTree::TLoadResult result = tree.LoadFromFile(path);
    // A tree that loaded only in part is refused rather than planned from, and the message names
    // the item that failed.
    if (!result.Complete)
        throw ERunUsage(u"%1: item %2: %3; see \"garner-tool rules check\""_s.arg(path).arg(result.FailedItem).arg(result.Error));
    return tree;
}

bool NeedsAssociatedValue(const TRuleRecord &rule)
{
    // The match ignores case, so "{value}" also marks a rule that runs only as an associated rule.
    return rule.UrlUrl.contains(u"{VALUE}"_s, Qt::CaseInsensitive);
}

QList<TPlannedRule> ShareOfShard(const QList<TPlannedRule> &plan, const TRunOptions &options, QStringList &notes)
{
    QList<TPlannedRule> share;
    // Seven rules with shard 1/3 take positions 1 and 4. The note is added even when the share is
    // empty.
    for (qsizetype position = options.ShardIndex; position < plan.size(); position += options.ShardCount)
        share.append(plan.at(position));
    notes.append(u"shard %1/%2: %3 of the %4 rules selected"_s.arg(options.ShardIndex).arg(options.ShardCount).arg(share.size()).arg(plan.size()));
    return share;
}

} // namespace

QList<TPlannedRule> PlanRuleRuns(const TRunOptions &options, QStringList &notes)
{
    const TRuleTree tree = LoadTree();
    TRuleStore store;
    try {
        store.Load();
    } catch (const std::exception &e) {
        // A store that cannot be loaded is reported as a usage error, prefixed with the store's
        // path.
        throw ERunUsage(store.Path() + u": "_s + QString::fromUtf8(e.what()));
    }

    QList<TPlannedRule> plan;
    // A rule already in the plan is not added again, so it keeps its first position. An id named
    // both on the command line and in the category stays where the command line put it.
    auto add = [&](int node) {
        const TRuleTreeItem &item = tree.At(node);
        const QString id = TrimText(item.ID);
        if (std::any_of(plan.begin(), plan.end(), [&](const TPlannedRule &r) { return r.Id == id; }))
            return;
        plan.append({id, item.Name});
    };

    for (const QString &id : options.RuleIds) {
        const int node = tree.IndexOfId(id);
        // Rules named by id are checked strictly: an unknown id, a category node, a rule with no
        // settings or a {VALUE} rule all throw. Inside a category, the last two cases are only
        // noted.
        if (node < 0 || !tree.At(node).IsRule())
            throw ERunUsage(u"no rule has the id %1"_s.arg(id));
        const std::optional<TRuleRecord> rule = store.Read(id);
        if (!rule)
            throw ERunUsage(u"the rule %1 (%2) has no settings yet: open it in the editor and save it"_s.arg(id, tree.At(node).Name));
        if (NeedsAssociatedValue(*rule))
            throw ERunUsage(u"the rule %1 (%2) takes its start address from an associated value ({VALUE}); it runs only as an associated rule"_s
                                .arg(id, tree.At(node).Name));
        add(node);
    }

    if (!options.Category.isEmpty()) {
        QList<int> categories;
        for (int i = 0; i < tree.Count(); ++i)
            if (!tree.At(i).IsRule() && tree.At(i).Name == options.Category.trimmed())
                categories.append(i);
        if (categories.isEmpty()) {
            QStringList names;
            for (int i = 0; i < tree.Count(); ++i)
                if (!tree.At(i).IsRule() && !names.contains(tree.At(i).Name))
                    names.append(tree.At(i).Name);
            throw ERunUsage(u"no category is named %1; "_s.arg(options.Category)
                            + (names.isEmpty() ? NoRulesText() : u"the categories are: "_s + names.join(u", "_s)));
        }
        // A name used by more than one category is refused rather than choosing one of them.
        if (categories.size() > 1)
            throw ERunUsage(u"%1 categories are named %2; name their rules by id"_s.arg(categories.size()).arg(options.Category));
        const int category = categories.first();
        qsizetype found = 0;
        // Every rule node after the category and before SubtreeEnd is considered, and category
        // nodes in that range are skipped.
        for (int i = category + 1; i < tree.SubtreeEnd(category); ++i) {
            if (!tree.At(i).IsRule())
                continue;
            const std::optional<TRuleRecord> rule = store.Read(TrimText(tree.At(i).ID));
            if (!rule) {
                notes.append(u"left out %1 (%2): it has no settings yet"_s.arg(TrimText(tree.At(i).ID), tree.At(i).Name));
                continue;
            }
            if (NeedsAssociatedValue(*rule)) {
                notes.append(u"left out %1 (%2): it runs only as an associated rule"_s.arg(TrimText(tree.At(i).ID), tree.At(i).Name));
                continue;
            }
            add(i);
            // found counts the rules that passed the checks, even those add dropped as repeats, so
            // a category whose rules were all named already does not throw below.
            ++found;
        }
        if (found == 0)
            throw ERunUsage(u"the category %1 holds no rule that can run"_s.arg(options.Category));
    }
    // Sharding comes after both steps, so the positions count over the combined list with repeats
    // already removed.
    if (options.ShardCount > 0)
        plan = ShareOfShard(plan, options, notes);
    return plan;
}
