// System routines: variants, arrays, messages.

#include "MessageSeam.h"
#include "ScriptAux.h"
#include "ScriptHost.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// ShowMessage goes to the host first (garner-tool prints it); without an answer it is a
// message box through the seam.
TValue ShowMessage_(TArgs &a)
{
    const QString text = a.Str(0);
    if (a.X.Host) {
        QList<TValue> args{TValue(text)};
        TValue ignored;
        // A true return means the host took the message; its result value is dropped and no box is
        // shown.
        if (a.X.Host->GetValue(u"ShowMessage"_s, args, ignored)) return TValue();
    }
    ShowMessageThroughSeam(TMsgKind::Info, QCoreApplication::applicationName(), text);
    return TValue();
}

// Objects convert to their class name; every other value goes through ToStr.
TValue VarToStr_(TArgs &a)
{
    const TValue &v = a.At(0);
    if (v.IsObject()) return TValue(v.RawObject()->ClassName());
    return TValue(v.ToStr());
}

TValue VarIsNull_(TArgs &a)
{
    return TValue(a.At(0).IsNull());
}

TValue VarIsEmpty_(TArgs &a)
{
    return TValue(a.At(0).IsNull());
}

TValue Assigned_(TArgs &a)
{
    // Assigned is the negation of VarIsNull.
    return TValue(!a.At(0).IsNull());
}

TValue FreeAndNil_(TArgs &a)
{
    // Var(0) writes the caller's variable; FreeAndNil's table entry carries the extra 1 that the
    // parser checks so its argument is a variable.
    a.Var(0) = TValue();
    return TValue();
}

TValue High_(TArgs &a)
{
    const TValue &v = a.At(0);
    // The last index is Low plus count minus one: Low 0 with 3 items gives 2, and an empty array
    // gives Low - 1.
    if (auto *array = dynamic_cast<TScriptArray *>(v.RawObject())) return TValue(array->Low + array->Items.size() - 1);
    // Strings count from 1 (see Low_), so the last index is the length: 'abc' gives 3 and '' gives
    // 0.
    if (v.IsStr()) return TValue(qint64(v.RawStr().size()));
    a.BadArgument(0, u"array or string"_s);
}

TValue Low_(TArgs &a)
{
    const TValue &v = a.At(0);
    if (auto *array = dynamic_cast<TScriptArray *>(v.RawObject())) return TValue(array->Low);
    if (v.IsStr()) return TValue(qint64(1));
    a.BadArgument(0, u"array or string"_s);
}

TValue Ord0(TArgs &)
{
    return TValue();
}

// Each entry gives a script name, its function and the least and most argument counts.
const TBuiltin Table[] = {
    {"ShowMessage", ShowMessage_, 1, 1},
    {"VarToStr", VarToStr_, 1, 1},
    {"VarIsNull", VarIsNull_, 1, 1},
    {"VarIsEmpty", VarIsEmpty_, 1, 1},
    {"Assigned", Assigned_, 1, 1},
    {"FreeAndNil", FreeAndNil_, 1, 1, 1},
    {"High", High_, 1, 1},
    {"Low", Low_, 1, 1},
    {"ProcessMessages", Ord0, 0, 0},
};

} // namespace

// Hands out the static table by pointer and count; the table lives for the whole program, so the
// pointer stays valid.
TBuiltinTable SystemBuiltins()
{
    return {Table, int(std::size(Table))};
}
