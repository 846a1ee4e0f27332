// Standard number routines: conversions, Format and FormatFloat, arithmetic helpers.

#include "DelphiFormat.h"
#include "ScriptAux.h"

#include <QRandomGenerator>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

TValue IntToStr_(TArgs &a)
{
    return TValue(QString::number(a.Int(0)));
}

TValue StrToInt_(TArgs &a)
{
    const QString s = a.Str(0);
    qint64 value = 0;
    if (!ScriptParseInteger(s, value)) a.Error(ScriptErrors::NotValidInteger(s), u"EConvertError"_s);
    return TValue(value);
}

TValue StrToIntDef_(TArgs &a)
{
    qint64 value = 0;
    // Falls back to the second argument only when the text fails to parse. That default still goes
    // through Int, so a non-numeric default raises.
    if (ScriptParseInteger(a.Str(0), value)) return TValue(value);
    return TValue(a.Int(1));
}

TValue IntToHex_(TArgs &a)
{
    const qint64 v = a.Int(0);
    const qint64 digits = a.Has(1) ? a.Int(1) : 0;
    // Formats the 64-bit two's-complement bit pattern, so -1 gives sixteen F digits.
    QString text = QString::number(static_cast<quint64>(v), 16).toUpper();
    // For negatives that fit in 32 bits, when at most 8 digits are asked for, only the low 8
    // digits stay: -255 gives FFFFFF01.
    if (v < 0 && digits <= 8 && (quint64(v) >> 32) == 0xFFFFFFFFu) text = text.right(8);
    // Pads with zeros to the requested width: IntToHex(255, 4) gives 00FF. Widths of 64 or more
    // are not padded.
    if (digits > text.size() && digits < 64) text = QString(qsizetype(digits) - text.size(), u'0') + text;
    return TValue(std::move(text));
}

TValue FloatToStr_(TArgs &a)
{
    return TValue(DelphiFloatToStr(a.Float(0)));
}

TValue StrToFloat_(TArgs &a)
{
    const QString s = a.Str(0);
    double value = 0;
    if (!ScriptParseFloat(s, value)) a.Error(ScriptErrors::NotValidFloat(s), u"EConvertError"_s);
    return TValue(value);
}

TValue StrToFloatDef_(TArgs &a)
{
    double value = 0;
    if (ScriptParseFloat(a.Str(0), value)) return TValue(value);
    return TValue(a.Float(1));
}

TValue FormatFloat_(TArgs &a)
{
    return TValue(FormatFloat(a.Str(0), a.Float(1)));
}

TValue Format_(TArgs &a)
{
    // The second argument may be an array of values or a single value; ScriptFormat handles both.
    return TValue(ScriptFormat(a.X, a.Str(0), a.At(1)));
}

TValue Abs_(TArgs &a)
{
    const TValue &v = a.At(0);
    // Integers stay integers, negated through unsigned arithmetic, which wraps rather than
    // overflowing as signed. Anything else goes through Float and comes back as a float.
    if (v.IsInt()) return TValue(v.RawInt() < 0 ? qint64(0 - quint64(v.RawInt())) : v.RawInt());
    return TValue(std::fabs(a.Float(0)));
}

qint64 ToInt64(TArgs &a, double value)
{
    // Rejects NaN, infinities and magnitudes from 9.2e18 up, just below 2^63 (about 9.22e18), so
    // the cast to qint64 stays in range. Round, Trunc, Ceil and Floor all pass through here.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) a.Error(u"Invalid floating point operation"_s, u"EInvalidOp"_s);
    return qint64(value);
}

// Delphi rounds halves to the even neighbour.
TValue Round_(TArgs &a)
{
    if (a.At(0).IsInt()) return a.At(0);
    // nearbyint follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5 gives
    // 4.
    return TValue(ToInt64(a, std::nearbyint(a.Float(0))));
}

TValue Trunc_(TArgs &a)
{
    if (a.At(0).IsInt()) return a.At(0);
    return TValue(ToInt64(a, std::trunc(a.Float(0))));
}

TValue Int_(TArgs &a)
{
    // Unlike Trunc, Int keeps the result a float and never raises for large values.
    return TValue(std::trunc(a.Float(0)));
}

