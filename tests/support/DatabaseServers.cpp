/*
 * Starts real PostgreSQL and MariaDB servers for tests and gives tests one shared object per
 * server. The objects are function-local statics, so each server starts on first use and is
 * stopped when the program ends. Each constructor looks for the binaries and records FMissing when
 * they are absent. Otherwise Start creates a temporary data folder, initializes it, starts the
 * server on a port from FreeTcpPort, and creates the garner database and the keeper user. Its
 * message, empty on success, becomes FProblem. Sql runs statements through the server's
 * command-line client and throws on failure. HexRows builds on Sql to decode hexadecimal columns.
 */
#include "DatabaseServers.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Status is -1 when the program did not start, timed out or crashed; otherwise it is the exit
// code.
struct TCommandResult
{
    int Status = -1;
    QString Output;
};

// Standard output and errors are merged, so Output holds the error text on failure. The input is
// written and the write channel closed, so a client reading standard input sees its end and runs.
TCommandResult RunCommand(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                          int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {-1, program + u": "_s + process.errorString()};
    process.write(input);
    process.closeWriteChannel();
    // On timeout the process is killed and waited for, so no child outlives the call.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, program + u": timed out"_s};
    }
    const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {status, QString::fromUtf8(process.readAll())};
}

// Polls a local TCP port until something accepts. The counter adds only the 100 ms sleeps, not the
// up to 200 ms connect waits. With 30000 it makes at most 300 attempts, which can take longer than
// 30 s.
bool WaitForPort(int port, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        QTcpSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, quint16(port));
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Servers that refuse to run as root run as nobody, in folders it owns.
bool AsRoot()
{
    return ::geteuid() == 0;
}

// Sorts the version folder names by numeric value, highest first, so "16" comes before "9"; names
// that are not numbers count as 0 and come last. The first folder that has pg_ctl wins.
QString NewestPostgresBin()
{
    QDir versions(u"/usr/lib/postgresql"_s);
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &name : names)
        if (QFile::exists(versions.filePath(name + u"/bin/pg_ctl"_s)))
            return versions.filePath(name + u"/bin"_s);
    return QString();
}

class TPostgresServer final : public TTestDatabaseServer
{
public:
    // Only absent binaries set FMissing; any other failure sets only FProblem, so
    // REQUIRE_TEST_SERVER fails rather than skips.
    TPostgresServer()
    {
        FScheme = u"postgresql"_s;
        FBin = NewestPostgresBin();
        if (FBin.isEmpty()) {
            FProblem = u"PostgreSQL's server binaries (package postgresql) are not installed"_s;
            FMissing = true;
            return;
        }
        FProblem = Start();
    }

    ~TPostgresServer() override
    {
        // Runs when the test program ends, after Qt's application object: no QProcess then.
        if (FStarted) {
            // Runs through std::system with a shell command instead of QProcess. An immediate stop
            // with -w waits until the server is gone before the temporary folder is removed.
            const QString command = (AsRoot() ? u"runuser -u nobody -- "_s : QString()) + u"'%1/pg_ctl' -D '%2' -m immediate -w stop >/dev/null 2>&1"_s.arg(FBin, Data());
            [[maybe_unused]] const int status = std::system(command.toLocal8Bit().constData());
        }
    }

    QString Sql(const QString &sql) const override
    {
        return SqlIn(u"garner"_s, sql);
    }

private:
    // psql flags: -X skips startup files, -A and -t give unaligned rows without header, -F sets
    // tabs between columns, and ON_ERROR_STOP makes a failing statement end with a non-zero
    // status, which throws here. It always connects as garner over TCP.
    QString SqlIn(const QString &database, const QString &sql) const
    {
        const TCommandResult result = RunCommand(
            FBin + u"/psql"_s,
            {u"-X"_s, u"-q"_s, u"-A"_s, u"-t"_s, u"-F"_s, u"\t"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-h"_s, u"127.0.0.1"_s,
             u"-p"_s, QString::number(FPort), u"-U"_s, u"garner"_s, u"-d"_s, database},
            sql.toUtf8());
        if (result.Status != 0)
            throw std::runtime_error(result.Output.toStdString());
        return result.Output;
    }

    QString Data() const { return FDir.filePath(u"data"_s); }

