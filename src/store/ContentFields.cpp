/*
 * Binds named fields to columns of a string grid and converts the grid to and from the text form
 * of a record table. TeFields owns its TeField objects; their value accessors read and write the
 * cell at their column and the row last set by SetRowIndex. SetFieldCNList only stores captions,
 * which SetFieldList reads while it builds the fields, so captions must be set first, as
 * BindContentFields does. CommandText makes one table field per column from that column's comma
 * list. SetCommandText sizes the grid from the record count and refills each column from its
 * field.
 */
#include "ContentFields.h"

#include "CommaList.h"
#include "MemoryField.h"
#include "PelMemoryDataSet.h"
#include "StoreError.h"
#include "StringGridUnit.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// After trimming, this caption means "none": SetFieldCName keeps the grid header, and SetFieldList
// gives it to a field whose caption is empty.
const QString NoCaption = u"#@"_s;
const QString DateTimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;

QString PaddedNumber(int number, int count)
{
    // Pads but never cuts: 7 with count 3 gives "007", while 1234 stays "1234".
    return QString::number(number).rightJustified(count, u'0');
}

// Names joined with commas, unquoted; a name never follows an empty start.
QString JoinNames(const QStringList &names)
{
    QString result;
    for (const QString &name : names)
        result = result.isEmpty() ? name : result + u',' + name;
    return result;
}

} // namespace

const TContentFieldColumn ContentFieldColumns[27] = {
    {u"NO", u"序号"},           {u"NAME", u"名称"},         {u"TYPE", u"类型"},
    {u"LYSTYLE", u"来源方式"},  {u"TCSTYLE", u"提取方式"},  {u"VALUE", u"取值表达式"},
    {u"GLVALUE", u"关联采集规则"}, {u"PRORESULT", u"取值处理方式"}, {u"FTREP", u"过滤重复"},
    {u"NOVISIBLE", u"不可见"},  {u"F1", u""},   {u"F2", u""},   {u"F3", u""},   {u"F4", u""},
    {u"F5", u""},   {u"F6", u""},   {u"F7", u""},   {u"F8", u""},   {u"F9", u""},   {u"F10", u""},
    {u"F11", u""},  {u"F12", u""},  {u"F13", u""},  {u"F14", u""},  {u"F15", u""},
    {u"GLVALUE_ID", u""},       {u"ID", u""},
};

QString ContentFieldNameList()
{
    QStringList names;
    for (const TContentFieldColumn &column : ContentFieldColumns)
        names.append(QString::fromUtf16(column.Name));
    return names.join(u',');
}

QString ContentFieldHeaderList()
{
    QStringList headers;
    for (const TContentFieldColumn &column : ContentFieldColumns)
        headers.append(QString::fromUtf16(column.Header));
    // Headers go through the list writer and are read back by position in SetFieldList, where an
    // empty one becomes "#@".
    return WriteCommaList(headers);
}

void BindContentFields(TeFields &fields)
{
    fields.SetFieldCNList(ContentFieldHeaderList());
    fields.SetFieldList(ContentFieldNameList());
}

// ---- TeField ----

TeField::TeField(TeFields *owner, TStringGridData *grid) : FOwner(owner), FGrid(grid) {}

QString TeField::AsString() const
{
    // Trimmed, so the single blank that SetCommandText stores for an empty item reads back as
    // empty and counts as null.
    return TrimText(FGrid->Cell(FCol, FRowIndex));
}

void TeField::SetAsString(const QString &value)
{
    // A check-box cell holds its state as "1" or "0"; any other text would read as
    // neither and be turned into "checked" by the next AddCheckBox.
    if (DataType == etCheckBox)
        FGrid->SetCell(FCol, FRowIndex, TrimText(value) == u"1" ? u"1"_s : u"0"_s);
    else
        FGrid->SetCell(FCol, FRowIndex, value);
}

