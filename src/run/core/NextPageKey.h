#pragma once

#include "PageTree.h"

#include <QString>
#include <QStringView>

// The next-page identifier: markup by which the run's next-page script finds the link or
// button that leads to the next page. That script tests a "head text" of each element (the
// start tag and its text up to the first closing tag): first of links, inputs and buttons
// for containing the identifier, then, when none did, of every element for beginning with it.

// The head text the next-page script builds from an element's outerHTML, in its first pass
// (links, inputs, buttons) or in its second (every element).
QString NextPageHeadText(QStringView outerHtml, bool firstPass);

struct TNextPageProposal
{
    bool Found = false;
    int Node = -1;        // the element the identifier finds
    QString Identifier;
};

// The shortest markup of the element (or of the link or button around it) that the
// next-page script finds, in either pass, before every other element of the page.
TNextPageProposal ProposeNextPageKey(const TPageTree &tree, int node);

// The first link or button whose text says "next page" ("下一页", "下页", "next", "›", "»");
// -1 when there is none.
int FindNextPageElement(const TPageTree &tree);

// Whether the "next" element turns to the next page of a list: a button or a script link
// does, as a link to another part of the same address or to an address with a number or
// a query in it; a link to a document of another name without a number (the next chapter of
// a manual) turns to another text.
bool TurnsToNextPageOfList(const TPageTree &tree, int node);
