#pragma once

#include <QString>

// A run limit as a person types it (the rule's maximum pages or records, the run window's
// boxes, garner-tool's --max-pages and --max-records): empty for no limit, else a positive
// whole number. Anything else is refused, never read as "no limit", so that a typo cannot
// turn a bounded scheduled run into an endless one.
struct TRunLimit
{
    bool Valid = true;
    int Value = 0;   // 0: no limit
};

TRunLimit ReadRunLimit(const QString &text);

// How long a run waits for its rule's "等待出现" when the rule sets no bound ("最多等待", an
// optional positive whole number of seconds, read as a limit is).
constexpr int DefaultWaitForMaxSeconds = 10;
int WaitForMaxSeconds(const QString &text);

// The message for a limit that was refused; what names the limit ("最大页数").
QString RunLimitError(const QString &what, const QString &text);
