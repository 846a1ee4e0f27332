/*
 * Exercises TBrowserControl through TBrowserHarness against pages from a local HTTP server: load
 * start and end events with their HTTP status, page source for the main frame and sub-frames,
 * scripts in the page's world, alert suppression, popups, and callbacks tied to a context object.
 * Each test builds its own harness, and every wait is bounded by the harness timeouts, so a
 * missing event fails an assertion instead of hanging.
 */
#include "BrowserHarness.h"
#include "QtPrinters.h"
#include "ScriptedMessages.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(BrowserControl, MainFrameLoadEventsSourceAndScripts)
{
    TBrowserHarness h;
    ASSERT_TRUE(h.Open(u"/a.html"_s, "<html><body><p id=p>first page</p></body></html>"));
    ASSERT_FALSE(h.LoadStarts.isEmpty());
    EXPECT_TRUE(h.LoadStarts.first().IsMain());
    EXPECT_EQ(h.LoadEnds.last().Status, 200);
    EXPECT_EQ(h.LoadEnds.last().Frame.GetUrl(), h.Server.Url(u"/a.html"_s).toString());
    EXPECT_EQ(h.Browser->MainFrame().GetUrl(), h.Server.Url(u"/a.html"_s).toString());

    QString source;
    QObject context;
    // The source arrives asynchronously through the callback tied to context, hence the bounded
    // wait for a non-empty string.
    h.Browser->GetSource(h.Browser->MainFrame(), &context, [&](const QString &s) { source = s; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !source.isEmpty(); }, TBrowserHarness::ReportTimeoutMs));
    EXPECT_TRUE(source.contains(u"<p id=\"p\">first page</p>"_s)) << source.toStdString();

    // Scripts run in the page's own world: what they set, the page sees.
    ASSERT_TRUE(h.RunAndSettle(u"window.fromGarner = 42;"_s));
    EXPECT_EQ(h.Eval(u"window.fromGarner"_s).toInt(), 42);

    // A missing page still ends its load, with the server's status.
    ASSERT_TRUE(h.LoadAndWait(h.Server.Url(u"/missing.html"_s)));
    // LoadAndWait waits only for a main-frame load end, so a 404 page still completes it, and the
    // newest entry carries the status.
    EXPECT_EQ(h.LoadEnds.last().Status, 404);
}

TEST(BrowserControl, SourceCallbackReachesOnlyALivingWindow)
{
    TBrowserHarness h;
    ASSERT_TRUE(h.Open(u"/a.html"_s, "<html><body>x</body></html>"));
    bool called = false;
    {
        // gone is destroyed at the end of this block, before the browser answers, so its callback
        // must never run.
        QObject gone;
        h.Browser->GetSource(h.Browser->MainFrame(), &gone, [&](const QString &) { called = true; });
    }
    QString later;
    QObject context;
    // A second request is awaited first, so the check that the first callback stayed silent is
    // made only after the browser has answered a later request.
    h.Browser->GetSource(h.Browser->MainFrame(), &context, [&](const QString &s) { later = s; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !later.isEmpty(); }, TBrowserHarness::ReportTimeoutMs));
    EXPECT_FALSE(called);
}

TEST(BrowserControl, RecognisedAlertsAreSuppressedOthersShownThroughTheSeam)
{
    TScriptedMessages messages;
    TBrowserHarness h;
    // Only {hadSearch} is suppressed here; the harness default suppresses every alert.
    h.SuppressWhen = [](const QString &text) { return text.contains(u"{hadSearch}"_s); };
    ASSERT_TRUE(h.Open(u"/a.html"_s, "<html><body>x</body></html>"));
    ASSERT_TRUE(h.RunAndSettle(u"alert('{hadSearch}'); alert('hello from the page');"_s));
    // Alerts records every alert, suppressed or not, so the first two entries are the two the
    // script raised, in order.
    EXPECT_EQ(h.Alerts.mid(0, 2), (QStringList{u"{hadSearch}"_s, u"hello from the page"_s}));
    // The settle marker is not suppressed either, so it shows too.
    ASSERT_GE(messages.Shown().size(), 1);
    EXPECT_EQ(messages.Shown().first().Text, u"hello from the page"_s);
    EXPECT_EQ(messages.Shown().first().Kind, TMsgKind::Info);
    for (const auto &shown : messages.Shown())
        EXPECT_NE(shown.Text, u"{hadSearch}"_s);
}

