/*
 * Wraps one interpreter for a window: RunPasCode compiles a unit and calls its "main" through
 * CallPasFunction, which runs OnBeforeCall first and turns a script error into a report instead of
 * letting it escape; the destructor calls "done".
 */
#include "ScriptRunner.h"

#include "DelphiFormat.h"
#include "MessageSeam.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

TScriptRunner::TScriptRunner(TScriptHost *host)
{
    FInterpreter.SetHost(host);
}

TScriptRunner::~TScriptRunner()
{
    // "done" runs only on a compiled unit that is not in the middle of a call, so the interpreter
    // is not entered again while it runs.
    if (FInterpreter.IsCompiled() && !FInterpreter.IsRunning()) CallPasFunction(u"done"_s);
}

bool TScriptRunner::IsPasUnit(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper)
        if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(char16_t(c.unicode() - 32));
    // Index 0 to 4 covers positions 1 to 5; "  unit MainU;" with two leading blanks is found at 2.
    const qsizetype at = upper.indexOf(u"UNIT MAINU;");
    return at >= 0 && at <= 4 && upper.contains(u"END.");
}

QString TScriptRunner::CallFailedText(const QString &routine, const TScriptError &error)
{
    return DelphiFormat(u"Call to function %s failed: %s"_s, {QVariant(routine), QVariant(error.Text())});
}

TValue TScriptRunner::CallPasFunction(const QString &name, const QList<TValue> &args)
{
    if (!FInterpreter.HasRoutine(name)) return TValue();
    if (OnBeforeCall) OnBeforeCall();
    try {
        return FInterpreter.Call(name, args);
    } catch (const TScriptError &error) {
        if (OnCallFailed) OnCallFailed(name, error);
        else ShowMessageThroughSeam(TMsgKind::Info, QCoreApplication::applicationName(), CallFailedText(name, error));
    }
    return TValue();
}

void TScriptRunner::RunPasCode(const QString &text)
{
    if (OnBeforeCall) OnBeforeCall();
    FInterpreter.Compile(text);
    CallPasFunction(u"main"_s);
}
