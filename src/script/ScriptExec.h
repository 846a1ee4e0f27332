#pragma once

#include "ScriptAst.h"
#include "ScriptError.h"
#include "ScriptTicker.h"

#include <QElapsedTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TScriptHost;
class TScriptInterpreter;

// The running state of one interpreter: the current frame, the unit's variables, the value
// stack, the limits. A frame's slots never move while it lives (the stack grows in chunks),
// so var parameters may point at them.
class TExec
{
public:
    TExec();
    ~TExec();

    TValue *Frame = nullptr;
    TValue **Refs = nullptr;
    TValue *Globals = nullptr;   // the variables of the unit being run
    int Line = 0;
    int Column = 0;

    TScriptHost *Host = nullptr;
    TScriptInterpreter *Interpreter = nullptr;

    // Limits, set by the interpreter before each call from outside.
    int MaxDepth = 1000;
    // The machine stack a script may use below the outermost call: deep recursion stops with
    // "stack overflow" long before a thread's stack (1 MB on Windows) runs out.
    static constexpr std::uintptr_t StackLimitBytes = 384 * 1024;
    std::uintptr_t StackBase = 0;   // where the outermost call started; 0: not running
    qint64 TimeoutMs = 60000;
    const std::atomic<bool> *Cancel = nullptr;
    QElapsedTimer Clock;
    int Depth = 0;

    // The exceptions being handled, innermost last (for a bare "raise").
    std::vector<TScriptError> Handling;

    void At(const TNode &node)
    {
        Line = node.Line;
        Column = node.Column;
    }
    // Loop back-edges and calls. The cancel flag is read at every tick; the clock only when the
    // ticker has moved since the last reading (ScriptTicker.h), since reading it costs more than
    // many a loop round, and after a run of ticks in any case (a ticker kept from running by a
    // busy machine). A tick may take long (a host function that waits), so either is seen at
    // the first tick after the stop or the end of the time limit.
    void Tick()
    {
        if (TScriptTicker::Count() != SeenTick || --TicksToClock == 0
            || (Cancel && Cancel->load(std::memory_order_relaxed)))
            CheckLimits();
    }
    void CheckLimits();
    static constexpr std::uint32_t TicksBetweenClocks = 1u << 16;
    std::uint32_t SeenTick = 0;   // the ticker's count at the last reading of the clock
    std::uint32_t TicksToClock = TicksBetweenClocks;
    // Before a routine call: the depth limit and the stack the script has used.
    void CheckStack() const
    {
        const char here = 0;
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(&here);
        if (Depth >= MaxDepth || (StackBase && StackBase > at && StackBase - at > StackLimitBytes))
            ScriptErrors::Abort(Line, Column, QStringLiteral("stack overflow"));
    }
    // Gives an error thrown without a position the position being executed.
    void Place(TScriptError &error) const
    {
        if (!error.HasPosition()) error.SetPosition(Line, Column);
    }

    TValue Call(TRoutine &routine, TExprList &args);
    TValue CallWithValues(TRoutine &routine, const QList<TValue> &args);

    [[noreturn]] void Error(const QString &message, const QString &className = QString()) const
    {
        ScriptErrors::Runtime(Line, Column, message, className);
    }

private:
    struct TMark
    {
        size_t Chunk;
        size_t Top;
        size_t RefTop;
    };
    TValue *PushValues(int count, TMark &mark);
    void Pop(const TMark &mark, TValue *values, int count);
    TValue Run(TRoutine &routine, TValue *values);

    std::vector<std::unique_ptr<TValue[]>> FChunks;
    std::vector<size_t> FChunkSizes;
    size_t FChunk = 0;
    size_t FTop = 0;
    std::vector<TValue *> FRefStack;
    size_t FRefTop = 0;
};
