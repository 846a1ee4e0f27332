/*
 * Builds a throwaway TDuplicateKeys over the table and answers the key column names its Prepare
 * found.
 */
#include "ExportKeys.h"

#include "DuplicateKeys.h"
#include "FieldRules.h"

QStringList ExportKeyColumns(TPelMemoryDataSet &fields, const TDataTable &table, bool onlyNew)
{
    TDuplicateKeys keys;
    keys.Prepare(ReadFieldRules(fields), table, onlyNew);
    return keys.ColumnNames();
}
