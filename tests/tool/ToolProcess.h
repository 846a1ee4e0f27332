#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// garner-tool run as a child process while this process keeps serving its test site: the
// event loop turns the whole time the child runs.
struct TToolResult
{
    int ExitCode = -1;
    bool Crashed = false;
    QString Out;
    QString Err;

    // Standard output's lines that are JSON objects.
    QList<QJsonObject> JsonLines() const;
};

class TToolProcess
{
public:
    explicit TToolProcess(const QString &home);

    // "COMMAND --home HOME args..." instead of "--home HOME COMMAND args...".
    bool HomeAfterCommand = false;

    // Extra environment for the child (GARNER_RUN_INTERVAL_SCALE ...).
    void SetEnv(const QString &name, const QString &value) { FEnv.insert(name, value); }
    // A command that runs garner-tool, given as its last arguments (empty: run it directly).
    void SetWrapper(const QStringList &wrapper) { FWrapper = wrapper; }

    // Runs garner-tool --home HOME args... and waits for its end (at most timeoutMs).
    TToolResult Run(const QStringList &args, int timeoutMs = 240000);

    // Starts it and returns at once; then WaitUntil, Signal and Finish.
    void Start(const QStringList &args);
    // Processes events until condition() holds or timeoutMs pass; answers condition().
    static bool WaitUntil(const std::function<bool()> &condition, int timeoutMs);
    void Terminate() { FProcess.terminate(); }
    void Signal(int signal);
    qint64 Pid() const { return FProcess.processId(); }
    // SIGKILL: the process gets no chance to save or clean up.
    void Kill() { FProcess.kill(); }
    TToolResult Finish(int timeoutMs = 60000);

    // The id printed by a rules command (mkdir, put), or empty when it failed.
    QString RulesCommand(const QStringList &args, const QByteArray &input = {});

private:
    QString FHome;
    QProcessEnvironment FEnv;
    QStringList FWrapper;
    QProcess FProcess;
};

// A rule from its JSON (the form "garner-tool rules show" prints), put under the category;
// answers its id.
QString PutRule(TToolProcess &tool, const QString &category, const QJsonObject &rule);

// The path of the garner-tool built with these tests.
QString ToolPath();
