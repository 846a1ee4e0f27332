/*
 * Tests of the stored form that Data, SaveToFile and SaveToStream write and that SetData,
 * LoadFromFile, LoadFromStream and LoadStoredForm read. The form is a little-endian 32-bit length,
 * a text block in the table's stored encoding, then a script block made of a 101-byte table-name
 * slot, a 32-bit script length and the script text, and after that records carrying blob bytes.
 * With NeedProcessBlob off, only the text block is written. Helpers build the expected bytes by
 * hand, so the layout is checked exactly, and the round-trip tests compare each reloaded table
 * with the one that wrote it. Other tests cut files short, feed huge lengths and force failing
 * saves, then check what is left of the table and of the file on disk.
 */
#include "CommaList.h"
#include "PelMemoryDataSet.h"
#include "QtPrinters.h"
#include "SafeFile.h"
#include "StoreError.h"
#include "TempHome.h"
#include "TextCodec.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Four little-endian bytes, the form every length in the stored form takes.
QByteArray UInt32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// An empty script block: no table name, no script.
QByteArray EmptyScriptBlock()
{
    // A name-length byte of 0 and an unused 100-byte name slot, then a script length of 0.
    return QByteArray(101, '\0') + UInt32(0);
}

// A whole stored form around the given text block: its byte length, the block itself and an empty
// script block, with no blob records after it.
QByteArray StoredForm(const QByteArray &textBlock)
{
    return UInt32(quint32(textBlock.size())) + textBlock + EmptyScriptBlock();
}

// The header joins each name and type with \x02, then each record is a comma list of each field's
// comma list of lines, every line ending in CRLF: "x y" is quoted because of its space and its
// quotes are doubled in the outer list, the two-line value becomes "l1,l2", and an empty value
// writes nothing.
TEST(StoredForm, WorkedExampleBytes)
{
    TPelMemoryDataSet table;
    table.Fields()->Add(u"A"_s, TMFieldType::mftString);
    table.Fields()->Add(u"B"_s, TMFieldType::mftString);
    table.Append();
    table.S(u"A"_s, u"x y"_s);
    table.Append();
    table.S(u"A"_s, u"l1\r\nl2"_s);
    table.S(u"B"_s, u"z"_s);
    const QByteArray text = "A\x02mftString\x02" "B\x02mftString\r\n"
                            "\"\"\"x y\"\"\",\r\n"
                            "\"l1,l2\",z\r\n";
    EXPECT_EQ(table.Data(), StoredForm(text));

    TPelMemoryDataSet one;
    one.Fields()->Add(u"ID"_s, TMFieldType::mftString);
    one.Append();
    // A single record whose only value is empty still writes a line, holding the quoted empty item
    // "".
    EXPECT_EQ(one.Data(), StoredForm("ID\x02mftString\r\n\"\"\r\n"));

    TPelMemoryDataSet back;
    back.SetData(table.Data());
    EXPECT_EQ(back.RecordCount(), 2);
    // SetData leaves the position on record 0 and restores the CRLF inside the two-line value.
    EXPECT_EQ(back.CurRecordPos(), 0);
    EXPECT_EQ(back.V(u"A"_s), u"x y"_s);
    back.Next();
    EXPECT_EQ(back.V(u"A"_s), u"l1\r\nl2"_s);
    EXPECT_EQ(back.Data(), table.Data());
}