TValue Frac_(TArgs &a)
{
    const double v = a.Float(0);
    // Keeps the sign: Frac(-2.75) gives -0.75.
    return TValue(v - std::trunc(v));
}

TValue Sqrt_(TArgs &a)
{
    const double v = a.Float(0);
    if (v < 0) a.Error(u"Invalid floating point operation"_s, u"EInvalidOp"_s);
    return TValue(std::sqrt(v));
}

TValue Sqr_(TArgs &a)
{
    // Squares integers in unsigned arithmetic, so overflow wraps instead of being undefined.
    if (a.At(0).IsInt()) return TValue(qint64(quint64(a.At(0).RawInt()) * quint64(a.At(0).RawInt())));
    const double v = a.Float(0);
    return TValue(v * v);
}

TValue Random_(TArgs &a)
{
    if (a.Has(0)) {
        const qint64 n = a.Int(0);
        // Random(N) picks from 0 to N - 1, and N of zero or less gives 0. Without an argument the
        // result is a float in [0, 1).
        if (n <= 0) return TValue(qint64(0));
        return TValue(qint64(QRandomGenerator::global()->bounded(quint64(n))));
    }
    return TValue(QRandomGenerator::global()->generateDouble());
}

TValue Randomize_(TArgs &)
{
    // Returns an empty value and changes no state.
    return TValue();
}

TValue Inc_(TArgs &a)
{
    // Var gives the caller's variable itself, so the assignment below changes it in place.
    TValue &v = a.Var(0);
    const qint64 step = a.Has(1) ? a.Int(1) : 1;
    // The current value goes through ToInt and the sum is done unsigned, so adding past the
    // largest qint64 wraps to negative values.
    v = TValue(qint64(quint64(v.ToInt()) + quint64(step)));
    return TValue();
}

TValue Dec_(TArgs &a)
{
    TValue &v = a.Var(0);
    const qint64 step = a.Has(1) ? a.Int(1) : 1;
    v = TValue(qint64(quint64(v.ToInt()) - quint64(step)));
    return TValue();
}

TValue Odd_(TArgs &a)
{
    return TValue((a.Int(0) & 1) != 0);
}

TValue Max_(TArgs &a)
{
    // Integers stay integers only when both arguments are; otherwise both convert to float. Max(2,
    // 3.5) gives 3.5 and Max(2, 3) gives the integer 3.
    if (a.At(0).IsInt() && a.At(1).IsInt()) return TValue(std::max(a.At(0).RawInt(), a.At(1).RawInt()));
    return TValue(std::max(a.Float(0), a.Float(1)));
}

TValue Min_(TArgs &a)
{
    if (a.At(0).IsInt() && a.At(1).IsInt()) return TValue(std::min(a.At(0).RawInt(), a.At(1).RawInt()));
    return TValue(std::min(a.Float(0), a.Float(1)));
}

TValue Power_(TArgs &a)
{
    return TValue(std::pow(a.Float(0), a.Float(1)));
}

TValue Exp_(TArgs &a)
{
    return TValue(std::exp(a.Float(0)));
}

TValue Ln_(TArgs &a)
{
    const double v = a.Float(0);
    if (v <= 0) a.Error(u"Invalid floating point operation"_s, u"EInvalidOp"_s);
    return TValue(std::log(v));
}

TValue Sin_(TArgs &a)
{
    return TValue(std::sin(a.Float(0)));
}

TValue Cos_(TArgs &a)
{
    return TValue(std::cos(a.Float(0)));
}

TValue ArcTan_(TArgs &a)
{
    return TValue(std::atan(a.Float(0)));
}

TValue Pi_(TArgs &)
{
    return TValue(3.14159265358979323846);
}

TValue Ceil_(TArgs &a)
{
    return TValue(ToInt64(a, std::ceil(a.Float(0))));
}

TValue Floor_(TArgs &a)
{
    return TValue(ToInt64(a, std::floor(a.Float(0))));
}

TValue IsNumeric_(TArgs &a)
{
    double v = 0;
    return TValue(ScriptParseFloat(a.Str(0), v));
}

