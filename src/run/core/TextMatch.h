#pragma once

#include <QStringView>

// Finding a rule's stored text (a first-record marker, a cut's start or end text, an element
// identifier) in a page. A text taken from a page must find that page again whatever line
// endings either side has: the editor stores line breaks as CR LF, the browser hands pages
// on with LF, a saved file may hold either. So CR LF, LF and a lone CR are one line break
// here, on both sides; everything else compares exactly (letter case counts).
struct TTextMatch
{
    qsizetype At = -1;      // where the match begins in the text; -1 when there is none
    qsizetype Length = 0;   // how much of the text it covers (a line break may be one or two)

    bool Found() const { return At >= 0; }
    qsizetype End() const { return At + Length; }
};

// The first match of needle in text at or after from; an empty needle matches nothing.
TTextMatch FindText(QStringView text, QStringView needle, qsizetype from = 0);