// Each case loads a hand-made text block: unknown type names fall back to string, type names are
// trimmed, surplus items are dropped, missing ones read as null strings, a trailing name without a
// type is dropped, and empty lines at either end of a value are removed, so ",a,b," becomes a CRLF
// b.
TEST(StoredForm, LoadEdgeCases)
{
    struct TCase
    {
        const char *Name;
        QByteArray Text;
        QString FieldList;
        QStringList Types;
        QStringList FirstValues;   // every field of record 0, as AsString reads them
        int Records;
    };
    const TCase cases[] = {
        {"unknown type loads as text", "A\x02mftNothing\x02" "B\x02 mftInteger \r\n1,2\r\n", u"A,B"_s,
         {u"mftString"_s, u"mftInteger"_s}, {u"1"_s, u"2"_s}, 1},
        {"extra items are dropped", "A\x02mftString\r\n1,2,3\r\n", u"A"_s, {u"mftString"_s}, {u"1"_s}, 1},
        {"missing items stay empty", "A\x02mftString\x02" "B\x02mftString\r\nx\r\n", u"A,B"_s,
         {u"mftString"_s, u"mftString"_s}, {u"x"_s, QString()}, 1},
        {"unpaired last header part is ignored", "A\x02mftString\x02" "B\r\n", u"A"_s, {u"mftString"_s}, {}, 0},
        {"no records", "A\x02mftBlob\r\n", u"A"_s, {u"mftBlob"_s}, {}, 0},
        {"blank lines around a value go", "A\x02mftString\r\n\",a,b,\"\r\n", u"A"_s,
         {u"mftString"_s}, {u"a\r\nb"_s}, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TPelMemoryDataSet table;
        table.LoadStoredForm(StoredForm(c.Text), u"case"_s);
        EXPECT_EQ(table.Fields()->FieldList(), c.FieldList);
        QStringList types;
        for (int i = 0; i < table.Fields()->Count(); ++i)
            types.append(MFieldTypeName(table.Fields()->GetField(i)->DataType));
        EXPECT_EQ(types, c.Types);
        EXPECT_EQ(table.RecordCount(), c.Records);
        for (qsizetype i = 0; i < c.FirstValues.size(); ++i)
            EXPECT_EQ(table.Fields()->GetField(int(i))->AsString(), c.FirstValues[i]);
    }
}

// Bare LF and bare CR each count as line breaks when writing, and empty lines at either end are
// dropped, so the value comes back joined with CRLF.
TEST(StoredForm, LineBreaksComeBackAsCrLf)
{
    TPelMemoryDataSet table;
    table.Fields()->Add(u"M"_s, TMFieldType::mftString);
    table.Append();
    table.S(u"M"_s, u"\n\r\nfirst\rsecond\nthird\n\n"_s);
    TPelMemoryDataSet back;
    back.SetData(table.Data());
    EXPECT_EQ(back.V(u"M"_s), u"first\r\nsecond\r\nthird"_s);
}

// A fixture stored in the ANSI code page is reported as Ansi, and its Chinese names and two-line
// memo come back as text.
TEST(StoredForm, Cp936FileReadsItsChineseText)
{
    TPelMemoryDataSet table;
    table.LoadFromFile(FixturePath(u"store/cp936-rule.dat"_s));
    EXPECT_EQ(table.StoredEncoding(), TTextEncoding::Ansi);
    EXPECT_EQ(table.Fields()->FieldList(), u"ID,ANAME,MEMO"_s);
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.V(u"ANAME"_s), u"新浪新闻"_s);
    EXPECT_EQ(table.V(u"MEMO"_s), u"第一行 有空格\r\n第二行"_s);
    table.Next();
    EXPECT_EQ(table.V(u"ANAME"_s), u"采集 规则"_s);
    // Written back unchanged, byte for byte, in the code page it came in.
    EXPECT_EQ(table.Data(), ReadWholeFile(FixturePath(u"store/cp936-rule.dat"_s)));
}