    TCommandResult AsServerUser(const QString &program, const QStringList &arguments) const
    {
        if (!AsRoot())
            return RunCommand(program, arguments);
        return RunCommand(u"runuser"_s, QStringList{u"-u"_s, u"nobody"_s, u"--"_s, program} + arguments);
    }

    // Returns an empty text on success, otherwise the first failure's message. Each step depends
    // on the one before: folder, ownership when root, initdb, access rules, port, start, then SQL.
    QString Start()
    {
        if (!FDir.isValid())
            return u"no temporary folder"_s;
        if (AsRoot()) {
            const TCommandResult owned = RunCommand(u"chown"_s, {u"nobody"_s, FDir.path()});
            if (owned.Status != 0)
                return owned.Output;
        }
        const TCommandResult init = AsServerUser(
            FBin + u"/initdb"_s,
            {u"-D"_s, Data(), u"-U"_s, u"garner"_s, u"-A"_s, u"trust"_s, u"-E"_s, u"UTF8"_s, u"--locale=C"_s, u"--no-sync"_s});
        if (init.Status != 0)
            return u"initdb failed: "_s + init.Output;
        // garner logs in without a password, every other user with one.
        QFile hba(Data() + u"/pg_hba.conf"_s);
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return u"cannot write pg_hba.conf"_s;
        hba.write("local all all trust\nhost all garner 127.0.0.1/32 trust\nhost all all 127.0.0.1/32 scram-sha-256\n");
        hba.close();
        FPort = FreeTcpPort();
        const QString options = u"-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off"_s
                                    .arg(FPort)
                                    .arg(FDir.path());
        const TCommandResult start = AsServerUser(
            FBin + u"/pg_ctl"_s, {u"-D"_s, Data(), u"-o"_s, options, u"-l"_s, FDir.filePath(u"server.log"_s), u"-w"_s, u"start"_s});
        if (start.Status != 0)
            return u"pg_ctl start failed: "_s + start.Output;
        // Set before the SQL so the destructor stops the server even when creating the database or
        // role fails.
        FStarted = true;
        try {
            // Connects to the postgres database, because garner does not exist until this
            // statement runs.
            SqlIn(u"postgres"_s, u"CREATE DATABASE garner;"_s);
            Sql(u"CREATE ROLE keeper LOGIN PASSWORD '%1'; GRANT ALL ON SCHEMA public TO keeper;"_s.arg(KeeperPassword));
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }

    QString FBin;
    QTemporaryDir FDir;
    bool FStarted = false;
};

class TMariaDbServer final : public TTestDatabaseServer
{
public:
    TMariaDbServer()
    {
        FScheme = u"mysql"_s;
        // Only the listed folders are searched, not PATH.
        FServer = QStandardPaths::findExecutable(u"mariadbd"_s, {u"/usr/sbin"_s, u"/usr/bin"_s});
        FInstall = QStandardPaths::findExecutable(u"mariadb-install-db"_s, {u"/usr/bin"_s, u"/usr/sbin"_s});
        if (FServer.isEmpty() || FInstall.isEmpty()) {
            FProblem = u"MariaDB's server binaries (package mariadb-server) are not installed"_s;
            FMissing = true;
            return;
        }
        FProblem = Start();
    }

    ~TMariaDbServer() override
    {
        // The server was started on its own (not a child that Qt's process handling, gone by
        // now, would watch): it is stopped by its id and waited for, so its folder can go.
        if (FPid <= 0)
            return;
        ::kill(pid_t(FPid), SIGTERM);
        // Signal 0 only tests whether the process still exists. The loop polls every 50 ms for up
        // to 30 s after SIGTERM, then SIGKILL ends a server still running.
        for (int waited = 0; waited < 30000 && ::kill(pid_t(FPid), 0) == 0; waited += 50)
            ::usleep(50000);
        if (::kill(pid_t(FPid), 0) == 0)
            ::kill(pid_t(FPid), SIGKILL);
    }

