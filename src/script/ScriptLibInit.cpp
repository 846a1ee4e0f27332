// Joins the built-in tables of the library files into one lookup, and holds the argument
// helpers every built-in uses.

#include "ScriptAux.h"
#include "ScriptMembers.h"
#include "ScriptObjects.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Folds only ASCII A to Z to lower case; every other UTF-16 unit, including non-ASCII capitals, is
// returned unchanged.
char16_t Fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

// Xor-then-multiply hash over the folded code units, so "IntToStr" and "inttostr" land in the same
// bucket. Only ASCII letters fold, which agrees with the char-pointer SameName that Find compares
// with.
size_t FoldedHash(QStringView name)
{
    size_t h = 14695981039346656037ull;
    for (const QChar c : name) h = (h ^ Fold(c.unicode())) * 1099511628211ull;
    return h;
}

// Case-insensitive hash index over every built-in table. Each entry points into its table's own
// storage.
class TBuiltinIndex
{
public:
    TBuiltinIndex()
    {
        // Tables are walked in this order and each bucket keeps insertion order. If two tables
        // share a name, Find returns the entry from the earlier table.
        for (const TBuiltinTable &table : {StringBuiltins(), NumberBuiltins(), DateFileBuiltins(), SystemBuiltins()})
            for (int i = 0; i < table.Count; ++i) {
                const TBuiltin &b = table.Items[i];
                FBuckets[FoldedHash(QLatin1StringView(b.Name).toString()) % FBuckets.size()].push_back(&b);
            }
    }
    const TBuiltin *Find(QStringView name) const
    {
        for (const TBuiltin *b : FBuckets[FoldedHash(name) % FBuckets.size()])
            if (SameName(name, b->Name)) return b;
        return nullptr;
    }

private:
    std::array<std::vector<const TBuiltin *>, 509> FBuckets;
};

const char *const BuiltinClasses[] = {"TStringList", "TStrings", "Exception", "EConvertError", "EAbort",
                                      "EDivByZero", "EZeroDivide", "ERangeError", "EMathError", "EInvalidOp",
                                      "EVariantTypeCastError", "EFOpenError", "EInOutError"};

} // namespace

// Case-insensitive equality: ASCII pairs compare through Fold, other pairs through Qt's per-unit
// case folding. Strings of different length never match.
bool SameName(QStringView a, QStringView b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        if (x < 128 && y < 128) {
            if (Fold(x) != Fold(y)) return false;
        } else if (QChar(x).toCaseFolded() != QChar(y).toCaseFolded()) {
            return false;
        }
    }
    return true;
}

bool SameName(QStringView a, const char *ascii)
{
    qsizetype i = 0;
    // Walks the NUL-terminated name and fails when a runs out first or a folded character differs.
    // The final check rejects a longer a, so "Copy" matches "COPY" but not "Copyx".
    for (; ascii[i]; ++i)
        if (i >= a.size() || Fold(a[i].unicode()) != Fold(char16_t(ascii[i]))) return false;
    return i == a.size();
}

const TBuiltin *FindBuiltin(QStringView name)
{
    // Built once, on the first lookup, and shared by all later calls.
    static const TBuiltinIndex index;
    return index.Find(name);
}

bool FindBuiltinConstant(QStringView name, TValue &value)
{
    static const struct
    {
        const char *Name;
        int Kind;   // 0 bool, 1 int, 2 null, 3 float
        double Number;
    } Constants[] = {
        {"True", 0, 1}, {"False", 0, 0}, {"Null", 2, 0}, {"Unassigned", 2, 0},
        {"rfReplaceAll", 1, 1}, {"rfIgnoreCase", 1, 2}, {"MaxInt", 1, 2147483647},
        {"MaxLongInt", 1, 2147483647}, {"fmCreate", 1, 0xFF00}, {"fmOpenRead", 1, 0},
        {"mrOk", 1, 1}, {"mrCancel", 1, 2}, {"mrYes", 1, 6}, {"mrNo", 1, 7},
        {"dupIgnore", 1, 0}, {"dupAccept", 1, 1}, {"dupError", 1, 2},
    };
    // Line-break names are tested before the table because its entries hold only numbers.
    if (SameName(name, u"CRLF") || SameName(name, u"sLineBreak")) {
        value = TValue(u"\r\n"_s);
        return true;
    }
    for (const auto &c : Constants) {
        if (!SameName(name, c.Name)) continue;
        // The kind picks the value type: "True" becomes a boolean from 1 != 0, "MaxInt" the
        // integer 2147483647, and "Null" and "Unassigned" an empty value.
        switch (c.Kind) {
        case 0: value = TValue(c.Number != 0); break;
        case 1: value = TValue(qint64(c.Number)); break;
        case 2: value = TValue(); break;
        default: value = TValue(c.Number); break;
        }
        return true;
    }
    return false;
}

