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

// After the cleaning steps above, the character references of the page still left are
// decoded; the text "&amp;" stood for on the page stays as the page showed it.
TEST(HtmlToText, DecodesTheCharacterReferencesLeft)
{
    struct
    {
        const char *Html;
        const char *Text;
    } cases[] = {
        {"It&#39;s <i>caf&eacute;</i>", "It's caf\xc3\xa9"},
        {"&#x27;&#X41;&#65;", "'AA"},
        {"a&#160;b&#xA0;c", "a b c"},                        // a non-breaking space is a blank, as "&nbsp;" is
        {"&hellip;&rarr;&AMP;", "\xe2\x80\xa6\xe2\x86\x92&"},
        {"&Afr;", "\xf0\x9d\x94\x84"},                       // beyond the 16-bit characters
        {"&NotEqualTilde;", "\xe2\x89\x82\xcc\xb8"},          // two characters
        {"&#150;&#0;&#x110000;&#xD800;", "\xe2\x80\x93\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"&eacute &bogus; &#; &#x; &#12", "&eacute &bogus; &#; &#x; &#12"}, // no ";", or no such reference
        {"&amp;#39; &amp;eacute;", "&#39; &eacute;"},          // written out on the page
        {"&amp;lt;&amp;nbsp;x", "< x"},                       // as the steps above always did
        {"&NBSP;&#39;", " '"},
        {"\xef\xbf\xbf&amp;#39;", "\xef\xbf\xbf'"},             // a text holding the stand-in decodes those too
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
