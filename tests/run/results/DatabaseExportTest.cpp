/*
 * Runs the database export against a PostgreSQL server and a MariaDB server, and checks address
 * parsing without any server. Each parameterised test starts with no table 结果, builds a
 * four-column TDataTable with BuildTable, and exports it through ExportToDatabase to a target made
 * by Target. It then reads the server back with ColumnNames and Rows. Every fixture helper goes
 * through the current parameter, so quoting, SQL dialect and server follow the kind under test.
 * Failures reach the tests as TExportError, and the tests search its message for the phrase that
 * names the cause.
 */
#include "DataTable.h"
#include "DatabaseAddress.h"
#include "DatabaseExport.h"
#include "DatabaseLogins.h"
#include "DatabaseServers.h"
#include "DatabaseTable.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Titles that quoting must carry into the server unchanged, and values that break naive writers.
const QStringList Titles = {u"序号"_s, u"标题 \"引号\""_s, u"价格`'"_s, u"来源地址"_s};
// The set holds quotes with a comma, mixed CR/LF and a tab, SQL-like text, 5000 characters, a null
// QString and a literal backslash-N, and each must arrive byte for byte.
const QStringList Awkward = {u"他说\"你好\", 然后走了"_s, u"第一行\r\n第二行\n\t第三行"_s,
                             u"'); DROP TABLE x; --"_s, QString(5000, u'长'), QString(), u"\\N"_s};

// Column c gets internal name names[c] and title Titles[c], so the server table's columns are
// named by the titles. The prices list must be at least as long as titles.
void BuildTable(TDataTable &table, const QStringList &titles, const QStringList &prices)
{
    const QStringList names = {u"NO"_s, u"F1"_s, u"F2"_s, u"URL"_s};
    for (int c = 0; c < names.size(); ++c)
        table.AddColumn(TDataColumn{names[c], TColumnType::String, 10000, Titles[c], 100, true});
    table.Open();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        table.Append();
        // Pads the row number to six digits ("000001" for i = 0, "000012" for i = 11), so ordering
        // the text column 序号 on the server gives insertion order.
        table.SetText(0, u"%1"_s.arg(i + 1, 6, 10, QChar(u'0')));
        table.SetText(1, titles[i]);
        table.SetText(2, prices[i]);
        table.SetText(3, u"第[1]页[http://127.0.0.1/]"_s);
        table.Post();
    }
}

// Exports every column VisibleExportColumns returns, with all other options left at their
// defaults.
TExportOptions AllColumns(const TDataTable &table)
{
    TExportOptions options;
    options.Columns = VisibleExportColumns(table);
    return options;
}

// Name labels the instantiated test; Server is a function rather than an object so each test
// fetches the shared server handle only when it runs.
struct TServerCase
{
    const char *Name;
    const TTestDatabaseServer &(*Server)();
    TDatabaseKind Kind;
};

class DatabaseExport : public ::testing::TestWithParam<TServerCase>
{
protected:
    void SetUp() override
    {
        // Checks the parameter's server before any SQL is sent; dropping 结果 afterwards means each
        // test starts with no table from an earlier one.
        REQUIRE_TEST_SERVER(Server());
        Server().Sql(u"DROP TABLE IF EXISTS "_s + Quoted(u"结果"_s));
    }
    const TTestDatabaseServer &Server() const { return GetParam().Server(); }
    // Builds a throwaway TDatabaseTable only to borrow the kind's identifier quoting, so the test
    // SQL quotes names the way the export does.
    QString Quoted(const QString &name) const { return TDatabaseTable(GetParam().Kind, name, {}, {}).Quoted(name); }
    TDatabaseTarget Target(const QString &user = u"garner"_s) const
    {
        // The address names table 结果 for the given user; the second field is the rule id text that
        // the export writes into the rule_id column.
        return TDatabaseTarget{ParseDatabaseAddress(Server().Address(u"结果"_s, user)), u"20261215010101000001"_s, {}, {}};
    }

