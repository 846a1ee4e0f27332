#pragma once

#include "PageTree.h"
#include "PickProposal.h"

#include <QList>
#include <QString>

// Finding a page's main list without being told where it is: the largest group of sibling
// elements of one shape, outside navigation, headers and footers, and a whole rule for it
// (marker, one field per text, link or image that most records fill, next-page identifier).

struct TDetectedField
{
    QString Name;         // a label near the field in the page, else "字段" + its number
    TPickValue Kind = TPickValue::Text;
    QString Start;
    QString End;
    int Filled = 0;       // records that hold the field
    int Right = 0;        // records the cut gets right
};

struct TDetectedList
{
    bool Found = false;
    QString Marker;
    int Records = 0;      // records the marker splits the page into
    int Members = 0;      // elements of the list
    QList<TDetectedField> Fields;
    QString NextPage;     // next-page identifier; empty when the page has no next-page link
    QString Problem;      // why nothing was found
};

TDetectedList DetectList(const TPageTree &tree);
