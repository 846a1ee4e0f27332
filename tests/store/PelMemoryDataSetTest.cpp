/*
 * Unit tests pin down how TPelMemoryDataSet and its field list behave. They cover cursor movement
 * with First, Next, Prior and Last and the Bof and Eof flags, lookups by field name, typed reads
 * and writes at a field's current position, inserting and deleting records, and the comma-text
 * forms that turn a whole table into one string and back. Each test builds its own table in
 * memory, so tests share no state. Values are written at the current record through S or a field's
 * setters, after Append or Insert has moved the position there. Error cases are checked by their
 * exact message text through ErrorText.
 */
#include "PelMemoryDataSet.h"
#include "QtPrinters.h"
#include "StoreError.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fields ID and ANAME with the records (7, "x y") and (8, empty).
void FillIdName(TPelMemoryDataSet &table)
{
    table.Fields()->Add(u"ID"_s, TMFieldType::mftString);
    table.Fields()->Add(u"ANAME"_s, TMFieldType::mftString);
    // Append makes the new record current, so the S calls that follow fill that record; the second
    // record never gets an ANAME, so its value there stays empty.
    table.Append();
    table.S(u"ID"_s, u"7"_s);
    table.S(u"ANAME"_s, u"x y"_s);
    table.Append();
    table.S(u"ID"_s, u"8"_s);
}

// Runs fn and returns the what() text of a TError it throws, decoded as UTF-8; an exception of
// another type passes through, and a call that throws nothing yields the text "(no error)" so a
// comparison with the expected message fails visibly.
template <typename TError, typename TFn>
QString ErrorText(TFn &&fn)
{
    try {
        fn();
    } catch (const TError &e) {
        return QString::fromUtf8(e.what());
    }
    return u"(no error)"_s;
}

// Eof turns true only on a Next issued from the last record, and Bof only on a Prior issued from
// the first, so the position stays within 0 to 2 the whole time.
TEST(PelMemoryDataSet, FirstWhileNotEofNextVisitsEveryRecordOnce)
{
    TPelMemoryDataSet table;
    table.Fields()->Add(u"N"_s, TMFieldType::mftString);
    for (int i = 0; i < 3; ++i) {
        table.Append();
        table.S(u"N"_s, QString::number(i));
    }
    QStringList seen;
    for (table.First(); !table.Eof(); table.Next())
        seen.append(table.V(u"N"_s));
    EXPECT_EQ(seen, (QStringList{u"0"_s, u"1"_s, u"2"_s}));
    EXPECT_EQ(table.CurRecordPos(), 2);   // the Next past the end stays on the last record

    table.First();
    table.Next();
    table.Next();
    EXPECT_FALSE(table.Eof());            // arriving on the last record does not raise Eof
    table.Prior();
    table.Prior();
    EXPECT_FALSE(table.Bof());
    // The first two Prior calls reach record 0 without raising Bof; this third one tries to go
    // before it, sets Bof and leaves the position at 0.
    table.Prior();
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.CurRecordPos(), 0);
    // Last jumps to record 2 and clears Bof.
    table.Last();
    EXPECT_EQ(table.CurRecordPos(), 2);
    EXPECT_FALSE(table.Bof());
}

// A table without fields reports RecordCount -1 and counts as empty, with both Bof and Eof set
// after First, so the loop body never runs; once a field exists the count becomes 0.
TEST(PelMemoryDataSet, EmptyTables)
{
    TPelMemoryDataSet noFields;
    EXPECT_EQ(noFields.RecordCount(), -1);
    EXPECT_TRUE(noFields.IsEmpty());
    noFields.First();
    EXPECT_TRUE(noFields.Bof());
    EXPECT_TRUE(noFields.Eof());
    int visits = 0;
    for (noFields.First(); !noFields.Eof(); noFields.Next())
        ++visits;
    EXPECT_EQ(visits, 0);

    TPelMemoryDataSet noRecords;
    TMField *field = noRecords.Fields()->Add(u"A"_s, TMFieldType::mftString);
    EXPECT_EQ(noRecords.RecordCount(), 0);
    EXPECT_EQ(field->AsString(), QString());          // position 0 of a field without values
    // Unlike position 0, position 1 of a field without values is out of range, and reading it
    // throws EIndexOutBands with its fixed message.
    field->SetCurPos(1);
    EXPECT_EQ(ErrorText<EIndexOutBands>([&] { (void)field->AsString(); }), u"下标值越界，请检查"_s);
    // V on a table without records returns a null string instead of throwing.
    EXPECT_EQ(noRecords.V(u"A"_s), QString());
}

