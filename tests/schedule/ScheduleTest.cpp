/*
 * Tests how schedules become systemd user units and crontab lines. A schedule whose names need
 * every kind of quoting is written, checked with systemd-analyze verify, read back and removed.
 * Calendar expressions are checked and normalized, normalized calendars are turned into cron
 * fields or refused, and a timer is enabled and disabled through a user manager. The fixture gives
 * each test a temporary folder with an owner-only runtime subfolder, used as XDG_RUNTIME_DIR so
 * the systemd tools work without a session. Fixture tests skip when systemd-analyze is missing,
 * and the timer test also skips when no user manager runs or can be started.
 */
#include "Schedule.h"
#include "SystemScheduler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A schedule whose every name is one that quoting must carry: blanks, quotes, "$", "%", a backslash.
TSchedule AwkwardSchedule(const QString &home)
{
    TSchedule schedule;
    schedule.Id = u"20261215020000000001"_s;
    schedule.Home = home;
    schedule.Tool = u"/bin/echo"_s;
    schedule.TargetId = u"20261215020000000002"_s;
    schedule.TargetName = u"新闻 \"早报\" $HOME 100% a\\b"_s;
    // With Category set, TargetName is passed after --category, which the checks on the service
    // text and on the crontab line look for.
    schedule.Category = true;
    schedule.Calendar = u"Mon..Fri 02:30"_s;
    schedule.Export = u"postgresql://ann@127.0.0.1/shop?table=%E6%96%B0"_s;
    return schedule;
}

// Result of one systemd-analyze run.
struct TAnalyzed
{
    // Stays -1 unless the process ended with a normal exit.
    int Status = -1;
    QString Output;
};

TAnalyzed Analyze(const QStringList &arguments, const QString &runtimeDir)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // verify --user wants a runtime folder, not a running manager.
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir);
    process.setProcessEnvironment(environment);
    // Merged channels put both stdout and stderr into Output, so verify's complaints show in a
    // failed check.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"systemd-analyze"_s, arguments);
    process.waitForFinished(60000);
    // Anything but a normal exit gives Status -1, so a check against 0 fails instead of reading a
    // stray exit code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}

class ScheduleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp skips every test of the fixture, including the timer test.
        if (QStandardPaths::findExecutable(u"systemd-analyze"_s).isEmpty())
            GTEST_SKIP() << "systemd-analyze (package systemd) is not installed";
        ASSERT_TRUE(FDir.isValid());
        QDir(FDir.path()).mkpath(u"runtime"_s);
        // Owner-only permissions, since systemd expects XDG_RUNTIME_DIR to be private to the user.
        QFile::setPermissions(FDir.filePath(u"runtime"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString Runtime() const { return FDir.filePath(u"runtime"_s); }
    QTemporaryDir FDir;
};

TEST_F(ScheduleTest, UnitFilesOfAwkwardNamesPassSystemdsVerifyAndReadBackAsWritten)
{
    // The home path itself contains a blank and a "%", so the --home argument needs quoting too.
    const TSchedule schedule = AwkwardSchedule(FDir.filePath(u"program 100% folder"_s));
    const TScheduleStore store(FDir.filePath(u"units"_s));
    store.Write(schedule);
    // Both unit names are built from the schedule's Id.
    const QString timer = FDir.filePath(u"units/garner-20261215020000000001.timer"_s);
    const QString service = FDir.filePath(u"units/garner-20261215020000000001.service"_s);
    const TAnalyzed verified = Analyze({u"verify"_s, u"--user"_s, timer, service}, Runtime());
    EXPECT_EQ(verified.Status, 0) << verified.Output.toStdString();
    // A zero exit is not enough: verify must also print nothing, so warnings fail the test too.
    EXPECT_TRUE(verified.Output.trimmed().isEmpty()) << verified.Output.toStdString();
    // Writing the units also creates the folder of the runs log.
    EXPECT_TRUE(QFileInfo(schedule.RunsLog()).dir().exists());

    // Each argument is quoted whole, "$" and "%" kept from systemd's expansion.
    QFile file(service);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Inside double quotes, the embedded quotes and the backslash are escaped with a backslash,
    // "$" is doubled to "$$" and "%" is doubled to "%%".
    EXPECT_TRUE(text.contains(u"\"--category\" \"新闻 \\\"早报\\\" $$HOME 100%% a\\\\b\""_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\"--home\" \"%1\""_s.arg(FDir.filePath(u"program 100%% folder"_s)))) << text.toStdString();

    const QList<TSchedule> listed = store.List(schedule.Home);
    ASSERT_EQ(listed.size(), 1);
    const TSchedule &back = listed.first();
    EXPECT_EQ(back.Id, schedule.Id);
    EXPECT_EQ(back.TargetName, schedule.TargetName);
    EXPECT_EQ(back.Export, schedule.Export);
    EXPECT_EQ(back.Calendar, schedule.Calendar);
    EXPECT_TRUE(back.Category);
    // List filters by Home, so a different home finds none.
    EXPECT_TRUE(store.List(FDir.filePath(u"another"_s)).isEmpty());
    EXPECT_TRUE(store.Remove(schedule.Id));
    // Remove deletes both files; a second removal finds nothing and returns false.
    EXPECT_FALSE(QFile::exists(timer) || QFile::exists(service));
    EXPECT_FALSE(store.Remove(schedule.Id));
}

TEST_F(ScheduleTest, TheWindowsExpressionsParseAndABadOneGetsSystemdsOwnMessage)
{
    const struct
    {
        QString Expression;
        QString Normalized;
    } valid[] = {
        {DailyCalendar(2, 30), u"*-*-* 02:30:00"_s},
        {EveryHoursCalendar(6), u"*-*-* 00/6:00:00"_s},
        {WeekdaysCalendar(7, 5), u"Mon..Fri *-*-* 07:05:00"_s},
        {u"Sat,Sun 12:00"_s, u"Sat,Sun *-*-* 12:00:00"_s},
    };
    for (const auto &item : valid) {
        // Each valid expression must come back with systemd's normalized spelling and a next
        // elapse. For example, "Sat,Sun 12:00" gains the "*-*-*" date and the seconds.
        const TCalendarCheck check = CheckCalendar(item.Expression);
        EXPECT_TRUE(check.Valid) << item.Expression.toStdString() << ": " << check.Message.toStdString();
        EXPECT_EQ(check.Normalized, item.Normalized);
        EXPECT_FALSE(check.NextElapse.isEmpty());
    }
    const TCalendarCheck bad = CheckCalendar(u"Mon..Fry 02:30"_s);
    EXPECT_FALSE(bad.Valid);
    // The message is systemd's own wording, passed through rather than rewritten.
    EXPECT_TRUE(bad.Message.contains(u"Failed to parse calendar specification 'Mon..Fry 02:30'"_s)) << bad.Message.toStdString();
    // An expression that carries a newline and a section header is refused.
    EXPECT_FALSE(CheckCalendar(u"daily\n[Service]"_s).Valid);
}

TEST(ScheduleCrontab, TheLinesCronCanSayAndTheOnesItCannot)
{
    TSchedule schedule = AwkwardSchedule(u"/srv/garner"_s);
    const struct
    {
        QString Normalized;
        QString Fields;   // empty: cron cannot say it
    } cases[] = {
        {u"*-*-* 02:30:00"_s, u"30 2 * * *"_s},
        {u"Mon..Fri *-*-* 02:30:00"_s, u"30 2 * * 1-5"_s},
        {u"Sat,Sun *-*-* 12:00:00"_s, u"0 12 * * 6,0"_s},
        {u"*-*-* 00/6:00:00"_s, u"0 */6 * * *"_s},
        {u"*-*-* 02:30:15"_s, QString()},
        {u"*-*-01 02:30:00"_s, QString()},
        {u"*-*-* *:00/15:00"_s, u"*/15 * * * *"_s},
    };
    for (const auto &item : cases) {
        QString why;
        const QString line = ScheduleCrontabLine(schedule, item.Normalized, why);
        if (item.Fields.isEmpty()) {
            EXPECT_TRUE(line.isEmpty()) << line.toStdString();
            // A refusal leaves the line empty and names the normalized expression in why.
            EXPECT_TRUE(why.contains(item.Normalized));
        } else {
            // The cron fields are followed by the tool and each argument in single quotes.
            EXPECT_TRUE(line.startsWith(item.Fields + u" '/bin/echo' '--home' '/srv/garner' 'run' '--category'"_s)) << line.toStdString();
        }
    }
    QString why;
    const QString line = ScheduleCrontabLine(schedule, u"*-*-* 02:30:00"_s, why);
    // cron makes a bare "%" a line break; the shell's quotes keep the rest as it is.
    EXPECT_TRUE(line.contains(u"'新闻 \"早报\" $HOME 100\\% a\\b'"_s)) << line.toStdString();
    // The trailing tag is the unit name, and CrontabWith and CrontabRuns find the line by it.
    EXPECT_TRUE(line.endsWith(u" # garner-20261215020000000001"_s));

    const QString mine = u"0 1 * * * a # garner-1"_s;
    const QString others = u"MAILTO=x\n5 4 * * * backup # garner-10\n"_s;
    // An empty crontab gets just the line and a newline.
    EXPECT_EQ(CrontabWith(QString(), u"garner-1"_s, mine), mine + u'\n');
    // Lines with other tags are kept; a tag ending in -10 is not taken for -1.
    EXPECT_EQ(CrontabWith(others, u"garner-1"_s, mine), others + mine + u'\n');
    // An older line with the same tag is replaced, not duplicated.
    EXPECT_EQ(CrontabWith(others + u"9 9 * * * old # garner-1\n"_s, u"garner-1"_s, mine), others + mine + u'\n');
    // An empty line removes the tagged one and leaves the rest as it was.
    EXPECT_EQ(CrontabWith(others + mine + u'\n', u"garner-1"_s, QString()), others);
    EXPECT_TRUE(CrontabRuns(others + mine, u"garner-1"_s));
    EXPECT_FALSE(CrontabRuns(others, u"garner-1"_s));
}

// The real round trip needs a user manager: the one of the session, or one started here.
TEST_F(ScheduleTest, SystemctlUserEnablesTheTimerAndRemovesIt)
{
    QString why;
    std::unique_ptr<QProcess> manager;
    // A manager of the session is used as it is; only when none answers is one started here.
    if (!UserManagerRunning(why)) {
        manager = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, Runtime());
        manager->setProcessEnvironment(environment);
        manager->start(u"/lib/systemd/systemd"_s, {u"--user"_s});
        // This process points XDG_RUNTIME_DIR at the same folder, so the later user-manager calls
        // reach the manager just started.
        qputenv("XDG_RUNTIME_DIR", Runtime().toLocal8Bit());
        // Polls every 100 ms for up to five seconds, and stops early if the manager process exits.
        for (int waited = 0; waited < 5000 && !UserManagerRunning(why) && manager->state() == QProcess::Running; waited += 100)
            QThread::msleep(100);
        if (!UserManagerRunning(why)) {
            // The manager is killed and the variable removed before skipping, so nothing started
            // here outlives the test.
            manager->kill();
            manager->waitForFinished();
            qunsetenv("XDG_RUNTIME_DIR");
            GTEST_SKIP() << "no user manager runs here and none could be started (systemd --user: "
                         << manager->readAllStandardError().toStdString() << "exit " << manager->exitCode() << "): " << why.toStdString();
        }
    }
    const TSchedule schedule = AwkwardSchedule(FDir.filePath(u"home"_s));
    const TScheduleStore store;
    store.Write(schedule);
    QString error;
    EXPECT_TRUE(EnableScheduleTimer(schedule, error)) << error.toStdString();
    EXPECT_TRUE(ScheduleTimerEnabled(schedule));
    EXPECT_TRUE(DisableScheduleTimer(schedule, error)) << error.toStdString();
    EXPECT_FALSE(ScheduleTimerEnabled(schedule));
    store.Remove(schedule.Id);
    // A manager started here is stopped at the end; a session's manager is left running.
    if (manager) {
        manager->terminate();
        manager->waitForFinished();
    }
}

} // namespace
