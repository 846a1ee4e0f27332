// garner-tool schedule: unit files written into a folder of the test's own (XDG_CONFIG_HOME),
// no user manager (an empty XDG_RUNTIME_DIR), and crontab answered by a stand-in that keeps
// the crontab in a file, so the user's own timers and crontab are never touched.

#include "CrontabStandIn.h"
#include "RunSite.h"
#include "ToolSiteTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own home with its category made; SetUp then points the child's config folder,
// runtime folder and crontab program at places inside that home.
class ScheduleCommandTest : public TToolSiteTest
{
protected:
    void SetUp() override
    {
        // The second test checks the written units with systemd-analyze, so the whole suite is
        // skipped without it.
        if (QStandardPaths::findExecutable(u"systemd-analyze"_s).isEmpty())
            GTEST_SKIP() << "systemd-analyze (package systemd) is not installed";
        Begin(u"新闻 100%"_s, {});
        QDir(Home.Path()).mkpath(u"config"_s);
        QDir(Home.Path()).mkpath(u"runtime"_s);
        Tool.SetEnv(u"XDG_CONFIG_HOME"_s, Home.File(u"config"_s));
        // An empty runtime folder gives the tool no user manager to reach, so it has to fall back
        // to the crontab path.
        Tool.SetEnv(u"XDG_RUNTIME_DIR"_s, Home.File(u"runtime"_s));
        // The tool runs the program whose path WriteCrontabStandIn returns in place of crontab,
        // and Crontab() reads what that program stored.
        Tool.SetEnv(u"GARNER_CRONTAB"_s, WriteCrontabStandIn(Home.Path()));
    }
    QStringList Units() const
    {
        return QDir(Home.File(u"config/systemd/user"_s)).entryList(QDir::Files, QDir::Name);
    }
    QString Crontab() const { return CrontabStandInText(Home.Path()); }
};

TEST_F(ScheduleCommandTest, ABadExpressionOrTargetIsRefusedWithNothingWritten)
{
    // "Fry" is no weekday name, so the expression fails to parse; the exit code is 2 and the error
    // quotes it.
    const TToolResult bad = Tool.Run({u"schedule"_s, u"add"_s, Category, u"--on"_s, u"Mon..Fry 02:30"_s, u"--crontab"_s});
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_TRUE(bad.Err.contains(u"Failed to parse calendar specification 'Mon..Fry 02:30'"_s)) << bad.Err.toStdString();
    const TToolResult unknown = Tool.Run({u"schedule"_s, u"add"_s, u"no such"_s, u"--on"_s, u"daily"_s, u"--crontab"_s});
    EXPECT_EQ(unknown.ExitCode, 2);
    EXPECT_TRUE(unknown.Err.contains(u"no rule or category is no such"_s)) << unknown.Err.toStdString();
    // The export address is refused with exit code 2 like the two cases above.
    const TToolResult badExport = Tool.Run({u"schedule"_s, u"add"_s, Category, u"--on"_s, u"daily"_s, u"--export"_s,
                                            u"mysql://u:pw@h/d?table=t"_s, u"--crontab"_s});
    EXPECT_EQ(badExport.ExitCode, 2);
    // None of the three refusals may leave a unit file or a crontab line behind.
    EXPECT_TRUE(Units().isEmpty()) << Units().join(u' ').toStdString();
    EXPECT_TRUE(Crontab().isEmpty());
}

