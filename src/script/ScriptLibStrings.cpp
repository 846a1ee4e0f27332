// Standard string routines, with Delphi's positions from 1 and its forgiving bounds.

#include "ScriptAux.h"

using namespace Qt::StringLiterals;

namespace {

TValue Str(QString s)
{
    return TValue(std::move(s));
}

// Clamps to [0, size] before narrowing to qsizetype, so huge script counts cannot overflow the
// cast.
qsizetype ClampIndex(qint64 index, qsizetype size)
{
    return qsizetype(std::clamp<qint64>(index, 0, size));
}

TValue Copy_(TArgs &a)
{
    // Arrays are copied from a zero-based start, with the count defaulting to the whole array:
    // Copy(arr, 1, 2) takes items 1 and 2.
    if (auto *array = dynamic_cast<TScriptArray *>(a.At(0).RawObject())) {
        auto *copy = new TScriptArray;
        TValue result(copy);
        const qint64 from = std::max<qint64>(a.Int(1), 0);
        const qint64 count = a.Has(2) ? a.Int(2) : array->Items.size();
        for (qint64 i = from; i < array->Items.size() && i - from < count; ++i) copy->Items.append(array->Items[i]);
        return result;
    }
    const QString s = a.Str(0);
    qint64 index = a.Int(1);
    const qint64 count = a.Has(2) ? a.Int(2) : qint64(s.size());
    // Strings count from 1, and an index below 1 is treated as 1: Copy('hello', 2, 3) gives 'ell'
    // and Copy('abc', 0, 2) gives 'ab'. An index past the end or a non-positive count gives ''.
    if (index < 1) index = 1;
    if (count <= 0 || index > s.size()) return Str(QString());
    return Str(s.mid(index - 1, ClampIndex(count, s.size())));
}

TValue Pos_(TArgs &a)
{
    const QString sub = a.Str(0), s = a.Str(1);
    const qint64 offset = a.Has(2) ? a.Int(2) : 1;
    if (sub.isEmpty() || offset < 1 || offset > s.size()) return TValue(qint64(0));
    // indexOf's -1 for no match becomes 0, and a hit becomes 1-based: Pos('lo', 'hello') gives 4.
    // An empty needle or an offset outside 1..Length gives 0.
    return TValue(qint64(s.indexOf(sub, offset - 1) + 1));
}

TValue Length_(TArgs &a)
{
    const TValue &v = a.At(0);
    if (auto *array = dynamic_cast<TScriptArray *>(v.RawObject())) return TValue(qint64(array->Items.size()));
    if (v.IsStr()) return TValue(qint64(v.RawStr().size()));
    if (v.IsNull()) return TValue(qint64(0));
    // Other values are measured as text, so objects that are not arrays raise through Str.
    return TValue(qint64(a.Str(0).size()));
}

TValue SetLength_(TArgs &a)
{
    TValue &target = a.Var(0);
    const qint64 n = a.Int(1);
    // Checked before either resize, so a negative or oversized length raises ERangeError without
    // touching the target.
    a.CheckLength(n);
    if (auto *array = dynamic_cast<TScriptArray *>(target.RawObject())) {
        if (array->Static) a.Error(u"cannot change the length of a static array"_s);
        const qsizetype old = array->Items.size();
        array->Items.resize(n);
        // New array slots get the element type's default value; shrinking just drops items.
        for (qsizetype i = old; i < n; ++i) array->Items[i] = DefaultValueOf(TTypeKind(array->ElementKind));
        return TValue();
    }
    QString s = target.ToStr();
    const qsizetype old = s.size();
    s.resize(n);
    // New string characters are spaces: SetLength(s, 5) on 'ab' gives 'ab' followed by three
    // spaces.
    for (qsizetype i = old; i < n; ++i) s[i] = u' ';
    target = TValue(std::move(s));
    return TValue();
}

TValue Delete_(TArgs &a)
{
    TValue &target = a.Var(0);
    // Works on a copy and always writes it back, so a non-string variable ends up as its text even
    // when nothing is deleted.
    QString s = target.ToStr();
    const qint64 index = a.Int(1), count = a.Int(2);
    // An out-of-range index or a non-positive count deletes nothing; Delete(s, 2, 3) on 'abcdef'
    // leaves 'aef'.
    if (index >= 1 && index <= s.size() && count > 0) s.remove(index - 1, ClampIndex(count, s.size()));
    target = TValue(std::move(s));
    return TValue();
}

TValue Insert_(TArgs &a)
{
    const QString sub = a.Str(0);
    TValue &target = a.Var(1);
    QString s = target.ToStr();
    qint64 index = a.Int(2);
    // Clamps the position into 1..Length+1, so Insert('X', s, 10) on 'abc' appends and gives
    // 'abcX'.
    if (index < 1) index = 1;
    if (index > s.size() + 1) index = s.size() + 1;
    s.insert(index - 1, sub);
    target = TValue(std::move(s));
    return TValue();
}

bool IsTrimmed(QChar c)
{
    // Every code unit up to and including the space counts, so tabs, CR, LF and other control
    // characters are trimmed.
    return c.unicode() <= u' ';
}

TValue Trim_(TArgs &a)
{
    const QString s = a.Str(0);
    qsizetype b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b])) ++b;
    while (e > b && IsTrimmed(s[e - 1])) --e;
    // Returns the original string when nothing was trimmed, skipping the mid copy.
    return Str(b == 0 && e == s.size() ? s : s.mid(b, e - b));
}