// For each encoding the text block must equal EncodeText of the joined lines, with the single
// value written as a comma list inside a comma list; reloading reports the same encoding, gives
// back even the characters outside code page 936, and writes identical bytes.
TEST(StoredForm, RoundTripsInEveryEncodingKeepingTheMark)
{
    const QString rare = u"表情😀 ü ع €"_s;   // not all of these exist in code page 936
    for (TTextEncoding encoding : {TTextEncoding::Ansi, TTextEncoding::Utf8Bom, TTextEncoding::Utf16LeBom,
                                   TTextEncoding::Utf16BeBom}) {
        SCOPED_TRACE(int(encoding));
        TPelMemoryDataSet written;
        written.Fields()->Add(u"名称"_s, TMFieldType::mftString);
        written.Append();
        written.S(u"名称"_s, rare);
        written.SetStoredEncoding(encoding);
        const QByteArray bytes = written.Data();
        // The text block is the bytes after the 4-byte prefix, as many as that prefix says.
        const QByteArray text = bytes.mid(4, qFromLittleEndian<quint32>(bytes.constData()));
        EXPECT_EQ(text, EncodeText(JoinLines({u"名称\x02mftString"_s, WriteCommaList({WriteCommaList({rare})})}),
                                   encoding));

        TPelMemoryDataSet back;
        back.SetData(bytes);
        EXPECT_EQ(back.StoredEncoding(), encoding);
        EXPECT_EQ(back.V(u"名称"_s), rare);
        EXPECT_EQ(back.Data(), bytes);   // the mark, if any, is written again
    }
    // A new table defaults to Ansi.
    EXPECT_EQ(TPelMemoryDataSet().StoredEncoding(), TTextEncoding::Ansi);
}

TEST(StoredForm, LargeTableIsTheWholeTextInEveryEncoding)
{
    // Large enough that the text block is written and read in several pieces in every encoding.
    constexpr int Records = 20000;
    // Values mix Chinese, an emoji, quotes and a comma, and a second line is added wherever record
    // plus field is a multiple of 7, so quoting and line splitting occur throughout.
    auto value = [](int record, int field) {
        QString text = u"第%1行 😀 \"q\", 字段%2"_s.arg(record).arg(field);
        if ((record + field) % 7 == 0)
            text += u"\r\nsecond line ü"_s;
        return text;
    };
    TPelMemoryDataSet written;
    // The expected text is built apart from the table, from the comma-list helpers: the
    // \x02-joined header, then for each record the comma list of each value's split lines.
    QStringList lines = {QStringList({u"A"_s, u"mftString"_s, u"B"_s, u"mftString"_s, u"C"_s, u"mftString"_s}).join(QChar(2))};
    for (const QString &name : {u"A"_s, u"B"_s, u"C"_s})
        written.Fields()->Add(name, TMFieldType::mftString);
    for (int r = 0; r < Records; ++r) {
        written.Append();
        QStringList items;
        for (int f = 0; f < 3; ++f) {
            written.Fields()->GetField(f)->SetAsString(value(r, f));
            items.append(WriteCommaList(SplitLines(value(r, f))));
        }
        lines.append(WriteCommaList(items));
    }
    const QString wholeText = JoinLines(lines);

    for (TTextEncoding encoding : {TTextEncoding::Ansi, TTextEncoding::Utf8Bom, TTextEncoding::Utf16LeBom,
                                   TTextEncoding::Utf16BeBom}) {
        SCOPED_TRACE(int(encoding));
        written.SetStoredEncoding(encoding);
        const QByteArray bytes = written.Data();
        const QByteArray text = bytes.mid(4, qFromLittleEndian<quint32>(bytes.constData()));
        // 2 << 20 is 2 MiB, which the block must exceed in every encoding.
        ASSERT_GT(text.size(), 2 << 20);
        EXPECT_TRUE(text == EncodeText(wholeText, encoding));

        TPelMemoryDataSet back;
        back.SetData(bytes);
        ASSERT_EQ(back.RecordCount(), Records);
        // Records 0 and 6 hold two-line values (0+0 and 6+1 are multiples of 7), and the others
        // cover the middle and the end.
        for (int r : {0, 1, 6, Records / 2, Records - 1}) {
            back.Go(r);
            for (int f = 0; f < 3; ++f)
                EXPECT_EQ(back.Fields()->GetField(f)->AsString(), value(r, f)) << r << ' ' << f;
        }
        // Comparing with == inside EXPECT_TRUE reports only true or false instead of printing the
        // multi-megabyte arrays.
        EXPECT_TRUE(back.Data() == bytes);
    }
}

