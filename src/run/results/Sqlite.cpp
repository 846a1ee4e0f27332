/*
 * Thin owning wrappers around the SQLite C interface: TSqliteDb holds one connection and
 * TSqliteStatement one prepared statement that borrows that connection by reference. The
 * connection must therefore outlive its statements. Every checked call goes through Check, which
 * throws TSqliteError carrying the path, the operation or SQL text, and SQLite's message.
 * Connections open with extended result codes and a five-second busy timeout.
 */
#include "Sqlite.h"

#include <sqlite3.h>

#include <utility>

using namespace Qt::StringLiterals;

TSqliteDb::TSqliteDb(const QString &path, bool readOnly) : FPath(path)
{
    // A connection is used by one thread at a time (the writer's is handed to its thread whole),
    // so SQLite need not lock it on every call: a value read or bound costs less without.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &FDb, flags, nullptr);
    if (result != SQLITE_OK) {
        // A failed open can still leave a handle that holds the error message; it is closed all
        // the same. Without a handle, sqlite3_errstr gives the generic text for the code.
        const QString message = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString::fromUtf8(sqlite3_errstr(result));
        Close();
        throw TSqliteError(result, path + u": "_s + message);
    }
    sqlite3_extended_result_codes(FDb, 1);
    // Another reader may hold the file for a moment (a checkpoint, garner-tool results).
    sqlite3_busy_timeout(FDb, 5000);
}

TSqliteDb::~TSqliteDb()
{
    Close();
}

// The moved-from object is left with a null handle, so its destructor closes nothing.
TSqliteDb::TSqliteDb(TSqliteDb &&other) noexcept
    : FDb(std::exchange(other.FDb, nullptr)), FPath(std::move(other.FPath)) {}

TSqliteDb &TSqliteDb::operator=(TSqliteDb &&other) noexcept
{
    if (this != &other) {
        // The current connection is closed first; otherwise it would be lost when the other's
        // handle replaces it.
        Close();
        FDb = std::exchange(other.FDb, nullptr);
        FPath = std::move(other.FPath);
    }
    return *this;
}

void TSqliteDb::Close()
{
    if (FDb)
        sqlite3_close_v2(FDb);
    FDb = nullptr;
}

void TSqliteDb::Check(int result, const char *what) const
{
    // ROW and DONE are normal outcomes of a step, so they pass like OK.
    if (result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE)
        return;
    const QString detail = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString::fromUtf8(sqlite3_errstr(result));
    throw TSqliteError(result, u"%1: %2: %3"_s.arg(FPath, QString::fromUtf8(what), detail));
}

void TSqliteDb::Exec(const char *sql)
{
    Check(sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr), sql);
}

qint64 TSqliteDb::IntPragma(const char *name)
{
    TSqliteStatement statement(*this, u"PRAGMA "_s + QString::fromUtf8(name));
    return statement.Step() ? statement.Int(0) : 0;
}

TSqliteStatement::TSqliteStatement(TSqliteDb &db, const QString &sql) : FDb(db)
{
    const QByteArray text = sql.toUtf8();
    FDb.Check(sqlite3_prepare_v2(FDb.Handle(), text.constData(), int(text.size()), &FStmt, nullptr), text.constData());
}

TSqliteStatement::~TSqliteStatement()
{
    sqlite3_finalize(FStmt);
}

void TSqliteStatement::BindNull(int index)
{
    FDb.Check(sqlite3_bind_null(FStmt, index), "bind");
}

void TSqliteStatement::BindInt(int index, qint64 value)
{
    FDb.Check(sqlite3_bind_int64(FStmt, index, value), "bind");
}

void TSqliteStatement::BindText16(int index, const void *data, qsizetype bytes)
{
    // An empty text must stay a text, not NULL, so it never goes in as a null pointer.
    static const char16_t empty = 0;
    // With SQLITE_STATIC SQLite does not copy the bytes. An empty text points at a static zero so
    // it binds as an empty text rather than NULL.
    FDb.Check(sqlite3_bind_text16(FStmt, index, bytes > 0 ? data : &empty, int(bytes), SQLITE_STATIC), "bind");
}

void TSqliteStatement::BindUtf8(int index, const char *data, qsizetype bytes)
{
    FDb.Check(sqlite3_bind_text64(FStmt, index, bytes > 0 ? data : "", sqlite3_uint64(bytes), SQLITE_STATIC, SQLITE_UTF8),
              "bind");
}

void TSqliteStatement::BindText(int index, const QString &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the QString may go right after the bind.
    // size() * 2 gives the byte length of the UTF-16 units.
    FDb.Check(sqlite3_bind_text16(FStmt, index, text.isEmpty() ? static_cast<const void *>(u"") : text.utf16(), int(text.size() * 2),
                                  SQLITE_TRANSIENT), "bind");
}

void TSqliteStatement::BindBlob(int index, QByteArrayView bytes)
{
    static const char empty = 0;
    // A zero-length blob also points at a static byte, so it stays a blob rather than becoming
    // NULL.
    FDb.Check(sqlite3_bind_blob64(FStmt, index, bytes.isEmpty() ? &empty : bytes.data(), sqlite3_uint64(bytes.size()),
                                  SQLITE_STATIC), "bind");
}

bool TSqliteStatement::Step()
{
    const int result = sqlite3_step(FStmt);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // The statement is reset before Check throws, so it is not left in the middle of a step.
    sqlite3_reset(FStmt);
    FDb.Check(result, sqlite3_sql(FStmt));
    return false;
}

void TSqliteStatement::Reset()
{
    sqlite3_reset(FStmt);
    // Clearing the bindings makes every parameter NULL until it is bound again.
    sqlite3_clear_bindings(FStmt);
}

int TSqliteStatement::ColumnCount() const { return sqlite3_column_count(FStmt); }

TSqliteStatement::TType TSqliteStatement::Type(int column) const
{
    // SQLite's own numbering, 1 to 5.
    static_assert(SQLITE_INTEGER == 1 && SQLITE_FLOAT == 2 && SQLITE_TEXT == 3 && SQLITE_BLOB == 4 && SQLITE_NULL == 5);
    // Subtracting 1 maps SQLite's 1 to 5 onto TType's 0 to 4; for example, SQLITE_TEXT (3) becomes
    // Text (2).
    return TType(sqlite3_column_type(FStmt, column) - 1);
}

qint64 TSqliteStatement::Int(int column) const { return sqlite3_column_int64(FStmt, column); }

QString TSqliteStatement::Text(int column) const
{
    return Text16(column).toString();
}

QStringView TSqliteStatement::Text16(int column) const
{
    const void *data = sqlite3_column_text16(FStmt, column);
    const int bytes = sqlite3_column_bytes16(FStmt, column);
    // The text is fetched before its byte count, as SQLite expects. Halving the byte count gives
    // UTF-16 units, and a NULL column yields an empty view.
    return QStringView(static_cast<const char16_t *>(data), bytes / 2);
}

QByteArrayView TSqliteStatement::Utf8(int column) const
{
    const unsigned char *data = sqlite3_column_text(FStmt, column);
    const int bytes = sqlite3_column_bytes(FStmt, column);
    return QByteArrayView(reinterpret_cast<const char *>(data), bytes);
}

QByteArrayView TSqliteStatement::Blob(int column) const
{
    const void *data = sqlite3_column_blob(FStmt, column);
    const int bytes = sqlite3_column_bytes(FStmt, column);
    return QByteArrayView(static_cast<const char *>(data), bytes);
}

QString QuoteSqlIdentifier(const QString &name)
{
    QString quoted = name;
    // Embedded double quotes are doubled, so a"b becomes "a""b".
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}
