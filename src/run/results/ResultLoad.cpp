#include "ResultLoad.h"

#include "ResultFile.h"
#include "Sqlite.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// One row from a source whose columns need not match the table's: values go to their target
// column, text becoming UTF-8 bytes in a blob column and bytes becoming text the other way.
class TRowAppender
{
public:
    TRowAppender(TDataTable &table, const std::vector<int> &target)
        : FTable(table), FTarget(target), FValues(size_t(table.ColumnCount())), FConverted(size_t(table.ColumnCount()))
    {
    }

    void Set(int source, bool sourceIsBlob, QByteArrayView data)
    {
        const int column = FTarget[size_t(source)];
        if (column < 0)
            return;
        TDataTable::TStoredValue &value = FValues[size_t(column)];
        value.Null = false;
        const bool blob = FTable.IsBlobColumn(column);
        if (blob == sourceIsBlob) {
            value.Data = data;
            return;
        }
        QByteArray &converted = FConverted[size_t(column)];
        if (blob) {
            converted = QStringView(reinterpret_cast<const char16_t *>(data.data()), data.size() / 2).toUtf8();
        } else {
            const QString text = QString::fromUtf8(data);
            converted = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        }
        value.Data = converted;
    }

    void Append()
    {
        FTable.AppendStoredRow(FValues);
        for (TDataTable::TStoredValue &value : FValues)
            value = TDataTable::TStoredValue();
    }

private:
    TDataTable &FTable;
    const std::vector<int> &FTarget;
    std::vector<TDataTable::TStoredValue> FValues;
    std::vector<QByteArray> FConverted;
};

// Controls disabled while rows pour in, enabled again however the reading ends.
class TControlsHeld
{
public:
    explicit TControlsHeld(TDataTable &table) : FTable(table) { FTable.DisableControls(); }
    ~TControlsHeld() { FTable.EnableControls(); }
    TControlsHeld(const TControlsHeld &) = delete;
    TControlsHeld &operator=(const TControlsHeld &) = delete;

private:
    TDataTable &FTable;
};

void SetColumns(TDataTable &table, const std::vector<TDataColumn> &columns)
{
    const std::vector<TDataColumn> own = TableColumns(table);
    const bool same = std::equal(own.begin(), own.end(), columns.begin(), columns.end(),
                                 [](const TDataColumn &a, const TDataColumn &b) { return a.Name == b.Name && a.Type == b.Type; });
    if (same && table.Active()) {
        // The columns the table has (and its grid and index) stay; only rows are replaced.
        table.EmptyDataSet();
        return;
    }
    table.Close();
    table.ClearColumns();
    for (const TDataColumn &column : columns)
        table.AddColumn(column);
    table.Open();
}

// Text values as the table keeps them, UTF-16, decoded by Qt from the UTF-8 SQLite keeps:
// asking SQLite for UTF-16 costs several times more. Each column has its own room, so a row's
// values stay in place until the row is appended.
class TTextReader
{
public:
    explicit TTextReader(int columns) : FRoom(size_t(columns)) {}

    QByteArrayView Read(TSqliteStatement &query, int column)
    {
        const QByteArrayView utf8 = query.Utf8(column);
        std::vector<char16_t> &room = FRoom[size_t(column)];
        const size_t needed = size_t(FDecoder.requiredSpace(utf8.size()));
        if (room.size() < needed)
            room.resize(needed);
        FDecoder.resetState();
        const QChar *end = FDecoder.appendToBuffer(reinterpret_cast<QChar *>(room.data()), utf8);
        if (FDecoder.hasError()) {
            // Not UTF-8: a lone surrogate that an earlier version let SQLite convert. SQLite
            // reads it back as one U+FFFD, as that version did; Qt would make three.
            const QStringView text = query.Text16(column);
            return QByteArrayView(reinterpret_cast<const char *>(text.data()), text.size() * 2);
        }
        return QByteArrayView(reinterpret_cast<const char *>(room.data()),
                              (end - reinterpret_cast<const QChar *>(room.data())) * 2);
    }

private:
    // Each value on its own: a byte-order mark at the start of a value is a character of it.
    QStringDecoder FDecoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    std::vector<std::vector<char16_t>> FRoom;
};

// Appends the rows whose id comes after `after`, in id order, and their ids to ids; a row is
// appended whole or not at all, so that a read that fails leaves every row read before it.
void ReadSqliteRows(TSqliteDb &db, int fileColumnCount, TDataTable &table, const std::vector<int> &target,
                    qint64 after, std::vector<qint64> &ids)
{
    TSqliteStatement query(db, u"SELECT * FROM rows WHERE id > ? ORDER BY id"_s);
    if (query.ColumnCount() != fileColumnCount + 1)
        throw TResultFileError(u"行表有 %1 列，列说明有 %2 列"_s.arg(query.ColumnCount() - 1).arg(fileColumnCount));
    query.BindInt(1, after);
    TRowAppender appender(table, target);
    TTextReader text(fileColumnCount + 1);
    while (query.Step()) {
        for (int c = 0; c < fileColumnCount; ++c) {
            switch (query.Type(c + 1)) {
            case TSqliteStatement::TType::Null:
                break;
            case TSqliteStatement::TType::Blob:
                appender.Set(c, true, query.Blob(c + 1));
                break;
            default:   // text, or a number put in by hand
                appender.Set(c, false, text.Read(query, c + 1));
            }
        }
        ids.push_back(query.Int(0));
        appender.Append();
    }
}

