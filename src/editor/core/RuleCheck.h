#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct TRecordElements;
struct TRuleRecord;

// Tries an element rule's selectors in a browser: the element reader's answer for the query
// (ElementQueryJson) on a blank page, TryElementQuery in the browser layer. The rule library
// links no browser, so its callers hand this in.
using TElementJudge = std::function<QString(const QString &query)>;

// What is wrong with an element rule, each problem naming its field: settings the
// reader cannot follow, and, asked of judge, a selector the browser rejects. Empty for a cut
// rule and for a sound element rule; without a judge the selectors are not tried.
QStringList ElementRuleProblems(const QString &memo, const TRecordElements &records, const TElementJudge &judge);

// Reads "MainData.ini" and "EditorData.ini" strictly and lists every problem with its place:
// the file, then the item number or the line, and the byte offset. A missing file is no
// problem (a new library has neither). Empty when both files are sound.
// With judge, every element rule's selectors are tried too (ElementRuleProblems).
QStringList CheckRuleFiles(const QString &treePath, const QString &storePath, const TElementJudge &judge = {});
// Whether the rule reads its records through the page-side reader (a record selector, or an
// element field); false for a content-field list that cannot be read.
bool IsElementRule(const TRuleRecord &rule);
// Whether the store holds an element rule, whose check needs a browser; false for a store
// that cannot be read.
bool StoreHasElementRule(const QString &storePath);

// What goes wrong when the rule runs, in the words the editor shows: no start address, no
// content field (nothing is collected), a field row left empty (an empty column). Empty when
// the rule can run.
QStringList RuleRunProblems(const TRuleRecord &rule);
