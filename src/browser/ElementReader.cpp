/*
 * Sends the element reader script to a page and delivers its text answer through callbacks.
 * OwnWorldCall wraps a page into a TScriptCall that runs scripts in the application world. Once
 * the page is gone, that call answers with an empty QVariant. ReadPageElements builds the reader
 * script for a query, and ReadOnce allows one retry after retryMs when no text comes back.
 * TryElementQuery drives the same path to completion against a blank page of its own, inside a
 * local event loop.
 */
#include "ElementReader.h"

#include "PageScripts.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

using namespace Qt::StringLiterals;

TScriptCall OwnWorldCall(QWebEnginePage *page)
{
    return [page = QPointer<QWebEnginePage>(page)](const QString &script, const TScriptAnswer &answered) {
        if (!page) {
            answered(QVariant());
            return;
        }
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld, answered);
    };
}

namespace {

void ReadOnce(const TScriptCall &call, const QPointer<QObject> &context, const QString &script,
              const std::function<void(const QString &)> &done, int retriesLeft, int retryMs)
{
    call(script, [=](const QVariant &value) {
        if (!context)
            return;
        // The reader always answers a text; nothing at all means the document it ran in went
        // away (replaced or navigated) before it answered.
        if (value.typeId() == QMetaType::QString) {
            done(value.toString());
            return;
        }
        if (retriesLeft <= 0) {
            done(QString());
            return;
        }
        // The retry goes through the event loop with context as the timer's receiver, so
        // destroying context also drops a pending retry.
        QTimer::singleShot(retryMs, context.data(), [=] { ReadOnce(call, context, script, done, retriesLeft - 1, retryMs); });
    });
}

} // namespace

void ReadPageElements(const TScriptCall &call, QObject *context, const QString &query,
                      std::function<void(const QString &answer)> done, int retryMs)
{
    ReadOnce(call, QPointer<QObject>(context), ElementReaderScript(query), done, 1, retryMs);
}

QString TryElementQuery(const QString &query, int timeoutMs)
{
    QWebEnginePage page;
    QEventLoop loop;
    QString answer;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The read starts only after the blank document has loaded. The deadline runs from before
    // setHtml, so a page that never loads still returns an empty answer after timeoutMs.
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&] {
        ReadPageElements(OwnWorldCall(&page), &loop, query, [&](const QString &text) {
            answer = text;
            loop.quit();
        });
    });
    deadline.start(timeoutMs);
    page.setHtml(u"<!DOCTYPE html><html><body></body></html>"_s);
    loop.exec();
    return answer;
}