TValue TrimLeft_(TArgs &a)
{
    const QString s = a.Str(0);
    qsizetype b = 0;
    while (b < s.size() && IsTrimmed(s[b])) ++b;
    return Str(s.mid(b));
}

TValue TrimRight_(TArgs &a)
{
    const QString s = a.Str(0);
    qsizetype e = s.size();
    while (e > 0 && IsTrimmed(s[e - 1])) --e;
    return Str(s.left(e));
}

// UpperCase and LowerCase change a to z only, as Delphi's do; the Ansi forms change all letters.
TValue UpperCase_(TArgs &a)
{
    QString s = a.Str(0);
    for (QChar &c : s)
        if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(char16_t(c.unicode() - 32));
    return Str(std::move(s));
}

TValue LowerCase_(TArgs &a)
{
    QString s = a.Str(0);
    for (QChar &c : s)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(char16_t(c.unicode() + 32));
    return Str(std::move(s));
}

TValue AnsiUpperCase_(TArgs &a)
{
    return Str(a.Str(0).toUpper());
}

TValue AnsiLowerCase_(TArgs &a)
{
    return Str(a.Str(0).toLower());
}

// Compares UTF-16 units in order and returns the difference at the first mismatch, or else the
// length difference. CompareStr('abc', 'abd') gives -1 and CompareStr('ab', 'abc') gives -1.
int CompareOrdinal(const QString &x, const QString &y, bool ignoreCase)
{
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = x[i].unicode(), d = y[i].unicode();
        // Case folding maps only ASCII a to z onto A to Z, so CompareText('abc', 'ABD') compares C
        // with D.
        if (ignoreCase) {
            if (c >= u'a' && c <= u'z') c -= 32;
            if (d >= u'a' && d <= u'z') d -= 32;
        }
        if (c != d) return int(c) - int(d);
    }
    return int(x.size() - y.size());
}

TValue CompareStr_(TArgs &a)
{
    return TValue(qint64(CompareOrdinal(a.Str(0), a.Str(1), false)));
}

TValue CompareText_(TArgs &a)
{
    return TValue(qint64(CompareOrdinal(a.Str(0), a.Str(1), true)));
}

TValue SameText_(TArgs &a)
{
    return TValue(CompareOrdinal(a.Str(0), a.Str(1), true) == 0);
}

TValue AnsiCompareText_(TArgs &a)
{
    // QString::compare promises only the sign of its result, so the Ansi compare results carry
    // meaning only as below, equal or above zero.
    return TValue(qint64(a.Str(0).compare(a.Str(1), Qt::CaseInsensitive)));
}

TValue AnsiCompareStr_(TArgs &a)
{
    return TValue(qint64(a.Str(0).compare(a.Str(1), Qt::CaseSensitive)));
}

TValue AnsiSameText_(TArgs &a)
{
    return TValue(a.Str(0).compare(a.Str(1), Qt::CaseInsensitive) == 0);
}

