#include "RenderedSource.h"

#include "BrowserControl.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Scripts that fill a list right after the load still count as the page.
constexpr int SettleMs = 300;

} // namespace

TRenderedSource LoadRenderedSource(const QString &address, int timeoutMs)
{
    TRenderedSource result;
    QWidget panel;
    auto *browser = new TBrowserControl(&panel);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        result.Error = u"页面在 %1 秒内没有打开：%2"_s.arg(timeoutMs / 1000).arg(address);
        loop.quit();
    });
    // Nobody is there to answer a dialog.
    QObject::connect(browser, &TBrowserControl::JsDialog, &loop,
                     [](TBrowserControl *, TJsDialogEvent &event) { event.SuppressMessage = true; });
    QObject::connect(browser, &TBrowserControl::LoadEnd, &loop,
                     [&](TBrowserControl *, const TBrowserFrame &frame, int status) {
                         if (!frame.IsMain())
                             return;
                         if (status == 0 || status >= 400) {
                             result.Error = u"页面打不开（%1）：%2"_s.arg(status).arg(address);
                             loop.quit();
                             return;
                         }
                         QTimer::singleShot(SettleMs, &loop, [&, browser] {
                             browser->GetSource(browser->MainFrame(), &loop, [&](const QString &source) {
                                 result.Source = source;
                                 result.Ok = true;
                                 loop.quit();
                             });
                         });
                     });
    deadline.start(timeoutMs);
    browser->Load(address);
    loop.exec();
    return result;
}

bool ReadRenderedSource(const QString &address, QString &source, QString &error)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        error = u"an address is read in the browser, which needs garner-tool's widget application"_s;
        return false;
    }
    const TRenderedSource page = LoadRenderedSource(address);
    source = page.Source;
    error = page.Error;
    return page.Ok;
}
