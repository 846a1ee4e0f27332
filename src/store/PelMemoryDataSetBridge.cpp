// The bridge between a record table and the result table of the windows.
#include "PelMemoryDataSet.h"

#include "DataTable.h"
#include "StoreError.h"

#include <QIODevice>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// Several column types share one field type, for example LargeInt and Bcd both become mftFloat;
// any type not listed here becomes a string field.
TMFieldType FieldTypeForColumn(TColumnType type)
{
    switch (type) {
    case TColumnType::SmallInt:
    case TColumnType::Integer:
    case TColumnType::Word:
        return TMFieldType::mftInteger;
    case TColumnType::Boolean:
        return TMFieldType::mftBoolean;
    case TColumnType::Float:
    case TColumnType::Bcd:
    case TColumnType::LargeInt:
    case TColumnType::FmtBcd:
        return TMFieldType::mftFloat;
    case TColumnType::Currency:
        return TMFieldType::mftCurrency;
    case TColumnType::Date:
        return TMFieldType::mftDate;
    case TColumnType::Time:
        return TMFieldType::mftTime;
    case TColumnType::DateTime:
        return TMFieldType::mftDateTime;
    case TColumnType::Bytes:
    case TColumnType::Blob:
    case TColumnType::Memo:
    case TColumnType::Graphic:
        return TMFieldType::mftBlob;
    default:
        return TMFieldType::mftString;
    }
}

// Raised by each bridge method that needs the dataset. Because FDataSet is a QPointer, a dataset
// that has been destroyed also counts as missing.
[[noreturn]] void RaiseNoDataSet()
{
    throw TStoreError(u"数据集不能为空"_s);
}

// The column of the current row converted as the record table holds it.
void TakeColumn(const TDataTable &table, int column, TMField *field)
{
    const TDataColumn &definition = table.ColumnAt(column);
    // Blob fields are handled before the null test. A Memo column gives the UTF-8 bytes of its
    // text, other columns give raw bytes, and empty bytes leave the field as Append left it.
    if (field->DataType == TMFieldType::mftBlob) {
        const QByteArray bytes = definition.Type == TColumnType::Memo ? table.Text(column).toUtf8()
                                                                      : table.Bytes(column);
        if (!bytes.isEmpty())
            field->SetBlobBytes(bytes);
        return;
    }
    // A null column leaves the new record's field untouched rather than writing an empty text.
    if (table.IsNull(column))
        return;
    const QVariant value = table.Value(column);
    switch (definition.Type) {
    case TColumnType::Boolean:
        // Booleans are held as the text "1" or "0".
        field->SetAsString(value.toBool() ? u"1"_s : u"0"_s);
        return;
    case TColumnType::Date:
        field->SetAsDate(value.toDate());
        return;
    case TColumnType::Time:
        field->SetAsTime(value.toTime());
        return;
    case TColumnType::DateTime:
        field->SetAsDateTime(value.toDateTime());
        return;
    default:
        field->SetAsString(table.Text(column));
    }
}

} // namespace

TDataTable *TPelMemoryDataSet::DataSet() const
{
    return FDataSet.data();
}

void TPelMemoryDataSet::SetDataSet(TDataTable *dataSet)
{
    FDataSet = dataSet;
}

// Drops the current fields and adds one field per column, in column order, which is the order the
// positional copy in AppendRowFromDataSet relies on.
void TPelMemoryDataSet::OpenFields()
{
    if (!FDataSet)
        RaiseNoDataSet();
    Clear();
    for (int c = 0; c < FDataSet->ColumnCount(); ++c) {
        const TDataColumn &column = FDataSet->ColumnAt(c);
        FFields.Add(column.Name, FieldTypeForColumn(column.Type));
    }
}

// The row argument is ignored; the dataset's current row is read. By position, column c feeds
// field c up to the shorter of the two counts. By name, columns that have no matching field are
// skipped.
void TPelMemoryDataSet::AppendRowFromDataSet(const TDataTable &table, int row, bool byName)
{
    Q_UNUSED(row);
    Append();
    if (!byName) {
        for (int c = 0; c < table.ColumnCount() && c < FFields.Count(); ++c)
            TakeColumn(table, c, FFields.GetField(c));
        return;
    }
    for (int c = 0; c < table.ColumnCount(); ++c)
        if (TMField *field = FFields.FindField(table.ColumnAt(c).Name))
            TakeColumn(table, c, field);
}