bool IsBuiltinClass(QStringView name)
{
    for (const char *c : BuiltinClasses)
        if (SameName(name, c)) return true;
    return false;
}

TValue CreateBuiltinObject(TExec &x, const QString &className, int member, TValue *const *args, int count)
{
    if (SameName(className, u"TStringList") || SameName(className, u"TStrings")) {
        if (count != 0) x.Error(u"too many actual parameters"_s);
        return TValue(new TStringListObject);
    }
    QString canonical = className;
    // Replaces the caller's spelling with the table's, so "eabort" gives an exception class named
    // "EAbort". Names outside the table keep their spelling.
    for (const char *c : BuiltinClasses)
        if (SameName(className, c)) canonical = QLatin1StringView(c).toString();
    // CreateFmt builds its message through ScriptFormat from a pattern and an argument list. Any
    // other member takes at most one message argument, and none gives an empty message.
    if (member == mCreateFmt) {
        if (count != 2) x.Error(u"CreateFmt needs a pattern and an argument list"_s);
        return TValue(new TExceptionObject(canonical, ScriptFormat(x, args[0]->ToStr(), *args[1])));
    }
    if (count > 1) x.Error(u"too many actual parameters"_s);
    return TValue(new TExceptionObject(canonical, count ? args[0]->ToStr() : QString()));
}

QString TArgs::Str(int i) const
{
    const TValue &v = *Values[i];
    if (v.IsStr()) return v.RawStr();
    // Objects are refused as strings; other non-strings go through ToStr.
    if (v.IsObject()) BadArgument(i, u"string"_s);
    return v.ToStr();
}

qint64 TArgs::Int(int i) const
{
    const TValue &v = *Values[i];
    if (v.IsInt()) return v.RawInt();
    // Floats and booleans convert through ToInt, and strings only if ScriptParseInteger accepts
    // them. Any other kind, such as null, raises EConvertError via BadArgument.
    if (v.IsFloat() || v.IsBool()) return v.ToInt();
    if (v.IsStr()) {
        qint64 out = 0;
        if (ScriptParseInteger(v.RawStr(), out)) return out;
    }
    BadArgument(i, u"integer"_s);
}

double TArgs::Float(int i) const
{
    const TValue &v = *Values[i];
    // Unlike Int, booleans are not accepted here.
    if (v.IsFloat()) return v.RawFloat();
    if (v.IsInt()) return double(v.RawInt());
    if (v.IsStr()) {
        double out = 0;
        if (ScriptParseFloat(v.RawStr(), out)) return out;
    }
    BadArgument(i, u"number"_s);
}

bool TArgs::Bool(int i) const
{
    const TValue &v = *Values[i];
    // Integers count as true when non-zero; strings and floats are refused.
    if (v.IsBool()) return v.RawBool();
    if (v.IsInt()) return v.RawInt() != 0;
    BadArgument(i, u"boolean"_s);
}

void TArgs::CheckLength(qint64 count, qint64 itemSize) const
{
    // Divides the limit instead of multiplying count by itemSize, so the test itself cannot
    // overflow. With itemSize 3, any count above MaxScriptLength / 3 fails.
    if (count < 0 || (itemSize > 0 && count > MaxScriptLength / itemSize))
        Error(u"invalid length "_s + QString::number(count), u"ERangeError"_s);
}

void TArgs::BadArgument(int i, const QString &expected) const
{
    // Positions are shown from 1, so index 1 of Copy reads as "bad argument #2 to 'Copy' (integer
    // expected, got ...)".
    X.Error(u"bad argument #"_s + QString::number(i + 1) + u" to '"_s + QLatin1StringView(Fn.Name) + u"' ("_s + expected +
                u" expected, got "_s + Values[i]->TypeName() + u")"_s,
            u"EConvertError"_s);
}
