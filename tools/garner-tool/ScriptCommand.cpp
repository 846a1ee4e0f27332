// garner-tool script: runs a unit's Main, or a value-processing expression wrapped and run
// exactly as a rule's field runs it, so that users can try an expression before using it.

#include "ScriptHostNames.h"
#include "ScriptRunner.h"
#include "ScriptValueProcessing.h"
#include "TextCodec.h"
#include "ToolCommand.h"

#include <QFile>
#include <optional>

using namespace Qt::StringLiterals;

QString ScriptUsage();

namespace {

// ShowMessage and AddLog print their text as lines; ResultValue is printed by the command.
class TToolHost final : public TBaseScriptHost
{
public:
    bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override
    {
        if (name.compare(u"ShowMessage", Qt::CaseInsensitive) == 0) {
            ToolOut(args.isEmpty() ? QString() : args[0].ToStr());
            return true;
        }
        return TBaseScriptHost::GetValue(name, args, result);
    }

protected:
    void WriteLog(const QString &text) override { ToolOut(text); }
};

struct TPlace
{
    int Line;
    int Column;
};

// Positions in a wrapped expression are given in the user's expression, not in the unit
// around it: the expression starts on line 5 after "  ResultValue := ".
TPlace ExpressionPlace(const QString &expression, int line, int column)
{
    constexpr int FirstLine = 5;
    const int prefix = int(QStringLiteral("  ResultValue := ").size());
    const QStringList lines = expression.split(u'\n');
    const int last = int(lines.size());
    if (line < FirstLine) return {1, 1};
    if (line - FirstLine + 1 > last) return {last, int(lines.last().size()) + (last == 1 ? 1 : 1)};
    const int exprLine = line - FirstLine + 1;
    return {exprLine, exprLine == 1 ? std::max(1, column - prefix) : column};
}

int Run(TScriptRunner &runner, TToolHost &host, const QString &unit, const QString &where,
        const std::function<TPlace(int, int)> &place, bool printResult)
{
    std::optional<TScriptError> failure;
    runner.OnCallFailed = [&](const QString &, const TScriptError &error) { failure = error; };
    try {
        if (!printResult && !runner.Interpreter().HasRoutine(u"main")) {
            runner.Interpreter().Compile(unit);
            if (!runner.Interpreter().HasRoutine(u"main")) {
                ToolErr(where + u":1:1: no procedure 'Main'"_s);
                return 1;
            }
            runner.CallPasFunction(u"main"_s);
        } else {
            runner.RunPasCode(unit);
        }
    } catch (const TScriptError &error) {
        failure = error;
    }
    if (failure) {
        const TPlace at = place(failure->Line(), failure->Column());
        ToolErr(where + u':' + QString::number(at.Line) + u':' + QString::number(at.Column) + u": "_s + failure->Message());
        return 1;
    }
    if (host.FResultAssigned) ToolOut(host.FRunPas_Pro_Result);
    return 0;
}

int Usage()
{
    ToolErr(ScriptUsage().trimmed());
    return 2;
}

} // namespace

QString ScriptUsage()
{
    return u"usage: garner-tool script run FILE [--timeout SECONDS]\n"
           "       garner-tool script eval EXPRESSION [--value VALUE] [--timeout SECONDS]\n"_s;
}

int ScriptCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    QString value;
    double timeout = TScriptInterpreter::DefaultTimeoutSeconds;
    for (qsizetype i = 0; i < args.size();) {
        if ((args[i] == u"--value" || args[i] == u"--timeout") && i + 1 < args.size()) {
            if (args[i] == u"--value") value = args[i + 1];
            else timeout = args[i + 1].toDouble();
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.size() != 2) return Usage();
    TToolHost host;
    TScriptRunner runner(&host);
    host.SetRunner(&runner);
    runner.Interpreter().SetTimeoutSeconds(timeout);
    // The runner calls "done" when it goes; by then the result has been printed.
    if (args[0] == u"run") {
        QFile file(args[1]);
        if (!file.open(QIODevice::ReadOnly)) {
            ToolErr(args[1] + u": cannot open: "_s + file.errorString());
            return 1;
        }
        const QString unit = DecodeText(file.readAll()).Text;
        return Run(runner, host, unit, args[1], [](int line, int column) { return TPlace{line, column}; }, false);
    }
    if (args[0] == u"eval") {
        const QString expression = args[1];
        QString substituted = expression;
        substituted.replace(u"{VALUE}"_s, QuoteScriptString(value), Qt::CaseInsensitive);
        const bool whole = TScriptRunner::IsPasUnit(substituted);
        const QString unit = WrapValueExpression(expression, value);
        host.ClearResult();
        return Run(runner, host, unit, u"eval"_s,
                   [&](int line, int column) { return whole ? TPlace{line, column} : ExpressionPlace(substituted, line, column); },
                   true);
    }
    return Usage();
}