// FieldByName matches "a" to field A; V returns the trimmed text while Records(row, name) returns
// the cell as stored, spaces included.
TEST(PelMemoryDataSet, ValuesAreTrimmedOnReadAndKeptRaw)
{
    TPelMemoryDataSet table;
    table.Fields()->Add(u"A"_s, TMFieldType::mftString);
    table.Append();
    table.FieldByName(u"a"_s)->SetAsString(u"  abc "_s);
    EXPECT_EQ(table.V(u"A"_s), u"abc"_s);
    EXPECT_EQ(table.Records(0, u"A"_s), u"  abc "_s);
    // Records checks its row against the value count, so row 1 of a one-record table throws.
    EXPECT_EQ(ErrorText<EIndexOutBands>([&] { (void)table.Records(1, u"A"_s); }), u"下标值越界，请检查"_s);
}

// Each case pairs a requested name with the field FindField must return: blanks at both ends, tabs
// and newlines included, are trimmed and ASCII letters fold case, so a longer or shorter name
// finds nothing.
TEST(PelMemoryDataSet, FieldLookupIgnoresCaseAndBlanks)
{
    TPelMemoryDataSet table;
    TMField *id = table.Fields()->Add(u"ID"_s, TMFieldType::mftString);
    TMField *url = table.Fields()->Add(u" Url\t"_s, TMFieldType::mftString);
    TMField *accented = table.Fields()->Add(u"é"_s, TMFieldType::mftString);
    const struct
    {
        QString Name;
        TMField *Found;
    } cases[] = {
        {u"id"_s, id}, {u" ID "_s, id}, {u"IDX"_s, nullptr}, {u"I"_s, nullptr}, {u"URL"_s, url}, {u"url\n"_s, url},
        {u"é"_s, accented},
        {u"É"_s, nullptr},   // only the letters A to Z match regardless of case
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(table.FindField(c.Name), c.Found);
    }
    // FieldByName on the table puts the table's object name in front of its message, the same call
    // on the field list does not, and both throw TStoreError where FindField would return nullptr.
    table.setObjectName(u"mdsRule"_s);
    EXPECT_EQ(ErrorText<TStoreError>([&] { table.FieldByName(u"KEY"_s); }), u"mdsRule不存在的字段名[KEY]"_s);
    EXPECT_EQ(ErrorText<TStoreError>([&] { table.Fields()->FieldByName(u"KEY"_s); }), u"不存在的字段名[KEY]"_s);
    table.S(u"nothing"_s, u"x"_s);   // no such field: no error, nothing stored
}

// One float field goes through every typed setter and the matching getter; SetAsCurrency(123456)
// reads as "12.3456", four implied decimals, and SetAsBoolean(true) as "1".
TEST(PelMemoryDataSet, TypedValuesAndTheirErrors)
{
    TPelMemoryDataSet table;
    TMField *n = table.Fields()->Add(u"N"_s, TMFieldType::mftFloat);
    TMField *blob = table.Fields()->Add(u"B"_s, TMFieldType::mftBlob);
    TMField *s = table.Fields()->Add(u"S"_s, TMFieldType::mftString);
    table.Append();

    n->SetAsInteger(42);
    EXPECT_EQ(n->AsInteger(), 42);
    n->SetAsFloat(0.1);
    EXPECT_EQ(n->AsString(), u"0.1"_s);
    EXPECT_DOUBLE_EQ(n->AsFloat(), 0.1);
    n->SetAsCurrency(123456);              // 12.3456
    EXPECT_EQ(n->AsString(), u"12.3456"_s);
    EXPECT_EQ(n->AsCurrency(), 123456);
    n->SetAsBoolean(true);
    EXPECT_EQ(n->AsString(), u"1"_s);
    EXPECT_TRUE(n->AsBoolean());
    n->SetAsString(u" 1 "_s);
    // AsBoolean trims first, so " 1 " is true, while "yes" is false and cannot be read as an
    // integer or a float.
    EXPECT_TRUE(n->AsBoolean());
    n->SetAsString(u"yes"_s);
    EXPECT_FALSE(n->AsBoolean());
    EXPECT_THROW((void)n->AsInteger(), TStoreError);
    EXPECT_THROW((void)n->AsFloat(), TStoreError);
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 5, 9));
    n->SetAsDateTime(when);
    EXPECT_EQ(n->AsDateTime(), when);
    // An empty string makes the float field null.
    n->SetAsString(QString());
    EXPECT_TRUE(n->IsNull());
    EXPECT_FALSE(s->IsNull());             // text fields are never null

    // Blob fields refuse text and number setters with EBlobError, and non-blob fields refuse
    // stream loads with ENotBlobError; both messages are compared word for word.
    const QString blobError = u"Bolob数据类型字段,不能进行该操作"_s;
    EXPECT_EQ(ErrorText<EBlobError>([&] { blob->SetAsString(u"x"_s); }), blobError);
    EXPECT_EQ(ErrorText<EBlobError>([&] { blob->SetAsInteger(1); }), blobError);
    QBuffer buffer;
    EXPECT_EQ(ErrorText<ENotBlobError>([&] { s->BlobLoadFromStream(buffer); }),
              u"非Bolob数据类型字段,不能进行该操作"_s);
}