void TPelMemoryDataSet::Open()
{
    if (!FDataSet)
        RaiseNoDataSet();
    OpenFields();
    OpenData();
}

void TPelMemoryDataSet::OpenData()
{
    if (!FDataSet)
        RaiseNoDataSet();
    // OpenData removes no records itself, so calling it without OpenFields appends the rows after
    // the records already held.
    if (!FDataSet->Active())
        FDataSet->Open();
    for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next())
        AppendRowFromDataSet(*FDataSet, FDataSet->RecNo(), true);
    // The script lines are cleared only when NeedSQLScript is set, after all rows are copied.
    if (NeedSQLScript)
        ScriptLines().clear();
    First();
}

// Only the dataset's current row is copied, matched by field name.
void TPelMemoryDataSet::AddCurRow(QIODevice *memoryStream)
{
    // Blob bytes go straight into the new buffer; the scratch stream is not needed.
    Q_UNUSED(memoryStream);
    if (!FDataSet)
        RaiseNoDataSet();
    AppendRowFromDataSet(*FDataSet, FDataSet->RecNo(), true);
}

void TPelMemoryDataSet::Post()
{
    if (!FDataSet)
        RaiseNoDataSet();
    if (!FDataSet->Active())
        FDataSet->Open();
    // With no records the dataset is left as it is, apart from being opened.
    if (RecordCount() <= 0)
        return;
    FDataSet->Close();
    FDataSet->Open();
    // Go moves the position through every record, so the position is saved here and restored after
    // the loop.
    const int saved = CurRecordPos();
    for (int r = 0; r < RecordCount(); ++r) {
        Go(r);
        FDataSet->Append();
        for (int c = 0; c < FDataSet->ColumnCount(); ++c) {
            const TMField *field = FFields.FindField(FDataSet->ColumnAt(c).Name);
            if (!field)
                continue;
            // Blob bytes are written only when NeedProcessBlob is set and the bytes are not empty;
            // booleans go through as values, every other field as text. Columns without a field of
            // the same name are skipped.
            if (field->DataType == TMFieldType::mftBlob) {
                const QByteArray bytes = field->BlobBytes();
                if (NeedProcessBlob && !bytes.isEmpty())
                    FDataSet->SetBytes(c, bytes);
            } else if (field->DataType == TMFieldType::mftBoolean) {
                FDataSet->SetValue(c, field->AsBoolean());
            } else {
                FDataSet->SetText(c, field->AsString());
            }
        }
        FDataSet->Post();
    }
    Go(saved);
}

// Appends one record and fills each field from the source field of the same name; fields with no
// match keep what Append gave them. A non-blob source feeding a blob field supplies the UTF-8
// bytes of its text.
void TPelMemoryDataSet::CopyOneRecord(const TPelMemoryDataSet &sourMds)
{
    Append();
    for (int i = 0; i < FFields.Count(); ++i) {
        TMField *field = FFields.GetField(i);
        const TMField *source = sourMds.FindField(field->FieldName);
        if (!source)
            continue;
        // A blob token names a buffer of the other table, so the bytes are copied instead.
        if (field->DataType == TMFieldType::mftBlob)
            field->SetBlobBytes(source->DataType == TMFieldType::mftBlob ? source->BlobBytes()
                                                                         : source->AsString().toUtf8());
        else
            field->SetAsString(source->AsString());
    }
}

void TPelMemoryDataSet::CopyOneRecord(const TDataTable &sourCds)
{
    Append();
    for (int i = 0; i < FFields.Count(); ++i) {
        TMField *field = FFields.GetField(i);
        const int column = sourCds.FindColumn(field->FieldName);
        // A negative index means the source has no column of that name.
        if (column < 0)
            continue;
        if (field->DataType == TMFieldType::mftBlob)
            field->SetBlobBytes(sourCds.Bytes(column));
        else
            field->SetAsString(sourCds.Text(column));
    }
}

void TPelMemoryDataSet::CopyToOneRecord(TDataTable &targetCds) const
{
    // The target is put in Edit unless it is already editing or inserting. Every field, blob
    // fields included, is written as AsString text, and the change is not posted here.
    if (targetCds.State() != TDataTableState::Edit && targetCds.State() != TDataTableState::Insert)
        targetCds.Edit();
    for (int i = 0; i < FFields.Count(); ++i) {
        const TMField *field = FFields.GetField(i);
        const int column = targetCds.FindColumn(field->FieldName);
        if (column >= 0)
            targetCds.SetText(column, field->AsString());
    }
}
