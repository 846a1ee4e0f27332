#pragma once

#include <QStringList>

class TDataTable;
class TPelMemoryDataSet;

// The result columns (names, "F12") of a rule's duplicate key, as duplicate filtering finds
// them: the fields marked for it, or while collecting only new records every page field when
// none is. A database export makes them its table's unique key and upserts on it; none: the
// rule does not filter, and rows are appended.
QStringList ExportKeyColumns(TPelMemoryDataSet &fields, const TDataTable &table, bool onlyNew);
