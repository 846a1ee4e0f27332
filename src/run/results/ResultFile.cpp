#include "ResultFile.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// "GRNR": tells a Garner result file from any other SQLite database.
constexpr qint64 ApplicationId = 0x47524E52;
// Relies on TColumnType starting at 0 with Graphic as its last value.
constexpr int TypeCount = int(TColumnType::Graphic) + 1;

// An unknown type name loads as String, so the column still reads as text.
TColumnType ParseColumnType(const QString &name)
{
    for (int type = 0; type < TypeCount; ++type)
        if (ColumnTypeName(TColumnType(type)) == name)
            return TColumnType(type);
    return TColumnType::String;
}

// SQL column names must differ ignoring case; two result columns of the same name (a rule
// edited by hand) get a number after the second. The reader goes by position, not by name.
QStringList SqlColumnNames(const std::vector<TDataColumn> &columns)
{
    QStringList names;
    // "id" is seeded because the rows table uses it. Column names "", "" and "Id" become column,
    // column_2 and Id_2.
    QStringList seen{u"id"_s};
    for (const TDataColumn &column : columns) {
        QString name = column.Name.isEmpty() ? u"column"_s : column.Name;
        const QString base = name;
        for (int n = 2; seen.contains(name, Qt::CaseInsensitive); ++n)
            name = base + u'_' + QString::number(n);
        seen.append(name);
        names.append(QuoteSqlIdentifier(name));
    }
    return names;
}

} // namespace

// These three types are stored as BLOB. Every other type is stored as TEXT.
bool IsBlobType(TColumnType type)
{
    return type == TColumnType::Bytes || type == TColumnType::Blob || type == TColumnType::Graphic;
}

TResultFileKind ProbeResultFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return TResultFileKind::Missing;
    // A file that exists but cannot be opened counts as foreign. An empty file counts as missing.
    if (!file.open(QIODevice::ReadOnly))
        return TResultFileKind::Foreign;
    const QByteArray head = file.read(16);
    if (head.isEmpty())
        return TResultFileKind::Missing;
    // Compares all 16 header bytes, the trailing NUL included, so a file shorter than 16 bytes
    // never matches. The legacy mark is checked on the first 8 bytes only.
    if (head == QByteArrayView("SQLite format 3\0", 16))
        return TResultFileKind::Sqlite;
    if (head.startsWith("GRNRDT01"))
        return TResultFileKind::Legacy;
    return TResultFileKind::Foreign;
}

void TRowChanges::Add(TKind kind, qint64 id, const TDataTable &table, int row)
{
    // A Delete records only its kind and id. Columns and Bytes stay 0.
    TChange change{kind, 0, 0, id};
    if (kind != Delete) {
        const int count = table.ColumnCount();
        const size_t start = FData.size();
        for (int c = 0; c < count; ++c) {
            // A null value appends a length but no bytes, so FLengths gets exactly one entry per
            // column and the bytes stay in step with them.
            if (table.StoredIsNull(row, c)) {
                FLengths.push_back(TStoredRow::NullLength);
                continue;
            }
            const QByteArrayView data = table.StoredData(row, c);
            FData.insert(FData.end(), data.begin(), data.end());
            FLengths.push_back(quint32(data.size()));
        }
        change.Columns = quint32(count);
        // Bytes counts only what this row added: values of 4 and 6 bytes give 10.
        change.Bytes = FData.size() - start;
    }
    FChanges.push_back(change);
}

void TRowChanges::Clear()
{
    FChanges.clear();
    FLengths.clear();
    FData.clear();
}

