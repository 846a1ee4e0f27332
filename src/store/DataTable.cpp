/*
 * Keeps an in-memory table with a current-row cursor and Qt signals. Each column holds its values
 * in its own TValueStore, text as UTF-16 bytes and binary columns as raw bytes. Rows are physical
 * positions in those stores, and when an index is chosen, FOrder maps view rows to them. Edit and
 * Append fill FBuffer, setters change only the buffer, and Post writes it back and places new rows
 * in the index order. The Stored* signals are emitted directly with physical rows, while the view
 * signals go through Announce and wait while DisableControls is in effect.
 */
#include "DataTable.h"
#include "ValueStore.h"

#include "CommaList.h"
#include "MemoryField.h"
#include "StoreError.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// ColumnTypeName indexes this by int(type), so entry i names enum value i.
const char16_t *const ColumnTypeNames[] = {
    u"String", u"WideString", u"Memo", u"SmallInt", u"Integer", u"Word", u"LargeInt", u"Boolean",
    u"Float", u"Bcd", u"FmtBcd", u"Currency", u"Date", u"Time", u"DateTime", u"Bytes", u"Blob", u"Graphic"};

// Columns of these types are ordered by numeric value in Less.
bool IsNumeric(TColumnType type)
{
    switch (type) {
    case TColumnType::SmallInt:
    case TColumnType::Integer:
    case TColumnType::Word:
    case TColumnType::LargeInt:
    case TColumnType::Float:
    case TColumnType::Bcd:
    case TColumnType::FmtBcd:
    case TColumnType::Currency:
        return true;
    default:
        return false;
    }
}

const QString DateTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

} // namespace

QString ColumnTypeName(TColumnType type)
{
    return QString::fromUtf16(ColumnTypeNames[int(type)]);
}

// ---- TDataField ----

const TDataColumn &TDataField::Definition() const { return FTable->ColumnAt(FColumn); }
// Each accessor acts on the table's current row at call time; the setters need the table in edit
// or insert mode.
QString TDataField::AsString() const { return FTable->Text(FColumn); }
void TDataField::SetAsString(const QString &value) const { FTable->SetText(FColumn, value); }
// A null or unparsable cell gives an invalid QVariant, which converts to 0.
int TDataField::AsInteger() const { return FTable->Value(FColumn).toInt(); }
void TDataField::SetAsInteger(int value) const { FTable->SetValue(FColumn, value); }
double TDataField::AsFloat() const { return FTable->Value(FColumn).toDouble(); }
void TDataField::SetAsFloat(double value) const { FTable->SetValue(FColumn, value); }
bool TDataField::AsBoolean() const { return FTable->Value(FColumn).toBool(); }
void TDataField::SetAsBoolean(bool value) const { FTable->SetValue(FColumn, value); }
QDateTime TDataField::AsDateTime() const { return FTable->Value(FColumn).toDateTime(); }
void TDataField::SetAsDateTime(const QDateTime &value) const { FTable->SetValue(FColumn, value); }
QByteArray TDataField::AsBytes() const { return FTable->Bytes(FColumn); }
void TDataField::SetAsBytes(const QByteArray &value) const { FTable->SetBytes(FColumn, value); }
QVariant TDataField::Value() const { return FTable->Value(FColumn); }
void TDataField::SetValue(const QVariant &value) const { FTable->SetValue(FColumn, value); }
bool TDataField::IsNull() const { return FTable->IsNull(FColumn); }
void TDataField::Clear() const { FTable->SetNull(FColumn); }

// ---- TDataTable: columns and state ----

TDataTable::TDataTable(QObject *parent) : QObject(parent) {}

TDataTable::~TDataTable() = default;

int TDataTable::AddColumn(const TDataColumn &column)
{
    // Every store must hold one entry per row, so a column added to an open table would be out of
    // step.
    if (Active())
        throw TStoreError(u"Cannot add column %1 to an open dataset"_s.arg(column.Name));
    FColumns.push_back(column);
    // FStores stays parallel to FColumns; every row operation walks both with the same index.
    FStores.push_back(std::make_unique<TValueStore>());
    RebuildNameIndex();
    emit ColumnsChanged();
    return int(FColumns.size()) - 1;
}

