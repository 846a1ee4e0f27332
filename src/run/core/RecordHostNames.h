#pragma once

#include <QString>

class TDataTable;

// The record-side host names shared by the run window and garner-tool.

// SetOneValue: value into column of the pending staging record, which then stops being
// pending; without one, into the table's current row, put into edit state. Raises when the
// column is missing.
void SetOneValue(TDataTable &table, const QString &column, const QString &value);

// CoyOneCol: the text of the first column whose grid title equals caption (ignoring case) in
// the current record: the pending staging record while filtering is active and one is
// pending, else the table's current row. Empty when no column matches.
QString CoyOneCol(const TDataTable &table, bool filtering, const QString &caption);
