/*
 * Runs compiled script units on one shared running state (TExec), which the constructor links back
 * to this interpreter and to its cancel flag. Compile parses the source, builds the unit's
 * variable slots, tells the host about each used unit and runs the unit's main block. Call looks
 * up a routine and passes it on to Enter. Enter is the single way in from outside: it keeps the
 * program and variables alive and points the running state at them. It saves and restores the
 * position so that nested calls do not disturb each other, and it resets the limits only for the
 * outermost call.
 */
#include "ScriptInterpreter.h"

#include "ScriptExec.h"
#include "ScriptHost.h"
#include "ScriptParser.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

using namespace Qt::StringLiterals;

// The running state reads the cancel flag through this pointer, so RequestCancel works without
// going through TExec.
TScriptInterpreter::TScriptInterpreter() : FExec(std::make_unique<TExec>())
{
    FExec->Interpreter = this;
    FExec->Cancel = &FCancel;
    FExec->TimeoutMs = qint64(DefaultTimeoutSeconds * 1000);
}

TScriptInterpreter::~TScriptInterpreter() = default;

void TScriptInterpreter::SetHost(TScriptHost *host)
{
    FExec->Host = host;
}

TScriptHost *TScriptInterpreter::Host() const
{
    return FExec->Host;
}

// Example: 1.5 gives 1500 ms and 2e9 is cut to 1e9 seconds. Zero, a negative number, NaN or
// infinity give 0, which means no limit.
void TScriptInterpreter::SetTimeoutSeconds(double seconds)
{
    // Bounded, so that the milliseconds fit; a billion seconds is no limit in practice.
    FExec->TimeoutMs = seconds > 0 && std::isfinite(seconds) ? qint64(std::min(seconds, 1e9) * 1000) : 0;
}

void TScriptInterpreter::CheckLimits()
{
    // Outside a run there is no clock to test, so the call does nothing.
    if (IsRunning()) FExec->CheckLimits();
}

double TScriptInterpreter::TimeoutSeconds() const
{
    return FExec->TimeoutMs / 1000.0;
}

void TScriptInterpreter::SetMaxDepth(int depth)
{
    FExec->MaxDepth = depth;
}

bool TScriptInterpreter::IsRunning() const
{
    // Depth counts nested calls into the running state, including the main block, which Enter
    // counts itself.
    return FExec->Depth > 0;
}

void TScriptInterpreter::Compile(const QString &source)
{
    std::shared_ptr<TScriptProgram> program;
    try {
        program = ParseScript(source);
    } catch (const std::bad_alloc &) {
        // Running out of memory while parsing is reported as a compile error at the start of the
        // text.
        ScriptErrors::Compile(1, 1, ScriptErrors::OutOfMemory());
    }
    // The variables are built before FProgram is replaced, so a failing initializer leaves the
    // previous unit in place.
    auto globals = std::make_shared<std::vector<TValue>>(size_t(program->GlobalCount));
    // Each slot first gets its type's default value, and only then are the declared start values
    // evaluated.
    for (const auto &[slot, type] : program->Globals) (*globals)[size_t(slot)] = DefaultValueOf(type);
    for (const auto &[slot, start] : program->GlobalStarts) (*globals)[size_t(slot)] = start->Eval(*FExec);
    FProgram = program;
    FGlobalsShared = globals;
    if (FExec->Host) {
        for (const QString &unit : program->Uses) {
            QList<TValue> args{TValue(unit)};
            TValue ignored;
            // The host's answer is ignored; UseUnit is called only to tell it about the unit.
            FExec->Host->GetValue(u"UseUnit"_s, args, ignored);
        }
    }
    // The main block runs only after the new program and variables are installed, because Enter
    // reads FGlobalsShared.
    if (program->Main) Enter(program, nullptr, {});
}

bool TScriptInterpreter::HasRoutine(QStringView name) const
{
    return FProgram && FProgram->Find(name);
}

TValue TScriptInterpreter::Call(QStringView name, const QList<TValue> &args)
{
    if (!FProgram) ScriptErrors::Runtime(1, 1, u"no program compiled"_s);
    TRoutine *routine = FProgram->Find(name);
    if (!routine) ScriptErrors::Runtime(1, 1, ScriptErrors::UnknownIdentifier(name.toString()));
    return Enter(FProgram, routine, args);
}

// Every call from outside comes through here: it keeps the unit alive, points the running
// state at the unit's variables, and starts the clock for the outermost call.
TValue TScriptInterpreter::Enter(const std::shared_ptr<TScriptProgram> &program, void *routinePtr, const QList<TValue> &args)
{
    TExec &x = *FExec;
    // These local copies keep the unit and its variables alive even if a nested Compile replaces
    // FProgram and FGlobalsShared during this call.
    const std::shared_ptr<TScriptProgram> keepProgram = program;
    const std::shared_ptr<std::vector<TValue>> keepGlobals = FGlobalsShared;
    TValue *savedGlobals = x.Globals;
    const int savedLine = x.Line, savedColumn = x.Column;
    // Only the outermost call clears the cancel flag, starts the clock, takes the ticker and
    // records the stack base. A nested call shares the outer call's limits.
    const bool outermost = x.Depth == 0;
    const char stackMark = 0;
    std::optional<TScriptTicker::TUse> ticking;
    if (outermost) {
        ticking.emplace();
        FCancel.store(false, std::memory_order_relaxed);
        x.Clock.start();
        x.SeenTick = TScriptTicker::Count();
        x.Handling.clear();
        // The address of a local of the outermost call is kept in StackBase and reset to 0 when
        // that call ends.
        x.StackBase = reinterpret_cast<std::uintptr_t>(&stackMark);
    }
    x.Globals = keepGlobals->data();
    auto restore = [&] {
        x.Globals = savedGlobals;
        x.Line = savedLine;
        x.Column = savedColumn;
        if (outermost) {
            x.Clock.invalidate();
            x.StackBase = 0;
        }
    };
    try {
        TValue result;
        if (routinePtr) {
            result = x.CallWithValues(*static_cast<TRoutine *>(routinePtr), args);
        } else {
            // CallWithValues is not used here, so Depth is raised by hand for the main block and
            // lowered on every exit path.
            ++x.Depth;
            try {
                keepProgram->Main->Exec(x);
            } catch (...) {
                --x.Depth;
                throw;
            }
            --x.Depth;
        }
        restore();
        return result;
    } catch (TScriptError &error) {
        // Place runs before restore, so the error gets the position at which it happened rather
        // than the caller's saved one.
        x.Place(error);
        restore();
        throw;
    } catch (const std::bad_alloc &) {
        // A script that asks for more memory than there is fails like any script error.
        const int line = x.Line, column = x.Column;
        // The position is copied before restore overwrites it, and the abort is raised at that
        // position.
        restore();
        ScriptErrors::Abort(line, column, ScriptErrors::OutOfMemory());
    } catch (...) {
        restore();
        throw;
    }
}