int TDataTable::AddColumn(const QString &name, TColumnType type, int size)
{
    TDataColumn column;
    column.Name = name;
    column.Type = type;
    column.Size = size;
    return AddColumn(column);
}

void TDataTable::ClearColumns()
{
    if (Active())
        throw TStoreError(u"Cannot change the columns of an open dataset"_s);
    FColumns.clear();
    FStores.clear();
    FIndexes.clear();
    FIndexName.clear();
    FIndexColumn = -1;
    RebuildNameIndex();
    emit ColumnsChanged();
}

void TDataTable::SetColumnTitle(int column, const QString &title)
{
    CheckColumn(column);
    FColumns[size_t(column)].Title = title;
    emit ColumnsChanged();
}

void TDataTable::SetColumnWidth(int column, int width)
{
    CheckColumn(column);
    FColumns[size_t(column)].Width = width;
    emit ColumnsChanged();
}

void TDataTable::SetColumnVisible(int column, bool visible)
{
    CheckColumn(column);
    FColumns[size_t(column)].Visible = visible;
    emit ColumnsChanged();
}

void TDataTable::RebuildNameIndex()
{
    FNameIndex.clear();
    // The first of two same-named columns wins, as a lookup from the front would find it.
    for (int i = int(FColumns.size()) - 1; i >= 0; --i)
        FNameIndex.insert(FieldNameKey(FColumns[size_t(i)].Name), i);
}

int TDataTable::FindColumn(const QString &name) const
{
    // Gives -1 when no column has that name.
    return FNameIndex.value(FieldNameKey(name), -1);
}

TDataField TDataTable::FieldByName(const QString &name)
{
    const int column = FindColumn(name);
    if (column < 0)
        throw TStoreError(objectName() + u": Field '"_s + name + u"' not found"_s);
    return TDataField(this, column);
}

TDataField TDataTable::FindField(const QString &name)
{
    // Unlike FieldByName, a missing name gives a field on column -1, whose value accessors throw
    // through CheckColumn.
    return TDataField(this, FindColumn(name));
}

void TDataTable::Open()
{
    if (Active())
        return;
    // Opening starts with no rows; stored data is dropped only by Close and EmptyDataSet.
    FState = TDataTableState::Browse;
    FRowCount = 0;
    FRecNo = -1;
    FBof = true;
    FEof = true;
    emit StoredRowsReset();
    AnnounceReset();
}

void TDataTable::Close()
{
    for (auto &store : FStores)
        store->Clear();
    // An unposted edit in the buffer is discarded, not written.
    FBuffer.clear();
    FOrder.clear();
    FRowCount = 0;
    FRecNo = -1;
    FBof = true;
    FEof = true;
    FState = TDataTableState::Inactive;
    emit StoredRowsReset();
    AnnounceReset();
}

void TDataTable::CheckActive() const
{
    if (!Active())
        throw TStoreError(u"Cannot perform this operation on a closed dataset"_s);
}

void TDataTable::CheckEditing() const
{
    if (FState != TDataTableState::Edit && FState != TDataTableState::Insert)
        throw TStoreError(u"Dataset not in edit or insert mode"_s);
}

void TDataTable::CheckColumn(int column) const
{
    if (column < 0 || column >= int(FColumns.size()))
        throw TStoreError(u"No column %1"_s.arg(column));
}

bool TDataTable::IsBlobColumn(int column) const
{
    switch (FColumns[size_t(column)].Type) {
    case TColumnType::Bytes:
    case TColumnType::Blob:
    case TColumnType::Graphic:
        return true;
    default:
        return false;
    }
}

// ---- navigation ----

int TDataTable::PhysicalRow(int viewRow) const
{
    // Nothing is range-checked here: the view row must exist. With an index, FOrder[v] is the
    // store position of view row v.
    return FIndexColumn >= 0 ? FOrder[size_t(viewRow)] : viewRow;
}

