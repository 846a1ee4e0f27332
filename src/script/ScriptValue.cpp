/*
 * Implements the variant's conversions and its handling of owned payloads. The two parsers give
 * Delphi's number syntax, and the To* conversions use them on strings; where an integer is wanted
 * they fall back from integer syntax to float syntax. Copying or moving a string or object goes
 * through AssignPayload and TakePayload, which secure the incoming value before releasing the old
 * one. A conversion that cannot be made raises a runtime EVariantTypeCastError naming both types.
 */
#include "ScriptValue.h"

#include "DelphiFormat.h"
#include "ScriptError.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Delphi's Val: leading blanks, an optional sign, decimal or $hex (0x too); nothing after.
bool ParseInteger(QStringView text, qint64 &out)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    // A sign may precede the $ or 0x, so "-$10" gives -16.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing may be missing after the sign or prefix: "", "-" and "$" are not numbers.
    if (i >= n) return false;
    quint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else return false;
        const quint64 next = value * base + digit;
        // The division catches a wrapped decimal multiply. The bound then allows one more for a
        // negative number, so "-9223372036854775808" parses while "9223372036854775808" fails.
        if (next / base != value && base == 10) return false;
        if (base == 10 && next > quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0)) return false;
        value = next;
    }
    // Negated in unsigned arithmetic, so the magnitude 2^63 becomes the lowest Int64 without
    // signed overflow.
    out = negative ? qint64(0 - value) : qint64(value);
    return true;
}

} // namespace

bool ScriptParseInteger(QStringView text, qint64 &out)
{
    return ParseInteger(text, out);
}

bool ScriptParseFloat(QStringView text, double &out)
{
    // Blanks are trimmed at both ends here, unlike in the integer syntax.
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' || u == u'E')) return false;
    }
    bool ok = false;
    out = trimmed.toDouble(&ok);
    return ok;
}

void TValue::ReleasePayload()
{
    // The string is destroyed in place because it is a union member; an object loses one reference
    // and is deleted by Release when none remain.
    if (FKind == TValueKind::Str) FStr.~QString();
    else if (FKind == TValueKind::Object) FObj->Release();
}

TValue &TValue::AssignPayload(const TValue &other)
{
    if (FKind == TValueKind::Str && other.FKind == TValueKind::Str) {
        // Between two strings a plain QString assignment is enough.
        FStr = other.FStr;
    } else if (this != &other) {
        // Copied first: other may belong to what this value releases (an element of its array).
        TValue copy(other);
        TakePayload(copy);
    }
    return *this;
}

TValue &TValue::TakePayload(TValue &other) noexcept
{
    if (this == &other) return *this;
    // Taken over before anything is released, for the same reason.
    TValue taken(std::move(other));
    if (HasPayload()) ReleasePayload();
    Relocate(taken);
    return *this;
}

QString TValue::TypeName() const
{
    switch (FKind) {
    case TValueKind::Null: return u"Null"_s;
    case TValueKind::Bool: return u"Boolean"_s;
    case TValueKind::Int: return u"Int64"_s;
    case TValueKind::Float: return u"Double"_s;
    case TValueKind::Str: return u"String"_s;
    // An object gives its own class name, for example "array" for an array.
    case TValueKind::Object: return FObj->ClassName();
    }
    return QString();
}

QString TValue::ToStr() const
{
    switch (FKind) {
    case TValueKind::Str: return FStr;
    // Null converts to an empty string, but an object has no string form and raises a cast error.
    case TValueKind::Null: return QString();
    case TValueKind::Bool: return FBool ? u"True"_s : u"False"_s;
    case TValueKind::Int: return QString::number(FInt);
    case TValueKind::Float: return DelphiFloatToStr(FFloat);
    case TValueKind::Object: break;
    }
    ScriptErrors::Runtime(0, 0, ScriptErrors::CannotConvert(TypeName(), u"String"_s), u"EVariantTypeCastError"_s);
}

qint64 TValue::ToInt() const
{
    switch (FKind) {
    case TValueKind::Int: return FInt;
    // True converts to -1 and False to 0.
    case TValueKind::Bool: return FBool ? -1 : 0;
    case TValueKind::Float:
        // Floats round to nearest under the current rounding mode (ties to even by default, so 2.5
        // gives 2 and 3.5 gives 4). NaN, infinities and magnitudes from 9.2e18 upward fail.
        if (std::isfinite(FFloat) && std::fabs(FFloat) < 9.2e18) return qint64(std::nearbyint(FFloat));
        break;
    case TValueKind::Str: {
        qint64 value = 0;
        // Integer syntax is tried first, then float syntax, rounded: "$1F" gives 31, "3.7" gives 4
        // and "1e3" gives 1000.
        if (ParseInteger(FStr, value)) return value;
        double f = 0;
        if (ScriptParseFloat(FStr, f) && std::isfinite(f) && std::fabs(f) < 9.2e18) return qint64(std::nearbyint(f));
        ScriptErrors::Runtime(0, 0, ScriptErrors::CannotConvert(u"String"_s, u"Int64"_s), u"EVariantTypeCastError"_s);
    }
    default: break;
    }
    // Null and objects reach this point and raise a cast error naming their type.
    ScriptErrors::Runtime(0, 0, ScriptErrors::CannotConvert(TypeName(), u"Int64"_s), u"EVariantTypeCastError"_s);
}

double TValue::ToFloat() const
{
    switch (FKind) {
    case TValueKind::Float: return FFloat;
    case TValueKind::Int: return double(FInt);
    case TValueKind::Bool: return FBool ? -1.0 : 0.0;
    case TValueKind::Str: {
        double f = 0;
        // Only float syntax is read, so "$10", which ToInt accepts, fails here.
        if (ScriptParseFloat(FStr, f)) return f;
        break;
    }
    default: break;
    }
    ScriptErrors::Runtime(0, 0, ScriptErrors::CannotConvert(TypeName(), u"Double"_s), u"EVariantTypeCastError"_s);
}

bool TValue::ToBool() const
{
    switch (FKind) {
    case TValueKind::Bool: return FBool;
    case TValueKind::Int: return FInt != 0;
    case TValueKind::Float: return FFloat != 0;
    case TValueKind::Str:
        // The words true and false, in any case, are checked first; other strings count as
        // numbers, so "0.0" is False, "2" is True and "yes" raises a cast error.
        if (FStr.compare(u"true", Qt::CaseInsensitive) == 0) return true;
        if (FStr.compare(u"false", Qt::CaseInsensitive) == 0) return false;
        {
            double f = 0;
            if (ScriptParseFloat(FStr, f)) return f != 0;
        }
        break;
    default: break;
    }
    // Null and objects never convert to a Boolean.
    ScriptErrors::Runtime(0, 0, ScriptErrors::CannotConvert(TypeName(), u"Boolean"_s), u"EVariantTypeCastError"_s);
}

bool TScriptObject::GetMember(TExec &, int, TValue *const *, int, TValue &)
{
    // By default an object has no members, so any access reports the member as missing.
    return false;
}

bool TScriptObject::SetMember(TExec &, int, TValue *const *, int, const TValue &)
{
    return false;
}
