/*
 * Carries out the script command. It reads the arguments into a job and builds the text to
 * compile: a file's text for run, or the expression wrapped with its value for eval. A runner then
 * compiles that text over a host that prints to out, and calls main. Failures from compiling,
 * calling or the runner's callback are printed to err, mapped back into the user's expression when
 * eval was given a bare expression. Failures reported while the runner is destroyed are collected
 * separately and printed after it.
 */
#include "ScriptTool.h"

#include "SafeFile.h"
#include "ScriptHostNames.h"
#include "ScriptRunner.h"
#include "ScriptValueProcessing.h"
#include "TextCodec.h"

#include <QTextStream>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// ShowMessage and AddLog print their text as lines; ResultValue is printed by the command.
class TToolHost final : public TBaseScriptHost
{
public:
    explicit TToolHost(QTextStream &out) : FOut(out) {}

    // Only ShowMessage is caught here, in any letter case: it prints its first argument, or an
    // empty line when called without one, and leaves result untouched. Every other name goes to
    // the base host.
    bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override
    {
        if (name.compare(u"ShowMessage", Qt::CaseInsensitive) == 0) {
            PrintLine(args.isEmpty() ? QString() : args[0].ToStr());
            return true;
        }
        return TBaseScriptHost::GetValue(name, args, result);
    }

    // Flushed after every line, so each line is written out as the script produces it rather than
    // held in the stream's buffer.
    void PrintLine(const QString &line)
    {
        FOut << line << '\n';
        FOut.flush();
    }

protected:
    // Log text is printed as a line of its own, the same way ShowMessage's text is.
    void WriteLog(const QString &text) override { PrintLine(text); }

private:
    QTextStream &FOut;
};

// A 1-based line and column as printed in a failure.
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
    if (line - FirstLine + 1 > last) return {last, int(lines.last().size()) + 1};
    const int exprLine = line - FirstLine + 1;
    // Only the first line carries the prefix, and a column that falls inside the prefix is clamped
    // to 1.
    return {exprLine, exprLine == 1 ? std::max(1, column - prefix) : column};
}

// What the command line asks for.
struct TScriptJob
{
    QString Mode;   // "run" or "eval"
    QString Subject;   // the file or the expression
    // The text put in for {VALUE}; only eval mode reads it.
    QString Value;
    double TimeoutSeconds = TScriptInterpreter::DefaultTimeoutSeconds;
};

// A time-out that is not a positive number would silently remove the limit.
std::optional<double> ParseTimeout(const QString &text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // NaN, infinities, zero and negatives are refused, so "0", "-5" and "nan" all give nullopt
    // while "0.5" passes.
    if (!ok || !std::isfinite(seconds) || seconds <= 0) return std::nullopt;
    return seconds;
}

int Usage(QTextStream &err)
{
    err << ScriptToolUsage();
    // Status 2 marks a wrong command line, as the --timeout check also does.
    return 2;
}

// The failure of a call, with the place as the user sees it.
void PrintFailure(QTextStream &err, const QString &where, const TScriptError &error,
                  const std::function<TPlace(int, int)> &place)
{
    // The mapper turns the interpreter's position into the user's, giving for example "eval:1:3:
    // message" for a failure in a bare expression.
    const TPlace at = place(error.Line(), error.Column());
    err << where << ':' << at.Line << ':' << at.Column << ": " << error.Message() << '\n';
}

} // namespace

