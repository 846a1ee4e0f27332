/*
 * Each column of a record table keeps every value as text, one per record, and the typed accessors
 * convert on the way in and out through the field's cursor FCurPos. Values are written in one
 * fixed form: C-locale shortest floats, ISO-like dates and times, and "1" or "0" for booleans.
 * When the owning table sets NeedSingleQuotes, text is wrapped and unwrapped in single quotes. A
 * blob cell holds a token naming a buffer in the field's own hash. TMFields owns the fields in
 * order, finds them by trimmed, ASCII-case-blind name, and builds or reads the comma field list.
 */
#include "MemoryField.h"

#include "CommaList.h"
#include "PelMemoryDataSet.h"
#include "SafeFile.h"
#include "StoreError.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>

#include <atomic>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Indexed by the TMFieldType value, so the order must match the enum's order exactly.
const char16_t *const TypeNames[] = {
    u"mftUnknown", u"mftString", u"mftInteger", u"mftBoolean", u"mftFloat", u"mftCurrency",
    u"mftDate", u"mftTime", u"mftDateTime", u"mftBytes", u"mftBlob", u"mftWideString", u"mftVariant"};

// Dates and times are written in one fixed form and read back in it or in the common
// forms a user's table may hold, so a table moves between machines unchanged.
const QString DateFormat = u"yyyy-MM-dd"_s;
const QString TimeFormat = u"HH:mm:ss"_s;
const QString DateTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

// The value of the first form the trimmed text reads in; an error naming the kind otherwise.
template <typename TValue>
TValue ParseInForms(const QString &text, std::initializer_list<QString> forms, const char *kind)
{
    // The input is trimmed first, but the error quotes the untrimmed text so the user sees what
    // was actually stored.
    const QString t = TrimText(text);
    for (const QString &format : forms) {
        const TValue value = TValue::fromString(t, format);
        if (value.isValid())
            return value;
    }
    throw TStoreError(u"'%1' is not a valid %2"_s.arg(text, QLatin1StringView(kind)));
}

QDate ParseDate(const QString &text)
{
    // The fixed form is tried first; the looser forms accept single-digit months and days and
    // slash or dot separators.
    return ParseInForms<QDate>(text, {DateFormat, u"yyyy/M/d"_s, u"yyyy-M-d"_s, u"yyyy.M.d"_s}, "date");
}

QTime ParseTime(const QString &text)
{
    // "H:mm" reads a time without seconds, and "H:mm:ss.zzz" one with milliseconds.
    return ParseInForms<QTime>(text, {TimeFormat, u"H:mm:ss"_s, u"H:mm"_s, u"H:mm:ss.zzz"_s}, "time");
}

QDateTime ParseDateTime(const QString &text)
{
    const QString t = TrimText(text);
    // Text without a blank is read as a date at midnight, which is how DateTimeText writes a
    // midnight value, so the two round-trip.
    const qsizetype blank = t.indexOf(u' ');
    if (blank < 0)
        return QDateTime(ParseDate(t), QTime(0, 0));
    try {
        return QDateTime(ParseDate(t.left(blank)), ParseTime(t.mid(blank + 1)));
    } catch (const TStoreError &) {
        // Both parts are rethrown as one error so the message names the whole value rather than
        // whichever half failed.
        throw TStoreError(u"'%1' is not a valid date and time"_s.arg(text));
    }
}

QString DateTimeText(const QDateTime &value)
{
    // A midnight value is written as its date alone, as the date-and-time text always was.
    if (value.time() == QTime(0, 0))
        return value.date().toString(DateFormat);
    return value.toString(DateTimeFormat);
}

QString FloatText(double value)
{
    // Shortest form that reads back to the same double, so a stored float survives a write and
    // read unchanged.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double ParseFloat(const QString &text)
{
    bool ok = false;
    // The C locale fixes the decimal point regardless of the user's locale; infinities and NaN are
    // refused even when they parse.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        throw TStoreError(u"'%1' is not a valid floating point value"_s.arg(text));
    return value;
}

// Shared by every field, so each token is unique within the process, for example "{#blob#1}" and
// then "{#blob#2}".
std::atomic<quint64> BlobCounter{0};

QString NewBlobToken()
{
    return u"{#blob#"_s + QString::number(++BlobCounter) + u'}';
}

} // namespace

