#pragma once

#include "StoreError.h"

#include <QByteArrayView>
#include <QString>


struct sqlite3;
struct sqlite3_stmt;

// A failure of the SQLite library, with the file it concerns and SQLite's own words.
class TSqliteError : public TStoreError
{
public:
    TSqliteError(int code, const QString &message) : TStoreError(message), FCode(code) {}
    int Code() const { return FCode; }

private:
    int FCode;
};

// One connection, closed when the object goes.
class TSqliteDb
{
public:
    TSqliteDb() = default;
    TSqliteDb(const QString &path, bool readOnly);
    ~TSqliteDb();
    TSqliteDb(TSqliteDb &&other) noexcept;
    TSqliteDb &operator=(TSqliteDb &&other) noexcept;

    bool IsOpen() const { return FDb != nullptr; }
    const QString &Path() const { return FPath; }
    sqlite3 *Handle() const { return FDb; }
    void Exec(const char *sql);
    void Exec(const QString &sql) { Exec(sql.toUtf8().constData()); }
    qint64 IntPragma(const char *name);
    // Throws TSqliteError for a result that is not one of the expected codes.
    void Check(int result, const char *what) const;
    void Close();

private:
    sqlite3 *FDb = nullptr;
    QString FPath;
};

// One prepared statement; parameters and columns count from 1 and 0, as SQLite's do.
class TSqliteStatement
{
public:
    TSqliteStatement(TSqliteDb &db, const QString &sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement &) = delete;
    TSqliteStatement &operator=(const TSqliteStatement &) = delete;

    void BindNull(int index);
    void BindInt(int index, qint64 value);
    // Text as UTF-16 units or as UTF-8; the bytes must live until the step.
    void BindText16(int index, const void *data, qsizetype bytes);
    void BindUtf8(int index, const char *data, qsizetype bytes);
    void BindText(int index, const QString &text);
    void BindBlob(int index, QByteArrayView bytes);
    // True while a row is there; false when done.
    bool Step();
    void Reset();

    enum class TType { Integer, Float, Text, Blob, Null };
    int ColumnCount() const;
    TType Type(int column) const;
    qint64 Int(int column) const;
    QString Text(int column) const;
    // Text as UTF-16 units, valid until the next step.
    QStringView Text16(int column) const;
    // Text as SQLite keeps it, UTF-8, valid until the next step.
    QByteArrayView Utf8(int column) const;
    QByteArrayView Blob(int column) const;

private:
    TSqliteDb &FDb;
    sqlite3_stmt *FStmt = nullptr;
};

// A name made safe to stand in SQL as an identifier.
QString QuoteSqlIdentifier(const QString &name);
