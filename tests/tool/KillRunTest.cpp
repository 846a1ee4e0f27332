// garner-tool killed from outside (SIGKILL: no chance to save or clean up) in the middle of
// a run and in the middle of saving the rule files: what was reported saved is there, the
// files open, and the next command works.

#include "HttpTestServer.h"
#include "RunSite.h"
#include "TempHome.h"
#include "ToolProcess.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <random>

using namespace Qt::StringLiterals;

namespace {

QByteArray Digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The records the run log says were taken and saved: each page pass ends with its count.
int ReportedRecords(const QString &log)
{
    static const QRegularExpression pass(u"本次共采集到\\[(\\d+)\\]条记录"_s);
    int records = 0;
    for (QRegularExpressionMatchIterator it = pass.globalMatch(log); it.hasNext();)
        records += it.next().captured(1).toInt();
    return records;
}

int SavedRows(TToolProcess &tool, const QString &id)
{
    const TToolResult saved = tool.Run({u"results"_s, id});
    // A run killed before its first record has made no data.dat yet.
    if (saved.ExitCode == 1 && saved.Err.contains(u"has no saved results"_s))
        return 0;
    EXPECT_EQ(saved.ExitCode, 0) << saved.Err.toStdString();
    const QRegularExpressionMatch rows = QRegularExpression(u"^rows: (\\d+)\n"_s).match(saved.Out);
    EXPECT_TRUE(rows.hasMatch()) << saved.Out.toStdString();
    return rows.hasMatch() ? rows.captured(1).toInt() : -1;
}

} // namespace

TEST(KillRun, EveryRecordReportedSavedSurvivesAKillAndTheNextRunWorks)
{
    THttpTestServer server;
    QList<QStringList> pages;
    for (int p = 1; p <= 10; ++p)
        pages.append({u"K%1a"_s.arg(p), u"K%1b"_s.arg(p), u"K%1c"_s.arg(p)});
    ServeRunSite(server, pages);
    TTempHome home;
    TToolProcess tool(home.Path());
    const QString category = tool.RulesCommand({u"mkdir"_s, u"Kill"_s});
    const QString id = PutRule(tool, category, ListRule(u"ten pages"_s, server.Url(u"/list1.html"_s).toString(), true, false));
    ASSERT_FALSE(id.isEmpty());
    tool.SetEnv(u"GARNER_RUN_INTERVAL_SCALE"_s, u"0.05"_s);
    const QByteArray tree = Digest(home.Read(u"MainData.ini"_s));
    const QByteArray store = Digest(home.Read(u"EditorData.ini"_s));

    // The moments are random but the same in every build, so a failure can be run again.
    std::mt19937 random(28);
    std::uniform_int_distribution<int> moment(500, 10000);
    int rows = 0;
    for (int kill = 0; kill < 10; ++kill) {
        const int afterMs = moment(random);
        SCOPED_TRACE(afterMs);
        home.Write(u"run.log"_s, QByteArray());
        tool.Start({u"run"_s, id, u"--log"_s, home.File(u"run.log"_s)});
        TToolProcess::WaitUntil([] { return false; }, afterMs);
        tool.Kill();
        const TToolResult killed = tool.Finish();
        const int reported = ReportedRecords(QString::fromUtf8(home.Read(u"run.log"_s)));

        const int now = SavedRows(tool, id);
        EXPECT_GE(now, rows + reported) << "killed after " << afterMs << " ms, exit " << killed.ExitCode;
        EXPECT_LE(now, rows + 30);
        rows = now;
        EXPECT_EQ(Digest(home.Read(u"MainData.ini"_s)), tree);
        EXPECT_EQ(Digest(home.Read(u"EditorData.ini"_s)), store);
    }

    // Nothing a killed run left behind stands in the way of the next one.
    const TToolResult next = tool.Run({u"run"_s, id});
    ASSERT_EQ(next.ExitCode, 0) << next.Err.toStdString();
    EXPECT_EQ(next.JsonLines().value(0).value(u"records"_s).toInt(), 30);
    EXPECT_EQ(SavedRows(tool, id), rows + 30);
}

TEST(KillRun, ARuleFileKilledWhileSavedIsTheOldOrTheNewVersion)
{
    TTempHome home;
    TToolProcess tool(home.Path());
    const QString category = tool.RulesCommand({u"mkdir"_s, u"Kill"_s});
    // A big rule, so that each save takes a while.
    QJsonArray fields;
    for (int f = 0; f < 400; ++f)
        fields.append(QJsonObject{{u"NAME"_s, u"F%1"_s.arg(f)},
                                  {u"VALUE"_s, u"{#start#}<td class=\"c%1\">{#@#}{#end#}</td>{#@#}"_s.arg(f)}});
    QJsonObject rule{{u"ANAME"_s, u"big"_s}, {u"MEMO"_s, fields}, {u"MAININFO1"_s, u"version 0"_s}};
    const QString id = PutRule(tool, category, rule);
    ASSERT_FALSE(id.isEmpty());
    rule.insert(u"ID"_s, id);

    std::mt19937 random(28);
    std::uniform_int_distribution<int> moment(0, 400);
    QString stored = u"version 0"_s;
    for (int version = 1; version <= 10; ++version) {
        const int afterMs = moment(random);
        SCOPED_TRACE(afterMs);
        rule.insert(u"MAININFO1"_s, u"version %1"_s.arg(version));
        home.Write(u"put.json"_s, QJsonDocument(rule).toJson());
        // Updating the big rule saves the store; a new rule under the category saves the tree.
        tool.Start({u"rules"_s, u"put"_s, home.File(u"put.json"_s)});
        TToolProcess::WaitUntil([] { return false; }, afterMs);
        tool.Kill();
        tool.Finish();
        tool.Start({u"rules"_s, u"mkdir"_s, u"--parent"_s, category, u"sub %1"_s.arg(version)});
        TToolProcess::WaitUntil([] { return false; }, afterMs);
        tool.Kill();
        tool.Finish();

        const TToolResult check = tool.Run({u"rules"_s, u"check"_s});
        EXPECT_EQ(check.ExitCode, 0) << check.Out.toStdString() << check.Err.toStdString();
        const TToolResult shown = tool.Run({u"rules"_s, u"show"_s, id});
        ASSERT_EQ(shown.ExitCode, 0) << shown.Err.toStdString();
        const QJsonObject back = QJsonDocument::fromJson(shown.Out.toUtf8()).object();
        const QString info = back.value(u"MAININFO1"_s).toString();
        EXPECT_TRUE(info == u"version %1"_s.arg(version) || info == stored) << info.toStdString();
        EXPECT_EQ(back.value(u"MEMO"_s).toArray().size(), 400);
        stored = info;
    }
}
