/*
 * Builds a flat list of elements from markup in one left-to-right scan. Each node holds offsets
 * into the unchanged source, plus its parent's index and its children's indexes. Parse keeps a
 * stack of open elements: start tags push, end tags pop down to the nearest open element of that
 * name, and some start tags first close what a browser would close implicitly. Nodes are appended
 * in start-tag order, which NodeStartingAt's binary search and index scans rely on. The accessors
 * slice the source by these offsets.
 */
#include "PageTree.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

bool OneOf(QStringView tag, std::initializer_list<QStringView> names)
{
    return std::find(names.begin(), names.end(), tag) != names.end();
}

bool IsVoid(QStringView tag)
{
    return OneOf(tag, {u"area", u"base", u"br", u"col", u"embed", u"hr", u"img", u"input", u"link", u"meta",
                       u"param", u"source", u"track", u"wbr", u"keygen", u"frame", u"basefont"});
}

bool IsRawText(QStringView tag)
{
    return OneOf(tag, {u"script", u"style", u"textarea", u"title", u"xmp", u"noscript", u"iframe", u"noembed",
                       u"noframes"});
}

// Start tags before which an open p ends.
bool ClosesParagraph(QStringView tag)
{
    return OneOf(tag, {u"address", u"article", u"aside", u"blockquote", u"details", u"div", u"dl", u"fieldset",
                       u"figcaption", u"figure", u"footer", u"form", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6",
                       u"header", u"hr", u"main", u"nav", u"ol", u"p", u"pre", u"section", u"table", u"ul",
                       u"li", u"dd", u"dt", u"summary"});
}

// The end of the tag that starts at from ('<'), honouring quoted attribute values; the
// text's end when the tag is never closed.
qsizetype TagEnd(const QString &s, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from + 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            // A quote opens a value only after "=" (blanks between allowed).
            qsizetype j = i - 1;
            while (j > from && IsMarkupSpace(s.at(j)))
                --j;
            if (s.at(j) == u'=')
                quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return s.size();
}

} // namespace

TPageTree::TPageTree(const QString &source)
    : FSource(source)
{
    Parse();
}