// Of two records, only record 1, the current one after the second Append, gets the loaded blob.
TEST(PelMemoryDataSet, BlobCellsOwnTheirBuffers)
{
    TPelMemoryDataSet table;
    TMField *blob = table.Fields()->Add(u"B"_s, TMFieldType::mftBlob);
    table.Append();
    table.Append();
    QByteArray bytes("\x00\x01\xff payload", 11);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    in.seek(5);                                // the whole stream counts, not the rest of it
    EXPECT_TRUE(blob->BlobLoadFromStream(in));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(blob->BlobSaveToStream(out));
    EXPECT_EQ(out.data(), bytes);
    EXPECT_FALSE(blob->RawValue().isEmpty());  // a token, not the bytes
    table.First();
    // After First, BlobBytes reads record 0, which never got a buffer and so yields an empty
    // array.
    EXPECT_EQ(blob->BlobBytes(), QByteArray());
    // Record 1, the one holding the loaded buffer, is removed, leaving one record.
    table.Delete(1);
    EXPECT_EQ(table.RecordCount(), 1);
}

// Insert(i) puts a new record at index i and makes it current, so the values land in the order a,
// b, c; an index above the record count or below zero throws TStoreError.
TEST(PelMemoryDataSet, InsertAndDelete)
{
    TPelMemoryDataSet table;
    table.Fields()->Add(u"A"_s, TMFieldType::mftString);
    table.Insert();                             // a field without values gets one at 0
    table.S(u"A"_s, u"b"_s);
    table.Insert(0);
    table.S(u"A"_s, u"a"_s);
    table.Insert(2);                            // at the record count: appends
    table.S(u"A"_s, u"c"_s);
    EXPECT_EQ(table.FieldByName(u"A"_s)->CommaText(), u"a,b,c"_s);
    EXPECT_THROW(table.Insert(4), TStoreError);
    EXPECT_THROW(table.Insert(-1), TStoreError);

    table.Delete(2);                            // the last record: the position moves back
    EXPECT_EQ(table.CurRecordPos(), 1);
    EXPECT_EQ(table.V(u"A"_s), u"b"_s);
    // Deleting record 0 leaves one record and raises Bof but not Eof.
    table.Delete(0);
    EXPECT_TRUE(table.Bof());
    EXPECT_FALSE(table.Eof());
    // Delete without an argument removes the current record; with none left the position becomes
    // -1 and Eof is set.
    table.Delete();
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.CurRecordPos(), -1);
    EXPECT_TRUE(table.Eof());
    table.Delete();                             // nothing left: nothing happens
    table.Append();
    // A negative index throws TStoreError even when records exist.
    EXPECT_THROW(table.Delete(-1), TStoreError);
}

