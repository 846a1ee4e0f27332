/*
 * Records are stored column-wise in TMFields, and each field carries its own cursor; Go moves all
 * of them together, while the record count and current position are read from the first field
 * alone. Bof and Eof are flags set by the navigation methods rather than derived from the
 * position. Append, Insert and Delete change every field's values in step so the columns stay the
 * same length. The whole table serialises to comma text in which field names and value lists
 * alternate, optionally behind a prefix that turns single-quoted values on.
 */
#include "PelMemoryDataSet.h"

#include "CommaList.h"
#include "LargePages.h"
#include "StoreError.h"

using namespace Qt::StringLiterals;

namespace {

const QString SingleQuotesPrefix = u"NeedSingleQuotes@"_s;

} // namespace

TPelMemoryDataSet::TPelMemoryDataSet(QObject *owner) : QObject(owner), FFields(this) {}

TPelMemoryDataSet::~TPelMemoryDataSet() = default;

void TPelMemoryDataSet::Clear()
{
    // Removes the fields themselves; ClearData keeps them and empties only their values.
    FFields.Clear();
    FBof = true;
    FEof = true;
}

void TPelMemoryDataSet::ClearData()
{
    for (int i = 0; i < FFields.Count(); ++i) {
        TMField *field = FFields.GetField(i);
        field->Clear();
        // -1 marks "no current record" for a table that still has its fields.
        field->SetCurPos(-1);
    }
    FBof = true;
    FEof = true;
}

TMField *TPelMemoryDataSet::FieldByName(const QString &fieldName) const
{
    if (TMField *field = FFields.FindField(fieldName))
        return field;
    throw TStoreError(objectName() + u"不存在的字段名["_s + fieldName + u']');
}

QString TPelMemoryDataSet::V(const QString &fieldName) const
{
    // No fields gives -1 and no records gives 0, and both read as empty; an unknown field also
    // reads as empty.
    if (RecordCount() <= 0)
        return QString();
    const TMField *field = FFields.FindField(fieldName);
    return field ? field->AsString() : QString();
}

void TPelMemoryDataSet::S(const QString &fieldName, const QString &value)
{
    // An unknown field name is silently ignored.
    if (TMField *field = FFields.FindField(fieldName))
        field->SetAsString(value);
}

void TPelMemoryDataSet::Append()
{
    for (int i = 0; i < FFields.Count(); ++i) {
        TMField *field = FFields.GetField(i);
        field->FValues.AppendText({});
        // Every cursor moves to the new last record.
        field->FCurPos = field->FValues.Count() - 1;
    }
    FBof = false;
    FEof = false;
}

void TPelMemoryDataSet::Insert()
{
    for (int i = 0; i < FFields.Count(); ++i) {
        TMField *field = FFields.GetField(i);
        // An empty column gets its first value at 0, whatever its cursor was, including the -1
        // left by ClearData.
        if (field->FValues.Count() == 0) {
            field->FValues.AppendText({});
            field->FCurPos = 0;
            continue;
        }
        // A cursor equal to the count is allowed and inserts at the end; the cursor is not moved,
        // so it stands on the new empty record.
        if (field->FCurPos < 0 || field->FCurPos > field->FValues.Count())
            RaiseListIndexError(field->FCurPos);
        field->FValues.InsertText(field->FCurPos, {});
    }
    FBof = false;
    FEof = false;
}

void TPelMemoryDataSet::Insert(int pos)
{
    Go(pos);
    Insert();
}

void TPelMemoryDataSet::Delete()
{
    if (RecordCount() < 1)
        return;
    for (int i = 0; i < FFields.Count(); ++i) {
        TMField *field = FFields.GetField(i);
        if (field->FCurPos < 0 || field->FCurPos >= field->FValues.Count())
            RaiseListIndexError(field->FCurPos);
        // A blob buffer is freed before its token is erased, otherwise it would stay in FBlobs
        // with no cell naming it.
        if (field->DataType == TMFieldType::mftBlob)
            field->ReleaseBlob(field->ValueAt(field->FCurPos));
        field->FValues.Erase(field->FCurPos);
        // The cursor stays on the same index, now the next record, unless that was the last: with
        // 3 records and cursor 2, deleting leaves 2 records and cursor 1.
        if (field->FValues.Count() == 0)
            field->FCurPos = -1;
        else if (field->FCurPos >= field->FValues.Count())
            --field->FCurPos;
    }
    const int pos = CurRecordPos();
    if (pos < 1) {
        FBof = true;
        if (RecordCount() < 1)
            FEof = true;
    }
}

void TPelMemoryDataSet::Delete(int pos)
{
    Go(pos);
    Delete();
}

void TPelMemoryDataSet::First()
{
    if (RecordCount() < 1) {
        FBof = true;
        FEof = true;
        return;
    }
    // A non-empty table leaves both flags clear, so a loop of Next calls starts on record 0.
    Go(0);
    FBof = false;
    FEof = false;
}

void TPelMemoryDataSet::Last()
{
    const int count = RecordCount();
    if (count < 1)
        return;
    Go(count - 1);
    FBof = false;
    FEof = false;
}

void TPelMemoryDataSet::Next()
{
    const int count = RecordCount();
    if (count < 1) {
        FEof = true;
        return;
    }
    // With 3 records, a Next from position 2 raises Eof and stays on 2; from position 1 it moves
    // to 2 without raising Eof.
    const int pos = CurRecordPos();
    // Eof rises only on a Next from the last record, so the loop still visits the last one.
    if (pos >= count - 1)
        FEof = true;
    Go(qMin(pos + 1, count - 1));
    FBof = false;
}

