/*
 * Drives a database export. The target's kind picks the sink, and the key columns are mapped to
 * exported headers. The shared row writer then calls Begin, then Row for each kept row, then
 * Finish. Begin compares any existing table with the expected one before the transaction opens.
 * Finish commits, so a throw before it leaves the transaction uncommitted.
 */
#include "DatabaseExport.h"

#include "DataTable.h"
#include "DatabaseSink.h"

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TDatabaseSink> NewDatabaseSink(const TDatabaseTarget &target, const QStringList &keyHeaders)
{
    if (target.Address.Kind == TDatabaseKind::PostgreSql)
        return NewPostgresSink(target, keyHeaders);
    return NewMariaDbSink(target, keyHeaders);
}

// The headers of the exported key columns; a key column that is not exported cannot key the table.
QStringList KeyHeaders(const TDataTable &table, const TExportOptions &options, const QStringList &keyColumns)
{
    const QStringList headers = ExportHeaders(table, options.Columns);
    QStringList keys;
    // Names compare without letter case. A key column that is not exported adds nothing. A name
    // that matches two exported columns adds both headers.
    for (const QString &name : keyColumns)
        for (size_t i = 0; i < options.Columns.size(); ++i)
            if (table.ColumnAt(options.Columns[i].Column).Name.compare(name, Qt::CaseInsensitive) == 0)
                keys.append(headers[qsizetype(i)]);
    return keys;
}

} // namespace

void TDatabaseSink::Begin(const QStringList &headers, const std::vector<int> &)
{
    FTable.emplace(FAddress.Kind, FAddress.Table, headers, FKeyHeaders);
    FTable->CheckNames();
    // The table is read before the transaction begins, so a table that differs is refused before
    // any statement runs.
    const QStringList existing = ExistingColumns();
    if (!existing.isEmpty()) {
        if (const QString difference = FTable->Difference(existing); !difference.isEmpty())
            throw TExportError(difference + u"（"_s + FAddress.Shown() + u"）"_s);
    }
    BeginTransaction();
    if (existing.isEmpty())
        Exec(FTable->CreateSql());
    PrepareInsert(FTable->InsertSql(), int(FTable->Columns().size()));
    // FRow has one slot for each table column. The exported values fill the front, and the last
    // slot, the rule id column, is set on every row.
    FRow.assign(size_t(FTable->Columns().size()), QString());
}

void TDatabaseSink::Row(qint64, const std::vector<QString> &values)
{
    std::copy(values.begin(), values.end(), FRow.begin());
    FRow.back() = FRuleId;
    Insert(FRow);
}

void TDatabaseSink::Finish()
{
    Commit();
}

QString TDatabaseSink::Failure(const QString &what, const QString &serverMessage) const
{
    return u"%1（%2）：%3"_s.arg(what, FAddress.Shown(), serverMessage.trimmed());
}

TExportReport ExportToDatabase(const TDataTable &table, const TExportOptions &options, const TDatabaseTarget &target,
                               const TExportProgress &progress)
{
    CheckExportColumns(table, options);
    std::unique_ptr<TDatabaseSink> sink = NewDatabaseSink(target, KeyHeaders(table, options, target.KeyColumns));
    return WriteExportRows(table, options, *sink, progress);
}

QString TestDatabaseConnection(const TDatabaseAddress &address, const QString &password)
{
    // A target with no rule id and no keys is enough to connect and read the columns. Nothing is
    // created or inserted.
    std::unique_ptr<TDatabaseSink> sink = NewDatabaseSink(TDatabaseTarget{address, QString(), {}, password}, {});
    const QStringList columns = sink->ExistingColumns();
    if (columns.isEmpty())
        return u"连接成功；表 %1 还不存在，导出时将创建它"_s.arg(address.Table);
    return u"连接成功；表 %1 已存在，有 %2 列：%3"_s.arg(address.Table).arg(columns.size()).arg(columns.join(u", "_s));
}
