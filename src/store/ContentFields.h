#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class TStringGridData;
class TeFields;

enum TeType { etString = 0, etNumber = 1, etCheckBox = 2 };

// One grid column bound to a name; every field of a list reads and writes the list's
// current row.
class TeField
{
public:
    TeField(TeFields *owner, TStringGridData *grid);
    TeFields *Owner() const { return FOwner; }

    QString FieldName;
    int Size = -1;
    TeType DataType = etString;
    QString BookMark;
    QString TableName;
    QString Memo1, Memo2, Memo3, Memo4, Memo5;

    int Col() const { return FCol; }
    void SetCol(int col) { FCol = col; }
    int RowIndex() const { return FRowIndex; }
    void SetRowIndex(int index) { FRowIndex = index; }
    void SetDataType(TeType type) { DataType = type; }

    QString AsString() const;
    void SetAsString(const QString &value);
    int AsInteger() const;
    void SetAsInteger(int value);
    double AsFloat() const;
    void SetAsFloat(double value);
    QDateTime AsDatetime() const;
    void SetAsDatetime(const QDateTime &value);
    bool IsNull() const { return AsString().isEmpty(); }
    bool IsNotNull() const { return !IsNull(); }
    void SetIsNull(bool null);

    // The grid's header text of the column when the header list reaches it, else the
    // stored caption. "#@" written means: no caption, leave the header alone.
    QString FieldCName() const;
    void SetFieldCName(const QString &caption);
    QString StoredCaption() const { return FCaption; }

    void AddCheckBox();
    void AddCheckBox(int rowIndex);
    void AddCheckBoxs();
    // Row r of the data rows gets r, left-padded with "0" to count characters.
    void AddNo(int count);
    void AddNoEx(int count);

    // The comma list of the column's data cells, raw, in row order.
    QString CommandText() const;
    // Rewrites the whole column from a comma list, header first; an empty item is kept
    // as a single blank.
    void SetCommandText(const QString &text);

private:
    TeFields *FOwner;
    TStringGridData *FGrid;
    int FCol = 0;
    int FRowIndex = 1;
    QString FCaption;
};

// A rule's content fields: names bound to the columns of a grid, converted to and from
// the text form of a record table with one field per column and one record per data row.
class TeFields
{
public:
    explicit TeFields(TStringGridData *ower);
    ~TeFields();
    TeFields(const TeFields &) = delete;
    TeFields &operator=(const TeFields &) = delete;

    TStringGridData *Grid() const { return FGrid; }
    void Clear();
    TeField *Add(const QString &fieldName, const QString &fieldCName, int col, TeType eType, int size);
    TeField *GetItem(int index) const;
    TeField *Items(int index) const { return GetItem(index); }
    int Count() const { return int(FItems.size()); }
    // The item of that name, ignoring blanks around it and ASCII letter case; null if none.
    TeField *FindField(const QString &fieldName) const;
    void SetRowIndex(int index);

    QString FieldList() const;
    void SetFieldList(const QString &text);
    QString FieldCNList() const;
    void SetFieldCNList(const QString &text);

    QString CommandText() const;
    void SetCommandText(const QString &text);

    QString Memo1, Memo2, Memo3, Memo4, Memo5;

private:
    TStringGridData *FGrid;
    std::vector<std::unique_ptr<TeField>> FItems;
    QString FCaptionList;
    QString FNameList;
};

// The content-field columns of a rule, in grid column order from column 1.
struct TContentFieldColumn
{
    const char16_t *Name;
    const char16_t *Header;   // empty: not shown in the editor
};
extern const TContentFieldColumn ContentFieldColumns[27];
// Columns 1 to this one are shown in the editor (NO … NOVISIBLE).
constexpr int ContentFieldShownColumns = 10;
// "NO,NAME,…,ID" and the matching header list, for FieldList and FieldCNList.
QString ContentFieldNameList();
QString ContentFieldHeaderList();
// Binds a list to the content-field columns: headers first, then the names.
void BindContentFields(TeFields &fields);
