// An SQLite database with one table `results`: the headers as column names, every value text.
#include "ExportSink.h"
#include "Sqlite.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

class TSqliteSink final : public TExportSink
{
public:
    explicit TSqliteSink(const QString &path) : FPath(path) {}

    void Begin(const QStringList &headers, const std::vector<int> &) override
    {
        FDb = TSqliteDb(FPath, false);
        // The file is renamed into place only when whole, so it needs no journal.
        FDb.Exec("PRAGMA journal_mode=OFF");
        FDb.Exec("PRAGMA synchronous=OFF");
        QStringList columns;
        QString marks;
        for (const QString &header : headers) {
            columns.append(QuoteSqlIdentifier(header) + u" TEXT"_s);
            marks += marks.isEmpty() ? u"?"_s : u", ?"_s;
        }
        FDb.Exec(u"CREATE TABLE results("_s + columns.join(u", "_s) + u')');
        FDb.Exec("BEGIN");
        FInsert.emplace(FDb, u"INSERT INTO results VALUES("_s + marks + u')');
    }

    void Row(qint64, const std::vector<QString> &values) override
    {
        for (size_t i = 0; i < values.size(); ++i)
            FInsert->BindText16(int(i) + 1, values[i].utf16(), values[i].size() * 2);
        FInsert->Step();
        FInsert->Reset();
    }

    void Finish() override
    {
        FInsert.reset();
        FDb.Exec("COMMIT");
        FDb.Close();
    }

private:
    QString FPath;
    TSqliteDb FDb;
    std::optional<TSqliteStatement> FInsert;
};

} // namespace

std::unique_ptr<TExportSink> NewSqliteSink(const QString &path)
{
    return std::make_unique<TSqliteSink>(path);
}