// Each field name is followed by one quoted item holding that field's values as a comma list: ID's
// 7 and 8 give "7,8", and ANAME's "x y" and empty value give the inner list "x y", whose quotes
// are doubled again inside the outer quotes.
TEST(PelMemoryDataSet, CommaTextWorkedExample)
{
    TPelMemoryDataSet table;
    FillIdName(table);
    const QString text = uR"(ID,"7,8",ANAME,"""x y"",")"_s;
    EXPECT_EQ(table.CommaText(), text);
    EXPECT_EQ(table.CommaTextEx(), text);

    TPelMemoryDataSet back;
    // SetCommaText replaces the existing blob field, makes every field a string field and leaves
    // the position on record 0.
    back.Fields()->Add(u"OLD"_s, TMFieldType::mftBlob);
    back.SetCommaText(text);
    ASSERT_EQ(back.Fields()->Count(), 2);
    EXPECT_EQ(back.Fields()->GetField(0)->DataType, TMFieldType::mftString);
    EXPECT_EQ(back.RecordCount(), 2);
    EXPECT_EQ(back.CurRecordPos(), 0);
    EXPECT_EQ(back.V(u"ANAME"_s), u"x y"_s);
    EXPECT_EQ(back.CommaText(), text);

    back.SetCommaText(uR"( K ,"1,2",LONELY)"_s);     // the unpaired last item is ignored
    ASSERT_EQ(back.Fields()->Count(), 1);
    // The name " K " is trimmed to K when the field is made.
    EXPECT_EQ(back.Fields()->GetField(0)->FieldName, u"K"_s);
}

// A leading "NeedSingleQuotes@" on the first name turns the flag on; values are then stored in
// single quotes with inner quotes doubled, and V strips them and the blanks inside, so 'it''s'
// reads as it's and ' x ' as x.
TEST(PelMemoryDataSet, SingleQuotedValues)
{
    TPelMemoryDataSet table;
    table.SetCommaText(uR"(NeedSingleQuotes@A,"'it''s',""' x '""")"_s);
    EXPECT_TRUE(table.NeedSingleQuotes);
    EXPECT_EQ(table.V(u"A"_s), u"it's"_s);
    table.Next();
    EXPECT_EQ(table.V(u"A"_s), u"x"_s);
    table.S(u"A"_s, u"o'k"_s);
    // S applies the quoting when writing, so o'k is stored as 'o''k'.
    EXPECT_EQ(table.Records(1, u"A"_s), u"'o''k'"_s);
    // CommaText keeps the marker so that reading the text back turns the flag on again, while
    // CommaTextEx leaves it out.
    EXPECT_TRUE(table.CommaText().startsWith(u"NeedSingleQuotes@A,"_s));
    EXPECT_FALSE(table.CommaTextEx().startsWith(u"NeedSingleQuotes@"_s));

    table.SetCommaText(u"needSingleQuotes@A,x"_s);   // exact letter case only
    EXPECT_FALSE(table.NeedSingleQuotes);
}

// SetCommaTextEx reads each quoted item as one record and names the fields by column number from
// 0; a second row with more columns than the first names field 1, which does not exist, so it
// throws.
TEST(PelMemoryDataSet, GridShapedCommaTextEx)
{
    TPelMemoryDataSet table;
    table.SetCommaTextEx(uR"("a,b","c,d")"_s);
    EXPECT_EQ(table.Fields()->FieldList(), u"0,1"_s);
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.Records(1, u"1"_s), u"d"_s);
    EXPECT_EQ(ErrorText<TStoreError>([&] { table.SetCommaTextEx(uR"("a","b,c")"_s); }), u"不存在的字段名[1]"_s);
}

// A name followed by an asterisk, with or without digits after it, becomes a float field named up
// to the asterisk, and plain names become string fields; GetField returns nullptr past the end
// while FieldByNumber throws, and Delete matches names regardless of case.
TEST(PelMemoryDataSet, FieldListMakesFloatFieldsFromAsterisks)
{
    TMFields fields;
    fields.SetFieldList(u"A,B*2,C*"_s);
    ASSERT_EQ(fields.Count(), 3);
    EXPECT_EQ(fields.GetField(1)->FieldName, u"B"_s);
    EXPECT_EQ(fields.GetField(1)->DataType, TMFieldType::mftFloat);
    EXPECT_EQ(fields.GetField(2)->DataType, TMFieldType::mftFloat);
    EXPECT_EQ(fields.GetField(0)->DataType, TMFieldType::mftString);
    EXPECT_EQ(fields.FieldList(), u"A,B,C"_s);
    EXPECT_EQ(fields.GetField(3), nullptr);
    EXPECT_THROW(fields.FieldByNumber(3), TStoreError);
    fields.Delete(u"b"_s);
    EXPECT_EQ(fields.FieldList(), u"A,C"_s);
}

} // namespace
