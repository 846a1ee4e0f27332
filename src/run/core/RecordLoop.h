#pragma once

#include "ElementRules.h"
#include "FieldRules.h"

#include <QList>
#include <QString>
#include <QStringView>

// One field value of a cut record; code fields carry the empty value their unit starts from.
struct TFieldValue
{
    int Field = 0;   // index into TFieldRules::Fields
    QString Value;
};

struct TCutRecord
{
    // The record's text, valid as long as its record loop.
    QStringView Text;
    // Every field that writes, in list order (computed fields come after the record is kept).
    QList<TFieldValue> Values;
};

// Splits a page text into records and cuts every field of each record, on the worker's thread.
//
// With a first-record marker the text before the first marker is skipped and every marker
// ends a record; the text after the last marker is the last record. Without a marker each
// record starts where the previous one's cut fields were found: after the start text found
// furthest into the text (or after the last found start text when that one lies further).
//
// Markers and start and end texts are found as FindText finds them (a line break is a line
// break, whichever form it has on either side).
//
// Every page ends: a record loop stops after a record without any further marker, after the
// one record of a rule without cut or pattern fields, and, without a marker, when the text is
// used up, when no cut or pattern field matched (that iteration gives no record), or when the
// record would not move the text on. Nothing here is quadratic in the page: every search
// starts where the previous one left off and records are views of the page.
//
// For an element rule (TFieldRules::ElementRule) the text is the page-side reader's answer
// (ElementRules.h), not the page: every record it holds is a record, its element fields
// carry the values the page gave, and its other fields are cut from the record's outer
// markup, which is the record's text. The marker is not used.
class TRecordLoop
{
public:
    TRecordLoop(const QString &page, const QString &marker, const TFieldRules &rules);

    // Whether the records come from the reader's answer, and that answer (what it read, or the
    // selector the browser rejected). Its records are handed out by Next.
    bool ReadsElements() const { return FReadsElements; }
    const TElementAnswer &Elements() const { return FElements; }

    // The next record; false when the page's records are done.
    bool Next(TCutRecord &record);

    // Whether the marker is in use (not blank) and its text for the log.
    bool UsesMarker() const { return FUseMarker; }
    // Whether the marker in use occurs in the page; without it the page is one record, which
    // on a site that changed is the whole page as junk.
    bool MarkerFound() const { return FMarkerFound; }
    // Patterns that failed while matching (a limit reached), each message once.
    const QStringList &MatchErrors() const { return FMatchErrors; }

private:
    struct TFieldOutcome
    {
        bool Found = false;
        qsizetype Pos = 0;   // from 1, 0 when the field reports no position
        qsizetype StartLength = 0;
    };
    TFieldOutcome CutField(const TFieldRule &field, int index, QStringView s, TCutRecord &record);
    bool NextElementRecord(TCutRecord &record);

    QString FPage;
    QString FMarker;
    const TFieldRules &FRules;
    bool FUseMarker = false;
    bool FMarkerFound = false;
    bool FDone = false;
    bool FPageIsValidUtf16 = true;
    qsizetype FRest = 0;   // where the text not yet split begins
    QStringList FMatchErrors;
    bool FReadsElements = false;
    TElementAnswer FElements;
    qsizetype FNextElement = 0;
};

// The cut of one field: the text from valueStart (just after the start text) up to the end
// text (to the end when the end text is absent or empty), cleaned by HtmlToText, line breaks
// as blanks, trimmed. Start and end texts are found as FindText finds them.
QString CutValue(QStringView s, qsizetype valueStart, const TCutBounds &cut);
