// The database export into PostgreSQL through libpq. The rows go in pipeline mode, a batch
// at a time, so that a hundred thousand rows do not wait for a hundred thousand round trips;
// each row is still its own statement, so an upsert meets a key repeated in the batch as it
// would meet it one row at a time.
#include "DatabaseLogins.h"
#include "DatabaseSink.h"

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int BatchRows = 1000;
const char *const InsertName = "garner_insert";

QString ServerText(const char *text)
{
    return QString::fromUtf8(text).trimmed();
}

class TPostgresSink final : public TDatabaseSink
{
public:
    TPostgresSink(const TDatabaseTarget &target, const QStringList &keyHeaders) : TDatabaseSink(target, keyHeaders)
    {
        Connect();
    }

    ~TPostgresSink() override
    {
        // A connection closed inside a transaction rolls it back.
        PQfinish(FConn);
    }

    QStringList ExistingColumns() override
    {
        const QByteArray table = FAddress.Table.toUtf8();
        const char *values[] = {table.constData()};
        PGresult *result = PQexecParams(FConn,
                                        "SELECT column_name FROM information_schema.columns "
                                        "WHERE table_schema = current_schema() AND table_name = $1 ORDER BY ordinal_position",
                                        1, nullptr, values, nullptr, nullptr, 0);
        Check(result, PGRES_TUPLES_OK, u"无法读取表的列"_s);
        QStringList columns;
        for (int row = 0; row < PQntuples(result); ++row)
            columns.append(QString::fromUtf8(PQgetvalue(result, row, 0)));
        PQclear(result);
        return columns;
    }

protected:
    void Exec(const QString &sql) override
    {
        Check(PQexec(FConn, sql.toUtf8().constData()), PGRES_COMMAND_OK, u"数据库拒绝了语句"_s, true);
    }

    void BeginTransaction() override { Exec(u"BEGIN"_s); }

    void PrepareInsert(const QString &sql, int parameters) override
    {
        Check(PQprepare(FConn, InsertName, sql.toUtf8().constData(), parameters, nullptr), PGRES_COMMAND_OK,
              u"无法准备写入表的语句"_s, true);
        if (PQenterPipelineMode(FConn) != 1)
            throw TExportError(Failure(u"无法进入管道模式"_s, ServerText(PQerrorMessage(FConn))));
        FBytes.resize(size_t(parameters));
        FValues.resize(size_t(parameters));
    }

    void Insert(const std::vector<QString> &values) override
    {
        for (size_t i = 0; i < values.size(); ++i) {
            FBytes[i] = values[i].toUtf8();
            FValues[i] = FBytes[i].constData();
        }
        if (PQsendQueryPrepared(FConn, InsertName, int(values.size()), FValues.data(), nullptr, nullptr, 0) != 1)
            throw TExportError(Failure(u"写入表失败"_s, ServerText(PQerrorMessage(FConn))));
        if (++FPending >= BatchRows)
            Drain();
    }

    void Commit() override
    {
        Drain();
        PQexitPipelineMode(FConn);
        Exec(u"COMMIT"_s);
    }

private:
    void Connect()
    {
        const QByteArray host = FAddress.Host.toUtf8();
        const QByteArray port = FAddress.Port > 0 ? QByteArray::number(FAddress.Port) : QByteArray();
        const QByteArray database = FAddress.Database.toUtf8();
        const QByteArray user = FAddress.User.toUtf8();
        // A password typed for this export goes first; otherwise libpq reads PGPASSWORD and
        // ~/.pgpass by itself, and the stored password is asked for only when the server
        // wants one that those did not give.
        FConn = Open(host, port, database, user, FPassword.toUtf8());
        if (PQstatus(FConn) != CONNECTION_OK && FPassword.isEmpty() && PQconnectionNeedsPassword(FConn)) {
            const QByteArray stored = StoredPassword();
            if (!stored.isEmpty()) {
                PQfinish(FConn);
                FConn = Open(host, port, database, user, stored);
            }
        }
        if (PQstatus(FConn) != CONNECTION_OK)
            throw TExportError(Failure(u"无法连接数据库"_s, ServerText(PQerrorMessage(FConn))));
    }

    PGconn *Open(const QByteArray &host, const QByteArray &port, const QByteArray &database, const QByteArray &user,
                 const QByteArray &password)
    {
        const char *keys[] = {"host", "port", "dbname", "user", "password", "client_encoding",
                              "connect_timeout", "application_name", nullptr};
        const char *values[] = {host.constData(),
                                port.isEmpty() ? nullptr : port.constData(),
                                database.constData(),
                                user.isEmpty() ? nullptr : user.constData(),
                                password.isEmpty() ? nullptr : password.constData(),
                                "UTF8",
                                "10",
                                "garner",
                                nullptr};
        return PQconnectdbParams(keys, values, 0);
    }

    QByteArray StoredPassword() const { return StoredDatabasePassword(FAddress).toUtf8(); }

    // Reads the results of the rows sent since the last batch; the first error ends the export.
    void Drain()
    {
        if (FPending == 0)
            return;
        FPending = 0;
        if (PQpipelineSync(FConn) != 1)
            throw TExportError(Failure(u"写入表失败"_s, ServerText(PQerrorMessage(FConn))));
        QString error;
        int emptyInRow = 0;
        for (;;) {
            PGresult *result = PQgetResult(FConn);
            if (!result) {
                // One empty answer ends each statement's results; two in a row: nothing more comes.
                if (++emptyInRow > 1 || PQstatus(FConn) == CONNECTION_BAD)
                    break;
                continue;
            }
            emptyInRow = 0;
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_FATAL_ERROR && error.isEmpty())
                error = ServerText(PQresultErrorMessage(result));
            PQclear(result);
            if (status == PGRES_PIPELINE_SYNC)
                break;
        }
        if (!error.isEmpty())
            throw TExportError(Failure(u"写入表 %1 失败，没有写入任何行"_s.arg(FAddress.Table), error));
        if (PQstatus(FConn) == CONNECTION_BAD)
            throw TExportError(Failure(u"与数据库的连接断开了，没有写入任何行"_s, ServerText(PQerrorMessage(FConn))));
    }

    void Check(PGresult *result, ExecStatusType wanted, const QString &what, bool clear = false)
    {
        if (PQresultStatus(result) != wanted) {
            const QString message = ServerText(result ? PQresultErrorMessage(result) : PQerrorMessage(FConn));
            PQclear(result);
            throw TExportError(Failure(what, message));
        }
        if (clear)
            PQclear(result);
    }

    PGconn *FConn = nullptr;
    int FPending = 0;
    std::vector<QByteArray> FBytes;
    std::vector<const char *> FValues;
};

} // namespace

std::unique_ptr<TDatabaseSink> NewPostgresSink(const TDatabaseTarget &target, const QStringList &keyHeaders)
{
    return std::make_unique<TPostgresSink>(target, keyHeaders);
}