std::vector<TDataColumn> ReadResultColumns(TSqliteDb &db)
{
    // An SQLite file not stamped by CreateResultSchema fails the application_id check. A file with
    // an older version number is accepted, and only a newer one is refused.
    const qint64 version = db.IntPragma("user_version");
    const qint64 application = db.IntPragma("application_id");
    if (application != ApplicationId)
        throw TResultFileError(u"不是 Garner 的采集结果文件"_s);
    if (version > ResultFileVersion)
        throw TResultFileError(u"由更新版本的 Garner 写入（格式 %1，本程序能读 %2）"_s.arg(version).arg(ResultFileVersion));
    std::vector<TDataColumn> columns;
    TSqliteStatement query(db, u"SELECT name, type, size, title, width, hidden FROM columns ORDER BY position"_s);
    while (query.Step()) {
        TDataColumn column;
        column.Name = query.Text(0);
        column.Type = ParseColumnType(query.Text(1));
        column.Size = int(query.Int(2));
        column.Title = query.Text(3);
        column.Width = int(query.Int(4));
        // The hidden flag is stored as 1, so any nonzero value reads as not visible.
        column.Visible = query.Int(5) == 0;
        columns.push_back(column);
    }
    return columns;
}

void PrepareForWriting(TSqliteDb &db)
{
    // Switching to WAL comes before any write on this connection.
    db.Exec("PRAGMA journal_mode=WAL");
    // In WAL mode NORMAL loses nothing when the process dies; only a power cut may take back
    // the last commits, and the file stays sound either way.
    db.Exec("PRAGMA synchronous=NORMAL");
}

void CreateResultSchema(TSqliteDb &db, const std::vector<TDataColumn> &columns)
{
    // These stamps are what ReadResultColumns checks, so a file without them is refused when read.
    db.Exec(u"PRAGMA application_id=%1"_s.arg(ApplicationId));
    db.Exec(u"PRAGMA user_version=%1"_s.arg(ResultFileVersion));
    // Any earlier rows and attributes are discarded. The rows table is dropped before the columns
    // table.
    db.Exec("DROP TABLE IF EXISTS rows");
    db.Exec("DROP TABLE IF EXISTS columns");
    db.Exec("CREATE TABLE columns(position INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, "
            "size INTEGER NOT NULL, title TEXT NOT NULL, width INTEGER NOT NULL, hidden INTEGER NOT NULL)");
    // id comes first, so the first placeholder in InsertSql is the id.
    QStringList definitions{u"id INTEGER PRIMARY KEY"_s};
    const QStringList names = SqlColumnNames(columns);
    for (size_t c = 0; c < columns.size(); ++c)
        definitions.append(names[qsizetype(c)] + (IsBlobType(columns[c].Type) ? u" BLOB"_s : u" TEXT"_s));
    db.Exec(u"CREATE TABLE rows("_s + definitions.join(u", "_s) + u')');
    WriteColumnAttributes(db, columns);
}

void WriteColumnAttributes(TSqliteDb &db, const std::vector<TDataColumn> &columns)
{
    // All attribute rows are replaced. Position is the vector index, which ReadResultColumns
    // orders by.
    db.Exec("DELETE FROM columns");
    TSqliteStatement insert(db, u"INSERT INTO columns VALUES(?, ?, ?, ?, ?, ?, ?)"_s);
    for (size_t c = 0; c < columns.size(); ++c) {
        const TDataColumn &column = columns[c];
        insert.BindInt(1, qint64(c));
        insert.BindText(2, column.Name);
        insert.BindText(3, ColumnTypeName(column.Type));
        insert.BindInt(4, column.Size);
        insert.BindText(5, column.Title);
        insert.BindInt(6, column.Width);
        insert.BindInt(7, column.Visible ? 0 : 1);
        // Reset lets the same prepared statement take the next column's values.
        insert.Step();
        insert.Reset();
    }
}

