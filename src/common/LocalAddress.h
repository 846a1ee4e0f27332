#pragma once

#include <QString>

// The scheme of the address bar's local addresses (local://c/some/folder/). The browser
// answers it; what only names such an address (the demo rules) needs no browser.
inline constexpr char LocalSchemeName[] = "local";

// The "local" address of a local path, the reverse of LocalUrlToPath: every path component
// escaped as UTF-8 (local:///home/u → local://home/u, c:\a b → local://c/a%20b). A folder's
// address ends with "/" when the path given does.
QString LocalPathToUrl(const QString &path);
