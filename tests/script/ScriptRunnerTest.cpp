// The runner's calling sequence, its limits, value-processing wrapping and the host names.

#include "ScriptTestHost.h"
#include "ScriptValueProcessing.h"

#include "ScriptedMessages.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// IsPasUnit is checked on texts that each differ in one respect. The keyword may be in any case
// and may start as late as the fifth character but not the sixth. The name must be followed
// directly by ';', and "end." must close the text. An expression is never a unit.
TEST(ScriptRunner, RecognisesWholeUnits)
{
    struct
    {
        const char *Text;
        bool Unit;
    } cases[] = {
        {"unit MainU; procedure Main; begin end; end.", true},
        {"    UNIT mainu;\nend.", true},       // starts at position 5
        {"     unit MainU; end.", false},      // position 6
        {"unit MainU;", false},                // no "END."
        {"unit MainU ; end.", false},
        {"Copy({VALUE}, 1, 2)", false},
    };
    // Streaming the text into the failure message lets a failing case name itself.
    for (const auto &c : cases) EXPECT_EQ(TScriptRunner::IsPasUnit(QString::fromUtf8(c.Text)), c.Unit) << c.Text;
}

// CallPasFunction finds a routine whatever the case of its name. A run-time failure does not
// throw: the call gives Null and one text is shown.
TEST(ScriptRunner, CallFailureIsShownAndGivesNull)
{
    // Collects the failure texts shown during the test, which the assertions below count.
    TScriptedMessages messages;
    TTestHost host;
    TScriptRunner runner(&host);
    // The unit has no Main. It is only compiled on the interpreter, and its function is then
    // called by name.
    runner.Interpreter().Compile(u"unit MainU;\nfunction Half(n: Integer): Integer;\nbegin\n  Result := 10 div n;\nend;\nend."_s);
    // The lower-case name still reaches Half, and 10 div 4 gives 2.
    EXPECT_EQ(runner.CallPasFunction(u"half"_s, {TValue(qint64(4))}).ToInt(), 2);
    // With n = 0 the div fails at run time, and the call returns Null instead of throwing.
    EXPECT_TRUE(runner.CallPasFunction(u"Half"_s, {TValue(qint64(0))}).IsNull());
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(messages.Texts().at(0), u"Call to function Half failed: 4:16: Division by zero"_s);
    // A routine the unit does not have: Null, and nothing is shown.
    EXPECT_TRUE(runner.CallPasFunction(u"Missing"_s).IsNull());
    EXPECT_EQ(messages.Texts().size(), 1);
}

// A compile error is thrown to the caller of RunPasCode as a TScriptError rather than shown, and
// no statement of the unit runs.
TEST(ScriptRunner, CompileErrorReachesTheCallerAndNothingRuns)
{
    TScriptedMessages messages;
    TTestHost host;
    TScriptRunner runner(&host);
    try {
        runner.RunPasCode(u"unit MainU;\nprocedure Main;\nbegin\n  ShowMessage('x')\n  ShowMessage('y');\nend;\nend."_s);
        FAIL() << "no compile error";
    } catch (const TScriptError &error) {
        EXPECT_EQ(error.Text(), u"5:3: ';' expected near 'ShowMessage'"_s);
    }
    // Not even the first ShowMessage ran, because the whole unit is compiled before Main is
    // called.
    EXPECT_TRUE(host.Lines.isEmpty());
    EXPECT_TRUE(messages.Texts().isEmpty());
}

// Destroying the runner calls the unit's Done, after the Main that RunPasCode ran.
TEST(ScriptRunner, CallsDoneWhenDestroyed)
{
    TTestHost host;
    {
        // The inner scope destroys the runner before the lines are checked, so Done has already
        // run.
        TScriptRunner runner(&host);
        runner.RunPasCode(u"unit MainU;\nprocedure Main; begin ShowMessage('main'); end;\nprocedure Done; begin ShowMessage('done'); end;\nend."_s);
    }
    EXPECT_EQ(host.Lines, QStringList({u"main"_s, u"done"_s}));
}

