#pragma once

#include "DataTable.h"
#include "Sqlite.h"
#include "StoreError.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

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
// all values one after the other from Data; a length of NullLength marks a value that is not
// set. A view into a TRowChanges.
struct TStoredRow
{
    static constexpr quint32 NullLength = 0xFFFFFFFFu;
    const quint32 *Lengths = nullptr;
    size_t Columns = 0;
    const char *Data = nullptr;
};

// Row changes packed one after another, as the run's thread hands them to the writer: each
// change's kind and id and, for an insert or an update, a copy of the row's values. All rows
// share three buffers that keep their room when cleared, so that handing a row over costs a
// copy of its bytes and, once the buffers have grown, no allocation.
class TRowChanges
{
public:
    enum TKind : quint8 { Insert, Update, Delete };

    // The row is read for an insert or an update; a delete takes none.
    void Add(TKind kind, qint64 id, const TDataTable &table, int row);
    size_t Count() const { return FChanges.size(); }
    bool IsEmpty() const { return FChanges.empty(); }
    void Clear();
    // Bytes held for rows, used or not.
    size_t Capacity() const { return FData.capacity() + FLengths.capacity() * sizeof(quint32); }

    // Calls visit(kind, id, row) for each change in order while it returns true.
    template <typename TVisit>
    void ForEach(TVisit &&visit) const
    {
        size_t lengths = 0;
        size_t data = 0;
        for (const TChange &change : FChanges) {
            const TStoredRow row{FLengths.data() + lengths, change.Columns, FData.data() + data};
            if (!visit(change.Kind, change.Id, row))
                return;
            lengths += change.Columns;
            data += change.Bytes;
        }
    }

private:
    struct TChange
    {
        TKind Kind;
        quint32 Columns;
        size_t Bytes;
        qint64 Id;
    };
    std::vector<TChange> FChanges;
    std::vector<quint32> FLengths;
    std::vector<char> FData;
};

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
    void BindText(TSqliteStatement &statement, int index, size_t column, QStringView text);

    std::vector<bool> FBlob;
    TSqliteStatement FInsert;
    TSqliteStatement FUpdate;
    TSqliteStatement FDelete;
    QStringEncoder FEncoder;
    std::vector<QByteArray> FUtf8;   // each text column's value as bound, until the step
};

bool IsBlobType(TColumnType type);
