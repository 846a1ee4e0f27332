// The database export into MariaDB or MySQL through MariaDB Connector/C: one prepared insert
// per row inside one InnoDB transaction. The session is made strict, so that a value too long
// for a column the user made fails the export instead of being cut with a warning.
#include "DatabaseLogins.h"
#include "DatabaseSink.h"

#include <mysql.h>

using namespace Qt::StringLiterals;

namespace {

// It is passed to MYSQL_OPT_CONNECT_TIMEOUT by address, so it needs storage of its own.
constexpr unsigned ConnectTimeoutSeconds = 10;
// The mysql_errno value that ExistingColumns takes to mean the table is not there yet.
constexpr unsigned NoSuchTable = 1146;

// Connects in the constructor, so a failed login throws before any statement runs. PrepareInsert
// must come before Insert, because Insert uses the statement and the buffers that it sizes.
class TMariaDbSink final : public TDatabaseSink
{
public:
    TMariaDbSink(const TDatabaseTarget &target, const QStringList &keyHeaders) : TDatabaseSink(target, keyHeaders)
    {
        Connect();
    }

    // Runs after a normal end or after a throw. A transaction that Commit never closed is rolled
    // back here, so a failed export leaves none of its rows.
    ~TMariaDbSink() override
    {
        if (FInsert)
            mysql_stmt_close(FInsert);
        if (FInTransaction)
            mysql_rollback(FConn);
        mysql_close(FConn);
    }

    QStringList ExistingColumns() override
    {
        // Each result row of SHOW COLUMNS carries the column name in its first field. A missing
        // table gives an empty list rather than an error.
        const QByteArray sql = (u"SHOW COLUMNS FROM "_s + TDatabaseTable(FAddress.Kind, FAddress.Table, {}, {}).QuotedTable()).toUtf8();
        if (mysql_real_query(FConn, sql.constData(), sql.size()) != 0) {
            if (mysql_errno(FConn) == NoSuchTable)
                return {};
            throw TExportError(Failure(u"无法读取表的列"_s, ServerText()));
        }
        MYSQL_RES *result = mysql_store_result(FConn);
        QStringList columns;
        // A query that yields no result set gives an empty list.
        while (MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr)
            columns.append(QString::fromUtf8(row[0]));
        mysql_free_result(result);
        return columns;
    }

protected:
    void Exec(const QString &sql) override
    {
        const QByteArray bytes = sql.toUtf8();
        if (mysql_real_query(FConn, bytes.constData(), bytes.size()) != 0)
            throw TExportError(Failure(u"数据库拒绝了语句"_s, ServerText()));
    }

    void BeginTransaction() override
    {
        Exec(u"START TRANSACTION"_s);
        FInTransaction = true;
    }

    void PrepareInsert(const QString &sql, int parameters) override
    {
        const QByteArray bytes = sql.toUtf8();
        FInsert = mysql_stmt_init(FConn);
        if (!FInsert || mysql_stmt_prepare(FInsert, bytes.constData(), bytes.size()) != 0)
            throw TExportError(Failure(u"无法准备写入表的语句"_s, FInsert ? StatementText() : ServerText()));
        // FBytes holds each value's UTF-8 bytes until execute, because the binds point into them.
        // FLengths gives each bind a length it can point at.
        FBytes.resize(size_t(parameters));
        FLengths.resize(size_t(parameters));
        FBinds.assign(size_t(parameters), MYSQL_BIND{});
    }

    // Every value is bound as a string and the server converts it to the column's type. Under the
    // strict session mode, a value that does not fit makes execute fail, and the throw leaves the
    // rollback to the destructor.
    void Insert(const std::vector<QString> &values) override
    {
        for (size_t i = 0; i < values.size(); ++i) {
            FBytes[i] = values[i].toUtf8();
            FLengths[i] = static_cast<unsigned long>(FBytes[i].size());
            MYSQL_BIND &bind = FBinds[i];
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = FBytes[i].data();
            bind.buffer_length = FLengths[i];
            bind.length = &FLengths[i];
        }
        if (mysql_stmt_bind_param(FInsert, FBinds.data()) != 0 || mysql_stmt_execute(FInsert) != 0)
            throw TExportError(Failure(u"写入表 %1 失败，没有写入任何行"_s.arg(FAddress.Table), StatementText()));
    }

    // FInTransaction is cleared only after the commit succeeds. A failed commit leaves it set, so
    // the destructor rolls back.
    void Commit() override
    {
        if (mysql_commit(FConn) != 0)
            throw TExportError(Failure(u"提交失败，没有写入任何行"_s, ServerText()));
        FInTransaction = false;
    }

private:
    void Connect()
    {
        // A null handle from mysql_init means the handle could not be allocated.
        FConn = mysql_init(nullptr);
        if (!FConn)
            throw TExportError(Failure(u"无法连接数据库"_s, u"out of memory"_s));
        // The [client] group of the option files: ~/.my.cnf may hold the password.
        mysql_optionsv(FConn, MYSQL_READ_DEFAULT_GROUP, "client");
        mysql_optionsv(FConn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        mysql_optionsv(FConn, MYSQL_OPT_CONNECT_TIMEOUT, &ConnectTimeoutSeconds);
        // Passed on only when given: otherwise the option files' password stands.
        QByteArray password = FPassword.toUtf8();
        if (password.isEmpty())
            password = qgetenv("MYSQL_PWD");
        if (password.isEmpty())
            password = StoredDatabasePassword(FAddress).toUtf8();
        const QByteArray host = FAddress.Host.toUtf8();
        const QByteArray user = FAddress.User.toUtf8();
        const QByteArray database = FAddress.Database.toUtf8();
        // An empty user and an empty password are passed as null, not as empty strings.
        if (!mysql_real_connect(FConn, host.constData(), user.isEmpty() ? nullptr : user.constData(),
                                password.isEmpty() ? nullptr : password.constData(), database.constData(),
                                unsigned(FAddress.Port), nullptr, 0))
            throw TExportError(Failure(u"无法连接数据库"_s, ServerText()));
        // NO_ENGINE_SUBSTITUTION makes a statement that names an engine the server lacks fail
        // instead of falling back to the default engine.
        Exec(u"SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'"_s);
    }

    // ServerText reads the connection's error. StatementText needs FInsert, which is why
    // PrepareInsert falls back to ServerText when mysql_stmt_init returned null.
    QString ServerText() const { return QString::fromUtf8(mysql_error(FConn)); }
    QString StatementText() const { return QString::fromUtf8(mysql_stmt_error(FInsert)); }

    MYSQL *FConn = nullptr;
    MYSQL_STMT *FInsert = nullptr;
    bool FInTransaction = false;
    std::vector<QByteArray> FBytes;
    std::vector<unsigned long> FLengths;
    std::vector<MYSQL_BIND> FBinds;
};

} // namespace

std::unique_ptr<TDatabaseSink> NewMariaDbSink(const TDatabaseTarget &target, const QStringList &keyHeaders)
{
    return std::make_unique<TMariaDbSink>(target, keyHeaders);
}