namespace {

// The statement has count+1 placeholders, one for the id and one per column: two columns give
// VALUES(?, ?, ?).
QString InsertSql(size_t count)
{
    QString sql = u"INSERT INTO rows VALUES(?"_s;
    for (size_t c = 0; c < count; ++c)
        sql += u", ?"_s;
    return sql + u')';
}

QString UpdateSql(const std::vector<TDataColumn> &columns)
{
    QStringList sets;
    const QStringList names = SqlColumnNames(columns);
    for (const QString &name : names)
        sets.append(name + u" = ?"_s);
    // With no columns, the no-op SET keeps the statement valid, and Update still binds the id as
    // parameter 1.
    if (sets.isEmpty())
        return u"UPDATE rows SET id = id WHERE id = ?"_s;
    return u"UPDATE rows SET "_s + sets.join(u", "_s) + u" WHERE id = ?"_s;
}

} // namespace

// Each statement is prepared once for this column list. FUtf8 gives each column its own reusable
// UTF-8 buffer, and FBlob records which columns are bound as blobs.
TResultRowWriter::TResultRowWriter(TSqliteDb &db, const std::vector<TDataColumn> &columns)
    : FInsert(db, InsertSql(columns.size())), FUpdate(db, UpdateSql(columns)),
      FDelete(db, u"DELETE FROM rows WHERE id = ?"_s), FEncoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless),
      FUtf8(columns.size())
{
    for (const TDataColumn &column : columns)
        FBlob.push_back(IsBlobType(column.Type));
}

void TResultRowWriter::BindValues(TSqliteStatement &statement, int first, const TStoredRow &row)
{
    const char *data = row.Data;
    for (size_t c = 0; c < FBlob.size(); ++c) {
        const int index = first + int(c);
        // A row with fewer columns than the writer binds its trailing columns as null. The data
        // pointer moves only past non-null values, matching how TRowChanges packs them.
        const quint32 length = c < row.Columns ? row.Lengths[c] : TStoredRow::NullLength;
        if (length == TStoredRow::NullLength) {
            statement.BindNull(index);
            continue;
        }
        const QByteArrayView value(data, qsizetype(length));
        data += length;
        if (FBlob[c])
            statement.BindBlob(index, value);
        else
            BindText(statement, index, c, QStringView(reinterpret_cast<const char16_t *>(value.data()), value.size() / 2));
    }
}

// SQLite keeps text as UTF-8, and its own conversion from UTF-16 costs several times what Qt's
// does. It also takes a lone surrogate (a page's text cut inside a pair) together with the
// character after it as one pair, losing that character; Qt puts U+FFFD in the surrogate's
// place and keeps the rest.
void TResultRowWriter::BindText(TSqliteStatement &statement, int index, size_t column, QStringView text)
{
    QByteArray &buffer = FUtf8[column];
    // requiredSpace is the largest UTF-8 size the text could need. The buffer only ever grows, so
    // a column's buffer is reused across rows.
    const qsizetype room = FEncoder.requiredSpace(text.size());
    if (buffer.size() < room)
        buffer.resize(room);
    FEncoder.resetState();
    const char *end = FEncoder.appendToBuffer(buffer.data(), text);
    // The bound length is the encoder's end minus the buffer's start, not the buffer's size, which
    // may still be larger from a longer earlier value.
    statement.BindUtf8(index, buffer.constData(), end - buffer.constData());
}

void TResultRowWriter::Insert(qint64 id, const TStoredRow &row)
{
    // The id is parameter 1 and the values start at parameter 2.
    FInsert.BindInt(1, id);
    BindValues(FInsert, 2, row);
    FInsert.Step();
    FInsert.Reset();
}

void TResultRowWriter::Update(qint64 id, const TStoredRow &row)
{
    BindValues(FUpdate, 1, row);
    // The id follows all the column parameters: with n columns it is parameter n+1.
    FUpdate.BindInt(int(FBlob.size()) + 1, id);
    FUpdate.Step();
    FUpdate.Reset();
}

void TResultRowWriter::Delete(qint64 id)
{
    // Deleting an id that has no row changes nothing.
    FDelete.BindInt(1, id);
    FDelete.Step();
    FDelete.Reset();
}
