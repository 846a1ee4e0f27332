/*
 * Splits a page into records and cuts each field's value out of each record. The constructor
 * chooses the mode: the reader's element answer, a first-record marker, or no marker, in which
 * case the cut positions decide where the next record begins. Next then gives one record per call
 * until FDone is set. CutField cuts one field for both the page and element paths, and CutValue
 * turns the text after a start text into a one-line value.
 */
#include "RecordLoop.h"

#include "HtmlToText.h"
#include "PubStringUnit.h"
#include "RegexMatch.h"
#include "TextMatch.h"

using namespace Qt::StringLiterals;

QString CutValue(QStringView s, qsizetype valueStart, const TCutBounds &cut)
{
    QStringView v = s.mid(valueStart);
    if (!cut.EndText.isEmpty()) {
        const TTextMatch end = FindText(v, cut.EndText);
        if (end.Found())
            v = v.left(end.At);
    }
    QString text = HtmlToText(v);
    for (QChar &c : text)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    DelphiTrimInPlace(text);
    return text;
}

TRecordLoop::TRecordLoop(const QString &page, const QString &marker, const TFieldRules &rules)
    : FPage(page), FMarker(marker), FRules(rules)
{
    if (rules.ElementRule) {
        FReadsElements = true;
        FElements = ReadElementAnswer(page, rules);
        // In element mode every record's text is markup held in FElements, so the page itself is
        // not kept.
        FPage.clear();
        return;
    }
    // A marker of only blanks counts as no marker.
    FUseMarker = !DelphiTrim(marker).isEmpty();
    if (FUseMarker) {
        const TTextMatch at = FindText(FPage, FMarker);
        FMarkerFound = at.Found();
        // FRest starts just past the first marker, so text before it never becomes a record. When
        // the marker is missing, FRest stays 0 and Next treats the whole page as the last record.
        if (FMarkerFound)
            FRest = at.End();
    }
    for (const TFieldRule &field : rules.Fields)
        if (field.Pattern) {
            // Checked once here, so that matching each record need not scan the rest of the page.
            FPageIsValidUtf16 = IsValidUtf16(FPage);
            break;
        }
}

TRecordLoop::TFieldOutcome TRecordLoop::CutField(const TFieldRule &field, int index, QStringView s,
                                                 TCutRecord &record)
{
    TFieldOutcome outcome;
    switch (field.Kind) {
    case TFieldKind::Computed:
    case TFieldKind::Element:
        break;
    case TFieldKind::Code:
        record.Values.append(TFieldValue{index, QString()});
        outcome.Found = true;
        break;
    case TFieldKind::Pattern: {
        if (!field.Pattern)
            break;
        // An element record's text is not a piece of FPage; its patterns check it themselves.
        const bool checked = FPageIsValidUtf16 && !FReadsElements
            && IsWholeCharacterPiece(FPage, s.utf16() - QStringView(FPage).utf16(), s.size());
        const TRegexPattern::TMatch match = field.Pattern->FirstMatch(s, checked);
        if (!match.Error.isEmpty()) {
            const QString message = u"字段["_s + field.Name + u"]的正则表达式匹配出错："_s + match.Error;
            // The same failing pattern can fail on every record, so each message is kept once.
            if (!FMatchErrors.contains(message))
                FMatchErrors.append(message);
            break;
        }
        if (!match.Matched)
            break;
        // With a group the value is group 1, empty when that group took no part in the match.
        QString value;
        if (field.Pattern->CaptureCount() == 0)
            value = s.mid(match.Start, match.Length).toString();
        else if (match.GroupStart >= 0)
            value = s.mid(match.GroupStart, match.GroupLength).toString();
        record.Values.append(TFieldValue{index, value});
        // Pos counts from 1 so that 0 can mean "no position": a match at index 4 with length 3
        // gives Pos 5 and StartLength 3.
        outcome = TFieldOutcome{true, match.Start + 1, match.Length};
        break;
    }
    case TFieldKind::Cut: {
        const TTextMatch at = FindText(s, field.Cut.StartText);
        if (!at.Found())
            break;
        record.Values.append(TFieldValue{index, CutValue(s, at.End(), field.Cut)});
        outcome = TFieldOutcome{true, at.At + 1, at.Length};
        break;
    }
    case TFieldKind::Fixed:
        record.Values.append(TFieldValue{index, field.Value});
        outcome.Found = true;
        break;
    case TFieldKind::Other:
        outcome.Found = true;
        break;
    }
    return outcome;
}

bool TRecordLoop::NextElementRecord(TCutRecord &record)
{
    if (FNextElement >= FElements.Records.size())
        return false;
    const TElementRecord &element = FElements.Records.at(FNextElement++);
    record.Text = element.Markup;
    for (int i = 0; i < FRules.Fields.size(); ++i) {
        const TFieldRule &field = FRules.Fields.at(i);
        if (field.Kind == TFieldKind::Element)
            record.Values.append(TFieldValue{i, element.Values.value(field.ElementSlot)});
        else
            CutField(field, i, record.Text, record);
    }
    return true;
}

bool TRecordLoop::Next(TCutRecord &record)
{
    record.Values.clear();
    record.Text = QStringView();
    if (FReadsElements)
        return NextElementRecord(record);
    if (FDone)
        return false;
    QStringView s = QStringView(FPage).mid(FRest);
    bool lastRecord = false;
    if (FUseMarker) {
        const TTextMatch at = FindText(s, FMarker);
        if (at.Found()) {
            // FindText's offsets are relative to s, which begins at FRest, so adding at.End()
            // moves FRest just past this marker.
            s = s.left(at.At);
            FRest += at.End();
        } else {
            lastRecord = true;
        }
    } else if (s.isEmpty() && FRules.HasCutOrPattern) {
        FDone = true;
        return false;
    }
    record.Text = s;

    bool found = false;
    bool cutOrPatternMatched = false;
    qsizetype maxPos = 0;
    qsizetype lastStartLength = 0;
    for (int i = 0; i < FRules.Fields.size(); ++i) {
        const TFieldRule &field = FRules.Fields.at(i);
        const TFieldOutcome outcome = CutField(field, i, s, record);
        found |= outcome.Found;
        if (outcome.Pos > 0) {
            cutOrPatternMatched = true;
            maxPos = qMax(maxPos, outcome.Pos);
            // This is the start length of the last field in list order that reported a position,
            // not necessarily the field at maxPos.
            lastStartLength = outcome.StartLength;
        }
    }
    // Either no field wrote anything, or a marker-less loop found no cut or pattern; the loop ends
    // and any partial values are dropped.
    if (!found || (!FUseMarker && FRules.HasCutOrPattern && !cutOrPatternMatched)) {
        FDone = true;
        record.Values.clear();
        return false;
    }
    if (!FRules.HasCutOrPattern || lastRecord) {
        FDone = true;
    } else if (!FUseMarker) {
        // Positions count from 1: the record after this one begins at MaxPos + length of the
        // last start text found, so the start text found furthest in is consumed with it.
        // Start texts and matches are never empty, so the text always moves on.
        FRest += qMin(maxPos - 1 + lastStartLength, s.size());
    }
    return true;
}