// With NeedSQLScript set, the script block carries the table name and the script; the name goes
// into the 100-byte slot after a length byte and is cut to fit, and the script length is 18, two
// lines each ending in CRLF (8+2+6+2).
TEST(StoredForm, ScriptBlockAndTableName)
{
    TPelMemoryDataSet table;
    table.Fields()->Add(u"A"_s, TMFieldType::mftString);
    table.NeedSQLScript = true;
    table.TableName = u"规则"_s + QString(120, u'x');
    table.ScriptLines() = QStringList{u"select 1"_s, u"from t"_s};
    const QByteArray bytes = table.Data();
    const qsizetype header = 4 + qFromLittleEndian<quint32>(bytes.constData());
    EXPECT_EQ(quint8(bytes.at(header)), 100);   // cut to what the slot holds
    // The script length follows the 101-byte name slot.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + header + 101), 18u);
    EXPECT_EQ(bytes.mid(header + 105), QByteArray("select 1\r\nfrom t\r\n"));

    TPelMemoryDataSet back;
    back.SetData(bytes);
    // The two Chinese characters take 4 of the 100 bytes, so 96 x's survive the cut.
    EXPECT_EQ(back.TableName, u"规则"_s + QString(96, u'x'));
    EXPECT_EQ(back.ScriptLines(), (QStringList{u"select 1"_s, u"from t"_s}));

    table.NeedSQLScript = false;                  // without the flag nothing is carried
    EXPECT_EQ(table.Data().mid(header), EmptyScriptBlock());
}

// Three records where record 1 has no blob, and records 0 and 2 get 6 and 8 bytes: 5 or 7 letters
// plus a trailing NUL.
TPelMemoryDataSet *MakeBlobTable(TPelMemoryDataSet &table)
{
    table.Fields()->Add(u"NAME"_s, TMFieldType::mftString);
    TMField *blob = table.Fields()->Add(u"PIC"_s, TMFieldType::mftBlob);
    for (int r = 0; r < 3; ++r) {
        table.Append();
        table.S(u"NAME"_s, u"图 "_s + QString::number(r));
        if (r != 1)
            blob->SetBlobBytes(QByteArray(5 + r, char('a' + r)) + QByteArray(1, '\0'));
    }
    return &table;
}

// Blob bytes survive a file round trip record by record, including the missing one in the middle,
// and the reloaded table writes the same bytes.
TEST(StoredForm, BlobRecordsCarryTheBytes)
{
    TPelMemoryDataSet table;
    MakeBlobTable(table);
    TTempHome home;
    const QString path = home.File(u"blob.dat"_s);
    table.SaveToFile(path);

    TPelMemoryDataSet back;
    back.LoadFromFile(path);
    TMField *pic = back.FieldByName(u"PIC"_s);
    EXPECT_EQ(pic->BlobBytesAt(0), QByteArray("aaaaa\0", 6));
    EXPECT_EQ(pic->BlobBytesAt(1), QByteArray());
    EXPECT_EQ(pic->BlobBytesAt(2), QByteArray("ccccccc\0", 8));
    EXPECT_EQ(back.Data(), table.Data());
    back.Clear();   // frees every buffer with its field
    EXPECT_EQ(back.RecordCount(), -1);
}