    QString Sql(const QString &sql) const override
    {
        return SqlIn(u"garner"_s, sql);
    }

private:
    QString SqlIn(const QString &database, const QString &sql) const
    {
        // --no-defaults ignores option files, -S uses the server's socket, root logs in through
        // that socket, -N drops column names and -B gives tab-separated batch output.
        QStringList arguments = {u"--no-defaults"_s, u"-S"_s, Socket(), u"-u"_s, u"root"_s, u"-N"_s, u"-B"_s};
        // An empty name selects no database, which Start needs before garner exists.
        if (!database.isEmpty())
            arguments.append(database);
        const TCommandResult result = RunCommand(u"mariadb"_s, arguments, sql.toUtf8());
        if (result.Status != 0)
            throw std::runtime_error(result.Output.toStdString());
        return result.Output;
    }

    QString Socket() const { return FDir.filePath(u"sock"_s); }

    QString Start()
    {
        if (!FDir.isValid())
            return u"no temporary folder"_s;
        const QString data = FDir.filePath(u"data"_s);
        // As root the server runs as root (--user=root); root logs in through the socket.
        QStringList installArguments = {u"--no-defaults"_s, u"--datadir="_s + data,
                                        u"--auth-root-authentication-method=socket"_s, u"--skip-test-db"_s};
        if (AsRoot())
            installArguments.append(u"--user=root"_s);
        const TCommandResult install = RunCommand(FInstall, installArguments);
        if (install.Status != 0)
            return u"mariadb-install-db failed: "_s + install.Output;
        FPort = FreeTcpPort();
        QStringList arguments = {u"--no-defaults"_s, u"--datadir="_s + data, u"--socket="_s + Socket(),
                                 u"--port="_s + QString::number(FPort), u"--bind-address=127.0.0.1"_s,
                                 u"--skip-name-resolve"_s, u"--skip-log-bin"_s, u"--innodb-buffer-pool-size=16M"_s,
                                 u"--innodb-flush-log-at-trx-commit=0"_s, u"--open-files-limit=1024"_s, u"--pid-file="_s + FDir.filePath(u"pid"_s),
                                 u"--log-error="_s + FDir.filePath(u"server.log"_s)};
        if (AsRoot())
            arguments.append(u"--user=root"_s);
        // startDetached fills FPid, which the destructor needs. The start counts as successful
        // only once the TCP port accepts within 30 s; the failure message gives the log path.
        if (!QProcess::startDetached(FServer, arguments, FDir.path(), &FPid) || !WaitForPort(FPort, 30000))
            return u"mariadbd did not start: "_s + FDir.filePath(u"server.log"_s);
        try {
            // Both users are created with host '%', so they can log in over TCP from 127.0.0.1.
            SqlIn(QString(), u"CREATE DATABASE garner; CREATE USER 'garner'@'%'; GRANT ALL ON garner.* TO 'garner'@'%'; "
                "CREATE USER 'keeper'@'%' IDENTIFIED BY '"_s + KeeperPassword + u"'; GRANT ALL ON garner.* TO 'keeper'@'%';"_s);
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }

    QString FServer;
    QString FInstall;
    QTemporaryDir FDir;
    qint64 FPid = 0;
};

} // namespace

QString TTestDatabaseServer::Address(const QString &table, const QString &user) const
{
    return u"%1://%2@127.0.0.1:%3/garner?table=%4"_s.arg(FScheme, user).arg(FPort).arg(table);
}

// Each non-empty output line is one row, split at tabs, and each column is decoded from hex as
// UTF-8. The line "6869\t" gives the row ["hi", ""].
QList<QStringList> TTestDatabaseServer::HexRows(const QString &sql) const
{
    QList<QStringList> rows;
    for (const QString &line : Sql(sql).split(u'\n', Qt::SkipEmptyParts)) {
        QStringList row;
        for (const QString &hex : line.split(u'\t'))
            row.append(QString::fromUtf8(QByteArray::fromHex(hex.toLatin1())));
        rows.append(row);
    }
    return rows;
}

// Constructed, and so started, on the first call; destroyed when the program exits.
const TTestDatabaseServer &TestPostgres()
{
    static const TPostgresServer server;
    return server;
}

const TTestDatabaseServer &TestMariaDb()
{
    static const TMariaDbServer server;
    return server;
}

// Listening on port 0 lets the system pick a free port. The probe closes when it goes out of
// scope, so the port is free again. A failed listen answers 0.
int FreeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