void TPageTree::Parse()
{
    const QString &s = FSource;
    QList<int> open;
    // Pops the top of the open stack and records its ends. Implied closes pass the same offset
    // twice, because no end tag text exists.
    auto closeTop = [&](qsizetype innerEnd, qsizetype end) {
        TPageNode &node = FNodes[open.takeLast()];
        node.InnerEnd = innerEnd;
        node.End = end;
    };
    // Closes the open elements down to and including the nearest one named in closing,
    // unless one named in boundary comes first.
    auto closeImplied = [&](std::initializer_list<QStringView> closing, std::initializer_list<QStringView> boundary,
                            qsizetype at) {
        // Searches from the top of the stack, so a boundary stops the search at the nearest list
        // or table. With the stack [ul, li, ul], a new li meets the inner ul first and closes
        // nothing. With [ul, li], it closes that li at the new tag's '<'.
        for (qsizetype k = open.size() - 1; k >= 0; --k) {
            const QString &tag = FNodes.at(open.at(k)).Tag;
            if (OneOf(tag, boundary))
                return;
            if (OneOf(tag, closing)) {
                while (open.size() > k)
                    closeTop(at, at);
                return;
            }
        }
    };

    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype lt = s.indexOf(u'<', i);
        // Stops when no '<' is left or '<' is the last character; trailing text belongs to no tag.
        if (lt < 0 || lt + 1 >= n)
            break;
        const QChar next = s.at(lt + 1);
        // An unclosed comment swallows the rest of the text.
        if (QStringView(s).mid(lt, 4) == u"<!--") {
            const qsizetype close = s.indexOf(u"-->"_s, lt + 4);
            i = close < 0 ? n : close + 3;
            continue;
        }
        if (next == u'!' || next == u'?') {
            const qsizetype close = s.indexOf(u'>', lt);
            i = close < 0 ? n : close + 1;
            continue;
        }
        // The end tag's name is lowercased to match the stored tags. Open elements above the match
        // are closed at the end tag's '<' with no end tag of their own. For <div><span>x</div>,
        // the span ends at that '<' and the div ends after its '>'. An end tag matching no open
        // element is skipped.
        if (next == u'/') {
            qsizetype j = lt + 2;
            while (j < n && IsNameChar(s.at(j)))
                ++j;
            const QString name = s.mid(lt + 2, j - lt - 2).toLower();
            const qsizetype end = TagEnd(s, lt);
            for (qsizetype k = open.size() - 1; k >= 0; --k) {
                if (FNodes.at(open.at(k)).Tag == name) {
                    while (open.size() > k + 1)
                        closeTop(lt, lt);
                    closeTop(lt, end);
                    break;
                }
            }
            i = end;
            continue;
        }
        // A '<' not followed by a letter, as in "a < b", is text; the scan resumes just after it.
        if (!next.isLetter()) {
            i = lt + 1;
            continue;
        }
        qsizetype j = lt + 1;
        while (j < n && IsNameChar(s.at(j)))
            ++j;
        const QString tag = s.mid(lt + 1, j - lt - 1).toLower();
        const qsizetype tagEnd = TagEnd(s, lt);

        // These implied closes run before the new node is created, so the closed sibling's
        // InnerEnd and End both equal the new tag's '<'.
        if (tag == u"li")
            closeImplied({u"li"}, {u"ul", u"ol", u"menu"}, lt);
        else if (tag == u"dt" || tag == u"dd")
            closeImplied({u"dt", u"dd"}, {u"dl"}, lt);
        else if (tag == u"tr")
            closeImplied({u"tr"}, {u"table", u"tbody", u"thead", u"tfoot"}, lt);
        else if (tag == u"td" || tag == u"th")
            closeImplied({u"td", u"th"}, {u"tr", u"table"}, lt);
        else if (tag == u"thead" || tag == u"tbody" || tag == u"tfoot")
            closeImplied({u"thead", u"tbody", u"tfoot"}, {u"table"}, lt);
        else if (tag == u"option")
            closeImplied({u"option"}, {u"select", u"datalist"}, lt);
        // Only the top of the stack is checked, so a p with another element still open inside it
        // stays open.
        if (ClosesParagraph(tag) && !open.isEmpty() && FNodes.at(open.last()).Tag == u"p")
            closeTop(lt, lt);

        TPageNode node;
        node.Tag = tag;
        node.Start = lt;
        node.StartTagEnd = tagEnd;
        node.Parent = open.isEmpty() ? -1 : open.last();
        // The node's index is known before it is appended, so the parent can list the child at
        // once.
        const int index = int(FNodes.size());
        if (node.Parent >= 0)
            FNodes[node.Parent].Children.append(index);
        // The tagEnd >= 2 guard and the '>' test cover a start tag that runs to the text's end
        // without a '>'.
        const bool selfClosed = tagEnd >= 2 && s.at(tagEnd - 1) == u'>' && s.at(tagEnd - 2) == u'/';
        // Void and self-closed elements have no content, so they are never pushed onto the open
        // stack.
        if (IsVoid(tag) || selfClosed) {
            node.InnerEnd = node.End = tagEnd;
            FNodes.append(node);
            i = tagEnd;
            continue;
        }
        FNodes.append(node);
        open.append(index);
        i = tagEnd;
        // Raw-text content is not parsed: the scan jumps to the first "</" + tag in any case.
        // Without one, the rest of the text is the element's content, and the final loop closes it
        // at the text's end.
        if (IsRawText(tag)) {
            const qsizetype close = s.indexOf(u"</"_s + tag, tagEnd, Qt::CaseInsensitive);
            if (close < 0) {
                i = n;
            } else {
                const qsizetype end = TagEnd(s, close);
                closeTop(close, end);
                i = end;
            }
        }
    }
    while (!open.isEmpty())
        closeTop(n, n);
}

// Works because nodes are appended as their start tags are met, so Start ascends strictly; returns
// -1 unless a node starts exactly at offset.
int TPageTree::NodeStartingAt(qsizetype offset) const
{
    // Nodes are stored in the order their start tags occur.
    const auto it = std::lower_bound(FNodes.begin(), FNodes.end(), offset,
                                     [](const TPageNode &node, qsizetype at) { return node.Start < at; });
    if (it == FNodes.end() || it->Start != offset)
        return -1;
    return int(it - FNodes.begin());
}

// Without a top-level html element, node 0 is returned; it has the earliest start tag and
// therefore no parent.
int TPageTree::Root() const
{
    for (int i = 0; i < Count(); ++i)
        if (FNodes.at(i).Parent < 0 && FNodes.at(i).Tag == u"html")
            return i;
    return FNodes.isEmpty() ? -1 : 0;
}

QStringView TPageTree::StartTag(int node) const
{
    const TPageNode &n = FNodes.at(node);
    return QStringView(FSource).mid(n.Start, n.StartTagEnd - n.Start);
}