TValue StringReplace_(TArgs &a)
{
    const QString s = a.Str(0), from = a.Str(1), to = a.Str(2);
    bool all = false, ignoreCase = false;
    // The flags come either as a set literal, read as an array of 1 and 2 values, or as an integer
    // whose bits 1 and 2 match rfReplaceAll and rfIgnoreCase. A null fourth argument sets neither.
    if (auto *flags = dynamic_cast<TScriptArray *>(a.At(3).RawObject())) {
        for (const TValue &flag : flags->Items) {
            const qint64 f = flag.ToInt();
            all = all || f == 1;
            ignoreCase = ignoreCase || f == 2;
        }
    } else if (!a.At(3).IsNull()) {
        const qint64 f = a.Int(3);
        all = f & 1;
        ignoreCase = f & 2;
    }
    if (from.isEmpty()) return Str(s);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (all) {
        QString result = s;
        result.replace(from, to, cs);
        return Str(std::move(result));
    }
    // Without rfReplaceAll only the first match changes: StringReplace('aXbX', 'x', '-',
    // [rfIgnoreCase]) gives 'a-bX'.
    const qsizetype at = s.indexOf(from, 0, cs);
    if (at < 0) return Str(s);
    return Str(s.left(at) + to + s.mid(at + from.size()));
}

TValue QuotedStr_(TArgs &a)
{
    QString s = a.Str(0);
    // Doubles embedded quotes, so it's becomes 'it''s'.
    s.replace(u'\'', u"''"_s);
    return Str(u'\'' + s + u'\'');
}

TValue StringOfChar_(TArgs &a)
{
    const QString c = a.Str(0);
    const qint64 n = a.Int(1);
    // Only the first character of the first argument is repeated; an empty one or a non-positive
    // count gives ''.
    if (n <= 0 || c.isEmpty()) return Str(QString());
    a.CheckLength(n);
    return Str(QString(qsizetype(n), c.at(0)));
}

TValue LeftStr_(TArgs &a)
{
    const QString s = a.Str(0);
    const qint64 n = a.Int(1);
    return Str(n <= 0 ? QString() : s.left(ClampIndex(n, s.size())));
}

TValue RightStr_(TArgs &a)
{
    const QString s = a.Str(0);
    const qint64 n = a.Int(1);
    return Str(n <= 0 ? QString() : s.right(ClampIndex(n, s.size())));
}

TValue MidStr_(TArgs &a)
{
    const QString s = a.Str(0);
    qint64 index = a.Int(1);
    const qint64 count = a.Int(2);
    if (index < 1) index = 1;
    if (count <= 0 || index > s.size()) return Str(QString());
    return Str(s.mid(index - 1, ClampIndex(count, s.size())));
}

TValue Chr_(TArgs &a)
{
    const qint64 code = a.Int(0);
    // Limited to one UTF-16 unit, so codes above 0xFFFF raise ERangeError instead of forming a
    // surrogate pair.
    if (code < 0 || code > 0xFFFF) a.Error(u"character code "_s + QString::number(code) + u" out of range"_s, u"ERangeError"_s);
    return Str(QString(QChar(char16_t(code))));
}

TValue Ord_(TArgs &a)
{
    const TValue &v = a.At(0);
    if (v.IsStr()) {
        if (v.RawStr().isEmpty()) a.BadArgument(0, u"character"_s);
        // A string gives the code of its first unit, and an empty string is rejected; booleans
        // give 1 or 0.
        return TValue(qint64(v.RawStr().at(0).unicode()));
    }
    if (v.IsBool()) return TValue(qint64(v.RawBool() ? 1 : 0));
    return TValue(a.Int(0));
}

TValue UpCase_(TArgs &a)
{
    QString s = a.Str(0);
    if (!s.isEmpty() && s[0].unicode() >= u'a' && s[0].unicode() <= u'z') s[0] = QChar(char16_t(s[0].unicode() - 32));
    // Returns only the first character, upper-cased if it is ASCII a to z; an empty input gives
    // ''.
    return Str(s.left(1));
}

TValue ReverseString_(TArgs &a)
{
    QString s = a.Str(0);
    std::reverse(s.begin(), s.end());
    return Str(std::move(s));
}

TValue DupeString_(TArgs &a)
{
    const QString s = a.Str(0);
    const qint64 n = a.Int(1);
    if (n <= 0 || s.isEmpty()) return Str(QString());
    // Guards the product of n and s.size(), so DupeString('ab', n) fails with ERangeError once 2n
    // exceeds the limit.
    a.CheckLength(n, s.size());
    return Str(s.repeated(qsizetype(n)));
}

TValue Concat_(TArgs &a)
{
    QString s;
    // Joins every passed argument in order, each converted through Str.
    for (int i = 0; i < a.Count; ++i) s += a.Str(i);
    return Str(std::move(s));
}

TValue ContainsText_(TArgs &a)
{
    return TValue(a.Str(0).contains(a.Str(1), Qt::CaseInsensitive));
}

