#pragma once

#include "DataTable.h"

#include <QString>
#include <QStringList>

// A result table as a run window builds it for a rule with three fields: a text field, an
// image field (blob) and a hidden one, between NO and the stamps.
void BuildResultTable(TDataTable &table);
// Appends a row whose text columns hold base + column name and whose blob holds bytes.
void AddResultRow(TDataTable &table, const QString &base, const QByteArray &blob = {});
// The text of one column in the order rows are shown.
QStringList ColumnValues(const TDataTable &table, const QString &name);
