#pragma once

#include "PelMemoryDataSet.h"

#include <QList>
#include <QStringList>
#include <memory>

// A rule's content fields as rows of the content-field columns, in their fixed order.
namespace RuleContent {

// NO, NAME, TYPE ... GLVALUE_ID, ID.
QStringList ColumnNames();

// Reads a stored content-field list (MEMO) into a table with the content-field columns in
// their fixed order, whatever order the stored columns had. A stored column that is not a
// content-field column raises "不存在的字段名[".
std::unique_ptr<TPelMemoryDataSet> FixedColumns(const QString &memo);

// The rows of a content-field list, each with one value per column (trimmed).
QList<QStringList> Rows(const QString &memo);

// A check-box cell as the editor reads it: "0" stays off, anything else but "1" becomes "1".
QString CheckBoxValue(const QString &value);

} // namespace RuleContent