TValue StartsText_(TArgs &a)
{
    // The needle is the first argument and the searched text the second, as in StartsText(Sub, S);
    // the Starts and Ends forms below keep the same order.
    return TValue(a.Str(1).startsWith(a.Str(0), Qt::CaseInsensitive));
}

TValue EndsText_(TArgs &a)
{
    return TValue(a.Str(1).endsWith(a.Str(0), Qt::CaseInsensitive));
}

TValue ReplaceStr_(TArgs &a)
{
    QString s = a.Str(0);
    const QString from = a.Str(1);
    // An empty search text would match at every position, so it leaves s unchanged.
    if (!from.isEmpty()) s.replace(from, a.Str(2), Qt::CaseSensitive);
    return Str(std::move(s));
}

TValue ReplaceText_(TArgs &a)
{
    QString s = a.Str(0);
    const QString from = a.Str(1);
    if (!from.isEmpty()) s.replace(from, a.Str(2), Qt::CaseInsensitive);
    return Str(std::move(s));
}

TValue ContainsStr_(TArgs &a)
{
    return TValue(a.Str(0).contains(a.Str(1), Qt::CaseSensitive));
}

TValue StartsStr_(TArgs &a)
{
    return TValue(a.Str(1).startsWith(a.Str(0), Qt::CaseSensitive));
}

TValue EndsStr_(TArgs &a)
{
    return TValue(a.Str(1).endsWith(a.Str(0), Qt::CaseSensitive));
}

TValue SameStr_(TArgs &a)
{
    return TValue(a.Str(0) == a.Str(1));
}

// AnsiQuotedStr(S, Quote): S between Quote characters, each Quote inside doubled.
TValue AnsiQuotedStr_(TArgs &a)
{
    const QString quote = a.Str(1);
    if (quote.isEmpty()) a.BadArgument(1, u"character"_s);
    QString s = a.Str(0);
    // Only the first character of Quote is used, both for doubling and for wrapping.
    s.replace(quote.at(0), QString(2, quote.at(0)));
    return Str(quote.at(0) + s + quote.at(0));
}

// AnsiDequotedStr(S, Quote): the text between the quotes with doubled quotes made single;
// S itself when it does not start with Quote.
TValue AnsiDequotedStr_(TArgs &a)
{
    const QString s = a.Str(0), quoteText = a.Str(1);
    if (quoteText.isEmpty() || !s.startsWith(quoteText.at(0))) return Str(s);
    const QChar quote = quoteText.at(0);
    QString out;
    // Scanning starts after the opening quote. A doubled quote yields one quote and skips ahead,
    // and the first single quote ends the result, dropping any text after it: 'a''b'x gives a'b.
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] != quote) {
            out += s[i];
        } else if (i + 1 < s.size() && s[i + 1] == quote) {
            out += quote;
            ++i;
        } else {
            return Str(std::move(out));
        }
    }
    return Str(s);   // no closing quote
}

// LastDelimiter(Delimiters, S): the position of the last character of S that is one of Delimiters.
TValue LastDelimiter_(TArgs &a)
{
    const QString delimiters = a.Str(0), s = a.Str(1);
    // Scans from the end and returns a 1-based position: LastDelimiter('.', 'a.b.c') gives 4.
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (delimiters.contains(s[i])) return TValue(qint64(i + 1));
    return TValue(qint64(0));
}

// Every line break (CR, LF or CR LF) as CR LF.
TValue AdjustLineBreaks_(TArgs &a)
{
    const QString s = a.Str(0);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\r' || s[i] == u'\n') {
            // A CR directly followed by LF is consumed as one break, while LF then CR counts as
            // two: "a\n\rb" becomes "a\r\n\r\nb".
            if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
            out += u"\r\n"_s;
        } else {
            out += s[i];
        }
    }
    return Str(std::move(out));
}

// IndexStr(S, ['a', 'b']) and IndexText: the index of S in the list, or -1.
TValue IndexIn(TArgs &a, Qt::CaseSensitivity cs)
{
    auto *list = dynamic_cast<TScriptArray *>(a.At(1).RawObject());
    // The list must be an array. Items are compared through ToStr, and the returned index counts
    // from 0.
    if (!list) a.BadArgument(1, u"array"_s);
    const QString s = a.Str(0);
    for (qsizetype i = 0; i < list->Items.size(); ++i)
        if (list->Items[i].ToStr().compare(s, cs) == 0) return TValue(qint64(i));
    return TValue(qint64(-1));
}

