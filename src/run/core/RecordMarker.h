#pragma once

#include "PageTree.h"

#include <QList>
#include <QString>

// The first-record marker for a list: a text that the run finds at the start of every member
// of the list and nowhere before the first one, so that no earlier copy of it (a navigation
// list, a header row, an outer wrapper of the same class) becomes a record. Where no text
// can do that in the whole page, or where the marker occurs again after the list (a footer
// of the same markup), the list is read from one element of the page (the element source
// mode, "2-"): its identifier is the start tag of the element around the list (with what
// precedes it when that tag occurs earlier too), a bare start tag without its "<" ("tr>"),
// which that element's end tag holds too, or a start tag that occurs before the list and
// next just after it, and the marker only has to hold inside that text.
struct TMarkerChoice
{
    QString Marker;
    QString ElementKey;       // the element identifier; empty when the whole page is read
    qsizetype TextStart = 0;  // where the text the run reads begins in the page
    qsizetype TextEnd = 0;    // and where it ends
    int Good = 0;             // members at whose start the marker is found
    int Reach = 0;            // of those, the members before the first other place (a record
                              // there finds no field and ends the page)
    int Bad = 0;              // other places before the last member where it is found
    int After = 0;            // places after the last member
    int Records = 0;          // records the marker splits the text into
    bool AtMember = true;     // found where members start (not at their first child)
    int Inner = -1;           // found at an element further in that every member holds: the
                              // rank of that element in the members; -1 at their start
    QList<qsizetype> RecordStarts; // per member, where the text of its record begins (just
                                   // after the marker found there); -1 where it is not found

    bool Holds(int members) const { return !Marker.isEmpty() && Good == members && Bad == 0; }
};

// members are elements of tree in page order. firstFields, when given, holds per member the
// element of its first field: a marker may also be found there (what comes before it in the
// member is then no part of the record). With openStartTag the marker ends inside every
// member's start tag ("<dt", "<li class=\"x\""), so that the rest of that tag can begin a
// field holding the member's whole text. A choice that does not hold for every member is
// still returned (the best there is), so that callers can say how far it falls short.
TMarkerChoice ChooseMarker(const TPageTree &tree, const QList<int> &members, const QList<int> &firstFields = {},
                           bool openStartTag = false);

// What the run hands to the worker for a page whose markup is source: the whole page, or the
// element that key names. Detection and the editor's preview cut this text, as the run does.
QString RunTextOf(const QString &source, const QString &elementKey);