TLoadedResults LoadSqlite(const QString &path, TDataTable &table, bool readOnly)
{
    TLoadedResults loaded;
    TSqliteDb db(path, readOnly);
    loaded.FileColumns = ReadResultColumns(db);
    std::vector<int> target;
    SetColumns(table, MergeColumns(TableColumns(table), loaded.FileColumns, target));
    db.Exec("BEGIN");   // one snapshot for the whole read
    {
        // A grid shows the rows once, when all are in, instead of laying itself out per row.
        const TControlsHeld held(table);
        ReadSqliteRows(db, int(loaded.FileColumns.size()), table, target, std::numeric_limits<qint64>::min(),
                       loaded.RowIds);
    }
    db.Exec("COMMIT");
    return loaded;
}

TLoadedResults LoadLegacy(const QString &path, TDataTable &table)
{
    TLoadedResults loaded;
    loaded.Legacy = true;
    TDataTable saved;
    saved.LoadFromFile(path);
    loaded.FileColumns = TableColumns(saved);
    std::vector<int> target;
    SetColumns(table, MergeColumns(TableColumns(table), loaded.FileColumns, target));
    const TControlsHeld held(table);
    TRowAppender appender(table, target);
    for (int row = 0; row < saved.RecordCount(); ++row) {
        for (int c = 0; c < saved.ColumnCount(); ++c)
            if (!saved.StoredIsNull(row, c))
                appender.Set(c, saved.IsBlobColumn(c), saved.StoredData(row, c));
        appender.Append();
    }
    return loaded;
}

} // namespace

std::vector<TDataColumn> TableColumns(const TDataTable &table)
{
    std::vector<TDataColumn> columns;
    for (int c = 0; c < table.ColumnCount(); ++c)
        columns.push_back(table.ColumnAt(c));
    return columns;
}

std::vector<TDataColumn> MergeColumns(const std::vector<TDataColumn> &tableColumns,
                                      const std::vector<TDataColumn> &fileColumns, std::vector<int> &target)
{
    std::vector<TDataColumn> merged = tableColumns;
    target.assign(fileColumns.size(), -1);
    auto find = [&merged](const QString &name) {
        for (size_t c = 0; c < merged.size(); ++c)
            if (merged[c].Name.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                return int(c);
        return -1;
    };
    for (size_t i = 0; i < fileColumns.size(); ++i) {
        int column = find(fileColumns[i].Name);
        // A saved column the rule names again takes the rule's definition; one the rule no
        // longer has keeps its own.
        if (column < 0 || std::count(target.begin(), target.end(), column) > 0) {
            merged.push_back(fileColumns[i]);
            column = int(merged.size()) - 1;
        }
        target[i] = column;
    }
    return merged;
}

TLoadedResults LoadResults(const QString &path, TDataTable &table, bool readOnly)
{
    const std::vector<TDataColumn> own = TableColumns(table);
    try {
        switch (ProbeResultFile(path)) {
        case TResultFileKind::Missing:
            table.Open();
            return TLoadedResults();
        case TResultFileKind::Sqlite:
            return LoadSqlite(path, table, readOnly);
        case TResultFileKind::Legacy:
            return LoadLegacy(path, table);
        case TResultFileKind::Foreign:
            break;
        }
        throw TResultFileError(u"不是采集结果文件"_s);
    } catch (...) {
        SetColumns(table, own);
        throw;
    }
}

int SalvageResults(const QString &path, TDataTable &table)
{
    if (ProbeResultFile(path) != TResultFileKind::Sqlite)
        throw TResultFileError(u"不是可抢救的采集结果文件"_s);
    TSqliteDb db(path, true);
    // A file shorter than its header says is refused as a whole otherwise; this way its
    // pages that are there can be read (the connection writes nothing).
    db.Exec("PRAGMA writable_schema=ON");
    const std::vector<TDataColumn> fileColumns = ReadResultColumns(db);
    std::vector<int> target;
    SetColumns(table, MergeColumns(TableColumns(table), fileColumns, target));
    std::vector<qint64> ids;
    const TControlsHeld held(table);
    // A damaged stretch of the file fails every read that starts inside it; reading goes on
    // after it, from ids ever further on, until a read gets past it or none can.
    qint64 after = std::numeric_limits<qint64>::min();
    qint64 skip = 1;
    for (;;) {
        const size_t before = ids.size();
        try {
            ReadSqliteRows(db, int(fileColumns.size()), table, target, after, ids);
            break;
        } catch (const TSqliteError &) {
            if (ids.size() > before) {
                after = ids.back();
                skip = 1;
            }
            if (after == std::numeric_limits<qint64>::min())
                after = 0;   // ids start at 1
            if (skip > std::numeric_limits<qint64>::max() / 2 || after > std::numeric_limits<qint64>::max() - skip)
                break;
            after += skip;
            skip *= 2;
        }
    }
    return int(ids.size());
}
