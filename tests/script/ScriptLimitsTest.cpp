// Hostile scripts: long operator chains, deep nesting and recursion on a small stack, the
// time limit and the stop button while a host function waits, allocations without bound.

#include "ScriptTestHost.h"

#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <new>

using namespace Qt::StringLiterals;

namespace {

// The main thread of a Windows program has 1 MB of stack; the sanitizers' frames are several
// times larger than plain ones, so a sanitized build is given more.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint SmallStack = 4u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr uint SmallStack = 4u << 20;
#else
constexpr uint SmallStack = 1u << 20;
#endif
#else
constexpr uint SmallStack = 1u << 20;
#endif

// Runs the unit's Main on a thread with a small stack: what RunUnit gives.
QString RunOnSmallStack(const QString &unit)
{
    QString result;
    std::unique_ptr<QThread> thread(QThread::create([&] { result = RunUnit(unit); }));
    thread->setStackSize(SmallStack);
    thread->start();
    thread->wait();
    return result;
}

QString MainShowing(const QString &expression)
{
    return u"unit MainU;\nprocedure Main;\nbegin\n  ShowMessage("_s + expression + u");\nend;\nend."_s;
}

QString Repeated(const QString &first, const QString &link, int count)
{
    QString text = first;
    text.reserve(first.size() + link.size() * count);
    for (int i = 0; i < count; ++i) text += link;
    return text;
}

TEST(ScriptLimits, LongOperatorChainsRunOnASmallStack)
{
    struct
    {
        const char *Name;
        QString Expression;
        QString Expected;
    } cases[] = {
        {"sum", u"IntToStr("_s + Repeated(u"1"_s, u"+1"_s, 199999) + u")"_s, u"200000"_s},
        {"mixed", u"IntToStr("_s + Repeated(u"7"_s, u"-1+1"_s, 100000) + u")"_s, u"7"_s},
        {"product", u"IntToStr("_s + Repeated(u"2"_s, u"*1"_s, 200000) + u")"_s, u"2"_s},
        {"concatenation", u"IntToStr(Length("_s + Repeated(u"'ab'"_s, u"+'ab'"_s, 99999) + u"))"_s, u"200000"_s},
        {"and", u"BoolToStr("_s + Repeated(u"True"_s, u" and True"_s, 200000) + u", True)"_s, u"True"_s},
        {"or stops early", u"BoolToStr("_s + Repeated(u"False or True"_s, u" or (1 div 0 = 0)"_s, 100000) + u", True)"_s,
         u"True"_s},
    };
    for (const auto &c : cases) EXPECT_EQ(RunOnSmallStack(MainShowing(c.Expression)), c.Expected) << c.Name;
}

TEST(ScriptLimits, DeepNestingIsACompileErrorOrRunsOnASmallStack)
{
    struct
    {
        const char *Name;
        QString Unit;
        QString Expected;   // the output, or the end of the error ("line:column" vary)
    } cases[] = {
        {"member chain", MainShowing(Repeated(u"MainWindow"_s, u".ClassName"_s, 200000)), u": nesting too deep"_s},
        {"index chain", MainShowing(Repeated(u"ODS"_s, u"[1]"_s, 200000)), u": nesting too deep"_s},
        {"parentheses", MainShowing(Repeated(QString(), u"("_s, 200000) + u"1"_s), u": nesting too deep"_s},
        {"nested calls below the limit", MainShowing(Repeated(QString(), u"Trim("_s, 190) + u"'x'"_s + Repeated(QString(), u")"_s, 190)),
         u"x"_s},
        // Each level of the recursion holds a nested expression: the stack runs out before the depth limit.
        {"recursion with nested expressions",
         u"unit MainU;\nfunction D(n: Integer): Integer;\nbegin\n  Result := 1 + "_s + Repeated(QString(), u"Abs("_s, 150) + u"D(n + 1)"_s +
             Repeated(QString(), u")"_s, 150) + u";\nend;\nprocedure Main; begin D(0); end;\nend."_s,
         u": stack overflow"_s},
    };
    for (const auto &c : cases) {
        const QString result = RunOnSmallStack(c.Unit);
        EXPECT_TRUE(result == c.Expected || (c.Expected.startsWith(u':') && result.endsWith(c.Expected)))
            << c.Name << ": " << result.left(200).toStdString();
    }
}

// A host whose waits take real time, in steps of 10 ms, and which may press the stop button
// during a wait.
class TWaitingHost final : public TTestHost
{
public:
    TScriptInterpreter *Interpreter = nullptr;
    int StopAtStep = -1;

protected:
    void WaitStep(int) override
    {
        QThread::msleep(10);
        if (++WaitSteps == StopAtStep) Interpreter->RequestCancel();
    }
};

QString RunWaiting(TWaitingHost &host, const QString &unit, double timeoutSeconds)
{
    TScriptRunner runner(&host);
    host.SetRunner(&runner);
    host.Interpreter = &runner.Interpreter();
    runner.Interpreter().SetTimeoutSeconds(timeoutSeconds);
    QString failure;
    runner.OnCallFailed = [&](const QString &, const TScriptError &error) { failure = error.Text(); };
    runner.RunPasCode(unit);
    return failure.isEmpty() ? host.Lines.join(u'|') : failure;
}

TEST(ScriptLimits, TimeLimitAndStopReachIntoHostWaits)
{
    // Before: checked every 1024 ticks only, so each loop below waited 1024 times 100 steps.
    TWaitingHost looping;
    EXPECT_EQ(RunWaiting(looping, u"unit MainU;\nprocedure Main;\nbegin\n  while True do WaintForTime(10);\nend;\nend."_s, 0.2),
              u"4:17: script timed out after 0.2 s"_s);
    EXPECT_LT(looping.WaitSteps, 100);

    // One long wait: the limit ends it inside the wait.
    TWaitingHost waiting;
    EXPECT_EQ(RunWaiting(waiting, u"unit MainU;\nprocedure Main;\nbegin\n  WaintForTime(100);\n  ShowMessage('after');\nend;\nend."_s, 0.2),
              u"4:3: script timed out after 0.2 s"_s);
    EXPECT_LT(waiting.WaitSteps, 100);

    // The stop button pressed during a wait ends the script right there.
    TWaitingHost stopped;
    stopped.StopAtStep = 3;
    EXPECT_EQ(RunWaiting(stopped, u"unit MainU;\nprocedure Main;\nbegin\n  WaintForTime(100);\n  ShowMessage('after');\nend;\nend."_s, 60),
              u"4:3: script cancelled"_s);
    EXPECT_EQ(stopped.WaitSteps, 3);
}

TEST(ScriptLimits, AnAllocationFailureIsAScriptError)
{
    class TExhaustedHost final : public TTestHost
    {
    public:
        bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override
        {
            if (name == u"Allocate") throw std::bad_alloc();
            return TTestHost::GetValue(name, args, result);
        }
    } host;
    EXPECT_EQ(RunUnit(u"unit MainU;\nprocedure Main;\nbegin\n  try\n    Allocate;\n  finally\n    ShowMessage('x');\n  end;\nend;\nend."_s, &host),
              u"5:5: out of memory"_s);
    // The interpreter runs the next script as usual.
    EXPECT_EQ(RunUnit(MainShowing(u"'next'"_s), &host), u"next"_s);
}

} // namespace