// A time-out ends a loop that never returns, is reported like any failed call, and leaves the
// interpreter usable.
TEST(ScriptRunner, EndlessLoopTimesOut)
{
    TScriptedMessages messages;
    TTestHost host;
    TScriptRunner runner(&host);
    runner.Interpreter().SetTimeoutSeconds(0.2);
    // Each turn of the loop wraps Inc in try/except. The shown failure proves the except part does
    // not swallow the time-out.
    runner.RunPasCode(u"unit MainU;\nprocedure Main;\nvar i: Integer;\nbegin\n  i := 0;\n  while True do\n    try Inc(i); except end;\nend;\nend."_s);
    ASSERT_EQ(messages.Texts().size(), 1);
    // The runner calls Main as "main", and the message repeats that name.
    EXPECT_TRUE(messages.Texts().at(0).startsWith(u"Call to function main failed: "_s));
    // Only the end is compared, because the position before it depends on where the loop was
    // stopped.
    EXPECT_TRUE(messages.Texts().at(0).endsWith(u": script timed out after 0.2 s"_s)) << messages.Texts().at(0).toStdString();
    // The interpreter is usable again afterwards.
    runner.RunPasCode(u"unit MainU;\nprocedure Main; begin ShowMessage('again'); end;\nend."_s);
    // Only "again" is collected, since the timed-out Main never called ShowMessage.
    EXPECT_EQ(host.Lines, QStringList({u"again"_s}));
}

// A host whose function sets the cancel flag, as the run window's stop button does while a
// script waits.
class TCancellingHost final : public TTestHost
{
public:
    // The test sets this to the runner's interpreter before the script runs. PressStop uses it.
    TScriptInterpreter *Interpreter = nullptr;
    // PressStop is answered here. Every other name goes to TTestHost, so ShowMessage still works.
    bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override
    {
        if (name == u"PressStop") {
            // Only a request is made here. The script goes on until the interpreter acts on it.
            Interpreter->RequestCancel();
            // True tells the interpreter the name was handled.
            return true;
        }
        return TTestHost::GetValue(name, args, result);
    }
};

// Cancelling from inside a host call ends the running script as a failed call.
TEST(ScriptRunner, HostCanCancelARunningScript)
{
    TCancellingHost host;
    TScriptRunner runner(&host);
    // The interpreter's address exists only once the runner is built, so it is set after
    // construction.
    host.Interpreter = &runner.Interpreter();
    QString failure;
    // The failure is taken through OnCallFailed, and the test checks its text directly.
    runner.OnCallFailed = [&](const QString &, const TScriptError &error) { failure = error.Text(); };
    // The repeat loop never ends by itself, so only the cancel can stop Main.
    runner.RunPasCode(u"unit MainU;\nprocedure Main;\nbegin\n  PressStop;\n  repeat until False;\nend;\nend."_s);
    EXPECT_EQ(failure, u"5:3: script cancelled"_s);
}

// A second RunPasCode started during a host call must not disturb the outer run's globals or
// locals.
TEST(ScriptRunner, ReentrantRunFromInsideAHostCallKeepsTheOuterUnit)
{
    // A window message handled during a wait may start another script on the same interpreter.
    class TReentrantHost final : public TTestHost
    {
    public:
        // The test sets this to the runner that is already running the outer unit.
        TScriptRunner *Runner = nullptr;
        // Nested compiles and runs a second unit with the same name and a global G of its own,
        // while the outer Main is still suspended in this call.
        bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override
        {
            if (name == u"Nested") {
                Runner->RunPasCode(u"unit MainU;\nvar G: string;\nprocedure Main; begin G := 'inner'; ShowMessage(G); end;\nend."_s);
                return true;
            }
            return TTestHost::GetValue(name, args, result);
        }
    } host;
    TScriptRunner runner(&host);
    host.Runner = &runner;
    // The outer Main sets G and the local s, calls Nested, then shows both.
    runner.RunPasCode(u"unit MainU;\nvar G, H: string;\nprocedure Main;\nvar s: string;\nbegin\n  G := 'outer'; s := 'local';\n  Nested;\n"
                      u"  ShowMessage(G + ' ' + s);\nend;\nend."_s);
    // The inner run shows "inner". The outer values then read back unchanged as "outer local".
    EXPECT_EQ(host.Lines, QStringList({u"inner"_s, u"outer local"_s}));
}

// A C++ exception thrown by the host passes through script frames to the caller, and afterwards
// the interpreter can still run code.
TEST(ScriptRunner, HostFailureUnwindsAndLeavesTheInterpreterUsable)
{
    class TThrowingHost final : public TTestHost
    {
    public:
        bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override
        {
            // A std::runtime_error rather than a TScriptError, so it is not a script failure.
            if (name == u"Broken") throw std::runtime_error("host failed");
            return TTestHost::GetValue(name, args, result);
        }
    } host;
    TScriptRunner runner(&host);
    // Deep recurses from 5 down to 0 before calling Broken, so the exception leaves six nested
    // script calls.
    runner.Interpreter().Compile(u"unit MainU;\nfunction Deep(n: Integer): Integer;\nbegin\n  if n = 0 then Broken;\n  Result := Deep(n - 1);\nend;\n"
                                 u"function Twice(s: string): string; begin Result := s + s; end;\nend."_s);
    // Interpreter().Call lets the exception through with its own type.
    EXPECT_THROW(runner.Interpreter().Call(u"Deep"_s, {TValue(qint64(5))}), std::runtime_error);
    // After unwinding, the interpreter no longer counts itself as running.
    EXPECT_FALSE(runner.Interpreter().IsRunning());
    // A fresh call then works normally: "ab" + "ab" gives "abab".
    EXPECT_EQ(runner.Interpreter().Call(u"Twice"_s, {TValue(u"ab"_s)}).ToStr(), u"abab"_s);
}

