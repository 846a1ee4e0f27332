#pragma once

#include "DataTable.h"
#include "Sqlite.h"
#include "StoreError.h"

#include <QByteArray>
#include <QString>

#include <vector>

// data.dat as an SQLite database: the table `columns` describes the result columns in order
// (name, type, declared size, grid title, grid width, hidden flag), the table `rows` holds one
// row per result row in the order they were added (its `id`), one SQL column per result column.

constexpr int ResultFileVersion = 1;

// A data.dat that is not one this version can read: written by a newer version, or an SQLite
// file of something else.
class TResultFileError : public TStoreError
{
public:
    using TStoreError::TStoreError;
};

enum class TResultFileKind {
    Missing,    // no file, or an empty one (a crash before the first write)
    Sqlite,
    Legacy,     // the result table's earlier saved form
    Foreign,    // anything else
};
TResultFileKind ProbeResultFile(const QString &path);

// One row's values as the table keeps them: text columns as UTF-16 bytes, blobs as they are,
// all values one after the other in Data; a length of NullLength marks a value that is not set.
struct TStoredRow
{
    static constexpr quint32 NullLength = 0xFFFFFFFFu;
    QByteArray Data;
    std::vector<quint32> Lengths;
};
TStoredRow SnapshotRow(const TDataTable &table, int row);

// Throws TResultFileError for a file of a newer version or not of Garner, TSqliteError when
// SQLite cannot read it.
std::vector<TDataColumn> ReadResultColumns(TSqliteDb &db);

// Puts WAL mode and the file's marks on a connection that will write.
void PrepareForWriting(TSqliteDb &db);
// Replaces both tables by empty ones for columns (in the open transaction, if any).
void CreateResultSchema(TSqliteDb &db, const std::vector<TDataColumn> &columns);
// Rewrites the column descriptions; the columns themselves stay.
void WriteColumnAttributes(TSqliteDb &db, const std::vector<TDataColumn> &columns);

class TResultRowWriter
{
public:
    TResultRowWriter(TSqliteDb &db, const std::vector<TDataColumn> &columns);
    void Insert(qint64 id, const TStoredRow &row);
    void Update(qint64 id, const TStoredRow &row);
    void Delete(qint64 id);

private:
    void BindValues(TSqliteStatement &statement, int first, const TStoredRow &row);

    std::vector<bool> FBlob;
    TSqliteStatement FInsert;
    TSqliteStatement FUpdate;
    TSqliteStatement FDelete;
};

bool IsBlobType(TColumnType type);
