#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The elements of a page's markup with their places in the text. The rules cut the page as
// text, so whatever is proposed from the page's structure must be said in offsets of that
// same text: this tree never normalises or copies the markup, it only marks it up.
//
// It reads the browser's own serialisation of a page (every element opened and closed) and
// also markup saved from the web: end tags that the markup leaves out (li, p, td, tr,
// option ...) are closed where a browser would close them, unmatched end tags are dropped,
// and script, style and the other raw-text elements are read to their end tag.
// The white space of markup (HTML's own list: no other Unicode spaces).
inline bool IsMarkupSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

struct TPageNode
{
    QString Tag;               // lower case
    qsizetype Start = 0;       // offset of the start tag's '<'
    qsizetype StartTagEnd = 0; // just after the start tag's '>'
    qsizetype InnerEnd = 0;    // where the content ends: the end tag's '<', or the implied end
    qsizetype End = 0;         // just after the end tag, or the implied end
    int Parent = -1;
    QList<int> Children;
};

class TPageTree
{
public:
    explicit TPageTree(const QString &source);

    const QString &Source() const { return FSource; }
    const QList<TPageNode> &Nodes() const { return FNodes; }
    const TPageNode &Node(int index) const { return FNodes.at(index); }
    int Count() const { return int(FNodes.size()); }

    // The element whose start tag begins at offset; -1 when none does.
    int NodeStartingAt(qsizetype offset) const;
    // The outermost element, normally html; -1 for a text without elements.
    int Root() const;

    QStringView StartTag(int node) const;
    QStringView Inner(int node) const;
    QStringView Outer(int node) const;

    // Where an attribute's value lies in the start tag (quotes excluded). Names compare
    // without regard to case; the first attribute of the name counts, as in a browser.
    struct TAttribute
    {
        bool Found = false;
        qsizetype ValueStart = 0;
        qsizetype ValueEnd = 0;
        QChar Quote;           // '"', '\'' or none for an unquoted value
    };
    TAttribute Attribute(int node, QStringView name) const;
    QString AttributeValue(int node, QStringView name) const;

    // The element's text as the page shows it, markup dropped and blanks folded; the text of
    // script and style is not shown and not counted.
    QString Text(int node) const;
    // The element's own text, without its children's, blanks folded.
    QString OwnText(int node) const;

    bool IsInside(int node, int ancestor) const;

private:
    void Parse();

    QString FSource;
    QList<TPageNode> FNodes;
};
