#pragma once

#include "LocalAddress.h"

#include <QString>
#include <functional>

class QObject;
class QWebEngineProfile;
class QWebEngineUrlSchemeHandler;

// The browser settings of the whole process. Chromium fixes its schemes and its command
// line when it starts, so the first two calls belong in main() before the QApplication
// exists; the profile needs the application and is made on first use.

// Registers "local" with the engine: a standard scheme with a host part, and a local
// scheme, so that web pages cannot load local addresses; it is not display-isolated.
// Must run before the QApplication is created; a second call does nothing.
void RegisterLocalScheme();

// Chromium refuses to start its sandbox as root, so running as root (CI, these machines)
// turns the sandbox off; any other user keeps it. The engine starts in Chinese (--lang)
// unless the flags name a language. Must run before the QApplication.
void PrepareChromiumFlags();

// Builds the one handler of "local" requests; the browser library provides it, start-up
// installs it. The handler is parented to the object it is given (the profile).
using TLocalSchemeHandlerFactory = std::function<QWebEngineUrlSchemeHandler *(QObject *parent)>;

// Sets the factory. When the profile already exists the handler is installed at once,
// otherwise when the profile is made. A second factory replaces the first.
void SetLocalSchemeHandlerFactory(TLocalSchemeHandlerFactory factory);

// The one persistent profile every browser of Garner uses. Its cache and its storage
// (cookies, local storage) live in the program folder's "cache", which the library's
// clear-cache command deletes. Made on the first call, owned by the application object.
QWebEngineProfile *BrowserProfile();

// Deletes the profile, so that it writes what it keeps and lets go of its folder; the next
// BrowserProfile() makes a new one. Nothing happens while a page still uses it. Registered
// with the program folder's releases (ProgramFolder.h) when the profile is made.
void CloseBrowserProfile();

// The folder BrowserProfile() keeps its cache and storage in.
QString BrowserCacheFolder();
