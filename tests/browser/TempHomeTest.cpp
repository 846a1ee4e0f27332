#include "BrowserEnvironment.h"
#include "BrowserHarness.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A test's program folder and the browser profile that keeps its cache in it.

namespace {

// Set for the child run of the test below: where it says which folder it used.
constexpr char ReportVariable[] = "GARNER_TEMP_HOME_REPORT";

} // namespace

TEST(TempHome, ClosesTheBrowserProfileBeforeItsFolderGoes)
{
    // A profile made by an earlier test of this run keeps its cache in the run's own folder.
    ReleaseProgramFolder();
    QString folder;
    {
        TTempHome home;
        folder = home.Path();
        TBrowserHarness h;
        ASSERT_EQ(QDir(BrowserProfile()->cachePath()), QDir(home.File(u"cache"_s)))
            << "the profile is made in the test's folder";
        h.Server.Serve(u"/stored.html"_s, "<html><body><script>localStorage.setItem('k', 'v');"
                                          "document.cookie = 'c=1; max-age=3600';</script></body></html>");
        ASSERT_TRUE(h.LoadAndWait(h.Server.Url(u"/stored.html"_s)));
        EXPECT_TRUE(QFileInfo::exists(home.File(u"cache"_s)));
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QString report = qEnvironmentVariable(ReportVariable);
    if (!report.isEmpty()) {
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(folder.toUtf8());
    }
}

// The engine writes what its profile keeps when the profile goes, at the latest when the
// program ends; so whether a folder is left behind shows only once the program has ended.
TEST(TempHome, ATestProgramLeavesNoFolderBehind)
{
    if (qEnvironmentVariableIsSet(ReportVariable))
        GTEST_SKIP() << "this is the child run";
    QTemporaryDir scratch;
    const QString report = scratch.filePath(u"folder.txt"_s);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ReportVariable), report);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=TempHome.ClosesTheBrowserProfileBeforeItsFolderGoes"_s});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
    const QString folder = QString::fromUtf8(file.readAll());
    ASSERT_FALSE(folder.isEmpty());
    QStringList left;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        left.append(it.next());
    EXPECT_FALSE(QFileInfo::exists(folder)) << left.join(u'\n').toStdString();
}
