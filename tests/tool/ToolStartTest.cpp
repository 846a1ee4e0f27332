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

struct TToolRun
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

TToolRun RunProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        process.kill();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The environment of a user who names no program folder.
QProcessEnvironment UserEnvironment(const QString &userHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"GARNER_HOME"_s);
    env.remove(u"XDG_DATA_HOME"_s);
    env.insert(u"HOME"_s, userHome);
    return env;
}

// The program run with the loader telling which libraries it opens (on standard error).
TStarted Start(const QString &program, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LD_DEBUG"_s, u"files"_s);
    const TToolRun run = RunProgram(program, args, env);
    TStarted started;
    started.ExitCode = run.ExitCode;
    for (const QString &line : run.Err.split(u'\n'))
        (line.contains(u"file="_s) ? started.Loaded : started.Err) += line + u'\n';
    return started;
}

} // namespace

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

// A fake installed tree: the package's marker beside the program makes it an installed copy,
// which keeps the rules in the user's data folder even where it could write its own folder
// (as the superuser can); a copy without the marker outside /usr keeps them beside itself.
TEST(ToolStartTest, AnInstalledCopyNeverWritesItsOwnFolder)
{
    TTempHome root;
    const QString installed = root.File(u"usr/lib/garner"_s);
    const QString unpacked = root.File(u"opt/garner"_s);
    ASSERT_TRUE(QDir().mkpath(installed) && QDir().mkpath(unpacked) && QDir().mkpath(root.File(u"home"_s)));
    ASSERT_TRUE(QFile::copy(ToolPath(), installed + u"/garner-tool"_s));
    ASSERT_TRUE(QFile::copy(ToolPath(), unpacked + u"/garner-tool"_s));
    root.Write(u"usr/lib/garner/garner-installed"_s, "installed by the package");
    const QProcessEnvironment env = UserEnvironment(root.File(u"home"_s));

    const TToolRun made = RunProgram(installed + u"/garner-tool"_s, {u"rules"_s, u"mkdir"_s, u"新闻"_s}, env);
    ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(root.File(u"home/.local/share/garner/MainData.ini"_s)));
    EXPECT_EQ(QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{u"garner-installed"_s, u"garner-tool"_s}));

    const TToolRun beside = RunProgram(unpacked + u"/garner-tool"_s, {u"rules"_s, u"mkdir"_s, u"新闻"_s}, env);
    ASSERT_EQ(beside.ExitCode, 0) << beside.Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(unpacked + u"/MainData.ini"_s));
}

TEST(ToolStartTest, AnEmptyProgramFolderAndOneThatCannotBeMadeAreSaid)
{
    TTempHome home;
    const QStringList homeArgs{u"--home"_s, home.Path()};
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    const TToolRun list = RunProgram(ToolPath(), homeArgs + QStringList{u"rules"_s, u"list"_s}, env);
    EXPECT_EQ(list.ExitCode, 0);
    EXPECT_EQ(list.Out, QString()) << "the listing stays empty for a script that reads it";
    EXPECT_TRUE(list.Err.contains(u"holds no rules yet; \"garner-tool rules demo\" adds the category 示例"_s))
        << list.Err.toStdString();

    const QStringList runDemo = homeArgs + QStringList{u"run"_s, u"--category"_s, u"示例"_s};
    const TToolRun none = RunProgram(ToolPath(), runDemo, env);
    EXPECT_EQ(none.ExitCode, 2);
    EXPECT_TRUE(none.Err.contains(u"no category is named 示例; the program folder"_s)) << none.Err.toStdString();
    EXPECT_TRUE(none.Err.contains(u"garner-tool rules demo"_s)) << none.Err.toStdString();
    ASSERT_EQ(RunProgram(ToolPath(), homeArgs + QStringList{u"rules"_s, u"mkdir"_s, u"新闻"_s}, env).ExitCode, 0);
    ASSERT_EQ(RunProgram(ToolPath(), homeArgs + QStringList{u"rules"_s, u"mkdir"_s, u"天气"_s}, env).ExitCode, 0);
    const TToolRun other = RunProgram(ToolPath(), runDemo, env);
    EXPECT_EQ(other.ExitCode, 2);
    EXPECT_TRUE(other.Err.contains(u"no category is named 示例; the categories are: 新闻, 天气"_s)) << other.Err.toStdString();

    // A folder under a file cannot be made, whoever runs the program.
    home.Write(u"plain.txt"_s, "x");
    const QString unmade = home.File(u"plain.txt/garner"_s);
    for (const QStringList &args : {QStringList{u"rules"_s, u"list"_s}, QStringList{u"run"_s, u"--category"_s, u"示例"_s},
                                    QStringList{u"results"_s, u"12345678901234567890"_s},
                                    QStringList{u"rules"_s, u"test"_s, u"12345678901234567890"_s}}) {
        const TToolRun refused = RunProgram(ToolPath(), QStringList{u"--home"_s, unmade} + args, env);
        EXPECT_EQ(refused.ExitCode, 1) << args.join(u' ').toStdString() << refused.Err.toStdString();
        EXPECT_TRUE(refused.Err.contains(u"the program folder "_s + unmade + u" cannot be made"_s))
            << args.join(u' ').toStdString() << refused.Err.toStdString();
    }
}