TEST(BrowserControl, PopupLoadsIntoTheSameView)
{
    TBrowserHarness h;
    QList<QUrl> popups;
    // This handler keeps the popup in the same view: it records the URL and loads it into the same
    // browser, so no new top-level window appears.
    QObject::connect(h.Browser, &TBrowserControl::BeforePopup, h.Browser,
                     [&](TBrowserControl *browser, const QUrl &url) {
                         popups.append(url);
                         browser->Load(url.toString());
                     });
    h.Server.Serve(u"/target.html"_s, "<html><body>popup target</body></html>");
    ASSERT_TRUE(h.Open(u"/a.html"_s, "<html><body><a id=l target=_blank href=/target.html>open</a></body></html>"));
    ASSERT_TRUE(h.RunAndSettle(u"document.getElementById('l').click();"_s));
    const QString target = h.Server.Url(u"/target.html"_s).toString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.Browser->MainFrame().GetUrl() == target; },
                                TBrowserHarness::LoadTimeoutMs));
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.first().toString(), target);
    // The panel appears exactly once among the top-level widgets, so no separate window was opened
    // for the popup.
    EXPECT_EQ(QApplication::topLevelWidgets().count(&h.Panel), 1);
    EXPECT_EQ(h.Eval(u"document.body.textContent"_s).toString(), u"popup target"_s);
}

TEST(BrowserControl, SubFrameLoadEndAndSource)
{
    TBrowserHarness h;
    h.Server.Serve(u"/inner.html"_s, "<html><body><b>inside the frame</b></body></html>");
    ASSERT_TRUE(h.Open(u"/outer.html"_s, "<html><body>outer<iframe src=/inner.html></iframe></body></html>"));
    const QString inner = h.Server.Url(u"/inner.html"_s).toString();
    // Finds the inner page's load end in a non-main frame, returning a pointer into LoadEnds or
    // null while it has not come yet.
    auto subFrameEnd = [&]() -> const TBrowserHarness::TLoad * {
        for (const auto &load : h.LoadEnds)
            if (!load.Frame.IsMain() && load.Frame.GetUrl() == inner)
                return &load;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return subFrameEnd() != nullptr; }, TBrowserHarness::ReportTimeoutMs));
    // Copied out, because later appends to LoadEnds may reallocate the list and leave the pointer
    // dangling.
    const TBrowserFrame frame = subFrameEnd()->Frame;
    bool startSeen = false;
    // The same frame id must also have reported a non-main load start.
    for (const TBrowserFrame &start : h.LoadStarts)
        startSeen = startSeen || (start.Id == frame.Id && !start.IsMain());
    EXPECT_TRUE(startSeen);

    QString source;
    QObject context;
    h.Browser->GetSource(frame, &context, [&](const QString &s) { source = s; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !source.isEmpty(); }, TBrowserHarness::ReportTimeoutMs));
    EXPECT_TRUE(source.contains(u"<b>inside the frame</b>"_s)) << source.toStdString();
    // A sub-frame's source holds only the frame's own document, not the outer page's text.
    EXPECT_FALSE(source.contains(u"outer"_s));

    // A page cannot pass itself off as a frame report: it does not know the token.
    const qsizetype before = h.LoadEnds.size();
    // The console line has the shape of a frame report, so LoadEnds keeping its earlier size after
    // the settle shows such lines are not taken as reports.
    ASSERT_TRUE(h.RunAndSettle(
        u"console.log('{\"kind\":\"end\",\"frame\":\"x\",\"url\":\"http://forged/\",\"html\":\"\"}');"_s));
    EXPECT_EQ(h.LoadEnds.size(), before);
}
