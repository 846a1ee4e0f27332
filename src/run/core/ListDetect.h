#pragma once

#include "PageTree.h"
#include "PickProposal.h"

#include <QList>
#include <QString>

// Finding a page's main list without being told where it is, and a whole rule for it: the
// first-record marker (and the element to read, where the marker alone cannot tell the list
// apart), one field per text, link or image that the list's members share, and the
// next-page identifier. Every proposal is checked by running the run's own record loop over
// the text a run reads from the page.

struct TDetectedField
{
    QString Name;         // from a header cell, a label before the field, or its class; else "字段" + its number
    TPickValue Kind = TPickValue::Text;
    QString Start;
    QString End;
    int Filled = 0;       // members that hold the field
    int Right = 0;        // of those, members whose value the cut gets right
};

enum class TDetectProblem {
    None,
    NoList,      // no repeated group of entries
    NoFields,    // a list, but nothing in its entries that one cut finds in all of them
};

struct TDetectedList
{
    bool Found = false;
    QString Marker;
    QString ElementKey;   // the element source mode's identifier; empty: the whole page is read
    int Members = 0;      // entries of the list
    int Records = 0;      // records the rule collects from the page
    QList<TDetectedField> Fields;
    QString NextPage;     // next-page identifier; empty when the page has no next-page link
    TDetectProblem Kind = TDetectProblem::None;
    QString Problem;      // why nothing was found
};

TDetectedList DetectList(const TPageTree &tree);

// "页面中有 N 项，规则只截取到 M 项" when the rule collects fewer records than the list has
// entries; empty otherwise.
QString ShortfallText(int members, int records);
