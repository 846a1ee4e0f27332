#pragma once

#include <QString>

class TDataTable;

// Exports a run window's results (as saved) to file in format (xlsx, csv, txt, jsonl,
// sqlite): every visible column in grid order, with the writers of the window's "导出".
// False with a message when it could not be written; no half file is left then.
bool ExportRuleResults(const TDataTable &table, const QString &file, const QString &format, QString &error);
