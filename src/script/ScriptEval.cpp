// Evaluator: how each node of the syntax tree runs, and the calling sequence of routines.

#include "ScriptAux.h"
#include "ScriptHost.h"
#include "ScriptMembers.h"
#include "ScriptObjects.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Names the run-time types of both operands as TypeName reports them, so the message shows the
// kinds actually met rather than the declared ones.
QString IncompatibleTypes(const TValue &a, const TValue &b)
{
    return u"incompatible types: '"_s + a.TypeName() + u"' and '"_s + b.TypeName() + u"'"_s;
}

// The integer operator on two integers; false where the full evaluation must decide.
[[gnu::always_inline]] inline bool CombineInts(TOp op, qint64 a, qint64 b, qint64 &out)
{
    switch (op) {
    // Add, Sub and Mul are done in unsigned arithmetic, so overflow wraps in two's complement
    // instead of being undefined: 0x7FFFFFFFFFFFFFFF + 1 gives -0x8000000000000000.
    case TOp::Add: out = qint64(quint64(a) + quint64(b)); return true;
    case TOp::Sub: out = qint64(quint64(a) - quint64(b)); return true;
    case TOp::Mul: out = qint64(quint64(a) * quint64(b)); return true;
    case TOp::IntDiv:
    case TOp::Mod:
        // Division by zero raises, and by -1 may overflow: the full evaluation does both.
        if (b == 0 || b == -1) return false;
        // C++ division truncates toward zero: -7 div 2 gives -3 and -7 mod 2 gives -1, the
        // remainder taking the sign of the dividend.
        out = op == TOp::IntDiv ? a / b : a % b;
        return true;
    // Comparisons put 1 or 0 in out; IntOperatorValue later turns that back into a boolean.
    case TOp::Eq: out = a == b; return true;
    case TOp::Ne: out = a != b; return true;
    case TOp::Lt: out = a < b; return true;
    case TOp::Gt: out = a > b; return true;
    case TOp::Le: out = a <= b; return true;
    case TOp::Ge: out = a >= b; return true;
    // Divide, and, or, xor and the shifts return false and go to the full evaluation, which
    // handles booleans, short-circuiting and float division.
    default: return false;
    }
}

// What an integer operator gives as a value: a comparison's truth, or the number.
TValue IntOperatorValue(TOp op, qint64 result)
{
    return IsComparison(op) ? TValue(result != 0) : TValue(result);
}

// Single characters are asked for in loops (s[i]); the first 256 are shared, not allocated.
const QString &CharString(char16_t c)
{
    // Built once on first use, with the language's thread-safe static initialisation, and never
    // changed afterwards, so the references handed out stay valid.
    static const std::vector<QString> table = [] {
        std::vector<QString> t;
        t.reserve(256);
        for (int i = 0; i < 256; ++i) t.push_back(QString(QChar(char16_t(i))));
        return t;
    }();
    // c must be below 256; CharValue checks this before it calls.
    return table[c];
}

TValue CharValue(QChar c)
{
    // Characters from 256 up get a new string each time.
    if (c.unicode() < 256) return TValue(CharString(c.unicode()));
    return TValue(QString(c));
}

bool IsNumeric(const TValue &v)
{
    // Booleans count as numeric, so a boolean compared with a number falls through to the float
    // comparison in CompareValues.
    return v.IsNumber() || v.IsBool();
}

// Arithmetic on a string and a number converts the string, as Delphi's variants do.
bool BothIntegral(const TValue &a, const TValue &b, qint64 &x, qint64 &y)
{
    auto integral = [](const TValue &v, qint64 &out) {
        if (v.IsInt()) {
            out = v.RawInt();
            return true;
        }
        if (v.IsBool()) {
            // True converts to -1, all bits set, so True + 1 gives 0 through the integral path of
            // Arithmetic.
            out = v.RawBool() ? -1 : 0;
            return true;
        }
        // A string takes part only if ScriptParseInteger accepts it: '12' + 3 gives 15. Otherwise
        // the caller falls back to floats.
        if (v.IsStr()) return ScriptParseInteger(v.RawStr(), out);
        return false;
    };
    return integral(a, x) && integral(b, y);
}

// Tries these cases in order: two integers with wraparound; a null operand giving null; two
// strings joined by Add; an object, which is an error; operands that convert to integers
// (booleans, integer strings) with wraparound; and last, floats through ToFloat. Only Add, Sub and
// Mul produce a value; any other operator returns null.
TValue Arithmetic(TExec &x, TOp op, const TValue &a, const TValue &b)
{
    if (a.IsInt() && b.IsInt()) {
        const quint64 l = quint64(a.RawInt()), r = quint64(b.RawInt());
        switch (op) {
        case TOp::Add: return TValue(qint64(l + r));
        case TOp::Sub: return TValue(qint64(l - r));
        case TOp::Mul: return TValue(qint64(l * r));
        default: break;
        }
    }
    // The integer fast path above never sees null, so this check only needs to come before the
    // conversions.
    if (a.IsNull() || b.IsNull()) return TValue();
    if (op == TOp::Add && a.IsStr() && b.IsStr()) return TValue(a.RawStr() + b.RawStr());
    if (a.IsObject() || b.IsObject()) x.Error(IncompatibleTypes(a, b));
    qint64 l = 0, r = 0;
    // A float on either side forces float arithmetic, even if the other side would convert to an
    // integer.
    if (!a.IsFloat() && !b.IsFloat() && BothIntegral(a, b, l, r)) {
        switch (op) {
        case TOp::Add: return TValue(qint64(quint64(l) + quint64(r)));
        case TOp::Sub: return TValue(qint64(quint64(l) - quint64(r)));
        case TOp::Mul: return TValue(qint64(quint64(l) * quint64(r)));
        default: break;
        }
    }
    const double fl = a.ToFloat(), fr = b.ToFloat();
    switch (op) {
    case TOp::Add: return TValue(fl + fr);
    case TOp::Sub: return TValue(fl - fr);
    case TOp::Mul: return TValue(fl * fr);
    default: break;
    }
    return TValue();
}

// Handles div, mod, bitwise and/or/xor and the shifts. Two booleans under and/or/xor stay boolean;
// every other pair goes through ToInt on both sides.
TValue Integral(TExec &x, TOp op, const TValue &a, const TValue &b)
{
    if (a.IsNull() || b.IsNull()) return TValue();
    if (a.IsBool() && b.IsBool() && (op == TOp::And || op == TOp::Or || op == TOp::Xor)) {
        const bool l = a.RawBool(), r = b.RawBool();
        return TValue(op == TOp::And ? (l && r) : op == TOp::Or ? (l || r) : (l != r));
    }
    // Every operator handled below refuses a float operand, so 7.0 div 2 raises an
    // incompatible-types error rather than truncating.
    if (a.IsFloat() || b.IsFloat()) {
        if (op == TOp::IntDiv || op == TOp::Mod || op == TOp::And || op == TOp::Or || op == TOp::Xor ||
            op == TOp::Shl || op == TOp::Shr)
            x.Error(IncompatibleTypes(a, b));
    }
    const qint64 l = a.ToInt(), r = b.ToInt();
    switch (op) {
    case TOp::IntDiv:
        if (r == 0) x.Error(u"Division by zero"_s, u"EDivByZero"_s);
        // Division by -1 is done as an unsigned negation, so the lowest qint64 div -1 wraps back
        // to itself instead of overflowing in C++; mod -1 returns 0.
        if (r == -1) return TValue(qint64(0 - quint64(l)));
        return TValue(l / r);
    case TOp::Mod:
        if (r == 0) x.Error(u"Division by zero"_s, u"EDivByZero"_s);
        if (r == -1) return TValue(qint64(0));
        return TValue(l % r);
    case TOp::And: return TValue(l & r);
    case TOp::Or: return TValue(l | r);
    case TOp::Xor: return TValue(l ^ r);
    // The shift count is masked to 0..63, so shl 64 shifts by 0 and shl 65 by 1. Shr is a logical
    // shift and fills with zeros even when l is negative.
    case TOp::Shl: return TValue(qint64(quint64(l) << (r & 63)));
    case TOp::Shr: return TValue(qint64(quint64(l) >> (r & 63)));
    default: break;
    }
    return TValue();
}