// WrapValueExpression puts a bare expression into a fixed unit with CRLF line ends, assigning it
// to ResultValue. The placeholder matches in any case. A text that is already a unit only has its
// placeholder replaced.
TEST(ScriptValueProcessing, WrapsExpressionsExactly)
{
    // The value is substituted as a quoted literal: the quote in it's is doubled to 'it''s'.
    EXPECT_EQ(WrapValueExpression(u"Copy({value}, 2, 6)"_s, u"it's"_s),
              u"unit MainU; \r\n  \r\nprocedure Main; \r\nbegin \r\n  ResultValue := Copy('it''s', 2, 6)\r\nend; \r\n  \r\nend. \r\n"_s);
    const QString unit = u"unit MainU;\nprocedure Main; begin ResultValue := {VALUE}; end;\nend."_s;
    // The unit's own line breaks and layout are kept as they are.
    EXPECT_EQ(WrapValueExpression(unit, u"x"_s), u"unit MainU;\nprocedure Main; begin ResultValue := 'x'; end;\nend."_s);
}

// Any value, placed through the placeholder and assigned to ResultValue, must come back unchanged.
TEST(ScriptValueProcessing, AnyValueRoundTripsThroughItsLiteral)
{
    // Line breaks cannot stand inside a quoted part: they are written as character codes.
    EXPECT_EQ(QuoteScriptString(u"a\r\nb"_s), u"'a'#13#10'b'"_s);
    // A quote inside the value is doubled.
    EXPECT_EQ(QuoteScriptString(u"it's"_s), u"'it''s'"_s);
    // A null string becomes an empty literal.
    EXPECT_EQ(QuoteScriptString(QString()), u"''"_s);
    // The values include line breaks and control characters, a NUL and quotes. Some are texts that
    // would change the script if pasted unquoted, and one holds a literal {VALUE} that must not be
    // replaced again.
    const QString values[] = {
        u"line one\r\nline two\r\n"_s, u"\n"_s, u"\r"_s, u"a\tb\t"_s, u"it's"_s, u"''"_s,
        u"'+ShowMessage('x')+'"_s, u"'#13#10'"_s, QString(), u"\x01\x1f\u007f"_s, u"中文\n{VALUE}"_s,
        QString(u"nul:"_s) + QChar(0) + u":end"_s,
    };
    for (const QString &value : values) {
        TTestHost host;
        TScriptRunner runner(&host);
        host.SetRunner(&runner);
        QString failure;
        runner.OnCallFailed = [&](const QString &, const TScriptError &error) { failure = error.Text(); };
        // Wrapping "{VALUE}" alone gives "ResultValue := <literal>".
        runner.RunPasCode(WrapValueExpression(u"{VALUE}"_s, value));
        EXPECT_EQ(failure, QString()) << value.toStdString();
        // Exact equality means every character, including NUL and non-ASCII ones, survived the
        // literal.
        EXPECT_EQ(host.FRunPas_Pro_Result, value);
        // No line was collected, so the ShowMessage text inside a value never ran as code.
        EXPECT_TRUE(host.Lines.isEmpty());
    }
}

// Each expression runs as a field's value processing would, with the host functions available. For
// example, Copy of "abcdefghij" from 2 for 6 gives "bcdefg", and Length of the six UTF-8 bytes
// counts 2 characters.
TEST(ScriptValueProcessing, RunsLikeAFieldsExpression)
{
    struct
    {
        const char *Expression;
        const char *Value;
        const char *Result;
    } cases[] = {
        {"Copy({VALUE}, 2, 6)", "abcdefghij", "bcdefg"},
        {"Trim(GetDeliBack({VALUE}, '@'))", "user @ example.com ", "example.com"},
        {"{VALUE} + '!'", "it's", "it's!"},
        {"IntToStr(Length({VALUE}))", "\xe4\xb8\xad\xe6\x96\x87", "2"},
        {"IsMobilePhone({VALUE})", "Tel: 8613812345678, 010-12345678", "8613812345678"},
    };
    for (const auto &c : cases) {
        TTestHost host;
        TScriptRunner runner(&host);
        host.SetRunner(&runner);
        // Clearing first means FResultAssigned below can only have been set by this run.
        host.ClearResult();
        runner.RunPasCode(WrapValueExpression(QString::fromUtf8(c.Expression), QString::fromUtf8(c.Value)));
        EXPECT_EQ(host.FRunPas_Pro_Result, QString::fromUtf8(c.Result)) << c.Expression;
        // The flag shows the script really assigned ResultValue.
        EXPECT_TRUE(host.FResultAssigned);
    }
}

