#pragma once

#include <QString>
#include <QStringList>

class TDataTable;

// Exports a run window's results (as saved) to file in format (xlsx, csv, txt, jsonl,
// sqlite): every visible column in grid order, with the writers of the window's "导出"; or,
// for format "database", into the table of the database address file, upserting on
// keyColumns (the rule's duplicate key) when there are any. False with a message when it
// could not be written; no half file or half table is left then.
bool ExportRuleResults(const TDataTable &table, const QString &file, const QString &format, const QString &ruleId,
                       const QStringList &keyColumns, QString &error);