// Variables and constants are read in place; a computed operand is kept in held.
const TValue &ReadOperand(TExpr &operand, TExec &x, TValue &held)
{
    // Peek gives storage that can be read without evaluating; held is left untouched in that case.
    if (const TValue *inPlace = operand.Peek(x))
        return *inPlace;
    held = operand.Eval(x);
    return held;
}

// Dispatches on the place that Prepare recorded: locals and constants are read straight from the
// frame or the constant node, a nested binary operator is called without virtual dispatch, and
// Computed is evaluated virtually. Any other place goes through the general overload, which tries
// Peek first.
[[gnu::always_inline]] inline const TValue &ReadOperand(const TOperandPlace &at, TExpr &operand, TExec &x, TValue &held)
{
    switch (at.Where) {
    case TOperandPlace::TWhere::Local: return x.Frame[at.Slot];
    case TOperandPlace::TWhere::Constant: return *at.Constant;
    // The qualified call to TBinaryExpr::Eval skips the virtual call; the static_cast holds
    // because Of sets Binary only for TBinaryExpr nodes.
    case TOperandPlace::TWhere::Binary: held = static_cast<TBinaryExpr &>(operand).TBinaryExpr::Eval(x); return held;
    case TOperandPlace::TWhere::Computed: held = operand.Eval(x); return held;
    default: return ReadOperand(operand, x, held);
    }
}

// The value of an expression, by a direct call where its place allows one.
[[gnu::always_inline]] inline TValue EvalAt(const TOperandPlace &at, TExpr &expr, TExec &x)
{
    // Unlike ReadOperand this returns a value, so locals and constants are copied.
    switch (at.Where) {
    case TOperandPlace::TWhere::Local: return x.Frame[at.Slot];
    case TOperandPlace::TWhere::Constant: return *at.Constant;
    case TOperandPlace::TWhere::Binary: return static_cast<TBinaryExpr &>(expr).TBinaryExpr::Eval(x);
    default: return expr.Eval(x);
    }
}

} // namespace

// Classifies an operand once, by its dynamic type, so later reads can avoid virtual calls. Globals
// and var parameters become Stored; an expression of any other type keeps the default Where.
TOperandPlace TOperandPlace::Of(TExpr &operand)
{
    TOperandPlace place;
    if (auto *local = dynamic_cast<TLocalExpr *>(&operand)) {
        place.Where = TWhere::Local;
        place.Slot = local->Slot;
    } else if (auto *constant = dynamic_cast<TConstExpr *>(&operand)) {
        place.Where = TWhere::Constant;
        place.Constant = &constant->Value;
    } else if (dynamic_cast<TBinaryExpr *>(&operand)) {
        place.Where = TWhere::Binary;
    } else if (dynamic_cast<TGlobalExpr *>(&operand) || dynamic_cast<TVarParamExpr *>(&operand)) {
        place.Where = TWhere::Stored;
    }
    return place;
}

// Plain marks an operator whose whole integer tree IntResult can compute without building TValues:
// each operand is in place or is itself a Plain integer-arithmetic operator. Leaf marks both
// operands in place, which lets IntOperand combine the inner operator inline. Because the inner
// operator's Plain flag is read here, inner operators must be prepared before outer ones.
void TBinaryExpr::Prepare()
{
    LeftAt = TOperandPlace::Of(*Left);
    RightAt = TOperandPlace::Of(*Right);
    auto plain = [](const TOperandPlace &at, TExpr &operand) {
        if (at.InPlace()) return true;
        auto *inner = at.Where == TOperandPlace::TWhere::Binary ? static_cast<TBinaryExpr *>(&operand) : nullptr;
        return inner && inner->Plain && IsIntArithmetic(inner->Op);
    };
    Plain = plain(LeftAt, *Left) && plain(RightAt, *Right);
    Leaf = LeftAt.InPlace() && RightAt.InPlace();
}

namespace {

// A local variable or a constant that holds an integer.
[[gnu::always_inline]] inline bool IntInPlace(const TOperandPlace &at, TExec &x, qint64 &out)
{
    // A value that is not an integer (float, string, null) returns false, and the caller then
    // evaluates in full.
    const TValue *value = at.Where == TOperandPlace::TWhere::Local ? &x.Frame[at.Slot] : at.Constant;
    if (!value->IsInt()) return false;
    out = value->RawInt();
    return true;
}

// An operand of plain arithmetic. An operator of two variables or constants (n mod 2, 3 * n)
// is computed here, in the operator that holds it, without a call of its own.
[[gnu::always_inline]] inline bool IntOperand(const TOperandPlace &at, TExpr &operand, TExec &x, qint64 &out)
{
    if (at.Where != TOperandPlace::TWhere::Binary) return IntInPlace(at, x, out);
    auto &inner = static_cast<TBinaryExpr &>(operand);
    // An inner operator that is not a leaf recurses through IntResult; a leaf is combined right
    // here, which saves the call.
    if (!inner.Leaf) return inner.IntResult(x, out);
    qint64 a, b;
    return IntInPlace(inner.LeftAt, x, a) && IntInPlace(inner.RightAt, x, b) && CombineInts(inner.Op, a, b, out);
}

} // namespace

// Computes the whole tree in qint64 and returns false as soon as an operand is not an integer or
// CombineInts declines (division by 0 or -1, or an operator it does not handle). The caller then
// evaluates again from the start in the full path.
bool TBinaryExpr::IntResult(TExec &x, qint64 &out)
{
    qint64 a, b;
    return IntOperand(LeftAt, *Left, x, a) && IntOperand(RightAt, *Right, x, b) && CombineInts(Op, a, b, out);
}

