#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Real database servers from Debian's packages for the tests of the database exports: each
// is started once per test program, on a free port of 127.0.0.1 in a temporary folder (as
// the user nobody where the server refuses root), and stopped and removed when the program
// ends. Each has the database "garner", the user "garner" that logs in without a password and
// the user "keeper" whose password is KeeperPassword.
class TTestDatabaseServer
{
public:
    virtual ~TTestDatabaseServer() = default;
    // Empty when running; otherwise why the server is not there.
    const QString &Problem() const { return FProblem; }
    // Whether the server's binaries are missing: the one reason a test may skip.
    bool Missing() const { return FMissing; }
    int Port() const { return FPort; }
    // postgresql://garner@127.0.0.1:PORT/garner?table=TABLE (or mysql://…), user chosen.
    QString Address(const QString &table, const QString &user = QStringLiteral("garner")) const;
    // Runs one SQL text as the server's administrator; answers its output (tab-separated
    // rows, no header) and throws std::runtime_error on failure.
    virtual QString Sql(const QString &sql) const = 0;
    // Runs a query whose every column is a value in hexadecimal and answers its rows decoded,
    // so that line breaks and tabs in values cannot blur the rows.
    QList<QStringList> HexRows(const QString &sql) const;

    static inline const QString KeeperPassword = QStringLiteral("k33p-\u5bc6\u7801");

protected:
    QString FProblem;
    bool FMissing = false;
    int FPort = 0;
    QString FScheme;
};

// The shared servers; the first call starts them.
const TTestDatabaseServer &TestPostgres();
const TTestDatabaseServer &TestMariaDb();

// In a test: skips when the server's binaries are not installed, fails when they are and the
// server did not start.
#define REQUIRE_TEST_SERVER(server)                                                              \
    do {                                                                                         \
        if ((server).Missing())                                                                  \
            GTEST_SKIP() << (server).Problem().toStdString();                                    \
        ASSERT_TRUE((server).Problem().isEmpty()) << (server).Problem().toStdString();           \
    } while (false)

// A port of 127.0.0.1 that nothing listens on, for a server that is down.
int FreeTcpPort();