// Every proper prefix of a stored form with blobs is loaded from a file into a table that already
// holds data: a cut inside the text block leaves the old fields and records, while a cut after it
// leaves the new text block loaded even though EReadError is thrown.
TEST(StoredForm, CutShortAtEveryByteRaisesAndKeepsTheTable)
{
    TPelMemoryDataSet source;
    MakeBlobTable(source);
    const QByteArray full = source.Data();
    const qsizetype textEnd = 4 + qFromLittleEndian<quint32>(full.constData());
    // Cuts that fall between whole parts make a shorter but complete stored form.
    QList<qsizetype> wholeCuts = {textEnd + 105};
    // The first blob record follows the script block: a 101-byte name slot, two 4-byte numbers and
    // its 6 bytes, 109+6 in all.
    wholeCuts.append(textEnd + 105 + 109 + 6);
    TTempHome home;
    const QString path = home.File(u"cut.dat"_s);

    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        const QByteArray bytes = full.left(cut);
        home.Write(u"cut.dat"_s, bytes);
        TPelMemoryDataSet table;
        table.SetCommaText(u"OLD,\"1,2\""_s);
        if (wholeCuts.contains(cut)) {
            EXPECT_NO_THROW(table.LoadFromFile(path));
            continue;
        }
        EXPECT_THROW(table.LoadFromFile(path), EReadError);
        if (cut < textEnd) {
            EXPECT_EQ(table.Fields()->FieldList(), u"OLD"_s);   // the text block never arrived
            EXPECT_EQ(table.RecordCount(), 2);
        } else {
            EXPECT_EQ(table.Fields()->FieldList(), u"NAME,PIC"_s);
            EXPECT_EQ(table.RecordCount(), 3);
        }
        EXPECT_EQ(home.Read(u"cut.dat"_s), bytes);               // loading never writes
    }
}

// The cases are a text length far beyond the data, a huge script length, a blob record with a huge
// length, a name length of 101, a blob record naming field Q, which does not exist, and one whose
// first number is 9 instead of 0; each load must raise EReadError.
TEST(StoredForm, HugeLengthsFailWithoutAllocating)
{
    const QByteArray text = "A\x02mftBlob\r\n\r\n";
    const QByteArray cases[] = {
        UInt32(0xFFFFFFF0u) + "abc",
        UInt32(quint32(text.size())) + text + QByteArray(101, '\0') + UInt32(0x7FFFFFFFu),
        StoredForm(text) + char(1) + 'A' + QByteArray(99, '\0') + UInt32(0) + UInt32(0xFFFFFFFFu) + "x",
        StoredForm(text) + char(101) + QByteArray(100, 'A') + UInt32(0) + UInt32(1) + "x",
        StoredForm(text) + char(1) + 'Q' + QByteArray(99, '\0') + UInt32(0) + UInt32(1) + "x",
        StoredForm(text) + char(1) + 'A' + QByteArray(99, '\0') + UInt32(9) + UInt32(1) + "x",
    };
    for (const QByteArray &bytes : cases) {
        TPelMemoryDataSet table;
        EXPECT_THROW(table.LoadStoredForm(bytes, u"bad"_s), EReadError);
        table.SetData(bytes);   // Data swallows the failure
    }
}

TEST(StoredForm, FailedSaveKeepsTheOldFile)
{
    TTempHome home;
    const QString path = home.File(u"EditorData.ini"_s);
    TPelMemoryDataSet table;
    table.SetCommaText(u"ID,\"1,2\""_s);
    table.SaveToFile(path);
    const QByteArray before = home.Read(u"EditorData.ini"_s);

    // A field added after the records has no values: writing it fails half-way through.
    table.Fields()->Add(u"LATE"_s, TMFieldType::mftString);
    EXPECT_THROW(table.SaveToFile(path), EIndexOutBands);
    EXPECT_EQ(home.Read(u"EditorData.ini"_s), before);

    table.Fields()->Delete(u"LATE"_s);
    // A target in a missing directory fails with TFileError instead.
    EXPECT_THROW(table.SaveToFile(home.File(u"missing/dir/x.dat"_s)), TFileError);
    EXPECT_EQ(home.Read(u"EditorData.ini"_s), before);
}

