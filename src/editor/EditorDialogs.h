#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// What the rule editor hands to the cut dialog.
enum class TCutMode { Cut = 1, Expression = 2, Code = 3 };

// What the cut dialog does by itself once its page is up: nothing, pick mode for a content
// field ("点选"), pick mode for the next-page link ("点选下一页"), or detecting the list.
enum class TPickStart { None, Field, NextPage, Detect };

struct TCutRequest
{
    TCutMode Mode = TCutMode::Expression;
    QString Text;           // the cell's or the edit's text, which the dialog may replace
    QString CaptionPrefix;  // the content field's name and "--", or nothing
    QString Caption;        // the dialog's caption in place of its mode's, or nothing
    QString IdentifierName; // what the edited identifier is called ("网页元素标识"), or nothing
    bool SearchPosting = false;
    QString Url;            // the test address, or the start address when that is blank
    QString Keyword, KeyBs, KeyButton; // empty unless the rule searches a keyword
    // The rule around the field, for the preview of its records: the first-record marker,
    // the content-field list (its command text) and the data row being edited (0: none).
    QString Marker;
    QString Fields;
    int FieldRow = 0;
    // Where the rule reads its records: its source mode and element identifier, so that the
    // preview cuts the text a run reads.
    QString MemoSource;
    QString ElementKey;
    TPickStart Pick = TPickStart::None;
};

// A field that "自动识别" proposes: its name and its cut expression ("{#start#}" … "{#@#}").
struct TProposedField
{
    QString Name;
    QString Value;
};

// What the cut dialog gives back on OK.
struct TCutAnswer
{
    QString Result;                 // the dialog's result for the cell or the edit
    QString Marker;                 // the first-record marker when the dialog set one; else empty
    QList<TProposedField> Fields;   // fields "自动识别" found, to add to the rule
    QString NextPage;               // the next-page identifier "自动识别" found; else empty
    // Where the proposed marker holds: the source mode and element identifier to give the
    // rule with it; both empty when the dialog proposed no marker.
    QString MemoSource;
    QString ElementKey;
};

// The editor's helper dialogs, reached through one set of hooks so that the editor does
// not depend on the browser dialogs, and tests can stand in for them. Each returns true on
// OK with its result written into the reference arguments; an empty hook opens nothing.
struct TEditorDialogs
{
    std::function<bool(QWidget *owner, const TCutRequest &request, TCutAnswer &answer)> CutBounds;
    std::function<bool(QWidget *owner, QString &ruleId, QString &ruleName)> PickRule;
    std::function<bool(QWidget *owner, QString &expression)> FuncCatalogue;
    // "测试规则": tries the stored rule on its first page and shows the report.
    std::function<void(QWidget *owner, const QString &ruleId, const QString &ruleName)> TestRule;
};

// The dialogs every new editor starts with. The program fills them once at start-up;
// until the dialogs exist they are empty and the ellipsis buttons open nothing.
TEditorDialogs &DefaultEditorDialogs();
