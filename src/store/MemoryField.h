#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "ValueStore.h"

#include <memory>
#include <vector>

class QIODevice;
class TMFields;
class TPelMemoryDataSet;

// Stored by name in the header line of a stored table, so the order and the names are fixed.
enum class TMFieldType {
    mftUnknown, mftString, mftInteger, mftBoolean, mftFloat, mftCurrency, mftDate, mftTime,
    mftDateTime, mftBytes, mftBlob, mftWideString, mftVariant
};

QString MFieldTypeName(TMFieldType type);
// The type whose name equals the text exactly; mftString for an unknown name.
TMFieldType MFieldTypeFromName(const QString &name);

// One column of a record table: every value is held as text, one per record; the type only
// chooses the conversions, the null test and the blob handling.
class TMField
{
public:
    TMField(const QString &fieldName, TMFieldType dataType, TMFields *parentFields = nullptr);
    ~TMField();
    TMField(const TMField &) = delete;
    TMField &operator=(const TMField &) = delete;

    QString FieldName;
    TMFieldType DataType = TMFieldType::mftString;

    TMFields *ParentFields() const { return FParentFields; }
    int CurPos() const { return FCurPos; }
    void SetCurPos(int pos) { FCurPos = pos; }
    int FieldNo() const;

    // Trimmed (and unquoted when the table holds single-quoted values).
    QString AsString() const;
    void SetAsString(const QString &value);
    int AsInteger() const;
    void SetAsInteger(int value);
    double AsFloat() const;
    void SetAsFloat(double value);
    // A fixed-point value with four decimals, as a count of ten-thousandths.
    qint64 AsCurrency() const;
    void SetAsCurrency(qint64 value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);
    QDate AsDate() const;
    void SetAsDate(const QDate &value);
    QTime AsTime() const;
    void SetAsTime(const QTime &value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QVariant AsVariant() const;
    void SetAsVariant(const QVariant &value);
    bool IsNull() const;

    // The value at the position exactly as stored.
    QString RawValue() const;
    QString RawValueAt(int index) const;
    void SetRawValue(const QString &value);
    int ValueCount() const { return FValues.Count(); }

    int IndexOf(const QString &value) const;
    QString CommaText() const;
    void AppendCommaText(QString &out) const;
    void SetCommaText(const QString &text);
    QString GetCommaTextEx() const { return CommaText(); }
    QString Text() const;
    void SetText(const QString &text);
    void Clear();

    // Blob cells: the cell text is a token naming a buffer that this field owns.
    bool BlobLoadFromFile(const QString &fileName);
    bool BlobLoadFromStream(QIODevice &stream);
    bool BlobSaveToFile(const QString &fileName) const;
    bool BlobSaveToStream(QIODevice &stream) const;
    // The bytes of the cell at the position or at a record; empty when it has no buffer.
    QByteArray BlobBytes() const;
    QByteArray BlobBytesAt(int index) const;
    // Points the cell at the position at a new buffer holding bytes (empty bytes: no buffer).
    void SetBlobBytes(const QByteArray &bytes);
    void SetBlobBytesAt(int index, const QByteArray &bytes);

private:
    friend class TPelMemoryDataSet;
    friend class TMFields;
    bool SingleQuoted() const;
    void CheckPosition(int index) const;
    void CheckBlob() const;
    void CheckNotBlob() const;
    void StoreText(const QString &text);
    void ReleaseBlob(QStringView token);
    void BindBlob(int index, const QByteArray &bytes);
    // The value at a record as stored, valid until the field changes.
    QStringView ValueAt(int index) const
    {
        CheckPosition(index);
        return FValues.Text(index);
    }

    TMFields *FParentFields = nullptr;
    TValueStore FValues;
    // A fresh field stands on position 0, where reading a field without values gives the
    // empty text; cleared tables go to -1.
    int FCurPos = 0;
    QHash<QString, QByteArray> FBlobs;
};

// The ordered, owning collection of a table's fields.
class TMFields
{
public:
    explicit TMFields(TPelMemoryDataSet *table = nullptr);
    ~TMFields();
    TMFields(const TMFields &) = delete;
    TMFields &operator=(const TMFields &) = delete;

    TPelMemoryDataSet *Table() const { return FTable; }
    TMField *Add(const QString &fieldName, TMFieldType dataType);
    void Clear();
    TMField *FindField(const QString &fieldName) const;
    TMField *FieldByName(const QString &fieldName) const;
    TMField *GetField(int index) const;
    TMField *Fields(int index) const { return GetField(index); }
    TMField *FieldByNumber(int fieldNo) const;
    // Takes ownership of value and frees the field it replaces.
    void SetField(int index, TMField *value);
    int IndexOf(const TMField *field) const;
    void Remove(TMField *field);
    void Delete(const QString &fieldName);
    int Count() const { return int(FItems.size()); }

    QString FieldList() const;
    void SetFieldList(const QString &text);

private:
    TPelMemoryDataSet *FTable = nullptr;
    std::vector<std::unique_ptr<TMField>> FItems;
};

// Matches field and column names the way every stored table expects: surrounding blanks
// and ASCII letter case do not count.
QString FieldNameKey(const QString &name);
// Whether two names give the same key, compared in place: lookups by name run for every
// value written, where building two keys per field compared costs more than the lookup.
bool SameFieldName(QStringView a, QStringView b);
// The error of a list index outside its list (position given as the index).
[[noreturn]] void RaiseListIndexError(int index);