QString MFieldTypeName(TMFieldType type)
{
    return QString::fromUtf16(TypeNames[int(type)]);
}

TMFieldType MFieldTypeFromName(const QString &name)
{
    // Exact, case-sensitive comparison; an unknown name falls back to mftString rather than
    // failing.
    for (int i = 0; i < int(std::size(TypeNames)); ++i)
        if (name == QStringView(TypeNames[i]))
            return TMFieldType(i);
    return TMFieldType::mftString;
}

QString FieldNameKey(const QString &name)
{
    QString key = TrimText(name);
    // Only ASCII a to z are raised, so non-ASCII letters keep their case: "  id " gives "ID".
    for (QChar &c : key)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return key;
}

bool SameFieldName(QStringView a, QStringView b)
{
    a = TrimmedView(a);
    b = TrimmedView(b);
    if (a.size() != b.size())
        return false;
    // The same ASCII-only uppercasing as FieldNameKey, applied per character without building new
    // strings.
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (upper(a[i].unicode()) != upper(b[i].unicode()))
            return false;
    return true;
}

void RaiseListIndexError(int index)
{
    throw TStoreError(u"List index out of bounds (%1)"_s.arg(index));
}

// ---- TMField ----

TMField::TMField(const QString &fieldName, TMFieldType dataType, TMFields *parentFields)
    : FieldName(fieldName), DataType(dataType), FParentFields(parentFields)
{
}

TMField::~TMField() = default;

int TMField::FieldNo() const
{
    return FParentFields ? FParentFields->IndexOf(this) : -1;
}

bool TMField::SingleQuoted() const
{
    return FParentFields && FParentFields->Table() && FParentFields->Table()->NeedSingleQuotes;
}

void TMField::CheckPosition(int index) const
{
    if (index < 0 || index >= FValues.Count())
        throw EIndexOutBands();
}

void TMField::CheckBlob() const
{
    if (DataType != TMFieldType::mftBlob)
        throw ENotBlobError();
}

void TMField::CheckNotBlob() const
{
    if (DataType == TMFieldType::mftBlob)
        throw EBlobError();
}

QString TMField::RawValueAt(int index) const
{
    return ValueAt(index).toString();
}

QString TMField::RawValue() const
{
    return RawValueAt(FCurPos);
}

void TMField::SetRawValue(const QString &value)
{
    CheckPosition(FCurPos);
    FValues.SetText(FCurPos, value);
}

QString TMField::AsString() const
{
    // A fresh field on position 0 with no values reads as empty instead of failing the position
    // check in ValueAt.
    if (FValues.Count() == 0 && FCurPos == 0)
        return QString();
    QString value = TrimText(ValueAt(FCurPos));
    // With single quotes on, a stored "'O''Brien'" comes back as O'Brien: outer quotes removed,
    // doubled quotes halved, then trimmed again.
    if (SingleQuoted() && value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'')) {
        value = value.mid(1, value.size() - 2);
        value.replace(u"''"_s, u"'"_s);
        value = TrimText(value);
    }
    return value;
}

void TMField::StoreText(const QString &text)
{
    CheckPosition(FCurPos);
    // The inverse of AsString: O'Brien is stored as "'O''Brien'".
    if (SingleQuoted()) {
        QString quoted = text;
        quoted.replace(u"'"_s, u"''"_s);
        FValues.SetText(FCurPos, QString(u'\'' + quoted + u'\''));
    } else {
        FValues.SetText(FCurPos, text);
    }
}

void TMField::SetAsString(const QString &value)
{
    CheckNotBlob();
    StoreText(value);
}

int TMField::AsInteger() const
{
    const QString text = AsString();
    bool ok = false;
    // Base 10 only, and read from the trimmed, unquoted text, so a blank cell throws.
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw TStoreError(u"'%1' is not a valid integer value"_s.arg(text));
    return value;
}

void TMField::SetAsInteger(int value)
{
    CheckNotBlob();
    StoreText(QString::number(value));
}

double TMField::AsFloat() const
{
    return ParseFloat(AsString());
}

void TMField::SetAsFloat(double value)
{
    CheckNotBlob();
    StoreText(FloatText(value));
}

