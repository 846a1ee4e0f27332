#pragma once

// garner-tool-browser, the part of garner-tool that drives the browser engine ("run", "rules
// detect URL"). garner-tool puts it in its own place (exec) rather than starting it as a child:
// the command keeps the process id, the standard streams, the signals (Ctrl+C, SIGTERM) and
// the exit status that cron, systemd and scripts see, with nobody in between to pass them on.
// A part loaded into garner-tool on demand would carry a second copy of the libraries both
// link, each with its own program folder and settings read at start-up.

inline constexpr char BrowserPartName[] = "garner-tool-browser";

// Runs garner-tool's own command line (argv as main got it) in garner-tool-browser, found beside
// this program. Returns only when that program cannot be started: 1, the reason written.
int ExecBrowserPart(int argc, char **argv);
