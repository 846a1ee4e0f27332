#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QObject;
class QWebEnginePage;

// Runs the element reader (ElementReaderScript) for the run window, extract, rules test and the
// rules check. The answer text is read by ReadElementAnswer (src/run/core).

// How a script reaches a page and how its value comes back: the page's own script world in a
// run, a stand-in in tests.
using TScriptAnswer = std::function<void(const QVariant &value)>;
using TScriptCall = std::function<void(const QString &script, const TScriptAnswer &answered)>;

// Runs scripts in page in Garner's own world (the page cannot see, call or change them).
TScriptCall OwnWorldCall(QWebEnginePage *page);

// Reads the records of query (ElementQueryJson) and hands the answer text to done, on the main
// thread and only while context exists. A document replaced while it was read answers with no
// text: the read is tried once more after retryMs, and then done gets the empty text, which
// reads as a page without records.
void ReadPageElements(const TScriptCall &call, QObject *context, const QString &query,
                      std::function<void(const QString &answer)> done, int retryMs = 300);

// Tries query's selectors in a blank page of its own, the browser being the judge of what a
// selector is: the reader's answer there ({"error", "field"} for a rejected selector). Waits
// with a local event loop; needs a widget application. Empty when the browser did not answer
// within timeoutMs.
QString TryElementQuery(const QString &query, int timeoutMs = 15000);