// -1, 0, 1; 2 when the two do not compare (null against a value, objects by order).
int CompareValues(TExec &x, const TValue &a, const TValue &b)
{
    if (a.IsInt() && b.IsInt()) return a.RawInt() < b.RawInt() ? -1 : a.RawInt() > b.RawInt() ? 1 : 0;
    if (a.IsStr() && b.IsStr()) {
        // Strings compare by UTF-16 code unit and case-sensitively, so 'B' < 'a'.
        const int c = QStringView(a.RawStr()).compare(QStringView(b.RawStr()), Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Null equals only null. Null against anything else gives 2, which never counts as equal and
    // makes every ordering false.
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? 0 : 2;
    // Objects compare by identity: the same object gives 0, a different one gives 2.
    if (a.IsObject() || b.IsObject()) return a.RawObject() == b.RawObject() ? 0 : 2;
    // False < True: the difference of the two bits gives -1, 0 or 1.
    if (a.IsBool() && b.IsBool()) return int(a.RawBool()) - int(b.RawBool());
    // One numeric side is enough; the other side is converted by ToFloat.
    if (IsNumeric(a) || IsNumeric(b)) {
        const double l = a.ToFloat(), r = b.ToFloat();
        return l < r ? -1 : l > r ? 1 : 0;
    }
    // Whatever is left is a type error. x.Error does not return.
    x.Error(IncompatibleTypes(a, b));
}

// The initial value of a variable of a simple kind. Array gives a new, empty dynamic array; every
// other kind, such as Variant or Object, starts as null.
TValue DefaultValueOf(TTypeKind type)
{
    switch (type) {
    case TTypeKind::Int: return TValue(qint64(0));
    case TTypeKind::Float: return TValue(0.0);
    case TTypeKind::Str: return TValue(QString());
    case TTypeKind::Bool: return TValue(false);
    case TTypeKind::Array: return TValue(new TScriptArray);
    default: return TValue();
    }
}

TValue DefaultValueOf(const TTypeInfo &type)
{
    if (type.Kind != TTypeKind::Array) return DefaultValueOf(type.Kind);
    if (!type.Static) {
        auto *array = new TScriptArray;
        // A dynamic array records its element kind, which is Variant when the type names none.
        array->ElementKind = quint8(type.Element ? type.Element->Kind : TTypeKind::Variant);
        return TValue(array);
    }
    auto *array = new TScriptArray;
    TValue result(array);
    array->Static = true;
    array->Low = type.Low;
    // The element count is clamped to 0..16777216 (1 << 24), so a reversed range gives an empty
    // array and a huge one is cut short instead of being allocated. For example array[1..10] gives
    // Low 1 and ten items, each its element type's default, and nested static arrays are built by
    // recursion.
    const qint64 count = std::clamp<qint64>(type.High - type.Low + 1, 0, 1 << 24);
    array->Items.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        array->Items.append(type.Element ? DefaultValueOf(*type.Element) : TValue());
    return result;
}

// A linear, case-insensitive search. If names repeat, the first routine wins; nullptr means there
// is no routine of that name.
TRoutine *TScriptProgram::Find(QStringView name) const
{
    for (const auto &routine : Routines)
        if (SameName(routine->Name, name)) return routine.get();
    return nullptr;
}

// A value already of the target kind passes through unchanged; any other goes through ToInt,
// ToFloat, ToStr or ToBool, which can throw without a position. Array, Object and Variant targets
// keep the value as it is.
TValue CoerceValue(const TValue &value, TTypeKind type)
{
    switch (type) {
    case TTypeKind::Int: return value.IsInt() ? value : TValue(value.ToInt());
    case TTypeKind::Float: return value.IsFloat() ? value : TValue(value.ToFloat());
    case TTypeKind::Str: return value.IsStr() ? value : TValue(value.ToStr());
    case TTypeKind::Bool: return value.IsBool() ? value : TValue(value.ToBool());
    default: return value;
    }
}

bool TExpr::Test(TExec &x)
{
    const TValue value = Eval(x);
    if (value.IsBool()) return value.RawBool();
    // The position is set before the conversion, so a condition that is not boolean reports its
    // error at this expression.
    x.At(*this);
    return value.ToBool();
}

bool TBinaryExpr::Test(TExec &x)
{
    // Plain integer comparisons, such as i < n in a loop, are answered without building any
    // TValue.
    if (qint64 truth; Plain && IsComparison(Op) && IntResult(x, truth)) return truth != 0;
    return TestInFull(x);
}

[[gnu::noinline]] bool TBinaryExpr::TestInFull(TExec &x)
{
    // Operators that are not comparisons are evaluated in full, and the base Test converts their
    // result.
    if (!IsComparison(Op)) return TExpr::Test(x);
    TValue leftHeld, rightHeld;
    const TValue *lp = &ReadOperand(LeftAt, *Left, x, leftHeld);
    const TValue *rp = &ReadOperand(RightAt, *Right, x, rightHeld);
    int c;
    // Two integers are compared inline. Anything else goes through CompareValues, with the
    // position set for its errors.
    if (lp->IsInt() && rp->IsInt()) {
        c = lp->RawInt() < rp->RawInt() ? -1 : lp->RawInt() > rp->RawInt() ? 1 : 0;
    } else {
        x.At(*this);
        c = CompareValues(x, *lp, *rp);
    }
    switch (Op) {
    case TOp::Eq: return c == 0;
    case TOp::Ne: return c != 0;
    // A result of 2 (incomparable) makes every ordering false and Ne true: null < 1 is false and
    // null <> 1 is true.
    case TOp::Lt: return c == -1;
    case TOp::Gt: return c == 1;
    case TOp::Le: return c == -1 || c == 0;
    default: return c == 1 || c == 0;
    }
}

// ---- variables

TValue TLocalExpr::Eval(TExec &x)
{
    // Returns a copy; Ref returns the slot itself, which assignments and var parameters need.
    return x.Frame[Slot];
}

TValue *TLocalExpr::Ref(TExec &x)
{
    return &x.Frame[Slot];
}

TValue TVarParamExpr::Eval(TExec &x)
{
    // Refs holds the pointer the caller passed for each var parameter, so reads and writes reach
    // the caller's variable or the copy made for it.
    return *x.Refs[Slot];
}

TValue *TVarParamExpr::Ref(TExec &x)
{
    return x.Refs[Slot];
}

TValue TGlobalExpr::Eval(TExec &x)
{
    return x.Globals[Slot];
}

TValue *TGlobalExpr::Ref(TExec &x)
{
    return &x.Globals[Slot];
}

// ---- operators

TValue TUnaryExpr::Eval(TExec &x)
{
    TValue v = Operand->Eval(x);
    switch (Op) {
    case TOp::Neg:
        // Negation wraps, so negating the lowest qint64 leaves it unchanged.
        if (v.IsInt()) return TValue(qint64(0 - quint64(v.RawInt())));
        if (v.IsNull()) return v;
        if (v.IsFloat()) return TValue(-v.RawFloat());
        {
            qint64 i = 0;
            // An integer string is negated as an integer, so '5' gives -5; any other string goes
            // through ToFloat.
            if (v.IsStr() && ScriptParseInteger(v.RawStr(), i)) return TValue(qint64(0 - quint64(i)));
        }
        return TValue(-v.ToFloat());
    case TOp::Not:
        if (v.IsBool()) return TValue(!v.RawBool());
        if (v.IsNull()) return v;
        if (v.IsFloat() || v.IsObject()) x.Error(u"incompatible types: 'not' and '"_s + v.TypeName() + u"'"_s);
        // not on an integer or an integer-convertible value is bitwise: not 0 gives -1.
        return TValue(~v.ToInt());
    default:
        // For any other operator, strings and objects become numbers through ToFloat; numbers,
        // booleans and null pass through unchanged.
        if (v.IsStr() || v.IsObject()) return TValue(v.ToFloat());
        return v;
    }
}

namespace {

// and/or on booleans stop early, as Delphi's default boolean evaluation does: the left
// value is then the result.
bool ShortCircuits(TOp op, const TValue &left)
{
    // and stops on False and or stops on True, so False and X returns False without evaluating X.
    // A left side that is not a boolean, such as an integer in a bitwise and, never stops early.
    return left.IsBool() && (op == TOp::And ? !left.RawBool() : left.RawBool());
}

// and/or when the left side did not decide.
TValue Logical(TExec &x, TOp op, const TValue &l, const TValue &r)
{
    // With two booleans the left side did not decide, so the right side is the result: True and B
    // is B.
    if (l.IsBool() && r.IsBool()) return r;
    // Any other pair, such as 6 and 3 giving 2, is bitwise through Integral.
    return Integral(x, op, l, r);
}

TValue CombineOther(TExec &x, const TNode &at, TOp op, const TValue &l, const TValue &r);

// Every other binary operator, at the operator's place. Integers, by far the most common
// operands of a loop, are done inline in the caller; the rest takes a call.
static_assert(TOp::Add < TOp::Divide && TOp::Sub < TOp::Divide && TOp::Mul < TOp::Divide, "arithmetic first");
[[gnu::always_inline]] inline TValue Combine(TExec &x, const TNode &at, TOp op, const TValue &l, const TValue &r)
{
    if (qint64 result; l.IsInt() && r.IsInt() && CombineInts(op, l.RawInt(), r.RawInt(), result))
        return IntOperatorValue(op, result);
    // Arithmetic on floats, the other common case, is done inline as well.
    if (op <= TOp::Divide && l.IsNumber() && r.IsNumber()) {
        const double a = l.IsFloat() ? l.RawFloat() : double(l.RawInt());
        const double b = r.IsFloat() ? r.RawFloat() : double(r.RawInt());
        switch (op) {
        case TOp::Add: return TValue(a + b);
        case TOp::Sub: return TValue(a - b);
        case TOp::Mul: return TValue(a * b);
        default:
            // Two integers under / arrive here as well, so 7 / 2 gives 3.5. Division by zero goes
            // to CombineOther, which raises.
            if (b != 0) return TValue(a / b);
            break;
        }
    }
    return CombineOther(x, at, op, l, r);
}

// Two numbers, at least one of them a float: what Arithmetic, the division and CompareValues
// give for them, without their conversions. False leaves the rest (and every error) to them.
bool CombineFloats(TOp op, const TValue &l, const TValue &r, TValue &out)
{
    if (!l.IsNumber() || !r.IsNumber()) return false;
    const double a = l.IsFloat() ? l.RawFloat() : double(l.RawInt());
    const double b = r.IsFloat() ? r.RawFloat() : double(r.RawInt());
    const int c = a < b ? -1 : a > b ? 1 : 0;
    switch (op) {
    case TOp::Add: out = TValue(a + b); return true;
    case TOp::Sub: out = TValue(a - b); return true;
    case TOp::Mul: out = TValue(a * b); return true;
    case TOp::Divide:
        // A zero divisor is left to CombineOther, so that its error is raised with a position.
        if (b == 0) return false;
        out = TValue(a / b);
        return true;
    case TOp::Eq: out = TValue(c == 0); return true;
    case TOp::Ne: out = TValue(c != 0); return true;
    case TOp::Lt: out = TValue(c < 0); return true;
    case TOp::Gt: out = TValue(c > 0); return true;
    case TOp::Le: out = TValue(c <= 0); return true;
    case TOp::Ge: out = TValue(c >= 0); return true;
    default: return false;
    }
}

[[gnu::noinline]] TValue CombineOther(TExec &x, const TNode &at, TOp op, const TValue &l, const TValue &r)
{
    // The position is set only after the float shortcut, because every path after it can raise.
    // Strings, booleans, null and objects all end up here.
    if (TValue out; CombineFloats(op, l, r, out)) return out;
    x.At(at);
    switch (op) {
    case TOp::Add:
    case TOp::Sub:
    case TOp::Mul: return Arithmetic(x, op, l, r);
    case TOp::Divide: {
        // A null on either side gives null; otherwise both sides go through ToFloat.
        if (l.IsNull() || r.IsNull()) return TValue();
        const double a = l.ToFloat(), b = r.ToFloat();
        if (b == 0) {
            // 0 / 0 raises EInvalidOp and any other x / 0 raises EZeroDivide. x.Error does not
            // return, so the second call is reached only when the dividend is nonzero.
            if (a == 0) x.Error(u"Invalid floating point operation"_s, u"EInvalidOp"_s);
            x.Error(u"Floating point division by zero"_s, u"EZeroDivide"_s);
        }
        return TValue(a / b);
    }
    case TOp::IntDiv:
    case TOp::Mod:
    case TOp::Xor:
    case TOp::Shl:
    // and and or never get here: EvalInFull and TChainExpr send them through Logical.
    case TOp::Shr: return Integral(x, op, l, r);
    case TOp::Eq:
    case TOp::Ne: {
        const int c = CompareValues(x, l, r);
        return TValue(op == TOp::Eq ? c == 0 : c != 0);
    }
    case TOp::Lt:
    case TOp::Gt:
    case TOp::Le:
    case TOp::Ge: {
        const int c = CompareValues(x, l, r);
        // Incomparable values (2) make every ordering false.
        if (c == 2) return TValue(false);
        return TValue(op == TOp::Lt ? c < 0 : op == TOp::Gt ? c > 0 : op == TOp::Le ? c <= 0 : c >= 0);
    }
    default: break;
    }
    return TValue();
}

} // namespace

TValue TBinaryExpr::Eval(TExec &x)
{
    // A Plain tree tries the all-integer path first, which gives a boolean for comparisons and an
    // integer otherwise.
    if (qint64 result; Plain && IntResult(x, result)) return IntOperatorValue(Op, result);
    return EvalInFull(x);
}

[[gnu::noinline]] TValue TBinaryExpr::EvalInFull(TExec &x)
{
    // and/or must evaluate the left side alone before the right, so they cannot use the operand
    // reads below.
    if (Op == TOp::And || Op == TOp::Or) {
        TValue l = Left->Eval(x);
        if (ShortCircuits(Op, l)) return l;
        TValue r = Right->Eval(x);
        x.At(*this);
        return Logical(x, Op, l, r);
    }
    // Variables and constants are read in place; only computed operands are held.
    TValue leftHeld, rightHeld;
    const TValue &l = ReadOperand(LeftAt, *Left, x, leftHeld);
    const TValue &r = ReadOperand(RightAt, *Right, x, rightHeld);
    return Combine(x, *this, Op, l, r);
}

// Evaluates First and then folds each link's operator and operand into result from left to right,
// so a - b - c is (a - b) - c.
TValue TChainExpr::Eval(TExec &x)
{
    TValue result = First->Eval(x);
    for (TLink &link : Links) {
        if (link.Op == TOp::And || link.Op == TOp::Or) {
            // A deciding boolean skips only this link's operand; later links still apply to the
            // result kept so far.
            if (ShortCircuits(link.Op, result)) continue;
            TValue r = link.Operand->Eval(x);
            x.At(link);
            result = Logical(x, link.Op, result, r);
            continue;
        }
        TValue held;
        const TValue &r = ReadOperand(link.OperandAt, *link.Operand, x, held);
        // The result is our own: a string grows in place instead of being copied per term.
        if (link.Op == TOp::Add && result.IsStr() && r.IsStr()) {
            result.RawStr().append(r.RawStr());
            continue;
        }
        result = Combine(x, link, link.Op, result, r);
    }
    return result;
}

// Tests membership without building the set. A single item must compare equal; a range needs value
// >= low and value <= high, with both comparisons defined. Items are evaluated in order, and
// evaluation stops at the first match.
bool TSetExpr::Contains(TExec &x, const TValue &value)
{
    for (TItem &item : Items) {
        const TValue low = item.Low->Eval(x);
        if (!item.High) {
            if (CompareValues(x, value, low) == 0) return true;
            continue;
        }
        const TValue high = item.High->Eval(x);
        const int a = CompareValues(x, value, low), b = CompareValues(x, value, high);
        if (a != 2 && b != 2 && a >= 0 && b <= 0) return true;
    }
    return false;
}

TValue TSetExpr::Eval(TExec &x)
{
    // Builds the set as an array value with ranges expanded item by item: [1, 3..5] gives 1, 3, 4,
    // 5.
    auto *array = new TScriptArray;
    TValue result(array);
    for (TItem &item : Items) {
        TValue low = item.Low->Eval(x);
        if (!item.High) {
            array->Items.append(std::move(low));
            continue;
        }
        const TValue high = item.High->Eval(x);
        if (low.IsStr() && high.IsStr() && low.RawStr().size() == 1 && high.RawStr().size() == 1) {
            // Single-character bounds expand by code unit, so 'a'..'c' gives 'a', 'b', 'c'. The
            // break at 0xFFFF stops the char16_t counter from wrapping to 0 and looping for ever.
            for (char16_t c = low.RawStr().at(0).unicode(); c <= high.RawStr().at(0).unicode(); ++c) {
                array->Items.append(CharValue(QChar(c)));
                if (c == 0xFFFF) break;
            }
            continue;
        }
        const qint64 a = low.ToInt(), b = high.ToInt();
        // The width is taken unsigned: b - a overflows for ranges such as -5..$7FFFFFFFFFFFFFFF.
        if (b >= a && quint64(b) - quint64(a) > 65536) x.Error(u"set range too large"_s);
        for (qint64 i = a; i <= b; ++i) array->Items.append(TValue(i));
    }
    return result;
}

TValue TInExpr::Eval(TExec &x)
{
    const TValue value = Left->Eval(x);
    // A set literal on the right is tested item by item without being built; any other right side
    // must evaluate to an array.
    if (auto *set = dynamic_cast<TSetExpr *>(Right.get())) return TValue(set->Contains(x, value));
    const TValue set = Right->Eval(x);
    x.At(*this);
    auto *array = dynamic_cast<TScriptArray *>(set.RawObject());
    if (!array) x.Error(u"set expected after 'in'"_s);
    for (const TValue &item : array->Items)
        if (CompareValues(x, value, item) == 0) return TValue(true);
    return TValue(false);
}

// ---- indexing

namespace {

// Maps a script index to an item through the array's Low bound, so with Low 1, index 1 is item 0.
// An index out of range raises ERangeError at node. The pointer returned stays valid only until
// the items are reallocated.
TValue *ArrayElement(TExec &x, const TNode &node, TScriptArray *array, const TValue &index)
{
    const qint64 i = index.ToInt();
    const qint64 at = i - array->Low;
    if (at < 0 || at >= array->Items.size()) {
        x.At(node);
        x.Error(ScriptErrors::IndexOutOfBounds(i), u"ERangeError"_s);
    }
    return &array->Items[at];
}

} // namespace

TValue TIndexExpr::Eval(TExec &x)
{
    // Applies each index in turn to the value so far: a string gives its character, an array an
    // element, and another object its default property.
    TValue base = Base->Eval(x);
    for (TExprPtr &indexExpr : Indexes) {
        TValue index = indexExpr->Eval(x);
        if (base.IsStr()) {
            const qint64 i = index.ToInt();
            // Strings are indexed from 1: for 'abc', [1] gives 'a' while 0 and 4 raise
            // ERangeError.
            if (i < 1 || i > base.RawStr().size()) {
                x.At(*this);
                x.Error(ScriptErrors::IndexOutOfBounds(i), u"ERangeError"_s);
            }
            base = CharValue(base.RawStr().at(i - 1));
            continue;
        }
        TScriptObject *object = base.RawObject();
        if (!object) {
            x.At(*this);
            x.Error(u"value is not an array"_s);
        }
        if (object->IsArray()) {
            base = *ArrayElement(x, *this, static_cast<TScriptArray *>(object), index);
            continue;
        }
        TValue result;
        TValue *args[1] = {&index};
        x.At(*this);
        // Objects that are not arrays are read through their mStrings member, with the index as
        // its single argument.
        if (!object->GetMember(x, mStrings, args, 1, result)) x.Error(object->ClassName() + u" has no default property"_s);
        base = std::move(result);
    }
    return base;
}

TValue *TIndexExpr::Ref(TExec &x)
{
    // Only elements of an array held in storage are storage; characters and properties are
    // assigned by TAssignStmt.
    TValue *base = Base->Ref(x);
    // A base without storage, such as a call result, gives nullptr, and the caller must assign in
    // another way.
    if (!base) return nullptr;
    for (TExprPtr &indexExpr : Indexes) {
        auto *array = dynamic_cast<TScriptArray *>(base->RawObject());
        // A string or an object that is not an array on the way also gives nullptr.
        if (!array) return nullptr;
        base = ArrayElement(x, *this, array, indexExpr->Eval(x));
    }
    return base;
}

// ---- calls

TValue TCallExpr::Eval(TExec &x)
{
    // The position is set before the call, so errors raised while Call evaluates the arguments
    // point here unless a deeper node moves the position.
    x.At(*this);
    return x.Call(*Routine, Args);
}

namespace {

// The evaluated arguments of a call to a standard routine: most take one or two, and a call
// in a loop should not build and destroy room for six values each time.
class TArgValues
{
public:
    static constexpr int Inline = 6;

    // Up to six values are built in place in the inline buffer, and more go in the vector. FCount
    // records how many inline values the destructor must destroy.
    explicit TArgValues(int count) : FCount(count)
    {
        if (count > Inline) {
            FMore.resize(size_t(count));
            FValues = FMore.data();
            return;
        }
        FValues = reinterpret_cast<TValue *>(FInline);
        for (int i = 0; i < count; ++i) new (FValues + i) TValue();
    }
    ~TArgValues()
    {
        // Inline values were built with placement new, so they are destroyed by hand; values in
        // the vector destroy themselves.
        if (FMore.empty())
            for (int i = 0; i < FCount; ++i) FValues[i].~TValue();
    }
    TArgValues(const TArgValues &) = delete;
    TArgValues &operator=(const TArgValues &) = delete;
    TValue *Data() { return FValues; }

private:
    alignas(TValue) unsigned char FInline[Inline * sizeof(TValue)];
    std::vector<TValue> FMore;
    TValue *FValues = nullptr;
    int FCount;
};

} // namespace

TValue TBuiltinExpr::Eval(TExec &x)
{
    constexpr int Inline = TArgValues::Inline;
    const int count = int(Args.size());
    // One value argument, as Sqrt(i) or IntToStr(n) in a loop: no room to prepare.
    if (count == 1 && !(Builtin->VarMask & 1)) {
        TValue value = Args[0]->Eval(x);
        TValue *pointer = &value;
        x.At(*this);
        TArgs args{x, *Builtin, &pointer, 1};
        return Builtin->Fn(args);
    }
    TArgValues temps(count);
    TValue *pointers[Inline];
    std::vector<TValue *> morePointers;
    TValue *tempBase = temps.Data();
    TValue **pointerBase = pointers;
    if (count > Inline) {
        morePointers.resize(count);
        pointerBase = morePointers.data();
    }
    // Values first, references last: evaluating an argument must not move the storage a
    // reference points at (an array element of an array the argument resizes).
    const quint16 mask = Builtin->VarMask;
    for (int i = 0; i < count; ++i) {
        // VarMask has 16 bits, so only the first 16 arguments can be var parameters; arguments
        // from the 17th on are always passed by value.
        if (i < 16 && (mask >> i) & 1) continue;
        tempBase[i] = Args[i]->Eval(x);
        pointerBase[i] = &tempBase[i];
    }
    for (int i = 0; i < count && mask; ++i) {
        if (i >= 16 || !((mask >> i) & 1)) continue;
        pointerBase[i] = Args[i]->Ref(x);
        if (!pointerBase[i]) {
            // A character of a string or a property: the routine works on a copy.
            tempBase[i] = Args[i]->Eval(x);
            pointerBase[i] = &tempBase[i];
        }
    }
    // The routine receives pointers. A var argument points at the caller's storage and a value
    // argument points into temps, which lives until the routine returns.
    x.At(*this);
    TArgs args{x, *Builtin, pointerBase, count};
    return Builtin->Fn(args);
}

// Evaluates the arguments and then asks the host by name. The position is saved around GetValue
// and put back afterwards, because the host may move it. No host, or a host that declines, gives
// an unknown-identifier error at this node's own position.
TValue THostExpr::Eval(TExec &x)
{
    QList<TValue> args;
    args.reserve(qsizetype(Args.size()));
    for (TExprPtr &arg : Args) args.append(arg->Eval(x));
    x.At(*this);
    TValue result;
    const int line = x.Line, column = x.Column;
    if (x.Host && x.Host->GetValue(Name, args, result)) {
        x.Line = line;
        x.Column = column;
        return result;
    }
    ScriptErrors::Runtime(Line, Column, ScriptErrors::UnknownIdentifier(Name));
}

namespace {

// The actual parameters of a built-in member or constructor, evaluated on the stack: none
// of them takes more than four.
struct TInlineArgs
{
    static constexpr int Inline = 4;
    TValue Values[Inline];
    TValue *Pointers[Inline];
    int Count = 0;

    // Only the first four arguments are evaluated. A caller that accepts more must reject the call
    // itself, as TMemberExpr does.
    TInlineArgs(TExec &x, const TExprList &args) : Count(std::min(int(args.size()), Inline))
    {
        for (int i = 0; i < Count; ++i) {
            Values[i] = args[i]->Eval(x);
            Pointers[i] = &Values[i];
        }
    }
};

} // namespace

TValue TMemberExpr::Eval(TExec &x)
{
    TValue base = Base->Eval(x);
    TInlineArgs args(x, Args);
    x.At(*this);
    // This check comes after the arguments were evaluated, so an over-long call has already run
    // the side effects of its first four arguments.
    if (Args.size() > size_t(TInlineArgs::Inline)) x.Error(u"too many actual parameters"_s);
    TScriptObject *object = base.RawObject();
    if (!object) {
        // Free and Destroy on nil are allowed and do nothing. On an object they also return null
        // without calling GetMember.
        if (base.IsNull() && (Member == mFree || Member == mDestroy)) return TValue();
        x.Error(u"object reference is nil (reading '"_s + Name + u"')"_s);
    }
    TValue result;
    // ClassName is answered for any object without going through GetMember.
    if (Member == mClassName) return TValue(object->ClassName());
    if (Member == mFree || Member == mDestroy) return TValue();
    // A negative Member means the name is not a known member. Both that and a false GetMember give
    // an unknown-member error that names the object's class.
    if (Member < 0 || !object->GetMember(x, Member, args.Pointers, args.Count, result))
        x.Error(u"unknown member '"_s + Name + u"' of "_s + object->ClassName());
    return result;
}

TValue TNewExpr::Eval(TExec &x)
{
    TInlineArgs args(x, Args);
    x.At(*this);
    // Passes at most four evaluated arguments to CreateBuiltinObject.
    return CreateBuiltinObject(x, ClassName, Member, args.Pointers, args.Count);
}

// ---- statements

TFlow TExprStmt::Exec(TExec &x)
{
    x.At(*this);
    // The value is thrown away; the expression runs only for its effects.
    Expr->Eval(x);
    return TFlow::Normal;
}

TFlow TAssignStmt::Exec(TExec &x)
{
    x.At(*this);
    // IntArithmetic requires Value to be a TBinaryExpr and TargetSlot a frame slot. When the
    // target already holds an integer and the tree stays integral, SetInt stores the new number in
    // place and no TValue is built.
    if (IntArithmetic) {
        TValue &target = x.Frame[TargetSlot];
        if (qint64 result; target.IsInt() && static_cast<TBinaryExpr &>(*Value).IntResult(x, result)) {
            target.SetInt(result);
            return TFlow::Normal;
        }
    }
    return ExecInFull(x);
}

[[gnu::noinline]] TFlow TAssignStmt::ExecInFull(TExec &x)
{
    // Append adds Value to the target's current value. Strings grow in place; anything else is
    // added by Arithmetic and coerced to the declared type.
    if (Append) {
        TValue *target = Target->Ref(x);
        TValue value = Value->Eval(x);
        if (target->IsStr() && value.IsStr()) {
            target->RawStr().append(value.RawStr());
            return TFlow::Normal;
        }
        x.At(*this);
        *target = CoerceValue(Arithmetic(x, TOp::Add, *target, value), Type);
        return TFlow::Normal;
    }
    TValue value = EvalAt(ValueAt, *Value, x);
    // TargetSlot names a local directly. Otherwise Ref gives the storage, or nullptr for a string
    // character or a default property, which are handled below.
    if (TValue *target = TargetSlot >= 0 ? &x.Frame[TargetSlot] : Target->Ref(x)) {
        // A value already of the declared kind is stored as it is. A mismatch goes through
        // CoerceValue, so a Float assigned to an Integer variable is converted by ToInt.
        if (Type == TTypeKind::Variant || Type == TTypeKind::Array || Type == TTypeKind::Object ||
            (Type == TTypeKind::Int && value.IsInt()) || (Type == TTypeKind::Str && value.IsStr()) ||
            (Type == TTypeKind::Float && value.IsFloat()) || (Type == TTypeKind::Bool && value.IsBool())) {
            // A counter in a loop: the number alone changes.
            if (value.IsInt() && target->IsInt()) target->SetInt(value.RawInt());
            else *target = std::move(value);
        } else {
            x.At(*this);
            *target = CoerceValue(value, Type);
        }
        return TFlow::Normal;
    }
    // s[i] := c, or List[i] := text
    auto *index = static_cast<TIndexExpr *>(Target.get());
    x.At(*this);
    TValue *base = index->Base->Ref(x);
    TValue holder;
    // A base without storage, such as a function result, is evaluated into holder. Its elements
    // and default property can still be set, but not its characters, since the changed string
    // would be thrown away.
    if (!base) {
        holder = index->Base->Eval(x);
        base = &holder;
    }
    // Every index but the last walks into nested arrays; the last one picks the character, element
    // or property to set.
    for (size_t k = 0; k + 1 < index->Indexes.size(); ++k) {
        auto *array = dynamic_cast<TScriptArray *>(base->RawObject());
        if (!array) x.Error(u"value is not an array"_s);
        base = ArrayElement(x, *this, array, index->Indexes[k]->Eval(x));
    }
    TValue last = index->Indexes.back()->Eval(x);
    x.At(*this);
    if (base->IsStr()) {
        if (base == &holder) x.Error(u"left side cannot be assigned to"_s);
        const qint64 i = last.ToInt();
        if (i < 1 || i > base->RawStr().size()) x.Error(ScriptErrors::IndexOutOfBounds(i), u"ERangeError"_s);
        const QString text = value.ToStr();
        if (text.size() != 1) x.Error(u"incompatible types: 'Char' and 'String'"_s);
        // Only a one-character value can be stored: s[2] := 'x' replaces the second code unit,
        // while s[2] := 'xy' raises.
        base->RawStr()[i - 1] = text.at(0);
        return TFlow::Normal;
    }
    TScriptObject *object = base->RawObject();
    if (!object) x.Error(u"value is not an array"_s);
    if (object->IsArray()) {
        *ArrayElement(x, *this, static_cast<TScriptArray *>(object), last) = std::move(value);
        return TFlow::Normal;
    }
    TValue *args[1] = {&last};
    if (!object->SetMember(x, mStrings, args, 1, value)) x.Error(object->ClassName() + u" has no default property"_s);
    return TFlow::Normal;
}

TFlow THostAssignStmt::Exec(TExec &x)
{
    x.At(*this);
    // The value is evaluated first and then handed to the host by name. No host, or a host that
    // declines, gives an unknown-identifier error.
    TValue value = Value->Eval(x);
    x.At(*this);
    if (x.Host && x.Host->SetValue(Name, value)) return TFlow::Normal;
    ScriptErrors::Runtime(Line, Column, ScriptErrors::UnknownIdentifier(Name));
}

TFlow TMemberAssignStmt::Exec(TExec &x)
{
    x.At(*this);
    // The object, at most four member arguments and then the value are evaluated in that order,
    // all before the object is checked for nil.
    TValue base = Target->Base->Eval(x);
    TValue temps[4];
    TValue *pointers[4];
    const int count = std::min(int(Target->Args.size()), 4);
    for (int i = 0; i < count; ++i) {
        temps[i] = Target->Args[i]->Eval(x);
        pointers[i] = &temps[i];
    }
    TValue value = Value->Eval(x);
    x.At(*this);
    TScriptObject *object = base.RawObject();
    if (!object) x.Error(u"object reference is nil (writing '"_s + Target->Name + u"')"_s);
    if (Target->Member < 0 || !object->SetMember(x, Target->Member, pointers, count, value))
        x.Error(u"cannot assign to member '"_s + Target->Name + u"' of "_s + object->ClassName());
    return TFlow::Normal;
}

TFlow TBlockStmt::Exec(TExec &x)
{
    for (TStmtPtr &statement : Body) {
        const TFlow flow = statement->Exec(x);
        // The first flow that is not Normal (Break, Continue or Exit) stops the block and passes
        // up to the enclosing loop or routine.
        if (flow != TFlow::Normal) return flow;
    }
    return TFlow::Normal;
}

TFlow TIfStmt::Exec(TExec &x)
{
    x.At(*this);
    if (Cond.Test(x)) return Then ? Then->Exec(x) : TFlow::Normal;
    return Else ? Else->Exec(x) : TFlow::Normal;
}

TFlow TWhileStmt::Exec(TExec &x)
{
    for (;;) {
        x.At(*this);
        if (!Cond.Test(x)) return TFlow::Normal;
        if (Body) {
            const TFlow flow = Body->Exec(x);
            // Break ends the loop and Exit leaves it and passes up. Continue falls through to the
            // next test, and Tick runs after each pass.
            if (flow == TFlow::Break) return TFlow::Normal;
            if (flow == TFlow::Exit) return flow;
        }
        x.Tick();
    }
}

TFlow TRepeatStmt::Exec(TExec &x)
{
    for (;;) {
        for (TStmtPtr &statement : Body) {
            const TFlow flow = statement->Exec(x);
            if (flow == TFlow::Break) return TFlow::Normal;
            if (flow == TFlow::Exit) return flow;
            // Continue leaves the body early but still evaluates the until condition; the loop
            // ends once that condition is true.
            if (flow == TFlow::Continue) break;
        }
        x.At(*this);
        if (Cond.Test(x)) return TFlow::Normal;
        x.Tick();
    }
}

TFlow TForStmt::Exec(TExec &x)
{
    x.At(*this);
    // Both bounds are evaluated once, before the loop, so changing them in the body does not
    // change the number of passes.
    const TValue fromValue = From->Eval(x);
    const TValue toValue = To->Eval(x);
    x.At(*this);
    TValue *var = Var->Ref(x);
    // for c := 'a' to 'z': a character loop
    const bool chars = fromValue.IsStr();
    // A string bound counts as its first code unit and an empty string as 0. The loop is a
    // character loop only when the start bound is a string.
    const qint64 from = chars ? (fromValue.RawStr().isEmpty() ? 0 : fromValue.RawStr().at(0).unicode()) : fromValue.ToInt();
    const qint64 to = toValue.IsStr() ? (toValue.RawStr().isEmpty() ? 0 : toValue.RawStr().at(0).unicode()) : toValue.ToInt();
    // An empty range runs the body no times and leaves the variable unchanged.
    if (Down ? from < to : from > to) return TFlow::Normal;
    for (qint64 i = from;; Down ? --i : ++i) {
        // The variable is rewritten from i on every pass, so assigning to it in the body does not
        // change the iteration.
        if (chars) *var = CharValue(QChar(char16_t(i)));
        else var->SetInt(i);
        if (Body) {
            const TFlow flow = Body->Exec(x);
            if (flow == TFlow::Break) return TFlow::Normal;
            if (flow == TFlow::Exit) return flow;
        }
        // The end test comes after the body and before the step, so the counter never goes past
        // to: for i := 1 to 3 leaves i at 3, and a to of the largest qint64 does not overflow.
        if (i == to) break;
        x.Tick();
    }
    return TFlow::Normal;
}

TFlow TCaseStmt::Exec(TExec &x)
{
    x.At(*this);
    const TValue selector = Selector->Eval(x);
    // Branches and their labels are tried in source order, and the first match wins. A label
    // matches when the selector equals low, or when it is above low and not above high; labels
    // that do not compare with the selector are skipped.
    for (TBranch &branch : Branches) {
        for (const auto &[low, high] : branch.Labels) {
            const int a = CompareValues(x, selector, low);
            if (a == 2) continue;
            const int b = &low == &high ? a : CompareValues(x, selector, high);
            if (a == 0 || (a > 0 && b != 2 && b <= 0)) return branch.Body ? branch.Body->Exec(x) : TFlow::Normal;
        }
    }
    return Else ? Else->Exec(x) : TFlow::Normal;
}

namespace {

bool ClassMatches(const QString &handler, const QString &raised)
{
    // A handler for Exception catches every run-time error. Other names compare
    // case-insensitively, and EMathError and EConvertError also catch the raised classes listed
    // below.
    if (handler.compare(u"Exception", Qt::CaseInsensitive) == 0) return true;
    if (handler.compare(raised, Qt::CaseInsensitive) == 0) return true;
    // The few families the standard routines raise.
    if (handler.compare(u"EMathError", Qt::CaseInsensitive) == 0)
        return raised == u"EZeroDivide" || raised == u"EInvalidOp" || raised == u"EOverflow";
    if (handler.compare(u"EConvertError", Qt::CaseInsensitive) == 0) return raised == u"EVariantTypeCastError";
    return false;
}

struct THandlingScope
{
    // Keeps the error being handled on x.Handling while the handler runs, so a bare raise inside
    // it can re-throw. The destructor pops it even when the handler throws.
    THandlingScope(TExec &x, const TScriptError &error) : X(x) { X.Handling.push_back(error); }
    ~THandlingScope() { X.Handling.pop_back(); }
    TExec &X;
};

} // namespace

TFlow TTryExceptStmt::Exec(TExec &x)
{
    try {
        return Body->Exec(x);
    } catch (TScriptError &error) {
        // Compile errors and aborts pass through untouched, so no handler can catch a time-out or
        // a cancel.
        if (error.Kind() != TScriptError::TKind::Runtime) throw;
        x.Place(error);
        for (THandler &handler : Handlers) {
            if (!handler.ClassName.isEmpty() && !ClassMatches(handler.ClassName, error.ClassName())) continue;
            // A handler with a variable (on E: ...) gets a new exception object with the error's
            // class and message, stored in a global or a local slot.
            if (handler.Slot >= 0) {
                TValue object(new TExceptionObject(error.ClassName(), error.Message()));
                (handler.Global ? x.Globals[handler.Slot] : x.Frame[handler.Slot]) = std::move(object);
            }
            THandlingScope scope(x, error);
            return handler.Body ? handler.Body->Exec(x) : TFlow::Normal;
        }
        if (Else) {
            THandlingScope scope(x, error);
            return Else->Exec(x);
        }
        // When no handler matches and there is no else part, the same error passes outward.
        throw;
    }
}

TFlow TTryFinallyStmt::Exec(TExec &x)
{
    // The finally part runs after a normal body and after a run-time or compile error, but not
    // after an abort. A Break, Continue or Exit from the finally part replaces the body's flow.
    TFlow flow;
    try {
        flow = Body->Exec(x);
    } catch (TScriptError &error) {
        x.Place(error);
        if (error.Kind() == TScriptError::TKind::Abort) throw;   // a time-out must not run more script
        // If the finally part raises an error of its own, that error replaces the one being passed
        // on.
        Finally->Exec(x);
        throw;
    }
    const TFlow after = Finally->Exec(x);
    return after != TFlow::Normal ? after : flow;
}

TFlow TRaiseStmt::Exec(TExec &x)
{
    x.At(*this);
    // A bare raise re-throws the error currently handled, taken from Handling; outside a handler
    // it is an error.
    if (!Value) {
        if (x.Handling.empty()) x.Error(u"re-raising an exception only allowed in exception handler"_s);
        throw x.Handling.back();
    }
    const TValue value = Value->Eval(x);
    x.At(*this);
    // An exception object keeps its class and message. Any other value becomes the message of a
    // plain Exception, because an empty class name defaults to Exception.
    if (auto *object = dynamic_cast<TExceptionObject *>(value.RawObject()))
        ScriptErrors::Runtime(Line, Column, object->Message, object->ClassName());
    ScriptErrors::Runtime(Line, Column, value.ToStr());
}

TFlow TFlowStmt::Exec(TExec &x)
{
    // A flow statement with a result, such as an exit with a value, first stores that value in the
    // routine's result slot.
    if (Result) {
        x.At(*this);
        x.Frame[ResultSlot] = Result->Eval(x);
    }
    return Flow;
}

// ---- calling sequence

TExec::TExec() = default;
TExec::~TExec() = default;

// Resets the counters that decide when the next check happens, then aborts on a cancel request or
// when the clock has run longer than TimeoutMs. A TimeoutMs of 0 or less, or a clock that was
// never started, means no time limit. For example, TimeoutMs 2500 reports "script timed out after
// 2.5 s".
void TExec::CheckLimits()
{
    SeenTick = TScriptTicker::Count();
    TicksToClock = TicksBetweenClocks;
    if (Cancel && Cancel->load(std::memory_order_relaxed)) ScriptErrors::Abort(Line, Column, u"script cancelled"_s);
    if (TimeoutMs > 0 && Clock.isValid() && Clock.elapsed() > TimeoutMs)
        ScriptErrors::Abort(Line, Column, u"script timed out after "_s + QString::number(TimeoutMs / 1000.0) + u" s"_s);
}

// Takes frame slots from a list of chunks holding at least 4096 values each, and mark records
// where to go back to. If the current chunk cannot fit count, the next chunk is reused when it is
// big enough. A next chunk that is too small is dropped along with every chunk after it, and a new
// one of max(4096, count) is added. Chunks are never moved, so the pointers of outer frames stay
// valid.
TValue *TExec::PushValues(int count, TMark &mark)
{
    mark = {FChunk, FTop, FRefTop};
    constexpr size_t ChunkSize = 4096;
    if (FChunks.empty() || FTop + size_t(count) > FChunkSizes[FChunk]) {
        size_t next = FChunks.empty() ? 0 : FChunk + 1;
        if (next < FChunks.size() && FChunkSizes[next] < size_t(count)) {
            FChunks.resize(next);
            FChunkSizes.resize(next);
        }
        if (next >= FChunks.size()) {
            const size_t size = std::max(ChunkSize, size_t(count));
            FChunks.push_back(std::make_unique<TValue[]>(size));
            FChunkSizes.push_back(size);
        }
        FChunk = next;
        FTop = 0;
    }
    TValue *values = FChunks[FChunk].get() + FTop;
    FTop += size_t(count);
    return values;
}

// Clears the popped values, which releases anything they hold, then restores the chunk, top and
// ref-stack positions that PushValues saved. Pops must come in the reverse order of their pushes.
void TExec::Pop(const TMark &mark, TValue *values, int count)
{
    for (int i = 0; i < count; ++i) values[i] = TValue();
    FChunk = mark.Chunk;
    FTop = mark.Top;
    FRefTop = mark.RefTop;
}

TValue TExec::Run(TRoutine &routine, TValue *values)
{
    // Each declared local starts at its type's default before the body runs.
    for (const auto &[slot, type] : routine.Locals) values[slot] = DefaultValueOf(type);
    TValue *savedFrame = Frame;
    TValue **savedRefs = Refs;
    const int line = Line, column = Column;
    Frame = values;
    // Refs points at the RefSlots entries that ReserveRefs reserved last, where Call has already
    // bound the var parameters.
    Refs = FRefStack.data() + (FRefTop - size_t(routine.RefSlots));
    ++Depth;
    try {
        routine.Body->Exec(*this);
    } catch (TScriptError &error) {
        // On every exit the caller's frame, refs and depth are restored. Line and Column are put
        // back only on a normal return, so an error keeps the position where it happened.
        Place(error);
        Frame = savedFrame;
        Refs = savedRefs;
        --Depth;
        throw;
    } catch (...) {
        // A host function's own failure: the frames must still unwind.
        Frame = savedFrame;
        Refs = savedRefs;
        --Depth;
        throw;
    }
    Frame = savedFrame;
    Refs = savedRefs;
    Line = line;
    Column = column;
    --Depth;
    // The result is moved out of its slot before the caller's Pop clears the frame.
    return routine.ResultSlot >= 0 ? std::move(values[routine.ResultSlot]) : TValue();
}

namespace {

// Reserves the var-parameter slots of a call; the ref stack has a fixed size so that the
// frames below keep their pointers.
TValue **ReserveRefs(std::vector<TValue *> &stack, size_t &top, int count, const TExec &x)
{
    // Has a fixed capacity of 16384 pointers, allocated once. Reserving beyond it aborts with
    // "stack overflow", which no handler can catch. The vector is never resized after that, so
    // pointers into it held by outer frames stay valid.
    constexpr size_t Capacity = 16384;
    if (stack.empty()) stack.resize(Capacity);
    if (top + size_t(count) > Capacity) ScriptErrors::Abort(x.Line, x.Column, u"stack overflow"_s);
    TValue **refs = stack.data() + top;
    top += size_t(count);
    return refs;
}

} // namespace

TValue TExec::Call(TRoutine &routine, TExprList &args)
{
    // Ticks and checks the stack first, then pushes the value slots, reserves the ref slots, binds
    // the arguments, runs the body, pops the frame and finally writes back the copies. Any failure
    // while binding or running pops the frame before re-throwing. Pop also gives back the ref
    // slots, because the mark was taken before they were reserved.
    Tick();
    CheckStack();
    if (!routine.Body) Error(u"routine '"_s + routine.Name + u"' has no body"_s);
    // Arguments are evaluated in the caller's frame, into the new frame's slots.
    TMark mark;
    TValue *values = PushValues(routine.ValueSlots, mark);
    // Array elements passed by reference are copied in and written back afterwards, so that
    // resizing the array inside the call cannot leave a dangling reference.
    std::vector<std::pair<size_t, TValue>> copies;
    TValue **refs = nullptr;
    try {
        refs = ReserveRefs(FRefStack, FRefTop, routine.RefSlots, *this);
        const size_t n = routine.Params.size();
        for (size_t i = 0; i < n; ++i) {
            const TParam &param = routine.Params[i];
            if (param.ByRef) {
                // An indexed var argument gets a copy, which is written back after the call by
                // finding the element again through Ref. copies has room reserved for every
                // parameter, so &back().second stays valid as more copies are added. Every other
                // var argument points straight at the caller's storage.
                if (dynamic_cast<TIndexExpr *>(args[i].get())) {
                    if (copies.empty()) copies.reserve(n);
                    copies.emplace_back(i, args[i]->Eval(*this));
                    refs[param.Slot] = &copies.back().second;
                } else {
                    refs[param.Slot] = args[i]->Ref(*this);
                }
                continue;
            }
            // Omitted trailing arguments use the parameter's default expression, evaluated in the
            // caller's frame. Typed parameters are coerced; Variant ones are taken as they are.
            TValue value = i < args.size() ? args[i]->Eval(*this) : param.Default->Eval(*this);
            values[param.Slot] = param.Type == TTypeKind::Variant ? std::move(value) : CoerceValue(value, param.Type);
        }
    } catch (...) {
        Pop(mark, values, routine.ValueSlots);
        throw;
    }
    TValue result;
    try {
        result = Run(routine, values);
    } catch (...) {
        Pop(mark, values, routine.ValueSlots);
        throw;
    }
    Pop(mark, values, routine.ValueSlots);
    for (auto &[i, value] : copies)
        if (TValue *target = args[i]->Ref(*this)) *target = std::move(value);
    return result;
}

// Calls a routine with values that are already evaluated, first checking their count against
// MinArgs and the number of parameters.
TValue TExec::CallWithValues(TRoutine &routine, const QList<TValue> &args)
{
    Tick();
    CheckStack();
    if (!routine.Body) Error(u"routine '"_s + routine.Name + u"' has no body"_s);
    const size_t n = routine.Params.size();
    if (size_t(args.size()) > n || args.size() < routine.MinArgs())
        Error(u"wrong number of arguments calling '"_s + routine.Name + u"'"_s);
    TMark mark;
    TValue *values = PushValues(routine.ValueSlots, mark);
    // Each var parameter receives a private copy in byRef, so the routine's changes to it do not
    // reach the caller. byRef is sized before any pointer into it is taken and is never resized.
    std::vector<TValue> byRef(n);
    TValue result;
    try {
        TValue **refs = ReserveRefs(FRefStack, FRefTop, routine.RefSlots, *this);
        for (size_t i = 0; i < n; ++i) {
            const TParam &param = routine.Params[i];
            TValue value = i < size_t(args.size()) ? args[qsizetype(i)] : param.Default->Eval(*this);
            if (param.ByRef) {
                byRef[i] = std::move(value);
                refs[param.Slot] = &byRef[i];
            } else {
                values[param.Slot] = param.Type == TTypeKind::Variant ? std::move(value) : CoerceValue(value, param.Type);
            }
        }
        result = Run(routine, values);
    } catch (...) {
        Pop(mark, values, routine.ValueSlots);
        throw;
    }
    Pop(mark, values, routine.ValueSlots);
    return result;
}
