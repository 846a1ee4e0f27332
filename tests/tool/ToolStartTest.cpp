// garner-tool as two programs: the commands without a page never load the browser engine, and
// those with one reach it through the second program.

#include "TempHome.h"
#include "ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TStarted
{
    int ExitCode = -1;
    QString Err;
    QString Loaded;   // the dynamic loader's account of the libraries it opened
};

// The program run with the loader telling which libraries it opens (on standard error).
TStarted Start(const QString &program, const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LD_DEBUG"_s, u"files"_s);
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        process.kill();
    TStarted started;
    started.ExitCode = process.exitCode();
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
    for (const QString &line : lines)
        (line.contains(u"file="_s) ? started.Loaded : started.Err) += line + u'\n';
    return started;
}

TEST(ToolStartTest, OnlyTheCommandsThatDriveABrowserLoadItsEngine)
{
    TTempHome home;
    const QStringList homeArgs{u"--home"_s, home.Path()};
    const struct
    {
        QStringList Args;
        bool Browser;
    } cases[] = {
        {{u"--help"_s}, false},
        {homeArgs + QStringList{u"rules"_s, u"list"_s}, false},
        {homeArgs + QStringList{u"rules"_s, u"detect"_s, home.File(u"missing.html"_s), u"--raw"_s}, false},
        {{u"script"_s, u"eval"_s, u"Copy({VALUE}, 2, 3)"_s, u"--value"_s, u"abcdef"_s}, false},
        {homeArgs + QStringList{u"results"_s, u"--help"_s}, false},
        {{u"run"_s, u"--help"_s}, true},
        {homeArgs + QStringList{u"rules"_s, u"detect"_s, u"http://127.0.0.1:1/none"_s}, true},
        // A saved page is read as a run would read it: in the browser.
        {homeArgs + QStringList{u"rules"_s, u"detect"_s, home.File(u"missing.html"_s)}, true},
    };
    for (const auto &c : cases) {
        const TStarted started = Start(ToolPath(), c.Args);
        EXPECT_EQ(started.Loaded.contains(u"libQt6WebEngineCore"_s), c.Browser)
            << c.Args.join(u' ').toStdString() << "\n" << started.Err.toStdString();
    }
}

TEST(ToolStartTest, ABrowserCommandWithoutItsProgramSaysWhatIsMissing)
{
    TTempHome home;
    const QString alone = home.File(u"garner-tool"_s);
    ASSERT_TRUE(QFile::copy(ToolPath(), alone));
    QProcess process;
    process.start(alone, {u"--home"_s, home.Path(), u"run"_s, u"--category"_s, u"新闻"_s});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(u"cannot start "_s + home.File(u"garner-tool-browser"_s))) << err.toStdString();

    // Beside it (here a link to it), the same command line reaches the browser's program,
    // which reads it: an unknown category is a wrong command line.
    const QString browserPart = QDir(QFileInfo(ToolPath()).path()).filePath(u"garner-tool-browser"_s);
    ASSERT_TRUE(QFile::link(browserPart, home.File(u"garner-tool-browser"_s)));
    process.start(alone, {u"--home"_s, home.Path(), u"run"_s, u"--category"_s, u"新闻"_s});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2) << process.readAllStandardError().toStdString();
}

} // namespace
