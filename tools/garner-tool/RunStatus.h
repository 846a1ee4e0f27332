#pragma once

// The exit status of several rule runs is the worst of theirs, so that it does not depend on
// the order in which runs side by side happen to end. From the worst: 130 (stopped by a
// signal: rules were left unrun), 1 (the run itself failed: a crash, an export not written),
// 8 (records collected but not saved), 2 (a rule that could not be run), 5 (a login that
// needs a person), 9 (another run holds the rule's results), 7 (no page could be had),
// 6 (pages that yielded nothing), 4 (--timeout), 3 (the watchdog), 0. A status not in
// this list counts as a failure, just below 1.
int WorseStatus(int a, int b);
