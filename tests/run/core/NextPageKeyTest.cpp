#include "NextPageKey.h"
#include "PickFixtures.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct TNextCase
{
    const char16_t *Markup;
    bool Next;
};

class NextPageWords : public ::testing::TestWithParam<TNextCase>
{
};

TEST_P(NextPageWords, FindsTheLinkThatSaysNext)
{
    const TPageTree tree(u"<div><a href=\"/1\">1</a>"_s + QString::fromUtf16(GetParam().Markup) + u"</div>"_s);
    const int found = FindNextPageElement(tree);
    int last = -1;
    for (int i = 0; i < tree.Count(); ++i)
        if (tree.Node(i).Tag != u"i" && tree.Node(i).Tag != u"div")
            last = i;
    if (GetParam().Next)
        EXPECT_EQ(found, last);
    else
        EXPECT_EQ(found, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextPageWords,
    ::testing::Values(TNextCase{u"<a href=\"/2\">下一页</a>", true}, TNextCase{u"<a href=\"/2\"> 下页 &gt;&gt;</a>", true},
                      TNextCase{u"<a href=\"/2\">Next ›</a>", true}, TNextCase{u"<a href=\"/2\">&raquo;</a>", true},
                      TNextCase{u"<button>NEXT</button>", true}, TNextCase{u"<input type=button value=\"下一页\">", true},
                      TNextCase{u"<a href=\"/2\" title=\"next\"><i></i></a>", true},
                      TNextCase{u"<a href=\"/0\">上一页</a>", false}, TNextCase{u"<a href=\"/n\">Next-gen phones</a>", false},
                      TNextCase{u"<span>下一页</span>", false}));

TEST(NextPageHead, AsTheScriptBuildsIt)
{
    // "11111", the start tag, the text up to the first closing tag and eight characters more.
    EXPECT_EQ(NextPageHeadText(u"<a href=\"/2\">下一页</a>", true), u"11111<a href=\"/2\">下一页</a>"_s);
    EXPECT_EQ(NextPageHeadText(u"<a href=\"/2\"><b>next</b> page</a>", false), u"11111<a href=\"/2\"><b>next</b> page<"_s);
    // Without a closing tag the first pass keeps the start tag alone, the second nine characters.
    EXPECT_EQ(NextPageHeadText(u"<input value=\"go on now\">", true), u"11111<input value=\"go on now\">"_s);
    EXPECT_EQ(NextPageHeadText(u"<span>0123456789abc", false), u"11111<span>012345678"_s);
}

TEST(NextPageKey, TellsTheNextLinkFromALinkToTheSamePage)
{
    // The "2" link and the next link go to the same address; only the class and the text differ.
    const TPageTree tree(PickPage(u"products.html"_s));
    const int next = FindNextPageElement(tree);
    ASSERT_GE(next, 0);
    const TNextPageProposal proposal = ProposeNextPageKey(tree, next);
    ASSERT_TRUE(proposal.Found);
    EXPECT_EQ(proposal.Node, next);
    // The links carry the page number; an identifier with it would miss page 2's next link.
    EXPECT_FALSE(std::any_of(proposal.Identifier.begin(), proposal.Identifier.end(), [](QChar c) { return c.isDigit(); }))
        << proposal.Identifier.toStdString();
    const int two = tree.Node(next).Parent >= 0 ? next - 1 : -1;
    ASSERT_EQ(tree.Text(two), u"2"_s);
    EXPECT_FALSE(NextPageHeadText(tree.Outer(two), true).contains(proposal.Identifier));
    EXPECT_TRUE(NextPageHeadText(tree.Outer(next), true).contains(proposal.Identifier));
}

TEST(NextPageKey, TheIdentifierFromPageOneFindsTheNextLinkOfPageTwo)
{
    const QString one = PickPage(u"products.html"_s);
    const TPageTree first(one);
    const TNextPageProposal proposal = ProposeNextPageKey(first, FindNextPageElement(first));
    ASSERT_TRUE(proposal.Found);
    QString two = one;
    two.replace(u"/list?page=2\" class=\"next\""_s, u"/list?page=3\" class=\"next\""_s);
    two.replace(u"<a href=\"/list?page=1\" class=\"cur\">1</a> <a href=\"/list?page=2\">2</a>"_s,
                u"<a href=\"/list?page=1\">1</a> <a href=\"/list?page=2\" class=\"cur\">2</a>"_s);
    ASSERT_NE(two, one);
    const TPageTree second(two);
    // The first link, input or button (in page order) whose head text holds the identifier.
    int found = -1;
    for (int i = 0; i < second.Count() && found < 0; ++i)
        if (second.Node(i).Tag == u"a" && NextPageHeadText(second.Outer(i), true).contains(proposal.Identifier))
            found = i;
    ASSERT_GE(found, 0);
    EXPECT_EQ(second.AttributeValue(found, u"href"), u"/list?page=3"_s);
}

TEST(NextPageKey, APickInsideTheLinkTakesTheLink)
{
    const TPageTree tree(u"<p><a href=\"/1\">1</a> <a href=\"/2\"><span>下一页</span></a></p>"_s);
    const TNextPageProposal proposal = ProposeNextPageKey(tree, 3);
    ASSERT_TRUE(proposal.Found);
    EXPECT_EQ(proposal.Node, 2);
    EXPECT_EQ(proposal.Identifier, u"<a href=\"/2\""_s);
}

} // namespace

// Detection proposes paging only where the "next" element turns the list's page: a manual's
// "next" to its next chapter would make a run collect other documents.
TEST(NextPageKey, ANextChapterIsNoNextPageOfTheList)
{
    const struct
    {
        const char *Markup;
        bool Turns;
    } cases[] = {
        {"<a href=\"about.html\" accesskey=\"N\">next</a>", false},
        {"<a href=\"../library/intro.html\">next</a>", false},
        {"<a href=\"list_2.html\">next</a>", true},
        {"<a href=\"/news/page/2/\">下一页</a>", true},
        {"<a href=\"?p=2\">下一页</a>", true},
        {"<a href=\"list.html?page=2\">下一页</a>", true},
        {"<a href=\"#\">下一页</a>", true},
        {"<a href=\"javascript:go(2)\">下一页</a>", true},
        {"<a>下一页</a>", true},
        {"<input type=\"button\" value=\"下一页\" onclick=\"location.href='more.html'\">", true},
    };
    for (const auto &c : cases) {
        const TPageTree tree(u"<p>"_s + QString::fromUtf8(c.Markup) + u"</p>"_s);
        const int next = FindNextPageElement(tree);
        ASSERT_GE(next, 0) << c.Markup;
        EXPECT_EQ(TurnsToNextPageOfList(tree, next), c.Turns) << c.Markup;
    }
}
