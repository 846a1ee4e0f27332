#pragma once

#include <QString>

// The HTTP requests of the run window's host names PostData and GetOneURLSource. Each waits
// for its answer with a local event loop (timers and browser events keep running), follows
// redirects, sends and keeps no cookies, and gives up after the time limit. Only http and
// https addresses are fetched: a rule's script must not read local files through them.
// A body is decoded by its byte-order mark, else as GB18030. A failure answers empty.
namespace HostHttp {

constexpr int TimeLimitMs = 30000;

// POSTs the lines of params ("name=value", the first "=" parts them) as a URL-encoded form.
// The body whatever the HTTP status, each of its lines followed by CR LF.
QString PostData(const QString &url, const QString &params, int timeLimitMs = TimeLimitMs);

// GETs url; the body's text, trimmed.
QString GetOneURLSource(const QString &url, int timeLimitMs = TimeLimitMs);

} // namespace HostHttp
