#pragma once

#include <QString>

// Exports a rule's saved results (data.dat) to file in format (xlsx, csv, txt, jsonl,
// sqlite): every visible column in grid order, with the result writers the export dialog
// uses. False with a message when it could not be written; no half file is left then.
bool ExportRuleResults(const QString &ruleId, const QString &file, const QString &format, QString &error);