int TDataTable::ViewRow(int physicalRow) const
{
    if (FIndexColumn < 0)
        return physicalRow;
    // A linear search; a row not in the order gives FOrder's size.
    const auto it = std::find(FOrder.begin(), FOrder.end(), physicalRow);
    return int(it - FOrder.begin());
}

void TDataTable::CheckBrowseMode()
{
    CheckActive();
    // Moving, or switching order, with a pending edit commits the edit, so navigation never
    // discards changes.
    if (FState == TDataTableState::Edit || FState == TDataTableState::Insert)
        Post();
}

void TDataTable::MoveTo(int viewRow)
{
    CheckBrowseMode();
    if (FRowCount == 0)
        return;
    // Out-of-range targets clamp: with three rows, MoveTo(-5) lands on 0 and MoveTo(9) lands on 2.
    FRecNo = std::clamp(viewRow, 0, FRowCount - 1);
    FBof = false;
    FEof = false;
}

void TDataTable::First()
{
    CheckBrowseMode();
    FRecNo = FRowCount > 0 ? 0 : -1;
    FBof = true;
    FEof = FRowCount == 0;
}

void TDataTable::Last()
{
    CheckBrowseMode();
    // On an empty table this leaves FRecNo at -1 with both Bof and Eof set.
    FRecNo = FRowCount - 1;
    FEof = true;
    FBof = FRowCount == 0;
}

void TDataTable::Next()
{
    CheckBrowseMode();
    // At the last row the cursor stays put and only Eof turns on; Bof is cleared only by a real
    // move.
    if (FRecNo + 1 < FRowCount) {
        ++FRecNo;
        FBof = false;
    } else {
        FEof = true;
    }
}

void TDataTable::Prior()
{
    CheckBrowseMode();
    if (FRecNo > 0) {
        --FRecNo;
        FEof = false;
    } else {
        FBof = true;
    }
}

// ---- editing ----

void TDataTable::Append()
{
    CheckBrowseMode();
    // The new row exists only in the buffer until Post, and FRecNo stays on the old row meanwhile.
    FBuffer.resize(FColumns.size());
    for (TBufferCell &cell : FBuffer)
        cell = TBufferCell();
    FState = TDataTableState::Insert;
}

void TDataTable::Edit()
{
    CheckActive();
    if (FState != TDataTableState::Browse)
        return;
    // Editing an empty table starts an insert instead, since there is no row to copy.
    if (FRowCount == 0) {
        Append();
        return;
    }
    const int row = PhysicalRow(FRecNo);
    FBuffer.assign(FColumns.size(), TBufferCell());
    for (size_t c = 0; c < FColumns.size(); ++c) {
        TBufferCell &cell = FBuffer[c];
        // Only the null flag and the data are copied; Post later writes back only the cells a
        // setter marked dirty.
        cell.Null = FStores[c]->IsNull(row);
        const QByteArrayView data = FStores[c]->Data(row);
        if (IsBlobColumn(int(c)))
            cell.Bytes = data.toByteArray();
        else
            cell.Text = QString(reinterpret_cast<const QChar *>(data.data()), data.size() / 2);
    }
    FState = TDataTableState::Edit;
}