TValue IndexStr_(TArgs &a)
{
    return IndexIn(a, Qt::CaseSensitive);
}

TValue IndexText_(TArgs &a)
{
    return IndexIn(a, Qt::CaseInsensitive);
}

// Each entry gives the script name, the function and the argument range, and many Ansi names share
// the plain function. The fifth value on SetLength, Delete and Insert matches the argument taken
// through Var: 1 for argument 0, 2 for argument 1.
const TBuiltin Table[] = {
    {"Copy", Copy_, 2, 3},
    {"Pos", Pos_, 2, 3},
    {"PosEx", Pos_, 2, 3},
    {"AnsiPos", Pos_, 2, 2},
    {"Length", Length_, 1, 1},
    {"SetLength", SetLength_, 2, 2, 1},
    {"Delete", Delete_, 3, 3, 1},
    {"Insert", Insert_, 3, 3, 2},
    {"Trim", Trim_, 1, 1},
    {"TrimLeft", TrimLeft_, 1, 1},
    {"TrimRight", TrimRight_, 1, 1},
    {"UpperCase", UpperCase_, 1, 1},
    {"LowerCase", LowerCase_, 1, 1},
    {"AnsiUpperCase", AnsiUpperCase_, 1, 1},
    {"AnsiLowerCase", AnsiLowerCase_, 1, 1},
    {"CompareStr", CompareStr_, 2, 2},
    {"CompareText", CompareText_, 2, 2},
    {"SameText", SameText_, 2, 2},
    {"AnsiCompareStr", AnsiCompareStr_, 2, 2},
    {"AnsiCompareText", AnsiCompareText_, 2, 2},
    {"AnsiSameText", AnsiSameText_, 2, 2},
    {"StringReplace", StringReplace_, 4, 4},
    {"QuotedStr", QuotedStr_, 1, 1},
    {"StringOfChar", StringOfChar_, 2, 2},
    {"LeftStr", LeftStr_, 2, 2},
    {"RightStr", RightStr_, 2, 2},
    {"MidStr", MidStr_, 3, 3},
    {"Chr", Chr_, 1, 1},
    {"Ord", Ord_, 1, 1},
    {"UpCase", UpCase_, 1, 1},
    {"ReverseString", ReverseString_, 1, 1},
    {"DupeString", DupeString_, 2, 2},
    {"Concat", Concat_, 1, -1},
    {"AnsiContainsText", ContainsText_, 2, 2},
    {"ContainsText", ContainsText_, 2, 2},
    {"AnsiStartsText", StartsText_, 2, 2},
    {"StartsText", StartsText_, 2, 2},
    {"AnsiEndsText", EndsText_, 2, 2},
    {"EndsText", EndsText_, 2, 2},
    {"AnsiReplaceStr", ReplaceStr_, 3, 3},
    {"ReplaceStr", ReplaceStr_, 3, 3},
    {"AnsiReplaceText", ReplaceText_, 3, 3},
    {"ReplaceText", ReplaceText_, 3, 3},
    {"AnsiContainsStr", ContainsStr_, 2, 2},
    {"ContainsStr", ContainsStr_, 2, 2},
    {"AnsiStartsStr", StartsStr_, 2, 2},
    {"StartsStr", StartsStr_, 2, 2},
    {"AnsiEndsStr", EndsStr_, 2, 2},
    {"EndsStr", EndsStr_, 2, 2},
    {"SameStr", SameStr_, 2, 2},
    {"AnsiSameStr", SameStr_, 2, 2},
    {"AnsiQuotedStr", AnsiQuotedStr_, 2, 2},
    {"AnsiDequotedStr", AnsiDequotedStr_, 2, 2},
    {"LastDelimiter", LastDelimiter_, 2, 2},
    {"AdjustLineBreaks", AdjustLineBreaks_, 1, 1},
    {"AnsiLeftStr", LeftStr_, 2, 2},
    {"AnsiRightStr", RightStr_, 2, 2},
    {"AnsiMidStr", MidStr_, 3, 3},
    {"IndexStr", IndexStr_, 2, 2},
    {"AnsiIndexStr", IndexStr_, 2, 2},
    {"IndexText", IndexText_, 2, 2},
    {"AnsiIndexText", IndexText_, 2, 2},
};

} // namespace

TBuiltinTable StringBuiltins()
{
    return {Table, int(std::size(Table))};
}
