#pragma once

#include <QString>

// Where a database export goes: kind://[USER@]HOST[:PORT]/DATABASE?table=NAME, kind being
// postgresql (or postgres) or mysql (or mariadb). A password never is part of it: it comes from
// the client library's own places (~/.pgpass, PGPASSWORD, ~/.my.cnf, MYSQL_PWD) or from the
// program folder's masked store (DatabaseLogins.h), so that no command line, log or JSON line
// holds one.
enum class TDatabaseKind { PostgreSql, MariaDb };

struct TDatabaseAddress
{
    TDatabaseKind Kind = TDatabaseKind::PostgreSql;
    QString User;      // empty: the client library's default (the system user)
    QString Host;
    int Port = 0;      // 0: the kind's default port
    QString Database;
    QString Table;

    // The address as it may be shown and logged.
    QString Shown() const;
    // The address without its table: one server account, the key of a stored password.
    QString Login() const;
};

// Whether text names a database rather than a file.
bool IsDatabaseAddress(const QString &text);
// Reads a database address; throws TExportError with the reason (the address in it shown
// without a password) when it is not one.
TDatabaseAddress ParseDatabaseAddress(const QString &text);
