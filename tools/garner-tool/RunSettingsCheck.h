#pragma once

#include "ProxySetting.h"
#include "RunOptions.h"
#include "RunPlan.h"

#include <QList>

// The settings of the planned runs that must hold before anything runs, each raising
// ERunUsage (exit 2, nothing run, nothing changed): every rule's proxy address and user
// agent can be used; the rules share one proxy, since the browser takes one per process
// (--proxy replaces theirs); with --resume, every rule pages by a link or a button and has a
// saved place; every rule has a start address. Last, the folder of --export is made when it is
// missing (a cron line's dated folder). Answers the proxy of the process (none when no rule and no --proxy names one).
TProxySetting CheckRunSettings(const TRunOptions &options, const QList<TPlannedRule> &plan);
