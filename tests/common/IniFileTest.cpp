/*
 * Tests TIniFile against files in a temporary home: how sections, keys and quoted values are
 * parsed, the 2047-character value limit, writes that keep the file's layout and byte-order mark,
 * and reading random bytes. Each test writes raw bytes with TTempHome, opens a TIniFile on that
 * path and checks what ReadString and ReadSection return. Tests that write call UpdateFile before
 * reading the file back.
 */
#include "IniFile.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(IniFile, ReadsByTheProfileStringRules)
{
    TTempHome home;
    // The spaces around "N1 = 文件 " are trimmed. NoEquals has no '=', so it makes no key. "[
    // mainfrm ]" names the first section again once trimmed, so its Later key is never seen.
    // [Other] ends its lines with bare LF, so LF alone also ends a line.
    home.Write(u"a.ini"_s, ToAnsi(u"; comment\r\n"
                                   "[MainFrm]\r\n"
                                   "  N1 = 文件 \r\n"
                                   "Quoted=\"  spaced  \"\r\n"
                                   "Single='x'\r\n"
                                   "n1=second wins nothing\r\n"
                                   "Empty=\r\n"
                                   "NoEquals\r\n"
                                   "Eq=a=b\r\n"
                                   "[ mainfrm ]\r\n"
                                   "Later=ignored\r\n"
                                   "[Other]\n"
                                   "N1=other\n"_s));
    const TIniFile ini(home.File(u"a.ini"_s));
    struct TCase
    {
        QString Section;
        QString Key;
        QString Value;
    };
    // Every case reads with the same default, so a Value of "default" means the key was not found.
    const TCase cases[] = {
        {u"MainFrm"_s, u"N1"_s, u"文件"_s},
        {u"MAINFRM"_s, u"n1"_s, u"文件"_s},        // names ignore case; the first key wins
        {u"MainFrm"_s, u"Quoted"_s, u"  spaced  "_s}, // one pair of quotes removed
        {u"MainFrm"_s, u"Single"_s, u"x"_s},
        {u"MainFrm"_s, u"Empty"_s, u""_s},
        {u"MainFrm"_s, u"Eq"_s, u"a=b"_s},
        {u"MainFrm"_s, u"NoEquals"_s, u"default"_s},
        {u"MainFrm"_s, u"Later"_s, u"default"_s},     // the first section of a name is read
        {u"Other"_s, u"N1"_s, u"other"_s},
        {u"Missing"_s, u"N1"_s, u"default"_s},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QString(c.Section + u"/" + c.Key).toStdString());
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, u"default"_s), c.Value);
    }
    // Only the first section of that name is listed, in file order. The repeated n1 and the line
    // without '=' are left out, and the section is found ignoring case.
    EXPECT_EQ(ini.ReadSection(u"mainfrm"_s),
              (QStringList{u"N1"_s, u"Quoted"_s, u"Single"_s, u"Empty"_s, u"Eq"_s}));
    EXPECT_TRUE(ini.SectionExists(u"other"_s));
}

TEST(IniFile, ValuesAreReadUpTo2047Characters)
{
    TTempHome home;
    // 3000 characters are more than the limit, so the value is cut rather than rejected. The
    // expected 2047 characters of 字, which are multibyte in the ANSI encoding, show that the limit
    // counts characters, not bytes.
    home.Write(u"long.ini"_s, ToAnsi(u"[S]\r\nK="_s + QString(3000, u'字') + u"\r\n"_s));
    const TIniFile ini(home.File(u"long.ini"_s));
    EXPECT_EQ(ini.ReadString(u"S"_s, u"K"_s, QString()), QString(2047, u'字'));
}

TEST(IniFile, WritesKeepTheFileAndItsEncoding)
{
    TTempHome home;
    const QString path = home.File(u"w.ini"_s);
    home.Write(u"w.ini"_s, ToAnsi(u"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"_s));
    {
        TIniFile ini(path);
        ini.WriteString(u"a"_s, u"X"_s, u"改"_s);     // replaces in place, keeps the spelling of the key given
        ini.WriteString(u"A"_s, u"z"_s, u"3"_s);      // appended to its section before the blank line
        // A value cannot span lines, so its CRLF is written as two spaces. The new section C goes
        // at the end of the file, after [B].
        ini.WriteString(u"C"_s, u"k"_s, u"two\r\nlines"_s);
        ini.UpdateFile();
    }
    EXPECT_EQ(home.Read(u"w.ini"_s), ToAnsi(u"[A]\r\nX=改\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nk=two  lines\r\n"_s));

    // A file with a byte-order mark is written back with it.
    home.Write(u"u.ini"_s, EncodeText(u"[S]\r\nk=v\r\n"_s, TTextEncoding::Utf16LeBom));
    // The file is UTF-16LE with a byte-order mark, so it must be decoded before it can be parsed.
    TIniFile marked(home.File(u"u.ini"_s));
    EXPECT_EQ(marked.ReadString(u"S"_s, u"k"_s, QString()), u"v"_s);
    marked.WriteString(u"S"_s, u"k"_s, u"新"_s);
    marked.UpdateFile();
    // DecodeText reports the encoding it found, so this checks that the mark survived the rewrite.
    const TDecodedText back = DecodeText(home.Read(u"u.ini"_s));
    EXPECT_EQ(back.Encoding, TTextEncoding::Utf16LeBom);
    EXPECT_EQ(back.Text, u"[S]\r\nk=新\r\n"_s);

    // A missing file reads as empty and is created by the first update.
    TIniFile fresh(home.File(u"new.ini"_s));
    EXPECT_EQ(fresh.ReadString(u"S"_s, u"k"_s, u"d"_s), u"d"_s);
    fresh.WriteString(u"S"_s, u"k"_s, u"v"_s);
    fresh.UpdateFile();
    // A file that did not exist is written as plain bytes with CRLF line ends and no byte-order
    // mark.
    EXPECT_EQ(home.Read(u"new.ini"_s), QByteArray("[S]\r\nk=v\r\n"));
}

TEST(IniFile, AnyBytesReadWithoutHarm)
{
    TTempHome home;
    // Deterministic noise biased toward the characters the reader looks for.
    const char alphabet[] = "[]=;\"' \t\r\nab\x80\xFF\x00";
    // A fixed seed makes every run produce the same 300 files.
    quint32 seed = 12345;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        // The size is taken before the seed advances and ranges from 0 to 199. Round 0, with seed
        // 12345, gives 12345 % 200 = 145 bytes.
        const int size = int(seed % 200);
        for (int i = 0; i < size; ++i) {
            seed = seed * 1103515245u + 12345u;
            // sizeof alphabet - 1 leaves out the literal's terminating zero, but the explicit \x00
            // inside the string remains one of the choices.
            bytes.append(alphabet[(seed >> 16) % (sizeof alphabet - 1)]);
        }
        home.Write(u"noise.ini"_s, bytes);
        TIniFile ini(home.File(u"noise.ini"_s));
        // Whatever the bytes were, every section and key reported must read back within
        // MaxValueLength.
        for (const QString &section : ini.ReadSections()) {
            for (const QString &key : ini.ReadSection(section))
                EXPECT_LE(ini.ReadString(section, key, QString()).size(), TIniFile::MaxValueLength);
        }
        // The value written is readable at once, before any UpdateFile, even after the file was
        // noise.
        ini.WriteString(u"a"_s, u"b"_s, u"c"_s);
        EXPECT_EQ(ini.ReadString(u"a"_s, u"b"_s, QString()), u"c"_s);
    }
}
