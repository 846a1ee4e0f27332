// TStringList and Exception as script objects.

#include "CommaList.h"
#include "ScriptAux.h"
#include "ScriptMembers.h"
#include "ScriptObjects.h"
#include "SafeFile.h"
#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

bool TExceptionObject::GetMember(TExec &, int member, TValue *const *, int count, TValue &result)
{
    // Only Message without index arguments is handled; any other member or argument count gives
    // false.
    if (member != mMessage || count != 0) return false;
    result = TValue(Message);
    return true;
}

bool TExceptionObject::SetMember(TExec &, int member, TValue *const *, int count, const TValue &value)
{
    if (member != mMessage || count != 0) return false;
    Message = value.ToStr();
    return true;
}

namespace {

// QString::compare ignoring case, with the letters A to Z folded here: Qt folds every
// character through the Unicode tables, which made sorting a list of plain items cost more
// than building it. From the first character outside ASCII on, Qt compares the rest, given
// whole: a character beyond U+FFFF folds by both of its halves.
int CompareIgnoringCase(QStringView a, QStringView b)
{
    // Code units are compared up to the shorter length; equal units are skipped without folding.
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        if (x >= 0x80 || y >= 0x80) {
            // The units before i are equal in both strings, so backing up over a high surrogate
            // hands Qt the whole pair; differing low surrogates at i are compared from i - 1.
            const qsizetype from = i > 0 && QChar::isHighSurrogate(a[i - 1].unicode()) ? i - 1 : i;
            return a.sliced(from).compare(b.sliced(from), Qt::CaseInsensitive);
        }
        // Folding to lower case decides the order against punctuation: "A" against "_" compares
        // 'a' (0x61) with '_' (0x5F) and gives 1.
        if (x >= u'A' && x <= u'Z') x += 32;
        if (y >= u'A' && y <= u'Z') y += 32;
        if (x != y) return x < y ? -1 : 1;
    }
    // When one string is a prefix of the other, the shorter sorts first: "ab" before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

int TStringListObject::Compare(const QString &a, const QString &b) const
{
    return CaseSensitive ? a.compare(b, Qt::CaseSensitive) : CompareIgnoringCase(a, b);
}

// Binary search of a sorted list: the index of the first item not less than text.
qsizetype TStringListObject::Find(const QString &text, bool &found) const
{
    // The range [low, high) holds the answer: items before low are less than text, items from high
    // on are not. For ["a", "c", "e"] and "d", mid 1 moves low to 2, mid 2 moves high to 2, giving
    // 2 with found false.
    qsizetype low = 0, high = Items.size();
    while (low < high) {
        const qsizetype mid = (low + high) / 2;
        if (Compare(Items[mid], text) < 0) low = mid + 1;
        else high = mid;
    }
    // Only the item at low is checked; with equal items, low is the first of them.
    found = low < Items.size() && Compare(Items[low], text) == 0;
    return low;
}

qsizetype TStringListObject::IndexOf(const QString &text) const
{
    // Binary search assumes the items are in Compare order, which the Sorted and CaseSensitive
    // setters restore by sorting.
    if (Sorted) {
        bool found = false;
        const qsizetype at = Find(text, found);
        return found ? at : -1;
    }
    // An unsorted list is scanned in order and the first equal item wins.
    for (qsizetype i = 0; i < Items.size(); ++i)
        if (Compare(Items[i], text) == 0) return i;
    return -1;
}

qsizetype TStringListObject::AddItem(TExec &x, const QString &text)
{
    // Unsorted lists append every item, duplicates included; Duplicates matters only when sorted.
    if (!Sorted) {
        Items.append(text);
        return Items.size() - 1;
    }
    bool found = false;
    const qsizetype at = Find(text, found);
    // Duplicates 0 returns the existing index, 2 raises EStringListError; any other value inserts
    // the new item ahead of its equal items.
    if (found && Duplicates == 0) return at;   // dupIgnore
    if (found && Duplicates == 2) x.Error(u"String list does not allow duplicates"_s, u"EStringListError"_s);
    Items.insert(at, text);
    return at;
}

void TStringListObject::SortItems()
{
    // A stable sort keeps items that compare equal, such as "a" and "A" without case sensitivity,
    // in their earlier order.
    std::stable_sort(Items.begin(), Items.end(), [this](const QString &a, const QString &b) { return Compare(a, b) < 0; });
}

QString TStringListObject::Text() const
{
    return JoinLines(Items);
}

void TStringListObject::SetText(const QString &text)
{
    Items = SplitLines(text);
    if (Sorted) SortItems();
}

// DelimitedText: an item holding the delimiter, the quote, a blank (unless the delimiter is
// strict) or a control character is quoted.
QString TStringListObject::DelimitedText(QChar delimiter) const
{
    QString out;
    for (qsizetype i = 0; i < Items.size(); ++i) {
        // The delimiter goes before every item but the first.
        if (i) out += delimiter;
        const QString &item = Items[i];
        bool quote = false;
        for (const QChar c : item)
            if (c == delimiter || c == QuoteChar || c.unicode() < 32 || (!StrictDelimiter && c == u' ')) quote = true;
        if (quote) {
            QString inner = item;
            // Quote characters inside are doubled: a"b becomes "a""b".
            inner.replace(QuoteChar, QString(2, QuoteChar));
            out += QuoteChar + inner + QuoteChar;
        } else {
            out += item;
        }
    }
    // A single empty item would otherwise give "", the same as no items, so it is written as two
    // quote characters.
    if (Items.size() == 1 && Items[0].isEmpty()) return QString(2, QuoteChar);
    return out;
}

void TStringListObject::SetDelimitedText(const QString &text, QChar delimiter)
{
    Items.clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Without StrictDelimiter every code unit up to a space counts as blank and separates items;
    // with it, blanks stay part of items.
    auto isBlank = [&](QChar c) { return !StrictDelimiter && c.unicode() <= u' '; };
    while (i < n && isBlank(text[i])) ++i;
    while (i < n) {
        QString item;
        if (text[i] == QuoteChar) {
            ++i;
            while (i < n) {
                if (text[i] == QuoteChar) {
                    // A doubled quote character inside quotes stands for one: "a""b" reads as a"b.
                    if (i + 1 < n && text[i + 1] == QuoteChar) {
                        item += QuoteChar;
                        i += 2;
                        continue;
                    }
                    // The closing quote ends the item; anything after it that is neither blank nor
                    // delimiter starts a new item.
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != delimiter && !isBlank(text[i])) item += text[i++];
        }
        Items.append(item);
        while (i < n && isBlank(text[i])) ++i;
        if (i < n && text[i] == delimiter) {
            ++i;
            while (i < n && isBlank(text[i])) ++i;
            // A trailing delimiter adds a final empty item: "a," gives "a" and "". Two delimiters
            // in a row give an empty item through the unquoted branch.
            if (i >= n) Items.append(QString());
        }
    }
    if (Sorted) SortItems();
}

qsizetype TStringListObject::IndexOfName(const QString &name) const
{
    for (qsizetype i = 0; i < Items.size(); ++i) {
        // Only the text before the first separator is the name; an item without a separator never
        // matches.
        const qsizetype eq = Items[i].indexOf(NameValueSeparator);
        if (eq >= 0 && QStringView(Items[i]).left(eq).compare(name, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype TStringListObject::CheckIndex(TExec &x, const TValue &index, bool allowEnd) const
{
    const qint64 i = index.ToInt();
    // allowEnd lets Insert use the count as the append position: with 3 items, Insert at 3 is
    // accepted and Delete at 3 is an error.
    if (i < 0 || i > Items.size() || (i == Items.size() && !allowEnd))
        x.Error(u"List index out of bounds ("_s + QString::number(i) + u")"_s, u"EStringListError"_s);
    return qsizetype(i);
}

bool TStringListObject::GetMember(TExec &x, int member, TValue *const *args, int count, TValue &result)
{
    // Every member read needs exactly its number of arguments.
    auto need = [&](int n) {
        if (count < n) x.Error(u"not enough actual parameters"_s);
        if (count > n) x.Error(u"too many actual parameters"_s);
    };
    switch (member) {
    case mAdd:
        need(1);
        result = TValue(qint64(AddItem(x, args[0]->ToStr())));
        return true;
    case mInsert: {
        need(2);
        if (Sorted) x.Error(u"Operation not allowed on sorted list"_s, u"EStringListError"_s);
        const qsizetype at = CheckIndex(x, *args[0], true);
        Items.insert(at, args[1]->ToStr());
        return true;
    }
    case mDelete:
        need(1);
        Items.removeAt(CheckIndex(x, *args[0]));
        return true;
    case mClear:
        need(0);
        Items.clear();
        return true;
    case mCount:
        need(0);
        result = TValue(qint64(Items.size()));
        return true;
    case mStrings:
        need(1);
        result = TValue(Items[CheckIndex(x, *args[0])]);
        return true;
    case mText:
        need(0);
        result = TValue(Text());
        return true;
    case mCommaText:
        need(0);
        result = TValue(WriteCommaList(Items));
        return true;
    case mDelimiter:
        need(0);
        result = TValue(QString(Delimiter));
        return true;
    case mQuoteChar:
        need(0);
        result = TValue(QString(QuoteChar));
        return true;
    case mNameValueSeparator:
        need(0);
        result = TValue(QString(NameValueSeparator));
        return true;
    case mDelimitedText:
        need(0);
        result = TValue(DelimitedText(Delimiter));
        return true;
    case mStrictDelimiter:
        need(0);
        result = TValue(StrictDelimiter);
        return true;
    case mIndexOf:
        need(1);
        result = TValue(qint64(IndexOf(args[0]->ToStr())));
        return true;
    case mSort:
        need(0);
        SortItems();
        return true;
    case mSorted:
        need(0);
        result = TValue(Sorted);
        return true;
    case mCaseSensitive:
        need(0);
        result = TValue(CaseSensitive);
        return true;
    case mDuplicates:
        need(0);
        result = TValue(qint64(Duplicates));
        return true;
    case mCapacity:
        need(0);
        // Capacity reports the list's allocation; setting it is accepted and does nothing.
        result = TValue(qint64(Items.capacity()));
        return true;
    case mNames: {
        need(1);
        const QString &item = Items[CheckIndex(x, *args[0])];
        const qsizetype eq = item.indexOf(NameValueSeparator);
        // "key=val" gives "key"; an item without the separator gives an empty name.
        result = TValue(eq < 0 ? QString() : item.left(eq));
        return true;
    }
    case mValueFromIndex: {
        need(1);
        const QString &item = Items[CheckIndex(x, *args[0])];
        const qsizetype eq = item.indexOf(NameValueSeparator);
        // The value starts after the first separator, so "a=b=c" gives "b=c".
        result = TValue(eq < 0 ? QString() : item.mid(eq + 1));
        return true;
    }
    case mValues: {
        need(1);
        const qsizetype i = IndexOfName(args[0]->ToStr());
        // The first item whose name matches supplies the value; no match gives an empty string.
        result = TValue(i < 0 ? QString() : Items[i].mid(Items[i].indexOf(NameValueSeparator) + 1));
        return true;
    }
    case mIndexOfName:
        need(1);
        result = TValue(qint64(IndexOfName(args[0]->ToStr())));
        return true;
    case mExchange: {
        need(2);
        const qsizetype a = CheckIndex(x, *args[0]), b = CheckIndex(x, *args[1]);
        Items.swapItemsAt(a, b);
        return true;
    }
    case mAddStrings: {
        need(1);
        auto *other = dynamic_cast<TStringListObject *>(args[0]->RawObject());
        if (!other) x.Error(u"AddStrings needs a string list"_s);
        // Copying first lets a list add itself: each original item is added once instead of the
        // loop seeing the items it appends.
        const QStringList copy = other->Items;
        for (const QString &item : copy) AddItem(x, item);
        return true;
    }
    case mLoadFromFile: {
        need(1);
        const QString path = args[0]->ToStr();
        // A device or a pipe may never end (/dev/zero) or block while opening: only regular
        // files are read.
        const QFileInfo info(path);
        // A path that does not exist passes here and fails at open with the system's error text.
        if (info.exists() && !info.isFile())
            x.Error(u"Cannot open file \""_s + path + u"\". Not a regular file"_s, u"EFOpenError"_s);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            x.Error(u"Cannot open file \""_s + path + u"\". "_s + file.errorString(), u"EFOpenError"_s);
        SetText(DecodeText(file.readAll()).Text);
        return true;
    }
    case mSaveToFile: {
        need(1);
        const QString path = args[0]->ToStr();
        try {
            // Any std::exception from encoding or writing becomes EFCreateError naming the path.
            WriteFileAtomically(path, EncodeText(Text(), TTextEncoding::Ansi));
        } catch (const std::exception &) {
            x.Error(u"Cannot create file \""_s + path + u"\""_s, u"EFCreateError"_s);
        }
        return true;
    }
    default:
        return false;
    }
}

bool TStringListObject::SetMember(TExec &x, int member, TValue *const *args, int count, const TValue &value)
{
    // Only the first character of the value is kept; an empty value restores the default given.
    auto firstChar = [&](QChar fallback) {
        const QString s = value.ToStr();
        return s.isEmpty() ? fallback : s.at(0);
    };
    switch (member) {
    case mStrings:
        // Strings can be set only with exactly one index; other counts give false.
        if (count != 1) return false;
        if (Sorted) x.Error(u"Operation not allowed on sorted list"_s, u"EStringListError"_s);
        Items[CheckIndex(x, *args[0])] = value.ToStr();
        return true;
    case mText:
        SetText(value.ToStr());
        return true;
    case mCommaText:
        // CommaText replaces the items without applying Duplicates, then sorts if the list is
        // sorted.
        Items = ReadCommaList(value.ToStr());
        if (Sorted) SortItems();
        return true;
    case mDelimitedText:
        SetDelimitedText(value.ToStr(), Delimiter);
        return true;
    case mDelimiter:
        Delimiter = firstChar(u',');
        return true;
    case mQuoteChar:
        QuoteChar = firstChar(u'"');
        return true;
    case mNameValueSeparator:
        NameValueSeparator = firstChar(u'=');
        return true;
    case mStrictDelimiter:
        StrictDelimiter = value.ToBool();
        return true;
    case mSorted:
        Sorted = value.ToBool();
        // Turning Sorted on sorts at once; turning it off keeps the current order.
        if (Sorted) SortItems();
        return true;
    case mCaseSensitive:
        CaseSensitive = value.ToBool();
        // Compare depends on CaseSensitive, so a sorted list is sorted again to keep Find correct.
        if (Sorted) SortItems();
        return true;
    case mDuplicates:
        // Any integer is stored; AddItem tells only 0 and 2 apart from the rest.
        Duplicates = int(value.ToInt());
        return true;
    case mCapacity:
        return true;
    case mValues: {
        if (count != 1) return false;
        const QString name = args[0]->ToStr(), text = value.ToStr();
        const qsizetype i = IndexOfName(name);
        // An empty value removes the named item; an existing name is rewritten in place; a new
        // name goes through AddItem, so Sorted and Duplicates apply to it.
        if (text.isEmpty()) {
            if (i >= 0) Items.removeAt(i);
        } else if (i >= 0) {
            Items[i] = name + NameValueSeparator + text;
        } else {
            AddItem(x, name + NameValueSeparator + text);
        }
        return true;
    }
    default:
        return false;
    }
}
