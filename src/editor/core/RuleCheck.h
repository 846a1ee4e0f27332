#pragma once

#include <QString>
#include <QStringList>

struct TRuleRecord;

// Reads "MainData.ini" and "EditorData.ini" strictly and lists every problem with its place:
// the file, then the item number or the line, and the byte offset. A missing file is no
// problem (a new library has neither). Empty when both files are sound.
QStringList CheckRuleFiles(const QString &treePath, const QString &storePath);

// What goes wrong when the rule runs, in the words the editor shows: no start address, no
// content field (nothing is collected), a field row left empty (an empty column). Empty when
// the rule can run.
QStringList RuleRunProblems(const TRuleRecord &rule);
