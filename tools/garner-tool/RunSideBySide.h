#pragma once

#include "RunOptions.h"
#include "RunPlan.h"

#include <QList>
#include <functional>

// Runs the plan's rules up to options.Jobs at a time, each in a process of its own with its own
// browser: this program again, as "run RULE_ID" with the arguments that shape a run and the
// rule's own export file, on the same program folder. Each rule's JSON line is printed as its
// process ends; a process that ended without one (it crashed) gets one made here, "ended":
// "error". A stop (SIGINT, SIGTERM) is handed on once to every running process, which stops as
// the stop button does and saves, and no further rule starts. Answers the worst of the runs'
// exit statuses (RunStatus.h). log receives the tool's own remarks.
int RunSideBySide(const QList<TPlannedRule> &plan, const TRunOptions &options,
                  const std::function<void(const QString &)> &log);
