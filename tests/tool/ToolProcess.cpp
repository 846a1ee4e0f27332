/*
 * Drives garner-tool as a child process. Start builds the command line, placing --home before or
 * after the command word, with an optional wrapper program in front. Finish waits while turning
 * this process's event loop, so an in-process test server keeps answering, then collects the exit
 * status and both output streams. Run is Start followed by Finish. RulesCommand feeds standard
 * input to a rules command and keeps only the trimmed output of a successful run; PutRule uses it
 * to store a rule under a category.
 */
#include "ToolProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QThread>

#include <csignal>

using namespace Qt::StringLiterals;

QString ToolPath()
{
    return QStringLiteral(GARNER_TOOL_PATH);
}

QList<QJsonObject> TToolResult::JsonLines() const
{
    QList<QJsonObject> lines;
    // Lines that are not JSON objects, such as plain text or arrays, are dropped.
    for (const QString &line : Out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (document.isObject())
            lines.append(document.object());
    }
    return lines;
}

TToolProcess::TToolProcess(const QString &home)
    : FHome(home), FEnv(QProcessEnvironment::systemEnvironment())
{
    // Keeps a run pace from the test runner's own environment away from the child; tests set it
    // only through SetEnv.
    FEnv.remove(u"GARNER_RUN_INTERVAL_SCALE"_s);
}

bool TToolProcess::WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Each pass handles events for up to 50 ms; the condition is asked once more after the loop,
    // so a state reached just at the timeout still counts.
    while (!condition() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return condition();
}

void TToolProcess::Start(const QStringList &args)
{
    FProcess.setProcessEnvironment(FEnv);
    const QStringList home{u"--home"_s, FHome};
    const QStringList tool = QStringList{ToolPath()} +
                             (HomeAfterCommand && !args.isEmpty() ? args.mid(0, 1) + home + args.mid(1) : home + args);
    if (FWrapper.isEmpty())
        FProcess.start(tool.first(), tool.mid(1));
    else
        FProcess.start(FWrapper.first(), FWrapper.mid(1) + tool);
    FProcess.waitForStarted();
}

void TToolProcess::Signal(int signal)
{
    ::kill(pid_t(FProcess.processId()), signal);
}

TToolResult TToolProcess::Finish(int timeoutMs)
{
    // A child still running after timeoutMs is killed, so the result then reports a crash instead
    // of a real exit code.
    if (!WaitUntil([this] { return FProcess.state() == QProcess::NotRunning; }, timeoutMs)) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    TToolResult result;
    result.Crashed = FProcess.exitStatus() == QProcess::CrashExit;
    result.ExitCode = FProcess.exitCode();
    result.Out = QString::fromUtf8(FProcess.readAllStandardOutput());
    result.Err = QString::fromUtf8(FProcess.readAllStandardError());
    return result;
}

TToolResult TToolProcess::Run(const QStringList &args, int timeoutMs)
{
    Start(args);
    return Finish(timeoutMs);
}

QString TToolProcess::RulesCommand(const QStringList &args, const QByteArray &input)
{
    FProcess.setProcessEnvironment(FEnv);
    FProcess.start(ToolPath(), QStringList{u"--home"_s, FHome, u"rules"_s} + args);
    FProcess.waitForStarted();
    FProcess.write(input);
    FProcess.closeWriteChannel();
    const TToolResult result = Finish();
    // Failure gives an empty string, which callers test with isEmpty().
    return result.ExitCode == 0 ? result.Out.trimmed() : QString();
}

QString PutRule(TToolProcess &tool, const QString &category, const QJsonObject &rule)
{
    return tool.RulesCommand({u"put"_s, u"--parent"_s, category, u"-"_s}, QJsonDocument(rule).toJson());
}
