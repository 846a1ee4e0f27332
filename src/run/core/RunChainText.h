#pragma once

#include <QString>
#include <QStringView>

// What the run window's chain reads and writes as text, kept apart from the window so that
// it is tested without a display: the alert markers the run window acts on, the block a
// frame's source makes in the source view, the waiting time as the content step reads it,
// and the element a source is cut down to.

// The run window's markers, in the order it tests them: the first one found in the alert
// wins (a marker counts wherever it occurs; letter case counts).
enum class TRunMarker {
    None,
    HadGoNext,              // "{hadGoNext}"
    NoneGoNext,             // "{NoneGoNext}"
    ClickLoginPostBtn,      // "{ClickLoginPostBtn}"
    NoneClickLoginPostBtn,  // "{NoneClickLoginPostBtn}"
    GetElememntSource,      // "{GetElememntSource}"
    NoneGetElememntSource,  // "{NoneGetElememntSource}"
    GetElememntSourceCall,  // "{GetElememntSource_Call}"
    ClickElememntCall,      // "{ClickElememnt_Call}"
    GoNextCall,             // "{GoNext_Call}"
    Test,                   // "{test}"
};
TRunMarker FindRunMarker(QStringView message);
QString RunMarkerText(TRunMarker marker);

// One frame's block in the source view: "///" address, 64 slashes, the source inside
// <pre>, and a line of 78 equals signs.
QString SourceBlock(const QString &frameAddress, const QString &source);

// The source view with frameAddress's block replaced by one of source (put first when the
// view has none): the page fetched again once it shows what the run waited for. The view
// may hold its line breaks as LF only, as a text box gives them back.
QString ReplaceSourceBlock(const QString &view, const QString &frameAddress, const QString &source);

// The waiting time as the content step reads the wait box: the trimmed text as a whole
// number written back as text ("0012" gives "12"); empty when the text is not a whole
// number that fits 32 bits.
QString WaitSecondsOf(const QString &boxText);

// Whether a waiting time makes the content step wait: not blank, and greater than "0" when
// compared as text (with a digits-only box, a positive number).
bool WaitsBeforeExtracting(const QString &waitSeconds);

// A waiting time in milliseconds for a timer: many days still fit, and a negative one is 0.
int WaitMilliseconds(const QString &waitSeconds);

// The element the element fetch hands on: key, then the source from just after the first
// occurrence of key up to its next occurrence (or the end). Empty when key is empty or
// absent (case counts; line breaks are found as FindText finds them).
QString ElementSourceOf(const QString &key, const QString &source);

// Whether a rule of this source mode reads one element of the page ("2-") rather than the
// whole page ("1-", which wins when the text holds both).
bool ReadsElementSource(const QString &memoSource);
