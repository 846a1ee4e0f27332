#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TPelMemoryDataSet;

// The records of a page as a rule cuts them now, for the cut dialog's preview: every field of
// the rule a column, the first records' values, and how many records the page yields. It runs
// the run's own record loop (marker, cut expressions, HtmlToText) without scripts, so it is
// quick and safe to repeat after every keystroke, on any thread.
struct TRecordPreview
{
    QStringList Columns;          // the fields' names
    QList<QStringList> Rows;      // one value per column
    QList<QList<bool>> Given;     // whether the field gave a value at all (a cut whose start text is absent gives none)
    int Records = 0;              // records the page yields
    bool ElementMissing = false;  // the rule reads an element that the page does not hold
};

TRecordPreview PreviewRecords(const QString &page, const QString &marker, TPelMemoryDataSet &fields,
                              int maxRows = 20);