void TDataTable::Post()
{
    CheckActive();
    if (FState == TDataTableState::Browse)
        return;
    // An append writes every column so each store gains exactly one entry; an update writes only
    // dirty cells.
    auto write = [this](int row, bool append) {
        for (size_t c = 0; c < FColumns.size(); ++c) {
            const TBufferCell &cell = FBuffer[c];
            if (!append && !cell.Dirty)
                continue;
            const char *data = IsBlobColumn(int(c)) ? cell.Bytes.constData()
                                                    : reinterpret_cast<const char *>(cell.Text.constData());
            // Text is written as its UTF-16 units, two bytes each: "ab" is 4 bytes.
            const qsizetype size = IsBlobColumn(int(c)) ? cell.Bytes.size() : cell.Text.size() * 2;
            if (append)
                FStores[c]->Append(cell.Null, data, size);
            else
                FStores[c]->Set(row, cell.Null, data, size);
        }
    };
    if (FState == TDataTableState::Insert) {
        // A new row always goes to the end of the stores; only its view position depends on the
        // index.
        const int row = FRowCount;
        write(row, true);
        // The cells may share text with a worker's record; let go of it here, so that the
        // worker, not this thread, frees it when it moves on.
        FBuffer.clear();
        ++FRowCount;
        int view = row;
        if (FIndexColumn >= 0) {
            // The row is already in the stores, so Less can read its key while upper_bound
            // searches an order that does not hold it yet.
            view = SortedPosition(row);
            FOrder.insert(FOrder.begin() + view, row);
        }
        FRecNo = view;
        FState = TDataTableState::Browse;
        FBof = false;
        FEof = false;
        emit StoredRowAdded(row);
        Announce(&TDataTable::RowInserted, view);
        return;
    }
    const int row = PhysicalRow(FRecNo);
    // Read before the buffer is cleared: only a changed key column can move the row in the order.
    const bool keyChanged = FIndexColumn >= 0 && FBuffer[size_t(FIndexColumn)].Dirty;
    write(row, false);
    FState = TDataTableState::Browse;
    FBuffer.clear();
    emit StoredRowChanged(row);
    if (keyChanged) {
        // The row leaves its old view position and is reinserted by key. Because the rows in
        // between shift, views get a full reset instead of one change.
        FOrder.erase(FOrder.begin() + FRecNo);
        const int view = SortedPosition(row);
        FOrder.insert(FOrder.begin() + view, row);
        FRecNo = view;
        AnnounceReset();
        return;
    }
    Announce(&TDataTable::RowChanged, FRecNo);
}

void TDataTable::Cancel()
{
    // Outside edit and insert this does nothing.
    if (FState == TDataTableState::Edit || FState == TDataTableState::Insert) {
        FState = TDataTableState::Browse;
        FBuffer.clear();
    }
}

void TDataTable::Delete()
{
    CheckActive();
    // Deleting during an insert only drops the unposted row.
    if (FState == TDataTableState::Insert) {
        Cancel();
        return;
    }
    // A pending edit is dropped, not posted, before the row goes.
    Cancel();
    if (FRowCount == 0 || FRecNo < 0)
        throw TStoreError(u"Cannot perform this operation on an empty dataset"_s);
    const int view = FRecNo;
    const int row = PhysicalRow(view);
    for (auto &store : FStores)
        store->Erase(row);
    if (FIndexColumn >= 0) {
        FOrder.erase(FOrder.begin() + view);
        // Store positions after the erased row move down one: order [2,0,1] with view 1 (row 0)
        // deleted becomes [2,1], then [1,0].
        for (int &physical : FOrder)
            if (physical > row)
                --physical;
    }
    --FRowCount;
    // The cursor keeps its view position, steps back when the last row went, and is -1 when no
    // rows are left.
    if (FRecNo >= FRowCount)
        FRecNo = FRowCount - 1;
    FEof = FRowCount == 0;
    FBof = FRowCount == 0;
    emit StoredRowRemoved(row);
    Announce(&TDataTable::RowRemoved, view);
}

void TDataTable::EmptyDataSet()
{
    CheckActive();
    Cancel();
    for (auto &store : FStores)
        store->Clear();
    // Columns and index definitions stay; only the rows and the order go.
    FOrder.clear();
    FRowCount = 0;
    FRecNo = -1;
    FBof = true;
    FEof = true;
    emit StoredRowsReset();
    AnnounceReset();
}

// ---- values ----

QString TDataTable::Text(int column) const
{
    CheckColumn(column);
    // While editing, reads see the buffer's pending value, not the stored one; binary cells are
    // decoded as UTF-8.
    if (FState == TDataTableState::Edit || FState == TDataTableState::Insert) {
        const TBufferCell &cell = FBuffer[size_t(column)];
        return IsBlobColumn(column) ? QString::fromUtf8(cell.Bytes) : cell.Text;
    }
    // No current row reads as an empty string.
    if (FRecNo < 0)
        return QString();
    return CellText(FRecNo, column);
}

