#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// Column types of the result table. The record table maps them onto its own field types
// when it takes a table's columns.
enum class TColumnType {
    String, WideString, Memo, SmallInt, Integer, Word, LargeInt, Boolean, Float, Bcd, FmtBcd,
    Currency, Date, Time, DateTime, Bytes, Blob, Graphic
};

struct TDataColumn
{
    QString Name;
    TColumnType Type = TColumnType::String;
    int Size = 0;           // for text columns: the declared width; values are never cut to it
    QString Title;          // grid title; the name when empty
    int Width = 64;         // grid width in pixels
    bool Visible = true;
};

enum class TDataTableState { Inactive, Browse, Edit, Insert };

class TDataTable;
class TValueStore;

// One column of the current row, in the style the rest of the program reads tables:
// table.FieldByName(u"NO").SetAsString(...).
class TDataField
{
public:
    TDataField(TDataTable *table, int column) : FTable(table), FColumn(column) {}
    int Column() const { return FColumn; }
    const TDataColumn &Definition() const;
    QString AsString() const;
    void SetAsString(const QString &value) const;
    int AsInteger() const;
    void SetAsInteger(int value) const;
    double AsFloat() const;
    void SetAsFloat(double value) const;
    bool AsBoolean() const;
    void SetAsBoolean(bool value) const;
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value) const;
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &value) const;
    QVariant Value() const;
    void SetValue(const QVariant &value) const;
    bool IsNull() const;
    void Clear() const;

private:
    TDataTable *FTable;
    int FColumn;
};

// The result table of a run window: named, typed columns, rows, a cursor with browse,
// edit and insert states, and an optional ascending index on one column. Every value is
// kept in a column-wise chunked pool, so a million rows of ten short texts fit in a few
// hundred megabytes and appending never moves what is already stored.
class TDataTable : public QObject
{
    Q_OBJECT

public:
    explicit TDataTable(QObject *parent = nullptr);
    ~TDataTable() override;

    // Column definitions can change only while the table is closed.
    int AddColumn(const TDataColumn &column);
    int AddColumn(const QString &name, TColumnType type, int size = 0);
    void ClearColumns();
    int ColumnCount() const { return int(FColumns.size()); }
    const TDataColumn &ColumnAt(int column) const { return FColumns.at(size_t(column)); }
    // Grid attributes may change at any time.
    void SetColumnTitle(int column, const QString &title);
    void SetColumnWidth(int column, int width);
    void SetColumnVisible(int column, bool visible);
    // Names match ignoring blanks around them and ASCII letter case; -1 when absent.
    int FindColumn(const QString &name) const;
    TDataField FieldByName(const QString &name);
    TDataField FindField(const QString &name);   // Column() is -1 when absent
    TDataField Field(int column) { return TDataField(this, column); }

    // Open (CreateDataSet) makes an empty table ready for rows; Close drops every row.
    void Open();
    void CreateDataSet() { Open(); }
    void Close();
    bool Active() const { return FState != TDataTableState::Inactive; }
    TDataTableState State() const { return FState; }

    int RecordCount() const { return FRowCount; }
    bool IsEmpty() const { return FRowCount == 0; }
    // The cursor counts rows in the order shown (the index order when one is current).
    int RecNo() const { return FRecNo; }
    void MoveTo(int viewRow);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    void First();
    void Last();
    void Next();
    void Prior();

    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void EmptyDataSet();

    // Values of the current row (the edit buffer while editing or inserting).
    QString Text(int column) const;
    void SetText(int column, const QString &value);
    QByteArray Bytes(int column) const;
    void SetBytes(int column, const QByteArray &value);
    bool IsNull(int column) const;
    void SetNull(int column);
    QVariant Value(int column) const;
    void SetValue(int column, const QVariant &value);

    // Values of any row, by its place in the order shown, without moving the cursor.
    QString CellText(int viewRow, int column) const;
    QByteArray CellBytes(int viewRow, int column) const;
    bool CellIsNull(int viewRow, int column) const;

    // Values by their place in the order rows were added, whatever index is current: text
    // columns as UTF-16 bytes, blob columns as they are. The view is valid until the row changes.
    QByteArrayView StoredData(int row, int column) const;
    bool StoredIsNull(int row, int column) const;
    bool IsBlobColumn(int column) const;
    // Appends a row of such values (one per column; Null for no value) without the edit
    // buffer: the fast way to fill a table from a file. The cursor stays where it is.
    struct TStoredValue
    {
        bool Null = true;
        QByteArrayView Data;
    };
    void AppendStoredRow(const std::vector<TStoredValue> &values);

    // One ascending index on one column. Without a current index, rows show in the order
    // they were added.
    void AddIndex(const QString &name, const QString &fieldName);
    void DeleteIndex(const QString &name);
    void ClearIndexes();
    QString IndexName() const { return FIndexName; }
    void SetIndexName(const QString &name);
    QStringList IndexNames() const;

    // The table's own saved form (columns and rows), as a run keeps it in "data.dat".
    // Loading takes the file's columns, keeping the grid attributes of same-named ones,
    // and leaves the table open on its first row; a damaged file raises EReadError and
    // leaves the table as it was.
    void SaveToFile(const QString &fileName) const;
    void LoadFromFile(const QString &fileName);
    QByteArray SavedForm() const;
    void LoadSavedForm(const QByteArray &bytes, const QString &source);

    // While controls are disabled no change is announced; enabling them announces a reset.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

signals:
    void ColumnsChanged();
    void RowsReset();
    void RowInserted(int viewRow);
    void RowRemoved(int viewRow);
    void RowChanged(int viewRow);
    // The same changes by the place of the row in the order rows were added, announced
    // whether or not controls are disabled: what keeps a copy of the rows (the result
    // files) follows the table through these.
    void StoredRowAdded(int row);
    void StoredRowChanged(int row);
    void StoredRowRemoved(int row);
    void StoredRowsReset();

private:
    struct TBufferCell
    {
        bool Null = true;
        bool Dirty = false;
        QByteArray Bytes;      // blob columns
        QString Text;          // every other column
    };

    int PhysicalRow(int viewRow) const;
    int ViewRow(int physicalRow) const;
    void CheckActive() const;
    void CheckEditing() const;
    void CheckColumn(int column) const;
    void CheckBrowseMode();
    void RebuildNameIndex();
    void RebuildOrder();
    int SortedPosition(int physicalRow) const;
    bool Less(int a, int b, int column) const;
    QVariant ToValue(int column, bool null, const QString &text, const QByteArray &bytes) const;
    void Announce(void (TDataTable::*signal)(int), int viewRow);
    void AnnounceReset();

    std::vector<TDataColumn> FColumns;
    std::vector<std::unique_ptr<TValueStore>> FStores;
    QHash<QString, int> FNameIndex;
    TDataTableState FState = TDataTableState::Inactive;
    int FRowCount = 0;
    int FRecNo = -1;
    bool FBof = true;
    bool FEof = true;
    std::vector<TBufferCell> FBuffer;
    QHash<QString, QString> FIndexes;     // index name -> column name
    QString FIndexName;
    int FIndexColumn = -1;
    std::vector<int> FOrder;              // view row -> physical row, only with an index
    int FDisableCount = 0;
};

QString ColumnTypeName(TColumnType type);
