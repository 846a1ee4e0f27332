#pragma once

#include "DatabaseAddress.h"

#include <QString>
#include <QStringList>

// The table a database export writes, and the statements for it, in the kind's SQL: every
// exported column as text, then the rule's id. Names come from users (field titles, the table
// in the address), so they reach SQL only quoted as identifiers; values only as parameters.
class TDatabaseTable
{
public:
    // keyHeaders: the exported headers that form the duplicate key (none: rows are appended).
    TDatabaseTable(TDatabaseKind kind, const QString &table, const QStringList &headers, const QStringList &keyHeaders);

    static inline const QString RuleIdColumn = QStringLiteral("rule_id");

    const QStringList &Columns() const { return FColumns; }
    bool Upserts() const { return !FKeys.isEmpty(); }
    QString Quoted(const QString &identifier) const;
    QString QuotedTable() const { return Quoted(FTable); }

    QString CreateSql() const;
    // One row's insert, its parameters in Columns() order; with keys, an equal key updates the row.
    QString InsertSql() const;
    // Empty when the existing table's columns are these; otherwise what differs, for the user.
    QString Difference(const QStringList &existing) const;
    // Throws TExportError when a name is one the server would refuse or cut.
    void CheckNames() const;

private:
    TDatabaseKind FKind;
    QString FTable;
    QStringList FColumns;
    QStringList FKeys;
};
