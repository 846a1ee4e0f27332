// garner-tool run and results exporting into real PostgreSQL and MariaDB servers.

#include "DatabaseServers.h"
#include "RunSite.h"
#include "ToolSiteTest.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DatabaseExportRunTest : public TToolSiteTest
{
protected:
    void SetUp() override
    {
        ServeRunSite(Server, {{u"A1"_s, u"A2"_s, u"A3"_s}, {u"A3"_s, u"A4"_s}});
        Begin(u"Tests"_s, u"0.2"_s);
    }

    // The table's (name, code) pairs in collection order.
    static QList<QStringList> NameCodes(const TTestDatabaseServer &server, const QString &table, bool postgres)
    {
        const QString sql = postgres ? u"SELECT encode(convert_to(\"NAME\", 'UTF8'), 'hex'), encode(convert_to(\"CODE\", 'UTF8'), 'hex') "
                                       "FROM \"%1\" ORDER BY \"序号\";"_s.arg(table)
                                     : u"SELECT HEX(NAME), HEX(CODE) FROM `%1` ORDER BY `序号`;"_s.arg(table);
        return server.HexRows(sql);
    }

    // The CSV export's (name, code) pairs: the reference the database's rows are held to.
    QList<QStringList> CsvNameCodes(const QString &id)
    {
        const TToolResult csv = Tool.Run({u"results"_s, id, u"--export"_s, Home.File(u"out.csv"_s)});
        EXPECT_EQ(csv.ExitCode, 0) << csv.Err.toStdString();
        QFile file(Home.File(u"out.csv"_s));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
        const QStringList header = lines.takeFirst().split(u',');
        QList<QStringList> rows;
        for (const QString &line : lines) {
            const QStringList cells = line.split(u',');
            rows.append({cells.value(header.indexOf(u"NAME"_s)), cells.value(header.indexOf(u"CODE"_s))});
        }
        return rows;
    }
};

TEST_F(DatabaseExportRunTest, ARunFillsAPostgresTableAndAnOnlyNewRunUpsertsExactlyItsNewRows)
{
    const TTestDatabaseServer &server = TestPostgres();
    REQUIRE_TEST_SERVER(server);
    server.Sql(u"DROP TABLE IF EXISTS runs;"_s);
    const QString id = Put(ListRule(u"paged"_s, Server.Url(u"/list1.html"_s).toString(), true, true));
    // keeper's password only in the environment, where libpq looks for it.
    const QString address = server.Address(u"runs"_s, u"keeper"_s);
    Tool.SetEnv(u"PGPASSWORD"_s, TTestDatabaseServer::KeeperPassword);

    const TToolResult first = Tool.Run({u"run"_s, id, u"--clear"_s, u"--export"_s, address, u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_EQ(first.ExitCode, 0) << first.Err.toStdString();
    EXPECT_EQ(first.JsonLines().value(0).value(u"export"_s).toString(), address);
    const QList<QStringList> rows = NameCodes(server, u"runs"_s, true);
    EXPECT_EQ(rows.size(), 4);
    EXPECT_EQ(rows, CsvNameCodes(id));

    // The site gains two records; the next run collects only them and the table gains only them.
    ServeRunSite(Server, {{u"A5"_s, u"A6"_s, u"A1"_s}, {u"A2"_s}});
    const TToolResult second = Tool.Run({u"run"_s, id, u"--only-new"_s, u"--export"_s, address, u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_EQ(second.ExitCode, 0) << second.Err.toStdString();
    EXPECT_EQ(second.JsonLines().value(0).value(u"new"_s).toInt(), 2);
    const QList<QStringList> after = NameCodes(server, u"runs"_s, true);
    EXPECT_EQ(after.size(), 6);
    EXPECT_EQ(after, CsvNameCodes(id));

    for (const QString &text : {first.Out, first.Err, second.Out, second.Err, LogText()})
        EXPECT_FALSE(text.contains(TTestDatabaseServer::KeeperPassword)) << text.toStdString();
}

TEST_F(DatabaseExportRunTest, AServerThatIsDownFailsTheExportWithStatus1AndLeavesTheResultsAsTheyWere)
{
    const QString id = Put(ListRule(u"paged"_s, Server.Url(u"/list1.html"_s).toString(), true, true));
    const QString down = u"postgresql://garner@127.0.0.1:%1/garner?table=runs"_s.arg(FreeTcpPort());
    const TToolResult run = Tool.Run({u"run"_s, id, u"--clear"_s, u"--export"_s, down});
    EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
    const QJsonObject line = run.JsonLines().value(0);
    EXPECT_EQ(line.value(u"records"_s).toInt(), 4);
    EXPECT_EQ(line.value(u"export"_s).toString(), u"failed"_s);
    EXPECT_TRUE(line.value(u"export_error"_s).toString().startsWith(u"无法连接数据库"_s)) << run.Out.toStdString();

    const QString data = Home.File(u"data/"_s + id + u"/data.dat"_s);
    const QByteArray before = Home.Read(u"data/"_s + id + u"/data.dat"_s);
    const TToolResult results = Tool.Run({u"results"_s, id, u"--export"_s, QString(down).replace(u"postgresql"_s, u"mysql"_s)});
    EXPECT_EQ(results.ExitCode, 1);
    EXPECT_TRUE(results.Err.contains(u"无法连接数据库"_s)) << results.Err.toStdString();
    EXPECT_EQ(Home.Read(u"data/"_s + id + u"/data.dat"_s), before) << data.toStdString();
    EXPECT_TRUE(Tool.Run({u"results"_s, id}).Out.contains(u"rows: 4"_s));

    // A password in the address is refused before anything runs, and is not repeated.
    const TToolResult withPassword = Tool.Run({u"run"_s, id, u"--export"_s, u"postgresql://garner:s3cret@127.0.0.1/garner?table=t"_s});
    EXPECT_EQ(withPassword.ExitCode, 2);
    EXPECT_FALSE(QString(withPassword.Out + withPassword.Err).contains(u"s3cret"_s)) << withPassword.Err.toStdString();
}

TEST_F(DatabaseExportRunTest, SavedResultsGoIntoMariaDbAsTheCsvExportHasThem)
{
    const TTestDatabaseServer &server = TestMariaDb();
    REQUIRE_TEST_SERVER(server);
    server.Sql(u"DROP TABLE IF EXISTS runs;"_s);
    const QString id = Put(ListRule(u"paged"_s, Server.Url(u"/list1.html"_s).toString(), true, true));
    ASSERT_EQ(Tool.Run({u"run"_s, id, u"--clear"_s}).ExitCode, 0);
    const TToolResult exported = Tool.Run({u"results"_s, id, u"--export"_s, server.Address(u"runs"_s)});
    ASSERT_EQ(exported.ExitCode, 0) << exported.Err.toStdString();
    EXPECT_TRUE(exported.Out.contains(u"exported 4 rows"_s)) << exported.Out.toStdString();
    EXPECT_EQ(NameCodes(server, u"runs"_s, false), CsvNameCodes(id));
    // Exported again, the rows are upserted on the rule's duplicate key (CODE): still four.
    ASSERT_EQ(Tool.Run({u"results"_s, id, u"--export"_s, server.Address(u"runs"_s)}).ExitCode, 0);
    EXPECT_EQ(NameCodes(server, u"runs"_s, false).size(), 4);
}

} // namespace