void TDataTable::SetText(int column, const QString &value)
{
    CheckColumn(column);
    CheckEditing();
    TBufferCell &cell = FBuffer[size_t(column)];
    if (IsBlobColumn(column))
        cell.Bytes = value.toUtf8();
    else
        cell.Text = value;
    // Any set value, even an empty string, clears null; marking the cell dirty makes Post write
    // it.
    cell.Null = false;
    cell.Dirty = true;
}

QByteArray TDataTable::Bytes(int column) const
{
    CheckColumn(column);
    if (FState == TDataTableState::Edit || FState == TDataTableState::Insert) {
        const TBufferCell &cell = FBuffer[size_t(column)];
        return IsBlobColumn(column) ? cell.Bytes : cell.Text.toUtf8();
    }
    if (FRecNo < 0)
        return QByteArray();
    return CellBytes(FRecNo, column);
}

void TDataTable::SetBytes(int column, const QByteArray &value)
{
    CheckColumn(column);
    CheckEditing();
    TBufferCell &cell = FBuffer[size_t(column)];
    if (IsBlobColumn(column))
        cell.Bytes = value;
    else
        cell.Text = QString::fromUtf8(value);
    cell.Null = false;
    cell.Dirty = true;
}

bool TDataTable::IsNull(int column) const
{
    CheckColumn(column);
    if (FState == TDataTableState::Edit || FState == TDataTableState::Insert)
        return FBuffer[size_t(column)].Null;
    return FRecNo < 0 || CellIsNull(FRecNo, column);
}

void TDataTable::SetNull(int column)
{
    CheckColumn(column);
    CheckEditing();
    TBufferCell &cell = FBuffer[size_t(column)];
    // The cell goes back to its default state and is marked dirty so Post writes that state.
    cell = TBufferCell();
    cell.Dirty = true;
}

