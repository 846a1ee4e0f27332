#pragma once

#include "CutBounds.h"
#include "ElementRules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TPelMemoryDataSet;
class TRegexPattern;

// How a content field gets its value, decided in this order: a computed field (no value
// expression, a value-processing expression) is filled after a kept record; a page field
// is an element field when its extraction mode is "4-" (ElementRules.h), a code field when
// its expression is a whole script unit, a pattern field when its extraction mode is "2-"
// (regular expression), else a cut field whatever its extraction mode says; a fixed-data
// field ("2-") writes its expression; any other source mode counts as found and writes nothing.
enum class TFieldKind { Computed, Element, Code, Pattern, Cut, Fixed, Other };

struct TFieldRule
{
    int Row = 0;                // position in the content-field list
    QString Id;
    QString Name;
    TFieldKind Kind = TFieldKind::Other;
    QString Value;              // VALUE, trimmed: cut expression, unit, pattern or fixed text
    QString ProResult;          // PRORESULT, trimmed
    QString WriteColumn;        // where the field's value goes: its own column, or "_GL" when it feeds an associated rule
    QString OwnColumn;          // F + id
    QString KeyColumn;          // the column of its page value in the duplicate key
    bool InKey = false;         // FTREP is "1"
    bool HasAssociatedRule = false;
    TCutBounds Cut;
    std::shared_ptr<const TRegexPattern> Pattern;
    TElementField Element;
    int ElementSlot = -1;       // the field's place among the element fields
};

struct TFieldRules
{
    QList<TFieldRule> Fields;
    // Patterns that do not compile, one message each ("字段[name]的正则表达式有误：…").
    QStringList PatternErrors;
    // Element fields whose settings are wrong ("字段[name]的元素设置有误：…").
    QStringList ElementErrors;
    TRecordElements Records;
    // Records come from the page-side reader: the rule has a record selector or an element field.
    bool ElementRule = false;
    bool LastFieldHasAssociatedRule = false;
    bool HasCutOrPattern = false;   // some field is cut from the page or matched by a pattern
    bool RunsScripts = false;       // some field runs a unit or a value-processing expression

    // Whether something reads a record's text besides the element fields.
    bool NeedsRecordText() const { return HasCutOrPattern || RunsScripts; }
};

// Reads the content-field list from its first record (values come trimmed) and leaves it
// there. Patterns are compiled once here. records: the rule's record selector and span.
TFieldRules ReadFieldRules(TPelMemoryDataSet &fields, const TRecordElements &records = {});
