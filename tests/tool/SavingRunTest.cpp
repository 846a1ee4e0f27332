// garner-tool run when the records cannot all be saved: a full disk before and during the run,
// a read-only result folder, a second run of the same rule, a damaged data.dat, SIGHUP. Each
// run says what happened in its exit status and its JSON line, and data.dat afterwards holds
// exactly what the line says was saved.
//
// The full and read-only disks are small tmpfs mounted over the program folder's "data" in a
// mount namespace of the tool's own (unshare), so the test needs no privilege of its own.

#include "RunSite.h"
#include "ToolSiteTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// sh -c: mounts a tmpfs of the given size over the data folder with a copy of what it held,
// fills it up or makes it read-only, runs the command after the first three arguments, and
// puts what the tmpfs holds then back into the real folder. 90: the disk could not be made.
const QString SmallDiskScript = uR"(data=$1; size=$2; mode=$3; shift 3
keep=$(mktemp -d) || exit 90
cp -a "$data/." "$keep/" && mount -t tmpfs -o size="$size" garner-small-disk "$data" && cp -a "$keep/." "$data/" || exit 90
case $mode in
full) dd if=/dev/zero of="$data/filler" bs=4096 2>/dev/null ;;
read-only) mount -o remount,ro "$data" || exit 90 ;;
esac
"$@"
status=$?
rm -f "$data/filler" 2>/dev/null
rm -rf "$keep" && mkdir "$keep" && cp -a "$data/." "$keep/" && umount "$data" && rm -rf "$data"/* && cp -a "$keep/." "$data/"
rm -rf "$keep"
exit $status)"_s;

bool SmallDisksAvailable()
{
    QProcess probe;
    probe.start(u"unshare"_s, {u"--map-root-user"_s, u"--mount"_s, u"sh"_s, u"-c"_s,
                               u"d=$(mktemp -d) && mount -t tmpfs -o size=64k t \"$d\" && umount \"$d\" && rmdir \"$d\""_s});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

QByteArray ListPage(const QString &prefix, int count)
{
    QString html = u"<html><head><meta charset=\"utf-8\"></head><body><ul>\n"_s;
    for (int i = 1; i <= count; ++i)
        html += u"<li class=\"rec\"><b>Name of %1%2</b> <i>%1%2</i></li>\n"_s.arg(prefix).arg(i, 5, 10, QChar(u'0'));
    return (html + u"</ul></body></html>"_s).toUtf8();
}

int Rows(const QString &text)
{
    const QRegularExpressionMatch rows = QRegularExpression(u"^rows: (\\d+)\n"_s).match(text);
    return rows.hasMatch() ? rows.captured(1).toInt() : -1;
}

class SavingRunTest : public TToolSiteTest
{
protected:
    void SetUp() override
    {
        Begin(u"Saving"_s, u"0.2"_s);
        Server.Handle(u"/list.html"_s, [this](const THttpRequest &) {
            return THttpReply{"200 OK", "text/html; charset=utf-8", ListPage(u"R"_s, FRecords), {}};
        });
        Id = Put(ListRule(u"saving"_s, Server.Url(u"/list.html"_s).toString(), false, false));
    }

    TToolResult RunRule(const QStringList &extra = {})
    {
        Home.Write(u"run.log"_s, QByteArray());
        return Tool.Run(QStringList{u"run"_s, Id, u"--log"_s, Home.File(u"run.log"_s)} + extra);
    }

    // A run of `records` records that saves them all: data.dat then holds them.
    void SaveRecords(int records)
    {
        FRecords = records;
        const TToolResult result = RunRule();
        ASSERT_EQ(result.ExitCode, 0) << LogText().toStdString();
        ASSERT_EQ(result.JsonLines().value(0).value(u"saved"_s).toInt(), records);
        ASSERT_EQ(SavedRows(), records);
    }

    int SavedRows()
    {
        const TToolResult saved = Tool.Run({u"results"_s, Id});
        return saved.ExitCode == 0 ? Rows(saved.Out) : -1;
    }

    int ExportedRows() const
    {
        return int(QString::fromUtf8(Home.Read(u"out.csv"_s)).remove(u'\r').split(u'\n', Qt::SkipEmptyParts).size()) - 1;
    }

    QString DataFile() const { return Home.File(u"data/"_s + Id + u"/data.dat"_s); }

    QString Id;
    int FRecords = 30;
};

TEST_F(SavingRunTest, RecordsThatCannotAllBeSavedEndTheRunNotSavedWithTheRealCause)
{
    if (!SmallDisksAvailable())
        GTEST_SKIP() << "no mount namespace with tmpfs here (unshare --map-root-user --mount)";
    SaveRecords(30);
    const struct
    {
        const char *Name;
        const char *Mode;
        const char *Size;
        int Records;
        const char16_t *Cause;
    } cases[] = {
        {"disk full before the run", "full", "1m", 40, u"磁盘已满"},
        {"read-only folder", "read-only", "1m", 40, u"磁盘只读"},
        // 30 rows fit; the 3,000 fill the disk while they are written.
        {"disk filling during the run", "mid", "160k", 3000, u"磁盘已满"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FRecords = c.Records;
        Tool.SetWrapper({u"unshare"_s, u"--map-root-user"_s, u"--mount"_s, u"sh"_s, u"-c"_s, SmallDiskScript, u"sh"_s,
                         Home.File(u"data"_s), QString::fromLatin1(c.Size), QString::fromLatin1(c.Mode)});
        const TToolResult result = RunRule({u"--export"_s, Home.File(u"out.csv"_s)});
        Tool.SetWrapper({});
        const QString log = LogText();
        ASSERT_NE(result.ExitCode, 90) << "the small disk could not be made: " << result.Err.toStdString();
        EXPECT_EQ(result.ExitCode, 8) << log.toStdString();
        const QJsonObject line = result.JsonLines().value(0);
        EXPECT_EQ(line.value(u"ended"_s).toString(), u"not-saved"_s);
        EXPECT_EQ(line.value(u"records"_s).toInt(), c.Records);
        const int saved = line.value(u"saved"_s).toInt(-1);
        EXPECT_GE(saved, 0);
        EXPECT_LT(saved, c.Records);
        EXPECT_TRUE(log.contains(QString::fromUtf16(c.Cause))) << log.toStdString();
        EXPECT_FALSE(log.contains(u"正被另一个窗口或程序使用"_s));
        // A failing save is tried a bounded number of times, not at every record.
        EXPECT_LE(log.count(u"秒后重写整个结果表"_s), 3) << log.toStdString();
        // data.dat holds the rows it held and exactly the ones the line calls saved; the export has all.
        EXPECT_EQ(SavedRows(), 30 + saved);
        EXPECT_EQ(line.value(u"export"_s).toString(), Home.File(u"out.csv"_s));
        EXPECT_GE(ExportedRows(), c.Records);
        if (SavedRows() != 30 + saved)
            break;
        // The next case starts from the 30 rows again.
        if (saved > 0)
            SaveRecords(30);
    }
}

TEST_F(SavingRunTest, ASecondRunOfTheRuleIsRefusedBeforeItLoadsAPageOrWaitsForTheFirst)
{
    SaveRecords(30);
    QDir().mkpath(Home.File(u"data/"_s + Id));
    // The lock the first run holds: this process stands for it.
    QLockFile first(Home.File(u"data/"_s + Id + u"/data.dat.lock"_s));
    ASSERT_TRUE(first.tryLock(0));
    const qsizetype requests = Server.Requests().size();

    FRecords = 5;
    const TToolResult refused = RunRule();
    const QString log = LogText();
    EXPECT_EQ(refused.ExitCode, 9) << log.toStdString();
    const QJsonObject line = refused.JsonLines().value(0);
    EXPECT_EQ(line.value(u"ended"_s).toString(), u"locked"_s);
    EXPECT_EQ(line.value(u"records"_s).toInt(), 0);
    EXPECT_TRUE(log.contains(u"进程 %1"_s.arg(QCoreApplication::applicationPid()))) << log.toStdString();
    EXPECT_TRUE(log.contains(u"--wait-lock"_s));
    EXPECT_EQ(Server.Requests().size(), requests) << "a refused run loaded a page";
    EXPECT_EQ(SavedRows(), 30);

    // --wait-lock: the run waits while the first holds the rule, then runs and saves.
    Home.Write(u"run.log"_s, QByteArray());
    Tool.Start({u"run"_s, Id, u"--wait-lock"_s, u"120"_s, u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_TRUE(TToolProcess::WaitUntil([&] { return LogText().contains(u"run: rule"_s); }, 60000));
    EXPECT_FALSE(TToolProcess::WaitUntil([&] { return Server.Requests().size() > requests; }, 1500));
    first.unlock();
    const TToolResult waited = Tool.Finish(120000);
    EXPECT_EQ(waited.ExitCode, 0) << LogText().toStdString();
    EXPECT_EQ(waited.JsonLines().value(0).value(u"saved"_s).toInt(), 5);
    EXPECT_EQ(SavedRows(), 35);
}

TEST_F(SavingRunTest, ADamagedDataFileStopsTheRunUnlessAskedAndItsReadableRowsCanBeSalvaged)
{
    SaveRecords(3000);
    QFile file(DataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();
    const QByteArray damaged = Home.Read(u"data/"_s + Id + u"/data.dat"_s);
    const qsizetype requests = Server.Requests().size();

    const TToolResult stopped = RunRule();
    QString log = LogText();
    EXPECT_EQ(stopped.ExitCode, 1) << log.toStdString();
    EXPECT_EQ(stopped.JsonLines().value(0).value(u"ended"_s).toString(), u"damaged"_s);
    EXPECT_TRUE(log.contains(DataFile())) << log.toStdString();
    EXPECT_TRUE(log.contains(u"garner-tool results --salvage "_s + Id));
    EXPECT_EQ(Server.Requests().size(), requests);
    EXPECT_EQ(Home.Read(u"data/"_s + Id + u"/data.dat"_s), damaged) << "the damaged file was changed";

    const TToolResult salvage = Tool.Run({u"results"_s, u"--salvage"_s, Id});
    ASSERT_EQ(salvage.ExitCode, 0) << salvage.Err.toStdString();
    const QRegularExpressionMatch count = QRegularExpression(u"salvaged (\\d+) rows"_s).match(salvage.Out);
    ASSERT_TRUE(count.hasMatch()) << salvage.Out.toStdString();
    const int salvaged = count.captured(1).toInt();
    EXPECT_GT(salvaged, 0);
    EXPECT_LT(salvaged, 3000);
    EXPECT_EQ(SavedRows(), salvaged);
    const QStringList aside = QDir(Home.File(u"data/"_s + Id)).entryList({u"data.dat.damaged-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
    EXPECT_EQ(Home.Read(u"data/"_s + Id + u"/"_s + aside[0]), damaged);
    EXPECT_TRUE(salvage.Out.contains(aside[0]));

    // Asked to go on: the damaged file is kept aside, named in the line and the log, and the run starts empty.
    Home.Write(u"data/"_s + Id + u"/data.dat"_s, "not a result file at all");
    FRecords = 7;
    const TToolResult empty = RunRule({u"--on-damaged"_s, u"start-empty"_s});
    log = LogText();
    EXPECT_EQ(empty.ExitCode, 0) << log.toStdString();
    const QJsonObject line = empty.JsonLines().value(0);
    const QString keptAs = line.value(u"damaged"_s).toString();
    EXPECT_TRUE(keptAs.startsWith(DataFile() + u".damaged-"_s)) << keptAs.toStdString();
    EXPECT_EQ(QFile(keptAs).size(), 24);
    EXPECT_TRUE(log.contains(QFileInfo(keptAs).fileName()));
    EXPECT_EQ(line.value(u"saved"_s).toInt(), 7);
    EXPECT_EQ(SavedRows(), 7);
}

TEST_F(SavingRunTest, SighupEndsTheRunAsSigtermDoesWithItsRecordsSaved)
{
    QList<QStringList> pages;
    for (int p = 1; p <= 40; ++p)
        pages.append({u"H%1a"_s.arg(p), u"H%1b"_s.arg(p)});
    ServeRunSite(Server, pages);
    const QString id = Put(ListRule(u"hangup"_s, Server.Url(u"/list1.html"_s).toString(), true, false));
    Home.Write(u"run.log"_s, QByteArray());
    Tool.Start({u"run"_s, id, u"--log"_s, Home.File(u"run.log"_s)});
    ASSERT_TRUE(TToolProcess::WaitUntil([&] { return LogText().contains(u"本次共采集到[2]条记录"_s); }, 120000))
        << LogText().toStdString();
    Tool.Signal(SIGHUP);
    const TToolResult stopped = Tool.Finish();
    EXPECT_EQ(stopped.ExitCode, 130) << LogText().toStdString();
    const QJsonObject line = stopped.JsonLines().value(0);
    EXPECT_EQ(line.value(u"ended"_s).toString(), u"stopped"_s);
    const int records = line.value(u"records"_s).toInt();
    EXPECT_GE(records, 2);
    EXPECT_LT(records, 80);
    EXPECT_EQ(line.value(u"saved"_s).toInt(), records);
    const TToolResult saved = Tool.Run({u"results"_s, id});
    EXPECT_EQ(Rows(saved.Out), records);
}

} // namespace
