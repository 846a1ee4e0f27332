#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TFieldRules;

// Element rules name records and fields by the page's structure instead of by cut texts.
//
// A rule's records are the elements its record selector (CSS, as the browser reads it) finds
// in the page and in its frames of the same origin; with a span a record is the matched
// element and its following siblings up to the next match (a term with its definitions, an
// entry of two table rows). A match inside an earlier record is part of that record, never a
// record of its own. A rule with element fields and no record selector has one record, the
// document element.
//
// An element field ("4-元素选择") keeps in VALUE a sub-key list: EL_SELECTOR, the selector
// relative to the record (empty: the record's element; in a span the first element that
// matches it or holds a match); EL_TAKE, what to take: "text" (white space made one, block
// elements apart, scripts and styles left out; the default), "attr" (the attribute EL_ATTR) or "html" (the inner markup); EL_ABSOLUTE=1 makes
// an attribute an absolute address against the document's base. Readers that know nothing of
// element fields find the sub-keys in VALUE and a kind they do not know.

// The extraction mode of an element field, as the content grid offers it.
inline constexpr char16_t ElementExtractionMode[] = u"4-元素选择";
bool IsElementMode(const QString &extractionMode);

enum class TElementTake { Text, Attribute, Markup };

struct TElementField
{
    QString Selector;
    TElementTake Take = TElementTake::Text;
    QString Attribute;
    bool Absolute = false;

    friend bool operator==(const TElementField &, const TElementField &) = default;
};

TElementField ReadElementField(const QString &value);
QString ElementFieldValue(const TElementField &field);
// What is wrong with a field's element settings that needs no browser to tell (a kind
// of value not known, an attribute missing or not a name); empty when nothing is. The
// selectors themselves are judged by the browser (the reader's answer).
QString ElementFieldProblem(const QString &value);

// The record-level keys: MEMO_RECORDSEL, and MEMO_RECORDSPAN "1" for a span.
struct TRecordElements
{
    QString Selector;
    bool Span = false;
};

// What the page-side reader is asked, as JSON: {"records", "span", "markup", "fields":
// [{"sel", "take", "attr", "abs"}]}, fields in the order of the rules' element fields.
// "markup" asks for each record's outer markup, which cut, pattern and code fields and
// value-processing scripts read.
QString ElementQueryJson(const TFieldRules &rules);

struct TElementRecord
{
    QString Markup;
    // By element-field slot (TFieldRule::ElementSlot); empty where no element matched, so that
    // every record the record selector finds is a record, whatever its fields hold.
    QStringList Values;
};

// The reader's answer: {"records": [[markup, value...]...], "frames": n}, or {"error":
// message, "field": slot} for a selector the browser rejected (slot -1: the record selector).
struct TElementAnswer
{
    bool Read = false;   // the answer was one of the reader's (not a replaced document's nothing)
    QString Error;       // a selector the browser rejected, naming the field
    int Frames = 0;
    QList<TElementRecord> Records;
};

TElementAnswer ReadElementAnswer(const QString &answer, const TFieldRules &rules);
// The answer of a page without records, for a page that could not be read.
QString EmptyElementAnswer();

// The message for a selector the browser rejected: which selector, and the browser's words.
QString SelectorErrorText(const TFieldRules &rules, int slot, const QString &browserMessage);