qint64 TMField::AsCurrency() const
{
    // Rounded to the nearest ten-thousandth: a stored "12.345" gives 123450.
    return qint64(std::llround(ParseFloat(AsString()) * 10000.0));
}

void TMField::SetAsCurrency(qint64 value)
{
    CheckNotBlob();
    // 123450 is written as "12.345", the same text AsCurrency reads back.
    StoreText(FloatText(double(value) / 10000.0));
}

QDateTime TMField::AsDateTime() const
{
    return ParseDateTime(AsString());
}

void TMField::SetAsDateTime(const QDateTime &value)
{
    CheckNotBlob();
    StoreText(DateTimeText(value));
}

QDate TMField::AsDate() const
{
    return ParseDate(RawValue());
}

void TMField::SetAsDate(const QDate &value)
{
    CheckNotBlob();
    StoreText(value.toString(DateFormat));
}

QTime TMField::AsTime() const
{
    return ParseTime(RawValue());
}

void TMField::SetAsTime(const QTime &value)
{
    CheckNotBlob();
    StoreText(value.toString(TimeFormat));
}

bool TMField::AsBoolean() const
{
    // Only the exact text "1" is true; "0", empty or any other text is false.
    return AsString() == u"1";
}

void TMField::SetAsBoolean(bool value)
{
    CheckNotBlob();
    StoreText(value ? u"1"_s : u"0"_s);
}

QVariant TMField::AsVariant() const
{
    return QVariant(AsString());
}

void TMField::SetAsVariant(const QVariant &value)
{
    CheckNotBlob();
    StoreText(value.toString());
}

bool TMField::IsNull() const
{
    // String types are never null, because an empty string is a valid value; every other type
    // counts an empty cell as null.
    switch (DataType) {
    case TMFieldType::mftUnknown:
    case TMFieldType::mftString:
    case TMFieldType::mftWideString:
        return false;
    default:
        return ValueAt(FCurPos).isEmpty();
    }
}

