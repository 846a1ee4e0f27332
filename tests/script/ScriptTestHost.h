#pragma once

#include "ScriptError.h"
#include "ScriptHostNames.h"
#include "ScriptRunner.h"

#include "QtPrinters.h"

#include <QStringList>

// A window's host for tests: ShowMessage and AddLog lines are collected, waits are counted
// instead of slept, and unknown names can be answered from a table.
class TTestHost : public TBaseScriptHost
{
public:
    QStringList Lines;
    int WaitSteps = 0;

    bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override
    {
        if (name.compare(u"ShowMessage", Qt::CaseInsensitive) == 0) {
            Lines << args.value(0).ToStr();
            return true;
        }
        if (name.compare(u"HostAnswer", Qt::CaseInsensitive) == 0) {
            result = TValue(QStringLiteral("answered:") + QString::number(args.size()));
            return true;
        }
        return TBaseScriptHost::GetValue(name, args, result);
    }

protected:
    void WriteLog(const QString &text) override { Lines << QStringLiteral("log:") + text; }
    void WaitStep(int milliseconds) override
    {
        Q_UNUSED(milliseconds);
        ++WaitSteps;
    }
};

// Compiles a unit and runs its Main; the ShowMessage lines joined by '|', or the error as
// "line:column: message".
inline QString RunUnit(const QString &unit, TTestHost *useHost = nullptr)
{
    TTestHost ownHost;
    TTestHost &host = useHost ? *useHost : ownHost;
    TScriptRunner runner(&host);
    host.SetRunner(&runner);
    QString failure;
    runner.OnCallFailed = [&](const QString &, const TScriptError &error) { failure = error.Text(); };
    try {
        runner.RunPasCode(unit);
    } catch (const TScriptError &error) {
        return error.Text();
    }
    if (!failure.isEmpty()) return failure;
    return host.Lines.join(u'|');
}
