// The saved form of a result table: "GRNRDT01", the column count and per column its type,
// declared size and UTF-8 name; the row count and per row and column a 32-bit byte count
// (0xFFFFFFFF for no value) and the bytes: UTF-8 for text, as they are for blobs. All
// numbers are little-endian.
#include "DataTable.h"
#include "ValueStore.h"

#include "SafeFile.h"
#include "StoreError.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// The eight-byte mark every saved form starts with; loading compares the first eight bytes against
// it before reading anything else.
const QByteArray Magic = QByteArrayLiteral("GRNRDT01");
constexpr quint32 NoValue = 0xFFFFFFFFu;
// One past the last enumerator, so any stored type byte at or above it is rejected on load; this
// holds only while Graphic stays last in TColumnType.
constexpr int TypeCount = int(TColumnType::Graphic) + 1;

// Writes the four bytes in little-endian order whatever the host's byte order is.
void PutUInt32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A length prefix followed by the bytes; an empty array writes a count of 0, which stays distinct
// from NoValue.
void PutBytes(QByteArray &out, const QByteArray &bytes)
{
    PutUInt32(out, quint32(bytes.size()));
    out += bytes;
}

// Walks the saved bytes from the front; each read checks the bounds before it moves on and throws
// EReadError naming the source and byte offset.
class TSavedReader
{
public:
    TSavedReader(const QByteArray &bytes, const QString &source) : FBytes(bytes), FSource(source) {}

    QByteArray Take(qint64 count, const char *what)
    {
        // Compared against what is left rather than FPos + count, so a huge count cannot overflow;
        // with 10 bytes and FPos 8, a count of 4 fails because 4 > 2.
        if (count < 0 || count > FBytes.size() - FPos)
            throw EReadError(u"Stream read error: %1, byte %2: %3 needs %4 bytes, %5 left"_s.arg(FSource)
                                 .arg(FPos).arg(QLatin1StringView(what)).arg(count).arg(FBytes.size() - FPos));
        const QByteArray part = FBytes.mid(FPos, qsizetype(count));
        FPos += qsizetype(count);
        return part;
    }

    quint32 TakeUInt32(const char *what) { return qFromLittleEndian<quint32>(Take(4, what).constData()); }

    [[noreturn]] void Fail(const QString &what) const
    {
        throw EReadError(u"Stream read error: %1, byte %2: %3"_s.arg(FSource).arg(FPos).arg(what));
    }

    qsizetype Left() const { return FBytes.size() - FPos; }

private:
    // Only a reference is held: the byte array must outlive the reader, which LoadSavedForm
    // ensures by reading only within its own call.
    const QByteArray &FBytes;
    QString FSource;
    qsizetype FPos = 0;
};

} // namespace

QByteArray TDataTable::SavedForm() const
{
    QByteArray out = Magic;
    PutUInt32(out, quint32(FColumns.size()));
    for (const TDataColumn &column : FColumns) {
        // The type goes out as one byte holding the enumerator's value, which is what the
        // TypeCount check on load expects.
        out.append(char(column.Type));
        PutUInt32(out, quint32(column.Size));
        PutBytes(out, column.Name.toUtf8());
    }
    PutUInt32(out, quint32(FRowCount));
    // Rows in the order they were added, whatever index is current.
    for (int row = 0; row < FRowCount; ++row) {
        for (size_t c = 0; c < FColumns.size(); ++c) {
            // A null value writes only NoValue and no bytes, so an empty text (length 0) loads
            // back as empty, not null.
            if (FStores[c]->IsNull(row)) {
                PutUInt32(out, NoValue);
                continue;
            }
            // Text columns hold UTF-16 code units, so the view's byte size halved is the character
            // count converted to UTF-8.
            const QByteArrayView data = FStores[c]->Data(row);
            if (IsBlobColumn(int(c)))
                PutBytes(out, data.toByteArray());
            else
                PutBytes(out, QStringView(reinterpret_cast<const QChar *>(data.data()), data.size() / 2).toUtf8());
        }
    }
    return out;
}