int TMField::IndexOf(const QString &value) const
{
    // Case-insensitive match on the stored text; the first match wins and -1 means none.
    for (int i = 0; i < FValues.Count(); ++i)
        if (ValueAt(i).compare(value, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TMField::CommaText() const
{
    return WriteCommaItems(FValues.Count(), [this](qsizetype i) { return ValueAt(int(i)); });
}

void TMField::AppendCommaText(QString &out) const
{
    AppendCommaItems(out, FValues.Count(), [this](qsizetype i) { return ValueAt(int(i)); });
}

void TMField::SetCommaText(const QString &text)
{
    // Clearing also drops every blob buffer, so tokens read back from text no longer name any
    // bytes.
    Clear();
    QString scratch;
    ForEachCommaItem(text, scratch, [this](QStringView value) { FValues.AppendText(value); });
}

QString TMField::Text() const
{
    return JoinLineItems(FValues.Count(), [this](qsizetype i) { return ValueAt(int(i)); });
}

void TMField::SetText(const QString &text)
{
    Clear();
    for (const QString &line : SplitLines(text))
        FValues.AppendText(line);
}

void TMField::Clear()
{
    FBlobs.clear();
    FValues.Clear();
}

void TMField::ReleaseBlob(QStringView token)
{
    // An empty cell has no buffer to free.
    if (!token.isEmpty())
        FBlobs.remove(token.toString());
}

QByteArray TMField::BlobBytesAt(int index) const
{
    return FBlobs.value(ValueAt(index).toString());
}

QByteArray TMField::BlobBytes() const
{
    return BlobBytesAt(FCurPos);
}

void TMField::SetBlobBytesAt(int index, const QByteArray &bytes)
{
    CheckBlob();
    CheckPosition(index);
    // Empty bytes free the cell's buffer and leave the cell empty, so IsNull reports the blob cell
    // as null.
    if (bytes.isEmpty()) {
        ReleaseBlob(ValueAt(index));
        FValues.SetText(index, {});
        return;
    }
    BindBlob(index, bytes);
}

void TMField::BindBlob(int index, const QByteArray &bytes)
{
    // The old buffer is freed before the new token is bound, so replacing a blob never leaves an
    // orphan in FBlobs.
    ReleaseBlob(ValueAt(index));
    const QString token = NewBlobToken();
    FBlobs.insert(token, bytes);
    FValues.SetText(index, token);
}

void TMField::SetBlobBytes(const QByteArray &bytes)
{
    SetBlobBytesAt(FCurPos, bytes);
}

bool TMField::BlobLoadFromFile(const QString &fileName)
{
    CheckBlob();
    CheckPosition(FCurPos);
    BindBlob(FCurPos, ReadWholeFile(fileName));
    return true;
}

bool TMField::BlobLoadFromStream(QIODevice &stream)
{
    CheckBlob();
    CheckPosition(FCurPos);
    // A random-access device is read from its start; a sequential one from wherever it stands.
    if (!stream.isSequential())
        stream.seek(0);
    BindBlob(FCurPos, stream.readAll());
    return true;
}

bool TMField::BlobSaveToFile(const QString &fileName) const
{
    CheckBlob();
    CheckPosition(FCurPos);
    WriteFileAtomically(fileName, BlobBytes());
    return true;
}

bool TMField::BlobSaveToStream(QIODevice &stream) const
{
    CheckBlob();
    CheckPosition(FCurPos);
    const QByteArray bytes = BlobBytes();
    // A short write counts as failure, not only a negative return.
    if (stream.write(bytes) != bytes.size())
        throw TStoreError(u"Stream write error: "_s + stream.errorString());
    return true;
}

// ---- TMFields ----

TMFields::TMFields(TPelMemoryDataSet *table) : FTable(table) {}

TMFields::~TMFields()
{
    Clear();
}

TMField *TMFields::Add(const QString &fieldName, TMFieldType dataType)
{
    FItems.push_back(std::make_unique<TMField>(fieldName, dataType, this));
    return FItems.back().get();
}

void TMFields::Clear()
{
    // Fields are destroyed from the last to the first.
    while (!FItems.empty())
        FItems.pop_back();
}

TMField *TMFields::FindField(const QString &fieldName) const
{
    for (const auto &field : FItems)
        if (SameFieldName(field->FieldName, fieldName))
            return field.get();
    return nullptr;
}

TMField *TMFields::FieldByName(const QString &fieldName) const
{
    if (TMField *field = FindField(fieldName))
        return field;
    throw TStoreError(u"不存在的字段名["_s + fieldName + u']');
}

TMField *TMFields::GetField(int index) const
{
    // Unlike FieldByNumber, an index out of range gives nullptr instead of throwing.
    if (index < 0 || index >= Count())
        return nullptr;
    return FItems[size_t(index)].get();
}

TMField *TMFields::FieldByNumber(int fieldNo) const
{
    if (fieldNo < 0 || fieldNo >= Count())
        RaiseListIndexError(fieldNo);
    return FItems[size_t(fieldNo)].get();
}

void TMFields::SetField(int index, TMField *value)
{
    // Wrapped before any check, so the passed field is freed even when the index or null check
    // throws.
    std::unique_ptr<TMField> owned(value);
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    if (!owned)
        throw TStoreError(u"SetField needs a field"_s);
    owned->FParentFields = this;
    // The field previously in this slot is destroyed by the assignment.
    FItems[size_t(index)] = std::move(owned);
}

int TMFields::IndexOf(const TMField *field) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == field)
            return int(i);
    return -1;
}

void TMFields::Remove(TMField *field)
{
    const int index = IndexOf(field);
    // A null pointer or a field from another collection finds -1 and is ignored, so Delete of an
    // unknown name does nothing.
    if (index >= 0)
        FItems.erase(FItems.begin() + index);
}

void TMFields::Delete(const QString &fieldName)
{
    Remove(FindField(fieldName));
}

QString TMFields::FieldList() const
{
    QStringList names;
    for (const auto &field : FItems)
        names.append(field->FieldName);
    return WriteCommaList(names);
}

void TMFields::SetFieldList(const QString &text)
{
    Clear();
    for (const QString &item : ReadCommaList(text)) {
        // A star marks a float column named by the text before it: "a,b*,c" gives string a, float
        // b and string c.
        const qsizetype star = item.indexOf(u'*');
        if (star >= 0)
            Add(item.left(star), TMFieldType::mftFloat);
        else
            Add(item, TMFieldType::mftString);
    }
}