int RunScriptTool(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    TScriptJob job;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // A flag takes the next argument only when there is one; a trailing --value or --timeout
        // is kept as a positional argument instead. A repeated flag keeps its last value.
        if ((arg == u"--value" || arg == u"--timeout") && i + 1 < arguments.size()) {
            const QString &next = arguments[++i];
            if (arg == u"--value") {
                job.Value = next;
                continue;
            }
            const std::optional<double> timeout = ParseTimeout(next);
            // A bad time-out ends the command at once with status 2, before the mode is even
            // checked.
            if (!timeout) {
                err << "garner-tool script: --timeout needs a positive number of seconds, not '" << next << "'\n";
                return 2;
            }
            job.TimeoutSeconds = *timeout;
        } else {
            positional << arg;
        }
    }
    // Exactly a mode and a subject must remain, with flags placed anywhere among them; --value is
    // accepted with run, though only eval reads it.
    if (positional.size() != 2 || (positional[0] != u"run" && positional[0] != u"eval")) return Usage(err);
    job.Mode = positional[0];
    job.Subject = positional[1];

    QString unit;
    QString where;
    // Positions pass through unchanged unless eval wraps a bare expression.
    std::function<TPlace(int, int)> place = [](int line, int column) { return TPlace{line, column}; };
    if (job.Mode == u"run") {
        try {
            // A file that cannot be read is reported with its path and reason and gives status 1,
            // before anything is compiled.
            unit = DecodeFileText(ReadWholeFile(job.Subject));
        } catch (const TFileError &error) {
            err << error.Path() << ": cannot read: " << error.Reason() << '\n';
            return 1;
        }
        where = job.Subject;
    } else {
        // The expression with {VALUE} replaced, in any case, by the quoted value serves only to
        // judge whether the text is a whole unit and to map positions. The unit itself is built
        // from the original expression and value by WrapValueExpression.
        QString substituted = job.Subject;
        substituted.replace(u"{VALUE}"_s, QuoteScriptString(job.Value), Qt::CaseInsensitive);
        unit = WrapValueExpression(job.Subject, job.Value);
        where = u"eval"_s;
        // A full unit is compiled as written, so its positions already match the user's text; only
        // a bare expression gets the mapper.
        if (!TScriptRunner::IsPasUnit(substituted))
            place = [substituted](int line, int column) { return ExpressionPlace(substituted, line, column); };
    }

    // The host and the failure of "done" outlive the runner, which calls "done" as it goes.
    TToolHost host(out);
    std::optional<TScriptError> doneFailure;
    int status = 0;
    {
        TScriptRunner runner(&host);
        host.SetRunner(&runner);
        runner.Interpreter().SetTimeoutSeconds(job.TimeoutSeconds);
        std::optional<TScriptError> failure;
        // Failures reported through OnCallFailed land in the same slot a thrown script error
        // fills; when both happen, the thrown one is set later and is the one printed.
        runner.OnCallFailed = [&failure](const QString &, const TScriptError &error) { failure = error; };
        try {
            runner.Interpreter().Compile(unit);
            // Run mode needs a routine to call and fails with a message placed at 1:1; eval calls
            // main without this check.
            if (job.Mode == u"run" && !runner.Interpreter().HasRoutine(u"main")) {
                err << where << ":1:1: no procedure 'Main'\n";
                status = 1;
            } else {
                runner.CallPasFunction(u"main"_s);
            }
        } catch (const TScriptError &error) {
            failure = error;
        }
        // The result is printed only when nothing failed and the script assigned ResultValue.
        if (failure) {
            PrintFailure(err, where, *failure, place);
            status = 1;
        } else if (status == 0 && host.FResultAssigned) {
            host.PrintLine(host.FRunPas_Pro_Result);
        }
        // Swapped in before the scope ends. The runner reports failures as it is destroyed, and
        // failure, declared after the runner, is destroyed before it, so those failures go to
        // doneFailure instead.
        runner.OnCallFailed = [&doneFailure](const QString &, const TScriptError &error) { doneFailure = error; };
    }
    // Cleared once the runner is gone, so the host keeps no pointer to it.
    host.SetRunner(nullptr);
    // A failure while finishing turns even a successful run into status 1, and is printed after
    // any result.
    if (doneFailure) {
        PrintFailure(err, where, *doneFailure, place);
        status = 1;
    }
    return status;
}

QString ScriptToolUsage()
{
    return QStringLiteral("usage: garner-tool script run FILE [--timeout SECONDS]\n"
                          "       garner-tool script eval EXPRESSION [--value VALUE] [--timeout SECONDS]\n");
}
