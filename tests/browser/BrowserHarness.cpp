/*
 * Implements the browser test harness: the constructor shows the panel and wires three browser
 * signals into Alerts, LoadEnds and LoadStarts. The waiting helpers poll those lists with
 * QTest::qWaitFor under the class's fixed timeouts. LoadAndWait counts only load ends that arrive
 * after its call, and RunAndSettle uses a fresh numbered marker, so earlier events cannot satisfy
 * them.
 */
#include "BrowserHarness.h"

#include <QTest>
#include <QWebEnginePage>

using namespace Qt::StringLiterals;

TBrowserHarness::TBrowserHarness()
    : Browser(new TBrowserControl(&Panel))
{
    Panel.resize(900, 700);
    Panel.show();
    QObject::connect(Browser, &TBrowserControl::JsDialog, Browser,
                     [this](TBrowserControl *, TJsDialogEvent &event) {
                         Alerts.append(event.MessageText);
                         // Every message goes into Alerts; whether it is suppressed is decided by
                         // SuppressWhen and written back into the event.
                         event.SuppressMessage = SuppressWhen(event.MessageText);
                     });
    QObject::connect(Browser, &TBrowserControl::LoadEnd, Browser,
                     [this](TBrowserControl *, const TBrowserFrame &frame, int status) {
                         LoadEnds.append({frame, status});
                     });
    QObject::connect(Browser, &TBrowserControl::LoadStart, Browser,
                     [this](TBrowserControl *, const TBrowserFrame &frame) { LoadStarts.append(frame); });
}

TBrowserHarness::~TBrowserHarness() = default;

bool TBrowserHarness::Open(const QString &path, const QByteArray &body)
{
    Server.Serve(path, body);
    return LoadAndWait(Server.Url(path));
}

bool TBrowserHarness::LoadAndWait(const QUrl &url)
{
    // Load ends already recorded are skipped, so a previous page's main-frame end cannot end this
    // wait at once.
    const qsizetype before = LoadEnds.size();
    Browser->Load(url.toString());
    return QTest::qWaitFor(
        [&] {
            // Sub-frame ends are ignored; the first main-frame end after the load counts, whatever
            // its status.
            for (qsizetype i = before; i < LoadEnds.size(); ++i)
                if (LoadEnds[i].Frame.IsMain())
                    return true;
            return false;
        },
        LoadTimeoutMs);
}

QVariant TBrowserHarness::Eval(const QString &code)
{
    QVariant result;
    bool done = false;
    Browser->page()->runJavaScript(code, 0, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    // On timeout a text value is returned instead of an empty QVariant, so a failing comparison
    // prints something readable.
    if (!QTest::qWaitFor([&] { return done; }, ReportTimeoutMs))
        return QVariant(u"<no answer from the page>"_s);
    return result;
}

qsizetype TBrowserHarness::CountAlerts(const QString &marker) const
{
    qsizetype count = 0;
    for (const QString &alert : Alerts)
        if (alert.contains(marker))
            ++count;
    return count;
}

bool TBrowserHarness::WaitForAlert(const QString &marker, qsizetype from)
{
    return QTest::qWaitFor(
        [&] {
            for (qsizetype i = from; i < Alerts.size(); ++i)
                if (Alerts[i].contains(marker))
                    return true;
            return false;
        },
        ReportTimeoutMs);
}

bool TBrowserHarness::RunAndSettle(const QString &code)
{
    // FSettleCount makes each marker unique, such as {settled-1} and then {settled-2}, so an older
    // marker still in Alerts cannot end a later wait, even though WaitForAlert searches from alert
    // 0.
    const QString marker = u"{settled-"_s + QString::number(++FSettleCount) + u'}';
    Browser->ExecuteJavaScript(code);
    Browser->ExecuteJavaScript(u"alert(\""_s + marker + u"\");"_s);
    return WaitForAlert(marker);
}
