/*
 * Runs the generated page scripts inside a real page served by TBrowserHarness and checks both
 * their effect on the page and the alerts they raise. Each test opens a page, runs a script with
 * RunAndSettle, then reads page state with Eval and counts alert texts the harness has collected.
 * ClickPage records each click in a page array, so a test sees which elements a script clicked and
 * in what order. Alerts pile up across runs unless a test clears them, and tests that reuse a page
 * reset the click array inside the script they run.
 */
#include "AlertProtocol.h"
#include "BrowserHarness.h"
#include "PageScripts.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Elements record their clicks in window.clicks.
const QByteArray ClickPage = R"html(<html><body>
<script>var clicks = [];</script>
<div class="more">a div is never clicked in the first pass</div>
<a href="#" class="more" onclick="clicks.push('a1'); return false">更多</a>
<a href="#" class="more" onclick="clicks.push('a2'); return false">更多</a>
<a href="#" onclick="clicks.push('next'); return false">下一页</a>
<a href="#" onclick="clicks.push('next2'); return false">下一页</a>
<span class="go" onclick="clicks.push('span')">go on</span>
</body></html>)html";

// Gives the click record as one comma-joined string, such as "a1,a2", or an empty string when
// nothing was clicked.
QString Clicks(TBrowserHarness &h)
{
    return h.Eval(u"clicks.join(',')"_s).toString();
}

} // namespace