void TPelMemoryDataSet::Prior()
{
    const int count = RecordCount();
    if (count < 1)
        return;
    const int pos = CurRecordPos();
    // Mirror of Next: a Prior from record 0 raises Bof and stays on 0.
    if (pos <= 0)
        FBof = true;
    Go(qMax(pos - 1, 0));
    FEof = false;
}

void TPelMemoryDataSet::Go(int pos)
{
    // The position is not checked here; reads or writes at an invalid one throw later through the
    // field's position checks.
    for (int i = 0; i < FFields.Count(); ++i)
        FFields.GetField(i)->FCurPos = pos;
}

int TPelMemoryDataSet::CurRecordPos() const
{
    const TMField *field = FFields.GetField(0);
    return field ? field->FCurPos : -1;
}

int TPelMemoryDataSet::RecordCount() const
{
    const TMField *field = FFields.GetField(0);
    return field ? field->FValues.Count() : -1;
}

TMFields *TPelMemoryDataSet::Items(int index)
{
    // Moves the whole table's cursor, so the returned fields read that record.
    Go(index);
    return &FFields;
}

QString TPelMemoryDataSet::Records(int index, const QString &fieldName) const
{
    // Reads by index without moving the cursor, and throws for an unknown field name.
    return FieldByName(fieldName)->RawValueAt(index);
}

QString TPelMemoryDataSet::CommaTextEx() const
{
    // Names and value lists alternate. Each value list is written into one buffer used for
    // every field and quoted from there, so a large table is not held twice over. The text
    // is given room for the worst quoting at once: growing would move it.
    qsizetype room = 16;
    for (int i = 0; i < FFields.Count(); ++i) {
        const TMField *field = FFields.GetField(i);
        room += field->FieldName.size() * 2 + 8 + field->FValues.LiveBytes() + qsizetype(field->ValueCount()) * 8;
    }
    QString out;
    out.reserve(room);
    // Room counts characters, and a QChar is two bytes, hence the doubling.
    if (room * 2 >= LargePageWorthwhile)
        AdviseLargePages(out.constData(), room * 2);
    QString values;
    for (int i = 0; i < FFields.Count(); ++i) {
        const TMField *field = FFields.GetField(i);
        if (i > 0)
            out += u',';
        AppendCommaItem(out, field->FieldName);
        out += u',';
        // Resizing to zero keeps the buffer's capacity, so the longest value list so far is not
        // reallocated.
        values.resize(0);
        field->AppendCommaText(values);
        AppendCommaItem(out, values);
    }
    return out;
}

QString TPelMemoryDataSet::CommaText() const
{
    // The prefix tells SetCommaText to turn single quotes back on when reading.
    if (NeedSingleQuotes)
        return SingleQuotesPrefix + CommaTextEx();
    return CommaTextEx();
}

void TPelMemoryDataSet::SetCommaText(const QString &text)
{
    Clear();
    QStringView body(text);
    // Clear does not touch NeedSingleQuotes, so it is set here from the text each time.
    NeedSingleQuotes = text.startsWith(SingleQuotesPrefix);
    if (NeedSingleQuotes)
        body = body.mid(SingleQuotesPrefix.size());
    // Names and value lists alternate; each value list is read straight from its item, so
    // a large table is not copied into an intermediate list first. A quoted list is unquoted
    // into a buffer that can hold any item of the text, so it never grows (and moves).
    QString outerScratch;
    outerScratch.reserve(body.size());
    if (body.size() * 2 >= LargePageWorthwhile)
        AdviseLargePages(outerScratch.constData(), body.size() * 2);
    QString innerScratch;
    QString name;
    bool haveName = false;
    ForEachCommaItem(body, outerScratch, [&](QStringView item) {
        // An item left over at the end with no value list after it adds no field.
        if (!haveName) {
            name = TrimText(item);
            haveName = true;
            return;
        }
        haveName = false;
        TMField *field = FFields.Add(name, TMFieldType::mftString);
        ForEachCommaItem(item, innerScratch, [field](QStringView value) { field->FValues.AppendText(value); });
    });
    // Leaves the cursor on record 0, or raises both Bof and Eof when there are no records.
    First();
}

void TPelMemoryDataSet::SetCommaTextEx(const QString &value)
{
    Clear();
    const QStringList rows = ReadCommaList(value);
    if (rows.isEmpty())
        return;
    const QStringList firstRow = ReadCommaList(rows.first());
    // Columns are named "0", "1" and so on, and their count is taken from the first row only.
    for (qsizetype j = 0; j < firstRow.size(); ++j)
        FFields.Add(QString::number(j), TMFieldType::mftString);
    for (const QString &row : rows) {
        const QStringList cells = ReadCommaList(row);
        Append();
        // A shorter row leaves its remaining cells empty; a row with more cells than the first
        // fails in FieldByName.
        for (qsizetype j = 0; j < cells.size(); ++j)
            FieldByName(QString::number(j))->SetAsString(cells.at(j));
    }
}

QStringList &TPelMemoryDataSet::ScriptLines()
{
    // Created on first use, so a table without script lines carries no list.
    if (!FScriptLines)
        FScriptLines = std::make_unique<QStringList>();
    return *FScriptLines;
}
