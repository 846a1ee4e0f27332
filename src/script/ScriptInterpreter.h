#pragma once

#include "ScriptError.h"
#include "ScriptValue.h"

#include <QList>
#include <QString>
#include <atomic>
#include <memory>

class TExec;
class TScriptHost;
struct TScriptProgram;

// One interpreter: a compiled unit and its running state. Used on the main thread only; it
// may be entered again while it runs (a host function that processes window messages can
// start another script on it), so a program stays alive while any call into it runs.
class TScriptInterpreter
{
public:
    TScriptInterpreter();
    ~TScriptInterpreter();
    TScriptInterpreter(const TScriptInterpreter &) = delete;
    TScriptInterpreter &operator=(const TScriptInterpreter &) = delete;

    void SetHost(TScriptHost *host);
    TScriptHost *Host() const;

    // Compiles a unit (throws TScriptError with line and column), sets its variables and
    // runs its initialization part.
    void Compile(const QString &source);
    bool IsCompiled() const { return FProgram != nullptr; }
    bool HasRoutine(QStringView name) const;
    // Calls a routine of the compiled unit; throws TScriptError.
    TValue Call(QStringView name, const QList<TValue> &args = {});

    // Limits: a script that runs longer than the time-out, or whose cancel flag is set,
    // stops with an error; so does recursion deeper than the depth limit. A time-out that is
    // not a positive number means no limit.
    void SetTimeoutSeconds(double seconds);
    double TimeoutSeconds() const;
    void SetMaxDepth(int depth);
    // May be set from any thread (the run window's stop button); cleared when a call starts.
    void RequestCancel() { FCancel.store(true, std::memory_order_relaxed); }
    // While a script runs: throws its time-out or cancel error when it is past its time or
    // stopped. Every host function that waits calls it at each step of its wait.
    void CheckLimits();
    bool IsRunning() const;

    static constexpr double DefaultTimeoutSeconds = 60.0;

private:
    TValue Enter(const std::shared_ptr<TScriptProgram> &program, void *routine, const QList<TValue> &args);

    std::unique_ptr<TExec> FExec;
    std::shared_ptr<TScriptProgram> FProgram;
    std::shared_ptr<std::vector<TValue>> FGlobalsShared;
    std::atomic<bool> FCancel{false};
};