void TDataTable::LoadSavedForm(const QByteArray &bytes, const QString &source)
{
    TSavedReader reader(bytes, source);
    if (reader.Take(Magic.size(), "mark") != Magic)
        reader.Fail(u"not a saved result table"_s);
    // The count check below divides what is left by nine; with 40 bytes left after this count, at
    // most 4 columns pass.
    const quint32 columnCount = reader.TakeUInt32("column count");
    // Every column takes at least nine bytes, so a count the file cannot hold fails here.
    if (columnCount > quint32(reader.Left() / 9))
        reader.Fail(u"%1 columns announced"_s.arg(columnCount));
    std::vector<TDataColumn> columns;
    for (quint32 i = 0; i < columnCount; ++i) {
        TDataColumn column;
        const int type = quint8(reader.Take(1, "column type").at(0));
        if (type >= TypeCount)
            reader.Fail(u"unknown column type %1"_s.arg(type));
        column.Type = TColumnType(type);
        column.Size = int(reader.TakeUInt32("column size"));
        column.Name = QString::fromUtf8(reader.Take(reader.TakeUInt32("column name length"), "column name"));
        // Names match ignoring surrounding blanks and ASCII case, so a column loaded as "no" keeps
        // the title, width and visibility of an existing "NO".
        const int existing = FindColumn(column.Name);
        if (existing >= 0) {
            column.Title = FColumns[size_t(existing)].Title;
            column.Width = FColumns[size_t(existing)].Width;
            column.Visible = FColumns[size_t(existing)].Visible;
        }
        columns.push_back(column);
    }
    const quint32 rowCount = reader.TakeUInt32("row count");
    // Every value takes at least its four-byte length; with 3 columns and 120 bytes left, at most
    // 10 rows pass.
    if (columnCount > 0 && rowCount > quint32(reader.Left() / (4 * qint64(columnCount))))
        reader.Fail(u"%1 rows announced"_s.arg(rowCount));

    // Everything is read into a fresh table first, so a damaged file changes nothing here.
    TDataTable fresh;
    for (const TDataColumn &column : columns)
        fresh.AddColumn(column);
    fresh.Open();
    // With no columns the row count is neither checked nor read, so such a file loads as an empty
    // table.
    for (quint32 row = 0; row < (columnCount > 0 ? rowCount : 0); ++row) {
        fresh.Append();
        for (int c = 0; c < int(columnCount); ++c) {
            const quint32 length = reader.TakeUInt32("value length");
            // Skipping leaves the appended cell null.
            if (length == NoValue)
                continue;
            const QByteArray value = reader.Take(length, "value");
            if (fresh.IsBlobColumn(c))
                fresh.SetBytes(c, value);
            else
                fresh.SetText(c, QString::fromUtf8(value));
        }
        fresh.Post();
    }

    // The current table is touched only after every value has been read into the fresh one.
    Close();
    FColumns = std::move(fresh.FColumns);
    FStores = std::move(fresh.FStores);
    // Indexes are dropped because their columns may no longer exist in the loaded set.
    FIndexes.clear();
    FIndexName.clear();
    FIndexColumn = -1;
    FOrder.clear();
    RebuildNameIndex();
    FState = TDataTableState::Browse;
    FRowCount = fresh.FRowCount;
    FRecNo = FRowCount > 0 ? 0 : -1;
    FBof = true;
    FEof = FRowCount == 0;
    // Columns are announced first, then the stored reset for copies of the rows, then the view
    // reset, which follows the disabled-controls rule.
    emit ColumnsChanged();
    emit StoredRowsReset();
    AnnounceReset();
}

void TDataTable::SaveToFile(const QString &fileName) const
{
    // The whole saved form is built in memory before it is handed over for writing.
    WriteFileAtomically(fileName, SavedForm());
}

void TDataTable::LoadFromFile(const QString &fileName)
{
    // The file name becomes the source named in any read error.
    LoadSavedForm(ReadWholeFile(fileName), fileName);
}
