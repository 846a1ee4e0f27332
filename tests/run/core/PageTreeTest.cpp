/*
 * Tests TPageTree, which parses markup into nodes held in document order, each with a tag, a
 * parent index, children and offsets into the source. The Shape helpers print the tree as nested
 * tag(children) text, so the parametrised cases can compare how unclosed and stray tags are
 * handled. The other tests check source offsets, attribute lookup and shown text, and that broken
 * markup still gives ordered offsets inside the page.
 */
#include "PageTree.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The tree as "tag(children)" text, to compare shapes at a glance.
QString Shape(const TPageTree &tree, int node)
{
    // Recurses through child indexes; a leaf prints as its bare tag, so '<ul><li>a<li>b</ul>'
    // prints 'ul(li li)'.
    QString out = tree.Node(node).Tag;
    if (!tree.Node(node).Children.isEmpty()) {
        QStringList children;
        for (int child : tree.Node(node).Children)
            children.append(Shape(tree, child));
        out += u'(' + children.join(u' ') + u')';
    }
    return out;
}

QString Shape(const QString &markup)
{
    const TPageTree tree(markup);
    // A negative parent marks a top-level element, so sibling roots such as 'p p div' are joined
    // with blanks.
    QStringList roots;
    for (int i = 0; i < tree.Count(); ++i)
        if (tree.Node(i).Parent < 0)
            roots.append(Shape(tree, i));
    return roots.join(u' ');
}

struct TShapeCase
{
    const char16_t *Markup;
    const char16_t *Shape;
};

class PageTreeShape : public ::testing::TestWithParam<TShapeCase>
{
};

TEST_P(PageTreeShape, ClosesWhatTheMarkupLeavesOpen)
{
    EXPECT_EQ(Shape(QString::fromUtf16(GetParam().Markup)), QString::fromUtf16(GetParam().Shape));
}

// A new li, td, tr, p or option closes the open one, and a div closes an open p. A stray end tag
// is ignored and void elements take no children. Script text, a quoted '>', comments and doctype
// make no nodes, and elements still open at the end close there.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageTreeShape,
    ::testing::Values(
        TShapeCase{u"<ul><li>a<li>b<li>c</ul>", u"ul(li li li)"},
        TShapeCase{u"<ul><li>a<ul><li>x</ul><li>b</ul>", u"ul(li(ul(li)) li)"},
        TShapeCase{u"<table><tr><td>1<td>2<tr><td>3</table>", u"table(tr(td td) tr(td))"},
        TShapeCase{u"<p>one<p>two<div>x</div>", u"p p div"},
        TShapeCase{u"<div><span>a</b></span></div>", u"div(span)"},
        TShapeCase{u"<div><img src=x><br/><input></div>", u"div(img br input)"},
        TShapeCase{u"<script>if (a<b) document.write('<div>')</script><i>x</i>", u"script i"},
        TShapeCase{u"<a title=\"x>y\" href='/q'>t</a>", u"a"},
        TShapeCase{u"<!-- <div> --><b>x</b><!DOCTYPE html>", u"b"},
        TShapeCase{u"<div><p>open", u"div(p)"},
        TShapeCase{u"<select><option>a<option>b</select>", u"select(option option)"}));

TEST(PageTree, OffsetsAndAttributesPointIntoTheText)
{
    const QString page = uR"(<div class="a b"><a title="1>2" HREF=/x?y=1>go</a></div>)"_s;
    const TPageTree tree(page);
    // Text between tags makes no node, so only the div and the link count.
    ASSERT_EQ(tree.Count(), 2);
    // The '>' inside the quoted title does not end the tag. HREF matches 'href' whatever its case,
    // and its unquoted value runs to the tag's end.
    EXPECT_EQ(tree.StartTag(1), uR"(<a title="1>2" HREF=/x?y=1>)"_s);
    EXPECT_EQ(tree.Inner(1), u"go"_s);
    EXPECT_EQ(tree.Outer(0), page);
    EXPECT_EQ(tree.AttributeValue(1, u"href"), u"/x?y=1"_s);
    EXPECT_EQ(tree.AttributeValue(0, u"class"), u"a b"_s);
    EXPECT_FALSE(tree.Attribute(0, u"id").Found);
    // Maps a source offset to the node whose start tag begins exactly there; any other offset
    // gives -1.
    EXPECT_EQ(tree.NodeStartingAt(page.indexOf(u"<a"_s)), 1);
    EXPECT_EQ(tree.NodeStartingAt(1), -1);
}

TEST(PageTree, TextLeavesOutScriptsAndFoldsBlanks)
{
    const TPageTree tree(u"<div> Price:\n <b>12</b><script>var x = 1;</script> yuan </div>"_s);
    // Node 0 is the div, 1 the b and 2 the script. Text drops script content, folds runs of blanks
    // into one and trims. OwnText also drops the children's text, so the script node's own text is
    // empty.
    EXPECT_EQ(tree.Text(0), u"Price: 12 yuan"_s);
    EXPECT_EQ(tree.OwnText(0), u"Price: yuan"_s);
    EXPECT_EQ(tree.OwnText(2), QString());
}

TEST(PageTree, BrokenMarkupEndsWithoutLosingText)
{
    for (const QString &page : {u"<"_s, u"<div"_s, u"<a href=\"never closed"_s, u"</div></span>"_s,
                                u"<div><script>no end"_s, u"<<<>>>"_s}) {
        const TPageTree tree(page);
        // Whatever the input, each node's four offsets stay in order and end inside the page.
        for (const TPageNode &node : tree.Nodes()) {
            EXPECT_LE(node.Start, node.StartTagEnd) << page.toStdString();
            EXPECT_LE(node.StartTagEnd, node.InnerEnd) << page.toStdString();
            EXPECT_LE(node.InnerEnd, node.End) << page.toStdString();
            EXPECT_LE(node.End, page.size()) << page.toStdString();
        }
    }
}

} // namespace