TEST_F(ScheduleCommandTest, WithoutAUserManagerTheCrontabLineIsOfferedAndWrittenOnlyWhenAskedFor)
{
    const QString rule = Put(ListRule(u"paged"_s, Server.Url(u"/list1.html"_s).toString(), true, true));
    const QStringList add = {u"schedule"_s, u"add"_s, u"新闻 100%"_s, u"--on"_s, u"Mon..Fri 02:30"_s,
                             u"--export"_s, Home.File(u"out.csv"_s)};
    // Without --crontab and with no user manager, the tool exits 1, prints the crontab line on
    // standard output and writes nothing.
    const TToolResult offered = Tool.Run(add);
    EXPECT_EQ(offered.ExitCode, 1);
    EXPECT_TRUE(offered.Err.contains(u"没有运行中的用户 systemd"_s)) << offered.Err.toStdString();
    // "Mon..Fri 02:30" becomes minute 30, hour 2, any day of month, any month, weekdays 1-5.
    EXPECT_TRUE(offered.Out.startsWith(u"30 2 * * 1-5 "_s)) << offered.Out.toStdString();
    // Each argument is single-quoted, and the % is written as \% because cron reads a bare % in a
    // command as a line break; the doubled backslash in the literal is one backslash in the
    // output.
    EXPECT_TRUE(offered.Out.contains(u"'--category' '新闻 100\\%'"_s)) << offered.Out.toStdString();
    EXPECT_TRUE(Units().isEmpty());
    EXPECT_TRUE(Crontab().isEmpty());

    const TToolResult added = Tool.Run(add + QStringList{u"--crontab"_s});
    ASSERT_EQ(added.ExitCode, 0) << added.Err.toStdString();
    // The id is the second space-separated word of standard output with its last character cut
    // off.
    const QString id = added.Out.section(u' ', 1, 1).chopped(1);
    // Unit files are written even when cron runs the schedule, and the crontab line is tagged with
    // a trailing "# garner-ID" comment.
    EXPECT_EQ(Units(), (QStringList{u"garner-%1.service"_s.arg(id), u"garner-%1.timer"_s.arg(id)}));
    EXPECT_TRUE(Crontab().contains(u" # garner-"_s + id)) << Crontab().toStdString();
    // The files as written pass systemd's own check of user units.
    QProcess verify;
    // The same runtime folder as the tool's is passed on; merged channels put the verifier's
    // errors into readAll() for the failure message.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, Home.File(u"runtime"_s));
    verify.setProcessEnvironment(environment);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    const QString units = Home.File(u"config/systemd/user/garner-"_s + id);
    verify.start(u"systemd-analyze"_s, {u"verify"_s, u"--user"_s, units + u".timer"_s, units + u".service"_s});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAll().constData();
    // A second schedule, on a rule id every six hours, lets removal be shown to leave other
    // schedules alone.
    const TToolResult second = Tool.Run({u"schedule"_s, u"add"_s, rule, u"--on"_s, u"*-*-* 00/6:00"_s, u"--crontab"_s});
    ASSERT_EQ(second.ExitCode, 0) << second.Err.toStdString();
    const QString secondId = second.Out.section(u' ', 1, 1).chopped(1);

    // The service appends each run's JSON line; the list shows the last one.
    Home.Write(u"schedules/garner-%1.jsonl"_s.arg(id), "{\"rule\": \"1\", \"records\": 40}\n{\"rule\": \"1\", \"records\": 42, \"ended\": \"no-next-page\"}\n");
    const TToolResult listed = Tool.Run({u"schedule"_s, u"list"_s});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err.toStdString();
    const QList<QJsonObject> lines = listed.JsonLines();
    ASSERT_EQ(lines.size(), 2) << listed.Out.toStdString();
    // The list's order is not assumed; each entry is picked by its id.
    const QJsonObject first = lines.at(0).value(u"id"_s).toString() == id ? lines.at(0) : lines.at(1);
    const QJsonObject other = lines.at(0).value(u"id"_s).toString() == id ? lines.at(1) : lines.at(0);
    EXPECT_EQ(first.value(u"name"_s).toString(), u"新闻 100%"_s);
    EXPECT_TRUE(first.value(u"category"_s).toBool());
    EXPECT_EQ(first.value(u"on"_s).toString(), u"Mon..Fri 02:30"_s);
    EXPECT_FALSE(first.value(u"next"_s).toString().isEmpty());
    EXPECT_EQ(first.value(u"export"_s).toString(), Home.File(u"out.csv"_s));
    EXPECT_EQ(first.value(u"run_by"_s).toString(), u"crontab"_s);
    EXPECT_EQ(first.value(u"last_run"_s).toObject().value(u"records"_s).toInt(), 42);
    EXPECT_EQ(other.value(u"target"_s).toString(), rule);
    // No log was written for the second schedule, so its last_run is null.
    EXPECT_TRUE(other.value(u"last_run"_s).isNull());

    // Removal deletes that id's two unit files and crontab line only; removing the same id again
    // exits 1.
    const TToolResult removed = Tool.Run({u"schedule"_s, u"remove"_s, id});
    ASSERT_EQ(removed.ExitCode, 0) << removed.Err.toStdString();
    EXPECT_EQ(Units(), (QStringList{u"garner-%1.service"_s.arg(secondId), u"garner-%1.timer"_s.arg(secondId)}));
    EXPECT_FALSE(Crontab().contains(u"garner-"_s + id));
    EXPECT_TRUE(Crontab().contains(u"garner-"_s + secondId));
    EXPECT_EQ(Tool.Run({u"schedule"_s, u"remove"_s, id}).ExitCode, 1);
}

} // namespace