// BoolToStr(B): '-1' or '0'; BoolToStr(B, True): 'True' or 'False'.
TValue BoolToStr_(TArgs &a)
{
    const bool value = a.Bool(0);
    if (a.Has(1) && a.Bool(1)) return TValue(value ? u"True"_s : u"False"_s);
    return TValue(value ? u"-1"_s : u"0"_s);
}

// 'True' and 'False' (any case), or a number: zero is False.
bool ParseBool(const QString &text, bool &out)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0 || t.compare(u"False", Qt::CaseInsensitive) == 0) {
        // Both words are matched case-insensitively, and only "True" has four letters, so the
        // length tells them apart.
        out = t.size() == 4;
        return true;
    }
    double number = 0;
    if (!ScriptParseFloat(t, number)) return false;
    // Numeric text counts as true when non-zero: "0.0" gives False and "-1" gives True.
    out = number != 0;
    return true;
}

TValue StrToBool_(TArgs &a)
{
    const QString s = a.Str(0);
    bool value = false;
    if (!ParseBool(s, value)) a.Error(u"'"_s + s + u"' is not a valid boolean value"_s, u"EConvertError"_s);
    return TValue(value);
}

TValue StrToBoolDef_(TArgs &a)
{
    bool value = false;
    return TValue(ParseBool(a.Str(0), value) ? value : a.Bool(1));
}

// TryStrToInt(S, V) and TryStrToFloat(S, V): V is set only when S converts.
TValue TryStrToInt_(TArgs &a)
{
    qint64 value = 0;
    if (!ScriptParseInteger(a.Str(0), value)) return TValue(false);
    a.Var(1) = TValue(value);
    return TValue(true);
}

TValue TryStrToFloat_(TArgs &a)
{
    double value = 0;
    if (!ScriptParseFloat(a.Str(0), value)) return TValue(false);
    a.Var(1) = TValue(value);
    return TValue(true);
}

TValue Sign_(TArgs &a)
{
    const double v = a.Float(0);
    // NaN compares false both ways and gives 0; the result is always an integer.
    return TValue(qint64(v > 0 ? 1 : v < 0 ? -1 : 0));
}

TValue Tan_(TArgs &a)
{
    return TValue(std::tan(a.Float(0)));
}

TValue Log10_(TArgs &a)
{
    const double v = a.Float(0);
    if (v <= 0) a.Error(u"Invalid floating point operation"_s, u"EInvalidOp"_s);
    return TValue(std::log10(v));
}

TValue Log2_(TArgs &a)
{
    const double v = a.Float(0);
    if (v <= 0) a.Error(u"Invalid floating point operation"_s, u"EInvalidOp"_s);
    return TValue(std::log2(v));
}

TValue IntPower_(TArgs &a)
{
    return TValue(std::pow(a.Float(0), double(a.Int(1))));
}

TValue InRange_(TArgs &a)
{
    // All three must be integers for the integer compare; otherwise all three convert to float.
    // Both bounds are inclusive.
    if (a.At(0).IsInt() && a.At(1).IsInt() && a.At(2).IsInt())
        return TValue(a.At(0).RawInt() >= a.At(1).RawInt() && a.At(0).RawInt() <= a.At(2).RawInt());
    const double v = a.Float(0);
    return TValue(v >= a.Float(1) && v <= a.Float(2));
}

TValue EnsureRange_(TArgs &a)
{
    if (a.At(0).IsInt() && a.At(1).IsInt() && a.At(2).IsInt())
        return TValue(std::max(a.At(1).RawInt(), std::min(a.At(0).RawInt(), a.At(2).RawInt())));
    return TValue(std::max(a.Float(1), std::min(a.Float(0), a.Float(2))));
}

TValue Succ_(TArgs &a)
{
    // Wraps in unsigned arithmetic, so Succ of the largest qint64 gives the smallest.
    return TValue(qint64(quint64(a.Int(0)) + 1));
}

TValue Pred_(TArgs &a)
{
    return TValue(qint64(quint64(a.Int(0)) - 1));
}