int TeField::AsInteger() const
{
    const QString text = AsString();
    bool ok = false;
    const int value = text.toInt(&ok);
    // An empty or partly numeric cell fails too, so a null field cannot be read as an integer.
    if (!ok)
        throw TStoreError(u"'%1' is not a valid integer value"_s.arg(text));
    return value;
}

void TeField::SetAsInteger(int value)
{
    SetAsString(QString::number(value));
}

double TeField::AsFloat() const
{
    const QString text = AsString();
    bool ok = false;
    // The C locale reads a point as the decimal separator on every system, matching the
    // locale-free QString::number in SetAsFloat.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        throw TStoreError(u"'%1' is not a valid floating point value"_s.arg(text));
    return value;
}

void TeField::SetAsFloat(double value)
{
    SetAsString(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

QDateTime TeField::AsDatetime() const
{
    const QString text = AsString();
    QDateTime value = QDateTime::fromString(text, DateTimeFormat);
    if (!value.isValid())
        value = QDateTime(QDate::fromString(text, u"yyyy-MM-dd"_s), QTime(0, 0));
    if (!value.isValid())
        throw TStoreError(u"'%1' is not a valid date and time"_s.arg(text));
    return value;
}

void TeField::SetAsDatetime(const QDateTime &value)
{
    SetAsString(value.toString(DateTimeFormat));
}

void TeField::SetIsNull(bool null)
{
    // False changes nothing, since there is no earlier value to restore.
    if (null)
        SetAsString(QString());
}

QString TeField::FieldCName() const
{
    // A column past the end of the grid's header list falls back to the caption last stored by
    // SetFieldCName.
    if (FCol < FGrid->HeaderList().size())
        return FGrid->HeaderList().at(FCol);
    return FCaption;
}

void TeField::SetFieldCName(const QString &caption)
{
    if (TrimText(caption) == NoCaption)
        return;
    FCaption = caption;
    FGrid->SetHeader(FCol, caption);
}

void TeField::AddCheckBox()
{
    FGrid->AddCheckBox(FCol, FRowIndex);
}

void TeField::AddCheckBox(int rowIndex)
{
    FGrid->AddCheckBox(FCol, rowIndex);
}

void TeField::AddCheckBoxs()
{
    for (int row = FGrid->FixedRows(); row < FGrid->RowCount(); ++row)
        FGrid->AddCheckBox(FCol, row);
}

void TeField::AddNo(int count)
{
    // The number is the grid row index itself, so with one fixed row the first data row gets 1,
    // shown as "001" for count 3.
    for (int row = FGrid->FixedRows(); row < FGrid->RowCount(); ++row)
        FGrid->SetCell(FCol, row, PaddedNumber(row, count));
}

void TeField::AddNoEx(int count)
{
    Q_UNUSED(count);
    for (int row = FGrid->FixedRows(); row < FGrid->RowCount(); ++row)
        FGrid->SetCell(FCol, row, QString::number(row));
}

QString TeField::CommandText() const
{
    QStringList cells;
    for (int row = FGrid->FixedRows(); row < FGrid->RowCount(); ++row)
        cells.append(FGrid->Cell(FCol, row));
    return WriteCommaList(cells);
}

void TeField::SetCommandText(const QString &text)
{
    QStringList items = ReadCommaList(text);
    // The row-0 cell is put first so it is written back. The list items then fill rows 1 onward,
    // and items past RowCount are dropped.
    items.prepend(FGrid->Cell(FCol, 0));
    for (int row = 0; row < FGrid->RowCount(); ++row)
        FGrid->SetCell(FCol, row, QString());
    // Every cell is empty now, so each item lands on the next row; an empty item is kept
    // as one blank so that its cell no longer counts as empty.
    for (int row = 0; row < FGrid->RowCount() && row < items.size(); ++row)
        FGrid->SetCell(FCol, row, items[row].isEmpty() ? u" "_s : items[row]);
}

// ---- TeFields ----

TeFields::TeFields(TStringGridData *ower) : FGrid(ower) {}

TeFields::~TeFields() = default;

void TeFields::Clear()
{
    FItems.clear();
}

TeField *TeFields::Add(const QString &fieldName, const QString &fieldCName, int col, TeType eType, int size)
{
    auto field = std::make_unique<TeField>(this, FGrid);
    field->FieldName = fieldName;
    field->SetCol(col);
    field->DataType = eType;
    field->Size = size;
    // Comes after SetCol, since it writes the header of the field's column.
    field->SetFieldCName(fieldCName);
    FItems.push_back(std::move(field));
    return FItems.back().get();
}

TeField *TeFields::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw TStoreError(u"List index out of bounds (%1)"_s.arg(index));
    return FItems[size_t(index)].get();
}

TeField *TeFields::FindField(const QString &fieldName) const
{
    for (const auto &field : FItems)
        if (SameFieldName(field->FieldName, fieldName))
            return field.get();
    return nullptr;
}

void TeFields::SetRowIndex(int index)
{
    for (const auto &field : FItems)
        field->SetRowIndex(index);
}

QString TeFields::FieldList() const
{
    QStringList names;
    for (const auto &field : FItems)
        names.append(field->FieldName);
    return JoinNames(names);
}

void TeFields::SetFieldList(const QString &text)
{
    FNameList = text;
    const QStringList captions = ReadCommaList(FCaptionList);
    const QStringList names = ReadCommaList(text);
    Clear();
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString name = TrimText(names[i]);
        // value() gives an empty caption when there are fewer captions than names.
        QString caption = TrimText(captions.value(i));
        if (caption.isEmpty())
            caption = NoCaption;
        TeType type = etString;
        // A "*" splits name and kind. A kind starting with 1 means check box, 2 means number, and
        // anything else means string; an empty kind becomes "5". For example, "OK*1" gives field
        // "OK" as a check box.
        const qsizetype star = name.indexOf(u'*');
        if (star >= 0) {
            QString kind = TrimText(QStringView(name).mid(star + 1));
            if (kind.isEmpty())
                kind = u"5"_s;
            type = kind.startsWith(u'1') ? etCheckBox : kind.startsWith(u'2') ? etNumber : etString;
            name = name.left(star);
        }
        // Field i sits in grid column i + 1, so column 0 is never bound.
        Add(name, caption, int(i) + 1, type, -1);
    }
}