QStringView TPageTree::Inner(int node) const
{
    const TPageNode &n = FNodes.at(node);
    return QStringView(FSource).mid(n.StartTagEnd, n.InnerEnd - n.StartTagEnd);
}

QStringView TPageTree::Outer(int node) const
{
    const TPageNode &n = FNodes.at(node);
    return QStringView(FSource).mid(n.Start, n.End - n.Start);
}

// Attributes are read from just past the tag name up to StartTagEnd. Blanks and '/' separate them.
// A quoted value runs to its matching quote, clipped to the tag's end; an unquoted one runs to a
// blank or '>'. An attribute without '=' gets an empty range. For <a href=x class="b c">, asking
// for "class" gives the range of b c with Quote '"'. The first attribute of the name returns, so
// later ones are never read.
TPageTree::TAttribute TPageTree::Attribute(int node, QStringView name) const
{
    const TPageNode &n = FNodes.at(node);
    const QString &s = FSource;
    qsizetype i = n.Start + 1 + n.Tag.size();
    const qsizetype end = n.StartTagEnd;
    while (i < end) {
        while (i < end && (IsMarkupSpace(s.at(i)) || s.at(i) == u'/'))
            ++i;
        const qsizetype nameStart = i;
        while (i < end && !IsMarkupSpace(s.at(i)) && s.at(i) != u'=' && s.at(i) != u'>' && s.at(i) != u'/')
            ++i;
        // Ends the scan when no name can be read, for example at the closing '>'.
        if (i == nameStart)
            break;
        const QStringView attrName = QStringView(s).mid(nameStart, i - nameStart);
        while (i < end && IsMarkupSpace(s.at(i)))
            ++i;
        TAttribute attr;
        if (i < end && s.at(i) == u'=') {
            ++i;
            while (i < end && IsMarkupSpace(s.at(i)))
                ++i;
            if (i < end && (s.at(i) == u'"' || s.at(i) == u'\'')) {
                attr.Quote = s.at(i);
                attr.ValueStart = ++i;
                const qsizetype close = s.indexOf(attr.Quote, i);
                attr.ValueEnd = (close < 0 || close > end) ? end : close;
                i = attr.ValueEnd + 1;
            } else {
                attr.ValueStart = i;
                while (i < end && !IsMarkupSpace(s.at(i)) && s.at(i) != u'>')
                    ++i;
                attr.ValueEnd = i;
            }
        } else {
            attr.ValueStart = attr.ValueEnd = i;
        }
        if (attrName.compare(name, Qt::CaseInsensitive) == 0) {
            attr.Found = true;
            return attr;
        }
    }
    return {};
}

QString TPageTree::AttributeValue(int node, QStringView name) const
{
    const TAttribute attr = Attribute(node, name);
    return attr.Found ? FSource.mid(attr.ValueStart, attr.ValueEnd - attr.ValueStart) : QString();
}

// Recurses into children, adding the text in the gaps between them. No blank is inserted between
// pieces, so <b>a</b><b>b</b> gives "ab". Textarea and title keep their text; the other raw-text
// elements give none.
QString TPageTree::Text(int node) const
{
    // Walks the element's own text and its children's in document order.
    QString out;
    const TPageNode &n = FNodes.at(node);
    if (IsRawText(n.Tag) && n.Tag != u"textarea" && n.Tag != u"title")
        return out;
    qsizetype at = n.StartTagEnd;
    auto addText = [&](qsizetype from, qsizetype to) {
        if (to > from)
            out += QStringView(FSource).mid(from, to - from);
    };
    for (int child : n.Children) {
        const TPageNode &c = FNodes.at(child);
        addText(at, c.Start);
        out += Text(child);
        at = c.End;
    }
    addText(at, n.InnerEnd);
    return out.simplified();
}

// A blank stands in for each child, so <p>a<b>x</b>c</p> gives "a c". Every raw-text element,
// including title, gives empty text here.
QString TPageTree::OwnText(int node) const
{
    const TPageNode &n = FNodes.at(node);
    if (IsRawText(n.Tag))
        return {};
    QString out;
    qsizetype at = n.StartTagEnd;
    for (int child : n.Children) {
        out += QStringView(FSource).mid(at, FNodes.at(child).Start - at);
        out += u' ';
        at = FNodes.at(child).End;
    }
    out += QStringView(FSource).mid(at, n.InnerEnd - at);
    return out.simplified();
}

// Walks the parent chain starting at node itself, so an element counts as inside itself.
bool TPageTree::IsInside(int node, int ancestor) const
{
    for (int p = node; p >= 0; p = FNodes.at(p).Parent)
        if (p == ancestor)
            return true;
    return false;
}
