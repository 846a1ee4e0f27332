#pragma once

#include "DataTable.h"

#include <QString>

#include <vector>

// Reading a saved data.dat into a result table. The table keeps the columns the rule gives it
// (their titles, widths and hidden flags included) and gains, after them, any saved column the
// rule no longer has, so that no saved value is dropped; rows come back in their saved order.
struct TLoadedResults
{
    std::vector<TDataColumn> FileColumns;   // as data.dat describes them
    std::vector<qint64> RowIds;             // each row's id in data.dat, in order; empty for the earlier form
    bool Legacy = false;                    // the earlier saved form, to be replaced at the first save
};

// Throws (TResultFileError, TSqliteError, EReadError) when the file cannot be read; the table
// then has its own columns again and no rows. A missing or empty file loads nothing.
TLoadedResults LoadResults(const QString &path, TDataTable &table, bool readOnly);

// Reads every row of a damaged data.dat that can still be read into table (which gains the
// file's columns, as LoadResults gives them) and answers how many. Throws when not even the
// file's column descriptions can be read: nothing of it can be had then.
int SalvageResults(const QString &path, TDataTable &table);

// The table's columns and, after them, the saved columns it lacks; target[i] is where saved
// column i goes.
std::vector<TDataColumn> MergeColumns(const std::vector<TDataColumn> &tableColumns,
                                      const std::vector<TDataColumn> &fileColumns, std::vector<int> &target);

std::vector<TDataColumn> TableColumns(const TDataTable &table);