TEST(PageScriptsInPage, SetInputFindsTheInputByItsMarkupAndRaisesTheCallMessage)
{
    TBrowserHarness h;
    ASSERT_TRUE(h.Open(u"/form.html"_s, R"html(<html><body>
<div name="wd">a div with the key is not an input</div>
<input id="other" name="q">
<input id="kw" name="wd">
</body></html>)html"));

    // Quotes, a backslash and non-ASCII text check that the value survives the script's string
    // escaping unchanged.
    const QString value = u"garner 'quoted' \\ 采集"_s;
    ASSERT_TRUE(h.RunAndSettle(SetInputScript(u" name=\"wd\" "_s, value, u"_103"_s)));
    // Only the input carrying the key gets the value; the div with the same key text and the other
    // input are left alone.
    EXPECT_EQ(h.Eval(u"document.getElementById('kw').value"_s).toString(), value);
    EXPECT_EQ(h.Eval(u"document.getElementById('other').value"_s).toString(), QString());
    // The call message: call marker, the key as given, then fields split by {@KEY@}, then the
    // finished marker.
    const QString expected = u"{SetOneInputValue_103_Call} name=\"wd\" {@KEY@}SetOneInputValue_103{@KEY@}2{@KEY@}"
                             u"{SetOneInputValue_103_Call_Finished}"_s;
    // Exactly one message may carry the separator, so the script raises the call only once.
    ASSERT_EQ(h.CountAlerts(u"{@KEY@}"_s), 1);
    EXPECT_EQ(h.Alerts.first(), expected);
    const TCallMessage call = ParseCallMessage(h.Alerts.first());
    EXPECT_TRUE(call.Finished);
    EXPECT_EQ(call.FunName, u"SetOneInputValue_103"_s);

    // The reply assigns the variable the script declared.
    ASSERT_TRUE(h.RunAndSettle(ResultReplyScript(call.FunName, 7)));
    // ResultReplyScript builds "SetOneInputValue_103_Result=7", which sets the variable the
    // earlier script declared.
    EXPECT_EQ(h.Eval(u"SetOneInputValue_103_Result"_s).toInt(), 7);

    // No input holds the key: the script says nothing at all.
    h.Alerts.clear();
    ASSERT_TRUE(h.RunAndSettle(SetInputScript(u"name=\"nothing\""_s, u"x"_s, u"_101"_s)));
    EXPECT_EQ(h.CountAlerts(u"{@KEY@}"_s), 0);
}

TEST(PageScriptsInPage, SearchClickReportsHadSearchOrNoneSearch)
{
    TBrowserHarness h;
    ASSERT_TRUE(h.Open(u"/search.html"_s, R"html(<html><head><title>start</title></head><body>
<input id="kw" name="wd"><button id="su" onclick="document.title='clicked'">搜索</button>
</body></html>)html"));
    // The key finds the button by its id; the button's onclick changes the title, which proves the
    // click happened.
    ASSERT_TRUE(h.RunAndSettle(SearchClickScript(u" id=\"su\" "_s)));
    EXPECT_EQ(h.Eval(u"document.title"_s).toString(), u"clicked"_s);
    EXPECT_EQ(h.CountAlerts(u"{hadSearch}"_s), 1);
    EXPECT_EQ(h.CountAlerts(u"{noneSearch}"_s), 0);

    ASSERT_TRUE(h.RunAndSettle(SearchClickScript(u"id=\"absent\""_s)));
    EXPECT_EQ(h.CountAlerts(u"{noneSearch}"_s), 1);
    // Alerts were not cleared, so hadSearch still counts the first run's report and the failed
    // search added only noneSearch.
    EXPECT_EQ(h.CountAlerts(u"{hadSearch}"_s), 1);
}

TEST(PageScriptsInPage, ClickElementClicksEveryMatchInTwoPasses)
{
    TBrowserHarness h;
    ASSERT_TRUE(h.Open(u"/click.html"_s, ClickPage));

    // Pass 1: both anchors match, both are clicked, the done marker comes before each click.
    ASSERT_TRUE(h.RunAndSettle(ClickElementScript(u"class=\"more\""_s, u"{done}"_s, u"{fail}"_s)));
    // The div with class "more" matches too, but only the anchors are clicked in this pass.
    EXPECT_EQ(Clicks(h), u"a1,a2"_s);
    // One done marker per clicked element.
    EXPECT_EQ(h.CountAlerts(u"{done}"_s), 2);
    EXPECT_EQ(h.CountAlerts(u"{fail}"_s), 0);

    // Pass 2: an element of any tag whose start tag begins with the key.
    h.Alerts.clear();
    ASSERT_TRUE(h.RunAndSettle(u"clicks = [];"_s + ClickElementScript(u"<span class=\"go\""_s, u"{done}"_s,
                                                                      u"{fail}"_s)));
    EXPECT_EQ(Clicks(h), u"span"_s);
    EXPECT_EQ(h.CountAlerts(u"{done}"_s), 1);

    // The key occurs only further on in the span's markup: pass 2 does not take it.
    h.Alerts.clear();
    ASSERT_TRUE(h.RunAndSettle(u"clicks = [];"_s + ClickElementScript(u"go on"_s, u"{done}"_s, u"{fail}"_s)));
    EXPECT_EQ(Clicks(h), QString());
    EXPECT_EQ(h.CountAlerts(u"{fail}"_s), 1);
    EXPECT_EQ(h.CountAlerts(u"{done}"_s), 0);

    // Without markers it clicks and says nothing.
    h.Alerts.clear();
    ASSERT_TRUE(h.RunAndSettle(u"clicks = [];"_s + ClickElementScript(u"class=\"more\""_s, QString(), QString())));
    EXPECT_EQ(Clicks(h), u"a1,a2"_s);
    EXPECT_EQ(h.Alerts.size(), 1); // only the settle marker
}

TEST(PageScriptsInPage, NextPageStopsAtTheFirstMatchOfEitherPass)
{
    TBrowserHarness h;
    ASSERT_TRUE(h.Open(u"/click.html"_s, ClickPage));

    ASSERT_TRUE(h.RunAndSettle(NextPageScript(u" 下一页 "_s)));
    // Only the first of the two matching anchors is clicked.
    EXPECT_EQ(Clicks(h), u"next"_s);
    EXPECT_EQ(h.CountAlerts(u"{hadGoNext}"_s), 1);

    ASSERT_TRUE(h.RunAndSettle(u"clicks = [];"_s + NextPageScript(u"<span class=\"go\""_s)));
    EXPECT_EQ(Clicks(h), u"span"_s);
    // Alerts accumulate, so the count of 2 covers both runs.
    EXPECT_EQ(h.CountAlerts(u"{hadGoNext}"_s), 2);

    ASSERT_TRUE(h.RunAndSettle(u"clicks = [];"_s + NextPageScript(u"go on"_s)));
    EXPECT_EQ(Clicks(h), QString());
    // The failure marker is spelled with a capital N, unlike the success marker.
    EXPECT_EQ(h.CountAlerts(u"{NoneGoNext}"_s), 1);
}

TEST(PageScriptsInPage, UserCodeReportsHadGoNextAfterItsOwnAlerts)
{
    TBrowserHarness h;
    ASSERT_TRUE(h.Open(u"/click.html"_s, ClickPage));
    // The trailing line comment must not swallow the report that UserCodeScript appends after the
    // user's code.
    ASSERT_TRUE(h.RunAndSettle(UserCodeScript(u"alert('{mine}'); // a comment on the last line"_s)));
    ASSERT_GE(h.Alerts.size(), 2);
    EXPECT_EQ(h.Alerts[0], u"{mine}"_s);
    EXPECT_EQ(h.Alerts[1], u"{hadGoNext}"_s);
}
