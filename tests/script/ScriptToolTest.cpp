// garner-tool script: files read as the user saved them, the time-out checked, and "done"
// reported and still able to reach the host names.

#include "QtPrinters.h"
#include "ScriptTool.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The exit status and everything written to standard output and standard error by one tool run.
struct TToolRun
{
    int Status;
    QString Out;
    QString Err;
};

// Runs the tool against in-memory streams rather than the process's own.
TToolRun RunTool(const QStringList &args)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int status = RunScriptTool(args, outStream, errStream);
    // The streams buffer, so they are flushed before the strings are copied into the result.
    outStream.flush();
    errStream.flush();
    return {status, out, err};
}

// Each test gets a fresh temporary directory, and Write creates files in it.
class ScriptTool : public testing::Test
{
protected:
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = FDir.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, so a failed open is recorded and the path is still returned.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir FDir;
};

// The same unit saved in two encodings must run alike.
TEST_F(ScriptTool, ReadsAUnitSavedAsUtf8OrGb18030)
{
    const QByteArray body = "\nprocedure Main; begin ShowMessage(IntToStr(Length('";
    const QByteArray tail = "')) + ' ' + Copy('";
    const QByteArray end = "', 2, 1)); end;\nend.\n";
    // "中文" in each encoding.
    const QByteArray utf8 = "\xE4\xB8\xAD\xE6\x96\x87", gb18030 = "\xD6\xD0\xCE\xC4";
    const QString utf8File = Write(u"utf8.pas"_s, "unit MainU;" + body + utf8 + tail + utf8 + end);
    const QString gbFile = Write(u"gb.pas"_s, "unit MainU;" + body + gb18030 + tail + gb18030 + end);
    for (const QString &file : {utf8File, gbFile}) {
        const TToolRun run = RunTool({u"run"_s, file});
        EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
        // Both files give "2 文": Length counts two characters and Copy picks the second. The
        // GB18030 bytes were therefore decoded as characters and not read as UTF-8.
        EXPECT_EQ(run.Out, u"2 文\n"_s) << file.toStdString();
    }
}

// A bad --timeout is a usage error with status 2, and nothing is printed to standard output.
TEST_F(ScriptTool, RejectsATimeoutThatIsNotAPositiveNumber)
{
    // Words, zero, negatives, nan, inf and an empty argument are all refused.
    for (const QString &timeout : {u"abc"_s, u"0"_s, u"-1"_s, u"nan"_s, u"inf"_s, QString()}) {
        const TToolRun run = RunTool({u"eval"_s, u"'x'"_s, u"--timeout"_s, timeout});
        EXPECT_EQ(run.Status, 2) << timeout.toStdString();
        EXPECT_EQ(run.Err, u"garner-tool script: --timeout needs a positive number of seconds, not '"_s + timeout + u"'\n"_s);
        EXPECT_EQ(run.Out, QString());
    }
    const TToolRun limited =
        RunTool({u"eval"_s, u"'x'; while True do ;"_s, u"--timeout"_s, u"0.2"_s});
    // Status 1 marks a script failure, unlike the usage status 2 above.
    EXPECT_EQ(limited.Status, 1);
    EXPECT_TRUE(limited.Err.endsWith(u": script timed out after 0.2 s\n"_s)) << limited.Err.toStdString();
}

// A failing Done turns a successful run into a failure, and Done can still call host names through
// another routine.
TEST_F(ScriptTool, DoneIsReportedAndReachesTheHostNames)
{
    const QString failing = Write(u"failing.pas"_s, "unit MainU;\nprocedure Main; begin ShowMessage('main'); end;\n"
                                                     "procedure Done; begin raise Exception.Create('done failed'); end;\nend.\n");
    const TToolRun failed = RunTool({u"run"_s, failing});
    EXPECT_EQ(failed.Status, 1);
    // Main's output was printed before Done failed.
    EXPECT_EQ(failed.Out, u"main\n"_s);
    EXPECT_EQ(failed.Err, failing + u":3:23: done failed\n"_s);

    // Done reaches Tidy through Call, and Tidy uses AddLog and GetDeliPri.
    const QString calling = Write(u"calling.pas"_s, "unit MainU;\nprocedure Tidy; begin AddLog('tidied ' + GetDeliPri('a@b', '@')); end;\n"
                                                     "procedure Main; begin end;\nprocedure Done; begin Call('Tidy'); end;\nend.\n");
    const TToolRun called = RunTool({u"run"_s, calling});
    EXPECT_EQ(called.Status, 0) << called.Err.toStdString();
    // The AddLog text is written to standard output. GetDeliPri('a@b', '@') gives "a".
    EXPECT_EQ(called.Out, u"tidied a\n"_s);
}

// An eval result is printed unchanged apart from one final line break.
TEST_F(ScriptTool, EvalPrintsAValueWithLineBreaksAsItIs)
{
    const TToolRun run = RunTool({u"eval"_s, u"Trim({VALUE})"_s, u"--value"_s, u" it's\r\nmulti\tline "_s});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    // Trim removed only the outer spaces. The CRLF and tab inside are kept as they are.
    EXPECT_EQ(run.Out, u"it's\r\nmulti\tline\n"_s);
    // A missing file gives status 1 and an error that starts with its path. The reason that
    // follows is not compared.
    const TToolRun missing = RunTool({u"run"_s, FDir.filePath(u"none.pas"_s)});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_TRUE(missing.Err.startsWith(FDir.filePath(u"none.pas"_s) + u": cannot read: "_s)) << missing.Err.toStdString();
}

} // namespace
