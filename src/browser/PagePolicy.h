#pragma once

#include <QUrl>

// What a page may make Garner do. Garner's own page scripts run in the main frame, so only
// a frame of the main frame's origin speaks for the page Garner drives; an advertising
// frame of another site must not steer it, and a page must not send it to addresses that a
// user would have to type.

// The engine names the origin of the frame that raised a dialog; a frame without one (a
// sandboxed frame, a "data:" document) gives an empty address. True when that origin is
// the main frame's: same scheme, host and port, or neither having an origin.
bool IsSameOriginAsMainFrame(const QUrl &dialogOrigin, const QUrl &mainFrameUrl);

// The addresses a popup may load into the browser: http, https and about:blank. Any other
// ("file:", "local:", "data:", "javascript:", the engine's "about:blank#blocked") would be
// loaded as if the user had typed it.
bool IsPopupAddressAllowed(const QUrl &target);
