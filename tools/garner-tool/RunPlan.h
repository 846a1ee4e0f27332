#pragma once

#include "RunOptions.h"

#include <QList>
#include <QString>

// One rule that "garner-tool run" will run.
struct TPlannedRule
{
    QString Id;
    QString Name;
};

// The rules the command line names, in order, each once: the RULE_IDs, then the rules under
// --category. Reads the rule library and the rule store of the program folder; an unknown
// rule, a rule never saved in the editor, a missing category or a file that cannot be read
// whole raises ERunUsage, before anything has run. Rules that only run as associated rules
// (their start address holds "{VALUE}") are refused by id and left out of a category, with
// a line in notes. With --shard I/N only the rules at positions I, I+N, ... of that selection
// remain (none, when it holds fewer than I+1 rules), and a line in notes says how many.
QList<TPlannedRule> PlanRuleRuns(const TRunOptions &options, QStringList &notes);
