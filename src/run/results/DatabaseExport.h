#pragma once

#include "DatabaseAddress.h"
#include "ResultExport.h"

#include <QString>
#include <QStringList>

class TDataTable;

struct TDatabaseTarget
{
    TDatabaseAddress Address;
    QString RuleId;
    // The result columns (names, "F12") of the duplicate key; with them rows are upserted.
    QStringList KeyColumns;
    // Typed for this export (the export dialog); empty: the client library's places, then the stored one.
    QString Password;
};

// Writes the chosen columns of the table's rows into the address's table, in one transaction:
// all rows or none. The table is created when missing (every column text, then "rule_id",
// the key columns unique); a table with other columns is refused, not altered. Throws
// TExportError with the reason (server down, login refused, table differs, a value the table
// cannot take); nothing then stays written.
TExportReport ExportToDatabase(const TDataTable &table, const TExportOptions &options, const TDatabaseTarget &target,
                               const TExportProgress &progress = {});

// Connects and looks at the table: a line saying whether an export can go there. Throws
// TExportError when the server cannot be reached or refuses the login.
QString TestDatabaseConnection(const TDatabaseAddress &address, const QString &password = QString());
