// links: garner_browser
// Browser figures in the real engine (offscreen): the time from ExecuteJavaScript to the
// alert handler, and from GetSource to its callback for a page of about 5 MB.
#include "BrowserControl.h"
#include "BrowserEnvironment.h"
#include "ceffilescheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QFileInfo>
#include <algorithm>
#include <sys/resource.h>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// CPU time this process (not the engine's renderer) has used, in ms.
double OwnCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time are added, each as seconds times 1000 plus microseconds over 1000: 1 s
    // of user time and 250000 µs of system time give 1000 + 250 = 1250 ms.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double Median(QList<double> values)
{
    // Sorts its own copy, then takes the middle value, or the mean of the two middle ones for an
    // even count: {3, 1, 4, 2} sorts to {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Lets the engine work until ready() holds or the time is up.
template <class TReady>
bool WaitFor(TReady ready, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!ready()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        // Blocks for up to 5 ms waiting for events, so the loop does not spin while the engine
        // works, and ready() is checked again after each such wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void Print(const char *what, const QList<double> &values)
{
    // The min and max are dereferenced, so each list given here needs at least one value; after
    // the warm-up runs are skipped, the callers pass 55, 10, 10 and 10 values.
    std::printf("%-44s median %8.2f ms  min %8.2f ms  max %8.2f ms  (%lld runs)\n", what, Median(values),
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                static_cast<long long>(values.size()));
}

// A listing-like page of about 5 MB: table rows with links and text, as a result page has.
QByteArray BigPage()
{
    QByteArray page = "<html><head><meta charset=\"utf-8\"><title>big</title></head><body><table>\n";
    int row = 0;
    // Rows are added until the page reaches 5 × 1024 × 1024 bytes, so the last row can take it a
    // little past that.
    while (page.size() < 5 * 1024 * 1024) {
        page += "<tr><td><a href=\"/item/" + QByteArray::number(row) + "\">条目 " + QByteArray::number(row)
                + "</a></td><td class=\"price\">" + QByteArray::number(row * 7 % 1000) + ".00</td><td>"
                "这是一段用于测试的说明文字 some description text for the record</td></tr>\n";
        ++row;
    }
    return page + "</table></body></html>\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("GARNER_HOME", home.path().toLocal8Bit());
    PrepareChromiumFlags();
    RegisterLocalScheme();
    UseFileSchemeForLocalAddresses();
    QApplication app(argc, argv);

    QWidget panel;
    panel.resize(1000, 700);
    panel.show();
    auto *browser = new TBrowserControl(&panel);
    QString lastAlert;
    QElapsedTimer clock;
    double alertAt = 0;
    // Each alert is timed on the shared clock and suppressed, so no dialog stays open; the loop
    // below knows its alert has come when lastAlert equals the marker it sent.
    QObject::connect(browser, &TBrowserControl::JsDialog, browser, [&](TBrowserControl *, TJsDialogEvent &event) {
        alertAt = clock.nsecsElapsed() / 1e6;
        lastAlert = event.MessageText;
        event.SuppressMessage = true;
    });
    bool loaded = false;
    // Once any main-frame load has ended, loaded stays true; loads that end in subframes leave it
    // as it is.
    QObject::connect(browser, &TBrowserControl::LoadEnd, browser,
                     [&](TBrowserControl *, const TBrowserFrame &frame, int) { loaded = loaded || frame.IsMain(); });

    const QString file = home.filePath(u"big.html"_s);
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write(BigPage());
    }
    // The path is percent-encoded with its slashes kept and put after the local:/ prefix.
    browser->Load(u"local:/"_s + QString::fromLatin1(QUrl::toPercentEncoding(file, "/")));
    if (!WaitFor([&] { return loaded; }, 60000)) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    std::printf("page of %.2f MB loaded\n", QFileInfo(file).size() / 1048576.0);

    QList<double> alerts;
    for (int i = 0; i < 60; ++i) {
        // Each run sends its own marker, from {bench-0} to {bench-59}, so an alert left from an
        // earlier run cannot end this run's wait.
        const QString marker = u"{bench-"_s + QString::number(i) + u'}';
        // The clock restarts just before the call, so alertAt is the delay from the call to the
        // handler.
        clock.start();
        browser->ExecuteJavaScript(u"alert(\""_s + marker + u"\");"_s);
        if (!WaitFor([&] { return lastAlert == marker; }, 10000)) {
            std::fprintf(stderr, "alert %d never came\n", i);
            return 1;
        }
        if (i >= 5) // the first runs warm the page's script engine up
            alerts.append(alertAt);
    }
    Print("ExecuteJavaScript -> alert handler", alerts);

    QList<double> sources;
    QList<double> ownCpu;
    qsizetype sourceSize = 0;
    QObject context;
    for (int i = 0; i < 12; ++i) {
        bool done = false;
        double at = 0;
        // CPU time is read before the request and again after the wait, so ownCpu holds only this
        // process's share of each request.
        const double cpuBefore = OwnCpuMs();
        clock.start();
        browser->GetSource(browser->MainFrame(), &context, [&](const QString &source) {
            at = clock.nsecsElapsed() / 1e6;
            sourceSize = source.size();
            done = true;
        });
        if (!WaitFor([&] { return done; }, 30000)) {
            std::fprintf(stderr, "source %d never came\n", i);
            return 1;
        }
        // The first two requests are left out as warm-up, as the first five alerts were.
        if (i >= 2) {
            sources.append(at);
            ownCpu.append(OwnCpuMs() - cpuBefore);
        }
    }
    Print("GetSource -> callback (5 MB main frame)", sources);
    Print("  of which CPU time of this process", ownCpu);

    QList<double> scripted;
    for (int i = 0; i < 12; ++i) {
        bool done = false;
        double at = 0;
        clock.start();
        // The same source is taken by a script run in the page, to compare it with GetSource.
        browser->page()->runJavaScript(u"document.documentElement.outerHTML"_s, 1, [&](const QVariant &v) {
            at = clock.nsecsElapsed() / 1e6;
            sourceSize = v.toString().size();
            done = true;
        });
        if (!WaitFor([&] { return done; }, 30000))
            return 1;
        if (i >= 2)
            scripted.append(at);
    }
    Print("outerHTML by script (5 MB main frame)", scripted);
    // sourceSize holds the length of the last source taken, which comes from the script runs, in
    // UTF-16 units and shown in millions.
    std::printf("source length %.2f M characters\n", sourceSize / 1e6);
    return 0;
}
