#pragma once

#include "ScriptInterpreter.h"

#include <QList>
#include <QString>
#include <functional>

class TScriptHost;

// The window's thin layer over its interpreter: recognises a whole unit, runs a unit's Main,
// calls one routine by name, and calls "done" when the window goes.
class TScriptRunner
{
public:
    explicit TScriptRunner(TScriptHost *host = nullptr);
    ~TScriptRunner();
    TScriptRunner(const TScriptRunner &) = delete;
    TScriptRunner &operator=(const TScriptRunner &) = delete;

    // True when the upper-cased text (letters a to z only) has "UNIT MAINU;" starting at one of
    // the positions 1 to 5, and "END." anywhere.
    static bool IsPasUnit(const QString &text);

    // Null when the unit has no such routine; an interpreter error is reported through
    // OnCallFailed (by default a message box "Call to function %s failed: %s") and gives Null.
    TValue CallPasFunction(const QString &name, const QList<TValue> &args = {});
    // Compiles the text (a compile error is thrown as TScriptError) and calls "main".
    void RunPasCode(const QString &text);

    TScriptInterpreter &Interpreter() { return FInterpreter; }

    // Runs before every call into the script (the window makes itself the current automation window).
    std::function<void()> OnBeforeCall;
    // How a failed call is reported; the default shows the message box through the seam.
    std::function<void(const QString &routine, const TScriptError &error)> OnCallFailed;

    // The message of a failed call, as the message box shows it.
    static QString CallFailedText(const QString &routine, const TScriptError &error);

private:
    TScriptInterpreter FInterpreter;
};
