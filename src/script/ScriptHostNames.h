#pragma once

#include "ScriptHost.h"

class TScriptRunner;

// Argument i of a host name as text; a missing one is the script error every host name gives.
QString HostArg(const QList<TValue> &args, int i, const QString &name);

// Phone-number split shared by IsMobilePhone and IsTelPhone: the items of the text that are
// (or are not) mobile numbers, joined by ";".
QString IsMobilePhone(const QString &text);
QString IsTelPhone(const QString &text);
// GetDeliPri / GetDeliBack that answer empty when the delimiter does not occur.
QString GetDeliPriEx(const QString &text, const QString &delimiter);
QString GetDeliBackEx(const QString &text, const QString &delimiter);

// The names every window that owns an interpreter answers: MainWindow, Editor, ODS, Call,
// UseUnit, GetDeliPri(Ex), GetDeliBack(Ex), WaintForTime, AddLog, IsMobilePhone, IsTelPhone,
// and the assignment to ResultValue. A window derives from it, answers its own names in
// GetValue and asks this class first.
class TBaseScriptHost : public TScriptHost
{
public:
    explicit TBaseScriptHost(TScriptRunner *runner = nullptr) : FRunner(runner) {}
    void SetRunner(TScriptRunner *runner) { FRunner = runner; }

    bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override;
    bool SetValue(const QString &name, const TValue &value) override;

    // The window's script result (FRunPas_Pro_Result) and whether a script assigned it.
    QString FRunPas_Pro_Result;
    bool FResultAssigned = false;
    void ClearResult()
    {
        FRunPas_Pro_Result.clear();
        FResultAssigned = false;
    }

protected:
    // AddLog: the run window writes its log; other windows do nothing.
    virtual void WriteLog(const QString &text) { Q_UNUSED(text); }
    // WaintForTime's step: by default sleeps and lets window messages run.
    virtual void WaitStep(int milliseconds);
    // The class name MainWindow's object reports.
    virtual QString WindowClassName() const { return QStringLiteral("TForm"); }

    TScriptRunner *FRunner;
};