// Each entry gives the script name, the function and the argument range; several names share one
// function, such as StrToInt64 with StrToInt. Where a fifth value appears, it matches bit by bit
// the arguments the function writes through Var: 1 for argument 0 of Inc, 0b10 for argument 1 of
// TryStrToInt.
const TBuiltin Table[] = {
    {"IntToStr", IntToStr_, 1, 1},
    {"StrToInt", StrToInt_, 1, 1},
    {"StrToInt64", StrToInt_, 1, 1},
    {"StrToIntDef", StrToIntDef_, 2, 2},
    {"StrToInt64Def", StrToIntDef_, 2, 2},
    {"IntToHex", IntToHex_, 1, 2},
    {"FloatToStr", FloatToStr_, 1, 1},
    {"StrToFloat", StrToFloat_, 1, 1},
    {"StrToFloatDef", StrToFloatDef_, 2, 2},
    {"FormatFloat", FormatFloat_, 2, 2},
    {"Format", Format_, 2, 2},
    {"Abs", Abs_, 1, 1},
    {"Round", Round_, 1, 1},
    {"Trunc", Trunc_, 1, 1},
    {"Int", Int_, 1, 1},
    {"Frac", Frac_, 1, 1},
    {"Sqrt", Sqrt_, 1, 1},
    {"Sqr", Sqr_, 1, 1},
    {"Random", Random_, 0, 1},
    {"Randomize", Randomize_, 0, 0},
    {"Inc", Inc_, 1, 2, 1},
    {"Dec", Dec_, 1, 2, 1},
    {"Odd", Odd_, 1, 1},
    {"Max", Max_, 2, 2},
    {"Min", Min_, 2, 2},
    {"Power", Power_, 2, 2},
    {"Exp", Exp_, 1, 1},
    {"Ln", Ln_, 1, 1},
    {"Sin", Sin_, 1, 1},
    {"Cos", Cos_, 1, 1},
    {"ArcTan", ArcTan_, 1, 1},
    {"Pi", Pi_, 0, 0},
    {"Ceil", Ceil_, 1, 1},
    {"Floor", Floor_, 1, 1},
    {"IsNumeric", IsNumeric_, 1, 1},
    {"BoolToStr", BoolToStr_, 1, 2},
    {"StrToBool", StrToBool_, 1, 1},
    {"StrToBoolDef", StrToBoolDef_, 2, 2},
    {"TryStrToInt", TryStrToInt_, 2, 2, 0b10},
    {"TryStrToInt64", TryStrToInt_, 2, 2, 0b10},
    {"TryStrToFloat", TryStrToFloat_, 2, 2, 0b10},
    {"CurrToStr", FloatToStr_, 1, 1},
    {"StrToCurr", StrToFloat_, 1, 1},
    {"Sign", Sign_, 1, 1},
    {"Tan", Tan_, 1, 1},
    {"Log10", Log10_, 1, 1},
    {"Log2", Log2_, 1, 1},
    {"IntPower", IntPower_, 2, 2},
    {"InRange", InRange_, 3, 3},
    {"EnsureRange", EnsureRange_, 3, 3},
    {"Succ", Succ_, 1, 1},
    {"Pred", Pred_, 1, 1},
};

} // namespace

QString ScriptFormat(TExec &x, const QString &pattern, const TValue &arguments)
{
    // Converts each script value into a QVariant for DelphiFormat; any kind other than int, float,
    // string or bool becomes an empty QVariant.
    QList<QVariant> values;
    auto add = [&](const TValue &v) {
        switch (v.Kind()) {
        case TValueKind::Int: values.append(QVariant(qlonglong(v.RawInt()))); break;
        case TValueKind::Float: values.append(QVariant(v.RawFloat())); break;
        case TValueKind::Str: values.append(QVariant(v.RawStr())); break;
        case TValueKind::Bool: values.append(QVariant(v.RawBool())); break;
        default: values.append(QVariant()); break;
        }
    };
    // An array supplies one value per item; any other value is passed as a single argument, so
    // Format('%d', 5) builds the same value list as Format('%d', [5]).
    if (auto *array = dynamic_cast<TScriptArray *>(arguments.RawObject())) {
        for (const TValue &v : array->Items) add(v);
    } else {
        add(arguments);
    }
    // A formatting error from DelphiFormat turns into a script EConvertError carrying its message.
    try {
        return DelphiFormat(pattern, values);
    } catch (const TFormatError &error) {
        x.Error(error.Message(), u"EConvertError"_s);
    }
}

TBuiltinTable NumberBuiltins()
{
    return {Table, int(std::size(Table))};
}