// SaveToStream writes at the stream's current position, here after a 6-byte prefix, and
// LoadFromStream reads from where the stream was seeked to.
TEST(StoredForm, HeaderOnlyTableAndPlainTextForm)
{
    TPelMemoryDataSet table;
    // The empty value items give the two fields no records, so only a header line is written.
    table.SetCommaText(u"ID,,URL,"_s);
    EXPECT_EQ(table.RecordCount(), 0);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    stream.write("prefix");
    table.SaveToStream(stream);
    EXPECT_EQ(stream.data().mid(6), StoredForm("ID\x02mftString\x02URL\x02mftString\r\n"));
    stream.seek(6);
    TPelMemoryDataSet back;
    back.LoadFromStream(stream);
    EXPECT_EQ(back.Fields()->FieldList(), u"ID,URL"_s);
    EXPECT_EQ(back.RecordCount(), 0);

    TPelMemoryDataSet plain;
    // With NeedProcessBlob off, Data is the bare text block without the length prefix or the
    // script block, and the reader here turns the flag off too.
    plain.NeedProcessBlob = false;
    plain.SetCommaText(u"A,x"_s);
    EXPECT_EQ(plain.Data(), QByteArray("A\x02mftString\r\nx\r\n"));
    TPelMemoryDataSet plainBack;
    plainBack.NeedProcessBlob = false;
    plainBack.SetData(plain.Data());
    EXPECT_EQ(plainBack.V(u"A"_s), u"x"_s);
}

} // namespace

namespace {

// The text block written straight into one buffer must be exactly the comma list of the
// comma lists of each value's lines.
TEST(StoredForm, TextBlockFollowsTheCommaListDefinition)
{
    // The values cover empties, padding, commas, quotes, mixed CR and LF, an embedded NUL, a tab,
    // Chinese punctuation and single quotes; with three fields each record takes them shifted by
    // the field index, so neighbouring items differ.
    const QStringList values = {
        QString(), u" "_s, u"plain"_s, u"  padded  "_s, u"a,b"_s, u"say \"hi\""_s, u"\"\""_s,
        u"l1\r\n\r\nl3"_s, u"\nlead and trail\r\n"_s, u"cr\ronly"_s, QStringView(u"nul\0inside", 10).toString(),
        u"tab\tin"_s, u"中文，标点"_s, u"'quoted'"_s, u"x,\"y\",\r\nz"_s};
    for (bool singleQuotes : {false, true}) {
        for (int fieldCount : {1, 3}) {
            SCOPED_TRACE(fieldCount);
            TPelMemoryDataSet table;
            table.NeedSingleQuotes = singleQuotes;
            for (int f = 0; f < fieldCount; ++f)
                table.Fields()->Add(u"F"_s + QString::number(f), TMFieldType::mftString);
            QStringList lines;
            QStringList header;
            for (int f = 0; f < fieldCount; ++f)
                header << u"F"_s + QString::number(f) << u"mftString"_s;
            lines.append(header.join(QChar(2)));
            for (qsizetype r = 0; r < values.size(); ++r) {
                table.Append();
                QStringList items;
                for (int f = 0; f < fieldCount; ++f) {
                    TMField *field = table.Fields()->GetField(f);
                    field->SetAsString(values[(r + f) % values.size()]);
                    // Expected items are built from what AsString returns rather than from the
                    // value that was set.
                    items.append(WriteCommaList(SplitLines(field->AsString())));
                }
                lines.append(WriteCommaList(items));
            }
            const QByteArray data = table.Data();
            // ToAnsi matches the default Ansi stored encoding of a new table.
            EXPECT_EQ(data.mid(4, qFromLittleEndian<quint32>(data.constData())), ToAnsi(JoinLines(lines)));

            TPelMemoryDataSet back;
            back.SetData(data);
            ASSERT_EQ(back.RecordCount(), values.size());
            for (back.First(); !back.Eof(); back.Next())
                for (int f = 0; f < fieldCount; ++f) {
                    table.Go(back.CurRecordPos());
                    // The reloaded value equals AsString's value split and rejoined with CRLF,
                    // minus the CRLF that JoinLines puts after the last line, which is not there
                    // for an empty value.
                    EXPECT_EQ(back.Fields()->GetField(f)->AsString(),
                              JoinLines(SplitLines(table.Fields()->GetField(f)->AsString())).chopped(
                                  table.Fields()->GetField(f)->AsString().isEmpty() ? 0 : 2));
                }
        }
    }
}

} // namespace
