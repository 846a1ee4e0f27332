#pragma once

#include <QString>
#include <functional>

class QWidget;

// What the rule editor hands to the cut dialog.
enum class TCutMode { Cut = 1, Expression = 2, Code = 3 };

struct TCutRequest
{
    TCutMode Mode = TCutMode::Expression;
    QString Text;           // the cell's or the edit's text, which the dialog may replace
    QString CaptionPrefix;  // the content field's name and "--", or nothing
    bool SearchPosting = false;
    QString Url;            // the test address, or the start address when that is blank
    QString Keyword, KeyBs, KeyButton; // empty unless the rule searches a keyword
};

// The editor's helper dialogs, reached through one set of hooks so that the editor does
// not depend on the browser dialogs, and tests can stand in for them. Each returns true on
// OK with its result written into the reference arguments; an empty hook opens nothing.
struct TEditorDialogs
{
    std::function<bool(QWidget *owner, const TCutRequest &request, QString &result)> CutSpec;
    std::function<bool(QWidget *owner, QString &ruleId, QString &ruleName)> PickRule;
    std::function<bool(QWidget *owner, QString &expression)> FuncCatalogue;
};

// The dialogs every new editor starts with. The program fills them once at start-up;
// until the dialogs exist they are empty and the ellipsis buttons open nothing.
TEditorDialogs &DefaultEditorDialogs();