// IsMobilePhone keeps the items it takes for mobile numbers and IsTelPhone keeps the rest, several
// joined with ';'. Items are split at ',', ';' and spaces. In every case here each item lands in
// exactly one result.
TEST(ScriptHostNames, PhoneSplit)
{
    struct
    {
        const char *Text;
        const char *Mobile;
        const char *Tel;
    } cases[] = {
        {"8613812345678", "8613812345678", ""},                       // "86" kept on the item
        {"+8613812345678", "", "+8613812345678"},                      // "+86" written together: not mobile
        {"+86 13812345678", "13812345678", "+86"},
        {"13812345678\xef\xbc\x9b" "13912345678", "", "13812345678 13912345678"},   // full-width ';' keeps one item
        {"13812345678,010-12345678", "13812345678", "010-12345678"},
        {"  13812345678   ;  13912345678 ", "13812345678;13912345678", ""},
        {"23812345678;1381234567", "", "23812345678;1381234567"},
        {"", "", ""},
    };
    // Both functions are checked on the same text, so together they account for all of it.
    for (const auto &c : cases) {
        EXPECT_EQ(IsMobilePhone(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Mobile)) << c.Text;
        EXPECT_EQ(IsTelPhone(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tel)) << c.Text;
    }
}

// GetDeliPri and GetDeliBack split at the first delimiter and return the whole text when it is
// missing; the Ex forms return empty then. A multi-character delimiter splits at its first
// occurrence: "a" and "b#@@!#c".
TEST(ScriptHostNames, DelimiterFunctions)
{
    const QString unit = u"unit MainU;\nprocedure Main;\nbegin\n"
                         u"  ShowMessage('[' + GetDeliPri('abc', '#') + '][' + GetDeliPriEx('abc', '#') + '][' + GetDeliBack('abc', '#') + ']['"
                         u" + GetDeliBackEx('abc', '#') + ']');\n"
                         u"  ShowMessage(GetDeliPri('a#@@!#b#@@!#c', '#@@!#') + '|' + GetDeliBack('a#@@!#b#@@!#c', '#@@!#') + '|' + "
                         u"GetDeliPriEx('a#b', '#') + '|' + GetDeliBackEx('a#b', '#'));\n"
                         u"  ShowMessage(VarToStr(ODS) + VarToStr(UseUnit('x')) + MainWindow.ClassName);\nend;\nend."_s;
    // ODS and UseUnit('x') show as empty, so the last line is just MainWindow's class name.
    EXPECT_EQ(RunUnit(unit), u"[abc][][abc][]|a|b#@@!#c|a|b|TForm"_s);
}

TEST(ScriptHostNames, WaintForTimeWaitsInSteps)
{
    struct
    {
        const char *Seconds;
        int Steps;
    } cases[] = {{"0", 1}, {"1", 10}, {"3", 30}};
    for (const auto &c : cases) {
        TTestHost host;
        // The test passes its own host so the counted steps can be read afterwards.
        RunUnit(u"unit MainU;\nprocedure Main; begin WaintForTime("_s + QString::fromUtf8(c.Seconds) + u"); end;\nend."_s, &host);
        EXPECT_EQ(host.WaitSteps, c.Steps) << c.Seconds;
    }
}

// Assigning ResultValue stores its text form: the float 4.5 becomes "4.5".
TEST(ScriptHostNames, ResultValueIsStoredAsText)
{
    TTestHost host;
    RunUnit(u"unit MainU;\nprocedure Main; begin ResultValue := 4.5; end;\nend."_s, &host);
    EXPECT_EQ(host.FRunPas_Pro_Result, u"4.5"_s);
    // ResultValue is only ever assigned; reading it is left to the interpreter, which does not know it.
    EXPECT_EQ(RunUnit(u"unit MainU;\nprocedure Main; begin ShowMessage(ResultValue); end;\nend."_s), u"2:35: unknown identifier 'ResultValue'"_s);
}

} // namespace
