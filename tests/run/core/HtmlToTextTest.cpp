#include "HtmlToText.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(HtmlToText, Cases)
{
    struct
    {
        const char *Html;
        const char *Text;
    } cases[] = {
        {"a<b>1</b>", "a1"},
        {"<p>Hello <i>World</i></p>", "Hello World"},
        {"&amp;lt;", "<"},                                   // &amp; first leaves &lt;, replaced next
        {"&quot;x&qpos;&gt;&lt;", "\"x'><"},
        {"a&nbsp;b", "a b"},
        {"x&NBSP;y", "x y"},                                  // upper case survives the first pass, not the last
        {"&NBSP;x", " x"},                                    // trimmed before it becomes a blank
        {"&amp;nbsp;", " "},
        {" x>ab<b>c", "x>ababc"},                             // ">" before the first "<": the text between twice
        {">>a<", ">>a>aa<"},
        {"a<b", "a<b"},                                       // no ">" after the "<": nothing removed
        {"<SCRIPT type=\"x\">if (a<b) c();</Script>text", "text"},
        {"<style>p { color: red }</STYLE>t<script>x</script>u", "tu"},
        {"<script>never closed", "never closed"},             // only the tag goes
        {"<html><head><title>T</title></head><BODY class=\"m\">b&amp;c</body></html>", "b&c"},
        {"<title>T</title>no body", "Tno body"},
        {"x<script>s</script><body>y", "y"},                  // blocks before the body go with it
        {"<sty<script>x</script>le>a</style>b", "b"},          // removing a script block joins a style tag
        {"<script><style></script>a</style>b", "ab"},          // a style tag inside a script block goes with it
        {"a\r\nb\nc\rd", "ab\nc\rd"},                         // only CR LF pairs go here
        {"<\xc5\xbf" "cript>x</script>y", "xy"},               // only A to Z fold in tag names: no script block
        {"x&nb\xc5\xbfp;y", "x y"},                           // the last pass folds case as Qt does
        {"&amp;&amp;", "&&"},
        {"&amp;amp;", "&amp;"},                               // replaced text is not looked at again
        {"&am\r\np;", "&"},                                   // a CR LF removed makes an entity
        {"<b>\r</b>\nx", "x"},                                // a tag removed makes a CR LF
        {"  <td> x </td>  ", "x"},
        {"\xe5\x90\x8d<b>\xe7\xa7\xb0</b>", "\xe5\x90\x8d\xe7\xa7\xb0"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HtmlToText(QString::fromUtf8(c.Html)), QString::fromUtf8(c.Text)) << c.Html;
}

// Every ">" before a "<" repeats the text up to that "<"; a fragment made of nothing else must
// not make the result grow with the square of its length.
TEST(HtmlToText, RepeatedTextIsBounded)
{
    const qsizetype n = 2'000'000;
    const QString html = QString(n, u'>') + u"<b>x"_s;
    const QString text = HtmlToText(html);
    EXPECT_LE(text.size(), 3 * n + (qsizetype(1) << 20) + 4);
    EXPECT_TRUE(text.endsWith(u'x'));
    EXPECT_TRUE(text.startsWith(QString(100, u'>')));
}
