#pragma once

#include "PageTree.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What Garner proposes when the user points at one element of a list page: the first-record
// marker that splits the page into the list's records, and the start and end texts that cut
// the same field out of every record. Everything is said as text of the page's source,
// because the run cuts the source as text; the tree only tells which text belongs together.

// Which value of the picked element the field takes.
enum class TPickValue { Text, Link, Image };

// The records a marker makes: the text after each of its occurrences up to the next one
// (the last runs to the end of the page); text before the first occurrence is no record.
struct TRecordSpan
{
    qsizetype Begin = 0;
    qsizetype End = 0;
};
QList<TRecordSpan> SplitRecords(QStringView page, QStringView marker);

// The repeated element of a list: the elements of one shape (tag and class, under parents
// of one tag and class) and the marker proposed for them (see RecordMarker.h).
struct TRecordGroup
{
    int Level = -1;         // the element of the group that holds the picked one
    QList<int> Members;     // every element of the group in the page, in page order
    QString Marker;
    QString ElementKey;     // the element source mode's identifier; empty for the whole page
    qsizetype TextStart = 0; // the part of the page the run reads
    qsizetype TextEnd = 0;
    int Records = 0;        // records the marker splits that text into
    int MatchingRecords = 0; // of those, the records that begin at a member
};

// The cut texts proposed for one field, and how well they do on the page's records.
struct TCutProposal
{
    bool Found = false;
    QString Start;
    QString End;
    int WithField = 0;   // records in which the field exists
    int Right = 0;       // records the cut gets right: the field's value, or nothing when absent
    int RightWithField = 0; // of the records holding the field, those the cut gets right
    int Records = 0;
    QString Problem;     // why nothing was found
};

class TPickProposer
{
public:
    explicit TPickProposer(const TPageTree &tree);

    // The element of the page whose start tag is at offset, or the innermost element that
    // holds offset.
    int NodeAt(qsizetype offset) const;

    // The repeated element that holds node: of its ancestors (itself included) the one
    // whose siblings of its shape hold the same field most often, the nearest on a tie.
    // Table cells are never records. Level is -1 when nothing repeats.
    TRecordGroup GroupOf(int node) const;
    // The group of the element level and the marker for it.
    TRecordGroup GroupAt(int level) const;

    // The element whose value a field of kind value takes for a picked node: for a link
    // the nearest link around it, for an image the image itself or the one image inside it.
    int ValueNode(int node, TPickValue value) const;
    // The kinds of value the picked node offers (text when it shows text, link inside a
    // link, image on an image).
    QList<TPickValue> Offers(int node) const;

    // Start and end texts that cut the value of node out of its record, checked on the
    // records that marker makes (the group tells where the field lies in the others).
    TCutProposal ProposeCut(const TRecordGroup &group, const QString &marker, int node, TPickValue value) const;

    // Where a value lies in the page.
    struct TValueRegion
    {
        qsizetype From = 0;
        qsizetype To = 0;
        bool Exact = false;  // an attribute value: the cut must meet it exactly
    };
    bool ValueRegion(int node, TPickValue value, TValueRegion &region, bool allowEmpty = false) const;
    // Start and end texts that cut, out of each of records, the value that places hold for
    // it (a record without a place has no value), proposed from the markup around own, the
    // value of one of the places (valueNode holds it).
    TCutProposal ProposeCutFor(const QList<TRecordSpan> &records, const QList<TValueRegion> &places,
                               const TValueRegion &own, int valueNode) const;
    // The records marker makes in the group's text.
    QList<TRecordSpan> RecordsOf(const TRecordGroup &group, const QString &marker) const;

    // The field's place under a record element: per step the child's tag-and-class and its
    // number among the siblings of that tag and class.
    struct TStep
    {
        QString Key;
        int Nth = 0;
    };
    QList<TStep> PathFrom(int ancestor, int node) const;
    int Follow(int from, const QList<TStep> &path) const;
    const QString &Key(int node) const;

private:
    QSet<QString> ChildKeys(int node) const;
    qsizetype MarkupBefore(qsizetype at, qsizetype floor) const;
    qsizetype MarkupAfter(qsizetype at, qsizetype ceiling) const;

    const TPageTree &FTree;
    QStringList FKeys; // Key of every node, read once
};

// The element a pick report names: offset is where its start tag begins in the markup of
// the document element (which the page source holds after its doctype), tag its name. The
// source is read a moment after the click, so a page that changed meanwhile is searched
// near that place for an element of the tag; -1 when there is none.
int LocatePickedElement(const TPageTree &tree, qsizetype offset, const QString &tag);
