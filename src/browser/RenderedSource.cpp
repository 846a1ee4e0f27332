/*
 * Loads an address in a hidden browser that lives only for the call and runs a nested event loop
 * until one of three things ends it: the deadline, a failed main-frame load, or the reader's
 * answer after the settle delay. LoadAndRead carries this flow; the public readers differ only in
 * the read callback, one taking the main frame's source, the other running the element reader in
 * Garner's own world. Both of the bool readers refuse to run without a QApplication.
 */
#include "RenderedSource.h"

#include "BrowserControl.h"
#include "ElementReader.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Scripts that fill a list right after the load still count as the page.
constexpr int SettleMs = 300;

// Loads address in a hidden browser of its own and, once the page has settled, asks read for
// what the caller takes of it; read hands that to its done.
using TPageRead = std::function<void(TBrowserControl *browser, QObject *context, std::function<void(const QString &)> done)>;

TRenderedSource LoadAndRead(const QString &address, int timeoutMs, const TPageRead &read)
{
    TRenderedSource result;
    QWidget panel;
    // Parented to the stack-held panel, so the browser is destroyed when LoadAndRead returns.
    auto *browser = new TBrowserControl(&panel);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // Fires only if nothing quit the loop first; Ok then stays false.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        result.Error = u"页面在 %1 秒内没有打开：%2"_s.arg(timeoutMs / 1000).arg(address);
        loop.quit();
    });
    // Nobody is there to answer a dialog.
    QObject::connect(browser, &TBrowserControl::JsDialog, &loop,
                     [](TBrowserControl *, TJsDialogEvent &event) { event.SuppressMessage = true; });
    QObject::connect(browser, &TBrowserControl::LoadEnd, &loop,
                     [&](TBrowserControl *, const TBrowserFrame &frame, int status) {
                         // Sub-frames finish loading on their own schedule; only the main frame
                         // decides the outcome.
                         if (!frame.IsMain())
                             return;
                         // A status of 0 or one from 400 up counts as a failed load.
                         if (status == 0 || status >= 400) {
                             result.Error = u"页面打不开（%1）：%2"_s.arg(status).arg(address);
                             loop.quit();
                             return;
                         }
                         // With the loop as context, the delayed read and its done are dropped
                         // once the loop is gone.
                         QTimer::singleShot(SettleMs, &loop, [&, browser] {
                             read(browser, &loop, [&](const QString &text) {
                                 result.Source = text;
                                 result.Ok = true;
                                 loop.quit();
                             });
                         });
                     });
    deadline.start(timeoutMs);
    browser->Load(address);
    // Returns at the first quit, whichever path called it.
    loop.exec();
    return result;
}

bool HasWidgetApplication(QString &error)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    error = u"an address is read in the browser, which needs garner-tool's widget application"_s;
    return false;
}

} // namespace

TRenderedSource LoadRenderedSource(const QString &address, int timeoutMs)
{
    return LoadAndRead(address, timeoutMs, [](TBrowserControl *browser, QObject *context, auto done) {
        browser->GetSource(browser->MainFrame(), context, done);
    });
}

bool ReadRenderedSource(const QString &address, QString &source, QString &error)
{
    if (!HasWidgetApplication(error))
        return false;
    const TRenderedSource page = LoadRenderedSource(address);
    source = page.Source;
    error = page.Error;
    return page.Ok;
}

bool ReadRenderedElements(const QString &address, const QString &query, QString &answer, QString &error)
{
    if (!HasWidgetApplication(error))
        return false;
    const TRenderedSource page =
        LoadAndRead(address, 30000, [&query](TBrowserControl *browser, QObject *context, auto done) {
            ReadPageElements(OwnWorldCall(browser->page()), context, query, done);
        });
    answer = page.Source;
    error = page.Error;
    return page.Ok;
}
