#pragma once

#include <QString>

struct TDatabaseAddress;

// Database passwords kept in the program folder's DatabaseLogins.ini, one per server account
// (the address without its table), masked like a rule's login password: out of plain sight,
// not encrypted. Used only when the client library's own places give none.
QString StoredDatabasePassword(const TDatabaseAddress &address);
// Stores the password, or removes it when empty. Throws TFileError when the file cannot be written.
void StoreDatabasePassword(const TDatabaseAddress &address, const QString &password);