QString TeFields::FieldCNList() const
{
    QStringList captions;
    for (const auto &field : FItems)
        captions.append(field->StoredCaption());
    return JoinNames(captions);
}

void TeFields::SetFieldCNList(const QString &text)
{
    FCaptionList = text;
}

QString TeFields::CommandText() const
{
    TPelMemoryDataSet table;
    for (const auto &item : FItems) {
        TMField *field = table.Fields()->Add(
            item->FieldName, item->DataType == etNumber ? TMFieldType::mftFloat : TMFieldType::mftString);
        field->SetCommaText(item->CommandText());
    }
    return table.CommaTextEx();
}

void TeFields::SetCommandText(const QString &text)
{
    Clear();
    TPelMemoryDataSet table;
    table.SetCommaText(text);
    const int records = table.RecordCount();
    // An empty table still leaves one data row below the fixed rows.
    FGrid->SetRowCount(records > 0 ? records + FGrid->FixedRows() : FGrid->FixedRows() + 1);
    for (int i = 0; i < table.Fields()->Count(); ++i) {
        const TMField *field = table.Fields()->GetField(i);
        // Every type from mftInteger to mftCurrency in the enum's order counts as a number.
        const bool number = field->DataType >= TMFieldType::mftInteger && field->DataType <= TMFieldType::mftCurrency;
        TeField *item = Add(field->FieldName, NoCaption, i + 1, number ? etNumber : etString, -1);
        item->SetCommandText(field->CommaText());
    }
}