QVariant TDataTable::ToValue(int column, bool null, const QString &text, const QByteArray &bytes) const
{
    if (null)
        return QVariant();
    // A text that does not parse as the column's type gives an invalid QVariant, the same as null.
    bool ok = false;
    switch (FColumns[size_t(column)].Type) {
    case TColumnType::SmallInt:
    case TColumnType::Integer:
    case TColumnType::Word: {
        const int value = text.toInt(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case TColumnType::LargeInt: {
        const qlonglong value = text.toLongLong(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case TColumnType::Float:
    case TColumnType::Bcd:
    case TColumnType::FmtBcd:
    case TColumnType::Currency: {
        const double value = QLocale::c().toDouble(text, &ok);
        return ok ? QVariant(value) : QVariant();
    }
    case TColumnType::Boolean:
        // "1" or "true" in any letter case is true, and anything else is false. SetValue writes
        // "True" or "False", which reads back the same.
        return QVariant(text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0);
    case TColumnType::Date:
        return QVariant(QDate::fromString(text, Qt::ISODate));
    case TColumnType::Time:
        return QVariant(QTime::fromString(text, Qt::ISODate));
    case TColumnType::DateTime:
        return QVariant(QDateTime::fromString(text, DateTimeFormat));
    case TColumnType::Bytes:
    case TColumnType::Blob:
    case TColumnType::Graphic:
        return QVariant(bytes);
    default:
        return QVariant(text);
    }
}

QVariant TDataTable::Value(int column) const
{
    CheckColumn(column);
    if (IsNull(column))
        return QVariant();
    // Bytes are fetched only for binary columns; other types convert from the text.
    return ToValue(column, false, Text(column), IsBlobColumn(column) ? Bytes(column) : QByteArray());
}

void TDataTable::SetValue(int column, const QVariant &value)
{
    CheckColumn(column);
    // An invalid or null QVariant clears the cell instead of writing text.
    if (!value.isValid() || value.isNull()) {
        SetNull(column);
        return;
    }
    switch (FColumns[size_t(column)].Type) {
    case TColumnType::Boolean:
        SetText(column, value.toBool() ? u"True"_s : u"False"_s);
        return;
    case TColumnType::Float:
    case TColumnType::Bcd:
    case TColumnType::FmtBcd:
    case TColumnType::Currency:
        // Writes the shortest form that reads back as the same double, in locale-free notation.
        SetText(column, QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
        return;
    case TColumnType::Date:
        SetText(column, value.toDate().toString(Qt::ISODate));
        return;
    case TColumnType::Time:
        SetText(column, value.toTime().toString(Qt::ISODate));
        return;
    case TColumnType::DateTime:
        SetText(column, value.toDateTime().toString(DateTimeFormat));
        return;
    case TColumnType::Bytes:
    case TColumnType::Blob:
    case TColumnType::Graphic:
        SetBytes(column, value.toByteArray());
        return;
    // Integer and string columns take the variant's text form.
    default:
        SetText(column, value.toString());
    }
}

QString TDataTable::CellText(int viewRow, int column) const
{
    CheckColumn(column);
    if (viewRow < 0 || viewRow >= FRowCount)
        throw TStoreError(u"Row %1 outside the %2 rows"_s.arg(viewRow).arg(FRowCount));
    // viewRow counts in view order; PhysicalRow maps it to the store position.
    const QByteArrayView data = FStores[size_t(column)]->Data(PhysicalRow(viewRow));
    if (IsBlobColumn(column))
        return QString::fromUtf8(data);
    return QString(reinterpret_cast<const QChar *>(data.data()), data.size() / 2);
}

QByteArray TDataTable::CellBytes(int viewRow, int column) const
{
    CheckColumn(column);
    if (viewRow < 0 || viewRow >= FRowCount)
        throw TStoreError(u"Row %1 outside the %2 rows"_s.arg(viewRow).arg(FRowCount));
    const QByteArrayView data = FStores[size_t(column)]->Data(PhysicalRow(viewRow));
    if (IsBlobColumn(column))
        return data.toByteArray();
    // Text cells are handed out as UTF-8.
    return QString(reinterpret_cast<const QChar *>(data.data()), data.size() / 2).toUtf8();
}

bool TDataTable::CellIsNull(int viewRow, int column) const
{
    CheckColumn(column);
    if (viewRow < 0 || viewRow >= FRowCount)
        throw TStoreError(u"Row %1 outside the %2 rows"_s.arg(viewRow).arg(FRowCount));
    return FStores[size_t(column)]->IsNull(PhysicalRow(viewRow));
}

QByteArrayView TDataTable::StoredData(int row, int column) const
{
    // Takes a physical row, for callers following the Stored* signals; nothing is checked here.
    return FStores[size_t(column)]->Data(row);
}

bool TDataTable::StoredIsNull(int row, int column) const
{
    return FStores[size_t(column)]->IsNull(row);
}

void TDataTable::AppendStoredRow(const std::vector<TStoredValue> &values)
{
    // A pending edit is posted before the row is added.
    CheckBrowseMode();
    // Values are raw store data, one per column in column order, with text as UTF-16 bytes.
    if (values.size() != FColumns.size())
        throw TStoreError(u"%1 values for %2 columns"_s.arg(values.size()).arg(FColumns.size()));
    const int row = FRowCount;
    for (size_t c = 0; c < FColumns.size(); ++c)
        FStores[c]->Append(values[c].Null, values[c].Data.data(), values[c].Data.size());
    ++FRowCount;
    int view = row;
    if (FIndexColumn >= 0) {
        view = SortedPosition(row);
        FOrder.insert(FOrder.begin() + view, row);
    }
    // The first row reaching an empty cursor becomes current, with Bof set and Eof cleared.
    if (FRecNo < 0) {
        FRecNo = 0;
        FBof = true;
        FEof = false;
    } else if (FIndexColumn >= 0 && view <= FRecNo) {
        ++FRecNo;
    }
    emit StoredRowAdded(row);
    Announce(&TDataTable::RowInserted, view);
}

// ---- index ----

bool TDataTable::Less(int a, int b, int column) const
{
    const TValueStore &store = *FStores[size_t(column)];
    const bool nullA = store.IsNull(a);
    const bool nullB = store.IsNull(b);
    if (nullA || nullB)
        return nullA && !nullB;   // nulls first
    const QByteArrayView da = store.Data(a);
    const QByteArrayView db = store.Data(b);
    if (IsBlobColumn(column))
        return da.compare(db) < 0;
    const QStringView ta(reinterpret_cast<const QChar *>(da.data()), da.size() / 2);
    const QStringView tb(reinterpret_cast<const QChar *>(db.data()), db.size() / 2);
    // Numeric columns compare as numbers, so "9" comes before "10". If either text does not parse,
    // the comparison falls back to text order.
    if (IsNumeric(FColumns[size_t(column)].Type)) {
        bool okA = false;
        bool okB = false;
        const double va = QLocale::c().toDouble(ta, &okA);
        const double vb = QLocale::c().toDouble(tb, &okB);
        if (okA && okB)
            return va < vb;
    }
    return ta.compare(tb) < 0;
}

int TDataTable::SortedPosition(int physicalRow) const
{
    // After every equal key, so rows with the same key keep the order they came in.
    const auto it = std::upper_bound(FOrder.begin(), FOrder.end(), physicalRow,
                                     [this](int row, int other) { return Less(row, other, FIndexColumn); });
    return int(it - FOrder.begin());
}

void TDataTable::RebuildOrder()
{
    FOrder.clear();
    // Without an index, FOrder stays empty and PhysicalRow is the identity.
    if (FIndexColumn < 0)
        return;
    FOrder.resize(size_t(FRowCount));
    for (int i = 0; i < FRowCount; ++i)
        FOrder[size_t(i)] = i;
    // stable_sort keeps rows with equal keys in store order, as SortedPosition does for later
    // inserts.
    std::stable_sort(FOrder.begin(), FOrder.end(), [this](int a, int b) { return Less(a, b, FIndexColumn); });
}

void TDataTable::AddIndex(const QString &name, const QString &fieldName)
{
    if (FindColumn(fieldName) < 0)
        throw TStoreError(objectName() + u": Field '"_s + fieldName + u"' not found"_s);
    // Only the field name is kept; its column is looked up when the index is chosen.
    FIndexes.insert(name, fieldName);
}

void TDataTable::DeleteIndex(const QString &name)
{
    FIndexes.remove(name);
    // Removing the index in use falls back to store order.
    if (FIndexName == name)
        SetIndexName(QString());
}

void TDataTable::ClearIndexes()
{
    FIndexes.clear();
    SetIndexName(QString());
}

QStringList TDataTable::IndexNames() const
{
    QStringList names = FIndexes.keys();
    names.sort();
    return names;
}

void TDataTable::SetIndexName(const QString &name)
{
    // An empty name means no index.
    if (!name.isEmpty() && !FIndexes.contains(name))
        throw TStoreError(u"Index '%1' not found"_s.arg(name));
    if (Active())
        CheckBrowseMode();
    // Remembers the current record by store position, so the cursor stays on it after the order
    // changes.
    const int current = FRecNo >= 0 && FRecNo < FRowCount ? PhysicalRow(FRecNo) : -1;
    FIndexName = name;
    FIndexColumn = name.isEmpty() ? -1 : FindColumn(FIndexes.value(name));
    RebuildOrder();
    if (current >= 0)
        FRecNo = ViewRow(current);
    AnnounceReset();
}

// ---- announcements ----

void TDataTable::Announce(void (TDataTable::*signal)(int), int viewRow)
{
    // Calls the given signal through a member pointer, only while no DisableControls is in effect.
    if (FDisableCount == 0)
        emit(this->*signal)(viewRow);
}

void TDataTable::AnnounceReset()
{
    if (FDisableCount == 0)
        emit RowsReset();
}

void TDataTable::DisableControls()
{
    ++FDisableCount;
}

void TDataTable::EnableControls()
{
    // Calls must pair with DisableControls. When the last one is matched, a single RowsReset
    // stands in for every view signal held back; extra calls do nothing.
    if (FDisableCount > 0 && --FDisableCount == 0)
        emit RowsReset();
}
