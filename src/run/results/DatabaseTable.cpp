/*
 * Builds the SQL for the export table from the exported headers plus a rule id column, quoting
 * every name for the server kind. The sink calls CheckNames first, then Difference against an
 * existing table. It then calls CreateSql when the table is missing, and InsertSql for the
 * prepared row insert. With key headers, the table gets a unique constraint and the insert becomes
 * an upsert.
 */
#include "DatabaseTable.h"

#include "ResultExport.h"

using namespace Qt::StringLiterals;

namespace {

// PostgreSQL cuts a longer name to 63 bytes without a word, which would make the next
// export's columns differ from the table's; MariaDB refuses names over 64 characters.
bool TooLong(TDatabaseKind kind, const QString &name)
{
    // PostgreSQL's limit counts UTF-8 bytes: 21 Chinese characters (63 bytes) pass and 22 (66
    // bytes) do not. MariaDB's limit here counts UTF-16 units.
    return kind == TDatabaseKind::PostgreSql ? name.toUtf8().size() > 63 : name.size() > 64;
}

} // namespace

TDatabaseTable::TDatabaseTable(TDatabaseKind kind, const QString &table, const QStringList &headers,
                               const QStringList &keyHeaders)
    : FKind(kind), FTable(table), FColumns(headers), FKeys(keyHeaders)
{
    QString ruleColumn = RuleIdColumn;
    // When a header is already named rule_id in any letter case, the id column becomes rule_id_2,
    // then rule_id_3, and so on, so it never clashes with an exported column.
    for (int n = 2; FColumns.contains(ruleColumn, Qt::CaseInsensitive); ++n)
        ruleColumn = RuleIdColumn + u'_' + QString::number(n);
    FColumns.append(ruleColumn);
}

QString TDatabaseTable::Quoted(const QString &identifier) const
{
    const QChar quote = FKind == TDatabaseKind::PostgreSql ? u'"' : u'`';
    // A quote inside the name is doubled: a header a"b becomes "a""b" for PostgreSQL.
    return quote + QString(identifier).replace(quote, QString(2, quote)) + quote;
}

void TDatabaseTable::CheckNames() const
{
    for (const QString &name : FColumns + QStringList{FTable}) {
        if (name.trimmed().isEmpty() || name.contains(QChar(0)))
            throw TExportError(u"数据库中不能用空的或含空字符的名称：“%1”"_s.arg(name));
        if (TooLong(FKind, name))
            throw TExportError(u"名称“%1”太长，数据库不能用作表名或列名（PostgreSQL 最多 63 字节，MariaDB 最多 64 个字符）"_s.arg(name));
    }
}

QString TDatabaseTable::CreateSql() const
{
    // Every column, the rule id included, gets the same text type.
    const QString type = FKind == TDatabaseKind::PostgreSql ? u" text"_s : u" longtext"_s;
    QStringList parts;
    for (const QString &column : FColumns)
        parts.append(Quoted(column) + type);
    if (Upserts()) {
        QStringList keys;
        for (const QString &key : FKeys)
            keys.append(Quoted(key));
        parts.append(u"UNIQUE ("_s + keys.join(u", "_s) + u')');
    }
    QString sql = u"CREATE TABLE "_s + QuotedTable() + u" ("_s + parts.join(u", "_s) + u')';
    if (FKind == TDatabaseKind::MariaDb)
        sql += u" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"_s;
    return sql;
}

QString TDatabaseTable::InsertSql() const
{
    QStringList columns;
    QStringList marks;
    QStringList updates;
    for (int i = 0; i < FColumns.size(); ++i) {
        const QString column = Quoted(FColumns[i]);
        columns.append(column);
        // PostgreSQL numbers its parameters ($1, $2, …), while MariaDB uses positional question
        // marks.
        marks.append(FKind == TDatabaseKind::PostgreSql ? u'$' + QString::number(i + 1) : u"?"_s);
        // Key columns stay out of the update list, so on a conflict only the other columns, rule
        // id included, take the new row's values.
        if (!FKeys.contains(FColumns[i]))
            updates.append(FKind == TDatabaseKind::PostgreSql ? QString(column + u" = EXCLUDED."_s + column)
                                                              : QString(column + u" = VALUES("_s + column + u')'));
    }
    QString sql = u"INSERT INTO "_s + QuotedTable() + u" ("_s + columns.join(u", "_s) + u") VALUES ("_s
                  + marks.join(u", "_s) + u')';
    if (!Upserts())
        return sql;
    if (FKind == TDatabaseKind::MariaDb)
        return sql + u" ON DUPLICATE KEY UPDATE "_s + updates.join(u", "_s);
    QStringList keys;
    for (const QString &key : FKeys)
        keys.append(Quoted(key));
    // PostgreSQL's ON CONFLICT names the key columns, which matches the UNIQUE constraint that
    // CreateSql adds.
    return sql + u" ON CONFLICT ("_s + keys.join(u", "_s) + u") DO UPDATE SET "_s + updates.join(u", "_s);
}

QString TDatabaseTable::Difference(const QStringList &existing) const
{
    // MariaDB's column names ignore letter case; PostgreSQL's quoted ones do not.
    const Qt::CaseSensitivity cs = FKind == TDatabaseKind::PostgreSql ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QStringList missing;
    QStringList extra;
    // Only membership is compared: the same columns in another order count as the same table.
    for (const QString &column : FColumns)
        if (!existing.contains(column, cs))
            missing.append(column);
    for (const QString &column : existing)
        if (!FColumns.contains(column, cs))
            extra.append(column);
    QStringList parts;
    if (!missing.isEmpty())
        parts.append(u"缺少列 "_s + missing.join(u", "_s));
    if (!extra.isEmpty())
        parts.append(u"多出列 "_s + extra.join(u", "_s));
    if (parts.isEmpty())
        return QString();
    return u"表 %1 已存在，但与导出的列不同（%2），没有修改它：请换一个表名，或删除该表"_s.arg(FTable, parts.join(u"；"_s));
}