    // The table's rows in number order.
    QList<QStringList> Rows(const QStringList &columns) const
    {
        // Each column is hex-encoded on the server (PostgreSQL via convert_to and encode, MariaDB
        // via HEX), so values cross the client connection as hex digits. The tests compare what
        // HexRows returns with the source cell text.
        const bool pg = GetParam().Kind == TDatabaseKind::PostgreSql;
        QStringList hexed;
        for (const QString &column : columns)
            hexed.append(pg ? u"encode(convert_to(%1, 'UTF8'), 'hex')"_s.arg(Quoted(column)) : u"HEX(%1)"_s.arg(Quoted(column)));
        return Server().HexRows(u"SELECT "_s + hexed.join(u", "_s) + u" FROM "_s + Quoted(u"结果"_s) + u" ORDER BY "_s
                                + Quoted(u"序号"_s) + u';');
    }
    QStringList ColumnNames() const
    {
        const QString sql = GetParam().Kind == TDatabaseKind::PostgreSql
                                ? u"SELECT column_name FROM information_schema.columns WHERE table_name = '结果' ORDER BY ordinal_position;"_s
                                : u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'garner' AND TABLE_NAME = '结果' ORDER BY ORDINAL_POSITION;"_s;
        // Sql returns one name per line; SkipEmptyParts drops the empty piece after the last
        // newline.
        return Server().Sql(sql).split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_P(DatabaseExport, CreatesTheTableAndWritesEveryValueAsTheCsvExportDoes)
{
    TTempHome home;
    TDataTable table;
    BuildTable(table, Awkward, QStringList(Awkward.size(), u"9.50"_s));
    const TExportReport report = ExportToDatabase(table, AllColumns(table), Target());
    EXPECT_EQ(report.Rows, Awkward.size());
    // The four titles in table order, then one rule_id column, which the export adds.
    EXPECT_EQ(ColumnNames(), Titles + QStringList{u"rule_id"_s});
    const QList<QStringList> rows = Rows(ColumnNames());
    ASSERT_EQ(rows.size(), Awkward.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (int c = 0; c < table.ColumnCount(); ++c)
            EXPECT_EQ(rows[i][c], table.CellText(int(i), c)) << "row " << i << " column " << c;
        // rule_id is the last column, and each row carries the target's rule id.
        EXPECT_EQ(rows[i].last(), u"20261215010101000001"_s);
    }
    // A second export into the table it made appends: no key columns.
    ExportToDatabase(table, AllColumns(table), Target());
    // Two exports of six rows leave twelve.
    EXPECT_EQ(Rows({u"序号"_s}).size(), 2 * Awkward.size());
}

TEST_P(DatabaseExport, WithDuplicateKeysALaterExportAddsOnlyItsNewRowsAndUpdatesTheOthers)
{
    TTempHome home;
    TDatabaseTarget target = Target();
    // With F1 (title column) as key, a row whose F1 already exists is updated rather than added.
    target.KeyColumns = {u"F1"_s};
    TDataTable first;
    BuildTable(first, {u"A"_s, u"B"_s, u"C"_s}, {u"1"_s, u"2"_s, u"3"_s});
    ExportToDatabase(first, AllColumns(first), target);
    // The next run's results: the saved rows (one price changed) and two new ones.
    TDataTable second;
    BuildTable(second, {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}, {u"1"_s, u"20"_s, u"3"_s, u"4"_s, u"5"_s});
    const TExportReport report = ExportToDatabase(second, AllColumns(second), target);
    // Rows counts all five rows sent, both the updated rows and the added ones.
    EXPECT_EQ(report.Rows, 5);
    const QList<QStringList> rows = Rows({Titles[1], Titles[2]});
    // A, B and C appear once each, B's price changed from 2 to 20, and D and E are added: five
    // rows, not eight.
    EXPECT_EQ(rows, (QList<QStringList>{{u"A"_s, u"1"_s}, {u"B"_s, u"20"_s}, {u"C"_s, u"3"_s}, {u"D"_s, u"4"_s}, {u"E"_s, u"5"_s}}));
}

TEST_P(DatabaseExport, ATableWithOtherColumnsIsRefusedNamingTheDifferenceAndLeftAsItWas)
{
    TTempHome home;
    // The existing table has 序号 and a column named other but none of the other titles, and holds
    // one row.
    Server().Sql(u"CREATE TABLE "_s + Quoted(u"结果"_s) + u" ("_s + Quoted(u"序号"_s) + u" text, other text);"_s
                 + u"INSERT INTO "_s + Quoted(u"结果"_s) + u" VALUES ('1', 'kept');"_s);
    TDataTable table;
    BuildTable(table, {u"A"_s}, {u"1"_s});
    try {
        ExportToDatabase(table, AllColumns(table), Target());
        FAIL() << "the export went into a table with other columns";
    } catch (const TExportError &error) {
        // The message lists both sides of the difference: the extra column and at least one
        // missing title.
        EXPECT_TRUE(error.Message().contains(u"多出列 other"_s)) << error.Message().toStdString();
        EXPECT_TRUE(error.Message().contains(u"缺少列 "_s + Titles[1])) << error.Message().toStdString();
    }
    // The refused export neither altered the table's columns nor touched its row.
    EXPECT_EQ(ColumnNames(), (QStringList{u"序号"_s, u"other"_s}));
    EXPECT_EQ(Rows({u"other"_s}), (QList<QStringList>{{u"kept"_s}}));
}

TEST_P(DatabaseExport, AValueTooLongForTheTableFailsTheWholeExportWithNoRowWritten)
{
    TTempHome home;
    // Every column, including rule_id, is capped at 30 characters.
    QStringList columns;
    for (const QString &title : Titles + QStringList{u"rule_id"_s})
        columns.append(Quoted(title) + u" varchar(30)"_s);
    Server().Sql(u"CREATE TABLE "_s + Quoted(u"结果"_s) + u" ("_s + columns.join(u", "_s) + u");"_s);
    TDataTable table;
    // Only the third row's F1 is 40 characters long; the first two rows fit, yet none may be
    // written.
    BuildTable(table, {u"short"_s, u"short too"_s, QString(40, u'x')}, {u"1"_s, u"2"_s, u"3"_s});
    EXPECT_THROW(ExportToDatabase(table, AllColumns(table), Target()), TExportError);
    EXPECT_TRUE(Rows({u"序号"_s}).isEmpty());
}

TEST_P(DatabaseExport, AServerThatIsDownOrALoginRefusedIsAClearFailureThatShowsNoPassword)
{
    TTempHome home;
    TDataTable table;
    BuildTable(table, {u"A"_s}, {u"1"_s});
    const QString scheme = GetParam().Kind == TDatabaseKind::PostgreSql ? u"postgresql"_s : u"mysql"_s;
    // The port comes from FreeTcpPort, where the test expects no server to be listening, so the
    // connection itself fails.
    const TDatabaseTarget down{ParseDatabaseAddress(u"%1://garner@127.0.0.1:%2/garner?table=t"_s.arg(scheme).arg(FreeTcpPort())), {}, {}, {}};
    try {
        ExportToDatabase(table, AllColumns(table), down);
        FAIL() << "exported to a server that is down";
    } catch (const TExportError &error) {
        EXPECT_TRUE(error.Message().startsWith(u"无法连接数据库"_s)) << error.Message().toStdString();
    }
    // keeper needs a password: none given, then the wrong one stored, then the right one stored.
    qunsetenv("PGPASSWORD");
    qunsetenv("MYSQL_PWD");
    const TDatabaseTarget keeper = Target(u"keeper"_s);
    // keeper with no password at all must fail.
    EXPECT_THROW(ExportToDatabase(table, AllColumns(table), keeper), TExportError);
    StoreDatabasePassword(keeper.Address, u"wrong"_s);
    try {
        ExportToDatabase(table, AllColumns(table), keeper);
        FAIL() << "a wrong password was taken";
    } catch (const TExportError &error) {
        // The refused login's message must not echo the stored password.
        EXPECT_FALSE(error.Message().contains(u"wrong"_s)) << error.Message().toStdString();
    }
    StoreDatabasePassword(keeper.Address, TTestDatabaseServer::KeeperPassword);
    EXPECT_EQ(ExportToDatabase(table, AllColumns(table), keeper).Rows, 1);
    // If no login file was written, the check passes on an empty array.
    const QByteArray stored = QFile(home.File(u"DatabaseLogins.ini"_s)).exists() ? home.Read(u"DatabaseLogins.ini"_s) : QByteArray();
    EXPECT_FALSE(stored.contains("k33p")) << stored.constData();
    // The environment's password, with nothing stored.
    StoreDatabasePassword(keeper.Address, QString());
    qputenv(GetParam().Kind == TDatabaseKind::PostgreSql ? "PGPASSWORD" : "MYSQL_PWD", TTestDatabaseServer::KeeperPassword.toUtf8());
    EXPECT_EQ(ExportToDatabase(table, AllColumns(table), keeper).Rows, 1);
    // Unset again so later tests do not inherit a password.
    qunsetenv("PGPASSWORD");
    qunsetenv("MYSQL_PWD");
}

TEST_P(DatabaseExport, TheConnectionTestSaysWhetherTheTableIsThere)
{
    TTempHome home;
    const TDatabaseAddress address = Target().Address;
    // Before any export the table 结果 does not exist.
    EXPECT_TRUE(TestDatabaseConnection(address).contains(u"还不存在"_s));
    TDataTable table;
    BuildTable(table, {u"A"_s}, {u"1"_s});
    ExportToDatabase(table, AllColumns(table), Target());
    // Five columns: the four titles plus rule_id.
    EXPECT_TRUE(TestDatabaseConnection(address).contains(u"已存在，有 5 列"_s)) << TestDatabaseConnection(address).toStdString();
}

// Each parameterised test runs once per server, named PostgreSql and MariaDb by the lambda.
INSTANTIATE_TEST_SUITE_P(Servers, DatabaseExport,
                         ::testing::Values(TServerCase{"PostgreSql", TestPostgres, TDatabaseKind::PostgreSql},
                                           TServerCase{"MariaDb", TestMariaDb, TDatabaseKind::MariaDb}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(DatabaseAddress, ReadsBothKindsAndRefusesWhatIsNoAddressOrHoldsAPassword)
{
    // The table parameter is percent-encoded UTF-8, and the parser must decode it.
    const TDatabaseAddress pg = ParseDatabaseAddress(u"postgresql://ann@db.example:6432/shop?table=%E6%96%B0%E9%97%BB"_s);
    EXPECT_EQ(pg.Kind, TDatabaseKind::PostgreSql);
    EXPECT_EQ(pg.User, u"ann"_s);
    EXPECT_EQ(pg.Host, u"db.example"_s);
    EXPECT_EQ(pg.Port, 6432);
    EXPECT_EQ(pg.Database, u"shop"_s);
    EXPECT_EQ(pg.Table, u"新闻"_s);
    const TDatabaseAddress my = ParseDatabaseAddress(u"mysql://127.0.0.1/shop?table=news"_s);
    EXPECT_EQ(my.Kind, TDatabaseKind::MariaDb);
    // An address without a port parses with Port 0 and an empty User.
    EXPECT_EQ(my.Port, 0);
    EXPECT_TRUE(my.User.isEmpty());
    // Shown rebuilds the address text, here equal to the input.
    EXPECT_EQ(my.Shown(), u"mysql://127.0.0.1/shop?table=news"_s);
    // The scheme match ignores case and also accepts MariaDB.
    EXPECT_TRUE(IsDatabaseAddress(u"MariaDB://h/d?table=t"_s));
    EXPECT_FALSE(IsDatabaseAddress(u"/srv/out/news.csv"_s));

    const struct
    {
        QString Text;
        QString Reason;
    } refused[] = {
        {u"postgresql://ann:s3cret@h/d?table=t"_s, u"不能写密码"_s},
        {u"postgresql://ann@h/d"_s, u"没有表名"_s},
        {u"postgresql://ann@h/?table=t"_s, u"数据库名"_s},
        {u"mysql:///d?table=t"_s, u"没有主机"_s},
        {u"ftp://h/d?table=t"_s, u"数据库地址应为"_s},
    };
    // ADD_FAILURE rather than FAIL so the loop goes on to the remaining addresses after one is
    // wrongly taken.
    for (const auto &item : refused) {
        try {
            ParseDatabaseAddress(item.Text);
            ADD_FAILURE() << item.Text.toStdString() << " was taken";
        } catch (const TExportError &error) {
            EXPECT_TRUE(error.Message().contains(item.Reason)) << error.Message().toStdString();
            // Even the address that holds a password must not repeat it in the error.
            EXPECT_FALSE(error.Message().contains(u"s3cret"_s)) << error.Message().toStdString();
        }
    }
}

} // namespace
