/*
 * Exercises the TPub helpers: cutting text at a delimiter, turning line breaks into markers and
 * back, left padding, twenty-digit client codes, message boxes, recursive folder deletion, and
 * path, string, mail and time helpers. Each test calls TPub's static functions directly. Two tests
 * change process-wide state, the id counter and the application title, and set it back so later
 * tests see the original values. The deletion tests build trees under a QTemporaryDir with
 * WriteFile, and LockFile makes one file undeletable so that a partial failure shows.
 */
#include "MessageSeam.h"
#include "QtPrinters.h"
#include "ScriptedMessages.h"
#include "TalPubFuncUnit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One row of the delimiter table: the input, the delimiter, and the expected parts before and
// after its first occurrence.
struct TCutCase
{
    QString Text;
    QString Delimiter;
    QString Pri;
    QString Back;
};

} // namespace

TEST(TPub, GetDeliPriAndGetDeliBackCutAtTheFirstDelimiter)
{
    const QString sep = u"#@@!#"_s;
    // Example: cutting "a#@@!#b#@@!#c" at the first separator gives "a" and "b#@@!#c". When the
    // delimiter is absent or empty, both functions return the whole text.
    const TCutCase cases[] = {
        {u"a"_s + sep + u"b"_s + sep + u"c"_s, sep, u"a"_s, u"b"_s + sep + u"c"_s},
        {u"no separator here"_s, sep, u"no separator here"_s, u"no separator here"_s},
        {sep + u"x"_s, sep, u""_s, u"x"_s},
        {u"x"_s + sep, sep, u"x"_s, u""_s},
        {u"abc"_s, u""_s, u"abc"_s, u"abc"_s},              // empty delimiter: the whole text
        {u"aXbxc"_s, u"x"_s, u"aXb"_s, u"c"_s},              // case-sensitive
        {u""_s, sep, u""_s, u""_s},
        {u"规则#@@!#分类"_s, sep, u"规则"_s, u"分类"_s},
    };
    for (const TCutCase &c : cases) {
        // All rows share one loop, so the trace names the row that failed.
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(TPub::GetDeliPri(c.Text, c.Delimiter), c.Pri);
        EXPECT_EQ(TPub::GetDeliBack(c.Text, c.Delimiter), c.Back);
    }
}

TEST(TPub, ReturnKeyEncodingTrimsThenEscapesAndComesBack)
{
    struct TCase
    {
        QString Plain;
        QString Encoded;
    };
    // Trimming comes first, so outer CR, LF, tabs and spaces vanish before the inner \r and \n
    // become {#13#} and {#10#}. A text of only whitespace therefore encodes to empty.
    const TCase cases[] = {
        {u"\r\nline1\r\nline2"_s, u"line1{#13#}{#10#}line2"_s}, // the leading break is trimmed away
        {u"  a\rb\nc \t"_s, u"a{#13#}b{#10#}c"_s},
        {u"plain"_s, u"plain"_s},
        {u""_s, u""_s},
        {u"\r\n\t "_s, u""_s},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Plain.toStdString());
        EXPECT_EQ(TPub::EncodeReturnKey(c.Plain), c.Encoded);
    }
    // Decoding also trims the outer spaces before it turns the markers back.
    EXPECT_EQ(TPub::UnEncodeReturnKey(u" line1{#13#}{#10#}line2 "_s), u"line1\r\nline2"_s);
    // Only the exact markers are turned back.
    EXPECT_EQ(TPub::UnEncodeReturnKey(u"a{#13#}b{#10#}c{#13 #}"_s), u"a\rb\nc{#13 #}"_s);
    // The round trip holds because this text has no outer whitespace for encoding to trim.
    const QString inner = u"x\r\ny\rz\nw"_s;
    EXPECT_EQ(TPub::UnEncodeReturnKey(TPub::EncodeReturnKey(inner)), inner);
    // Every CR and LF is deleted, not replaced.
    EXPECT_EQ(TPub::StrTruncateCRLF(u"a\r\nb\rc\nd"_s), u"abcd"_s);
}

TEST(TPub, FillCharExPadsOnTheLeftOnlyWhenShorter)
{
    struct TCase
    {
        QString Text;
        QString Sub;
        int Len;
        QString Result;
    };
    // Example: "7" padded to length 3 with "0" gets 3-1=2 copies in front. With "ab" the count is
    // still 2, giving "abab5", so the result reaches exactly Len only for a one-character Sub. A
    // negative Len leaves the text as it is.
    const TCase cases[] = {
        {u"7"_s, u"0"_s, 3, u"007"_s},
        {u"1234"_s, u"0"_s, 3, u"1234"_s},
        {u"123"_s, u"0"_s, 3, u"123"_s},
        {u""_s, u"0"_s, 2, u"00"_s},
        {u"5"_s, u"ab"_s, 3, u"abab5"_s}, // a longer Sub is put in front (Len - length) times
        {u"5"_s, u"0"_s, -1, u"5"_s},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(TPub::FillCharEx(c.Text, c.Sub, c.Len), c.Result);
    }
}

TEST(TPub, ClientUniqueCodesHaveTwentyDigitsAndTheCounterWrapsAfter999)
{
    // The counter is shared by every caller of TPub. It is restored right after the three calls,
    // so later codes are unaffected even if a check below fails.
    const int saved = TPub::IdCounter();
    // Starting from 997, the three codes end in 998, 999 and then 001: after the wrap the counter
    // skips 000.
    TPub::SetIdCounter(997);
    const QDateTime before = QDateTime::currentDateTime();
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids.append(TPub::GetClientUniqueCode());
    TPub::SetIdCounter(saved);

    static const QRegularExpression twentyDigits(u"^\\d{20}$"_s);
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(twentyDigits.match(id).hasMatch());
        // Digits 15 and 16 are a random part that must stay at or below 98; the last three digits
        // are the counter.
        const int random = id.mid(15, 2).toInt();
        EXPECT_LE(random, 98);
    }
    EXPECT_EQ(ids[0].right(3), u"998"_s);
    EXPECT_EQ(ids[1].right(3), u"999"_s);
    EXPECT_EQ(ids[2].right(3), u"001"_s);
    // A return of 0 means all three codes differ.
    EXPECT_EQ(ids.removeDuplicates(), 0);
    // The first 15 digits are the local time of the call, to the millisecond.
    const QDateTime stamp = QDateTime::fromString(u"20"_s + ids[0].left(15), u"yyyyMMddHHmmsszzz"_s);
    ASSERT_TRUE(stamp.isValid());
    // The stamp is not earlier than `before` and at most five seconds later.
    EXPECT_GE(stamp.msecsTo(before), -5000);
    EXPECT_LE(stamp.msecsTo(before), 0);
    // The 10 ms wait keeps the time parts of consecutive ids apart.
    EXPECT_NE(ids[0].left(15), ids[1].left(15));
}

TEST(TPub, MessageBoxesAskThroughTheSeamWithTheApplicationTitle)
{
    // Records each box shown and returns the queued answer instead of opening a dialog, so it must
    // exist before the first box.
    TScriptedMessages messages;
    TPub::SetApplicationTitle(u"Garner 1.2.8"_s);
    TPub::MsgBox(u"info"_s);
    TPub::MsgErrBox(u"error"_s);
    messages.Answer(TMsgAnswer::Yes);
    EXPECT_TRUE(TPub::MsgYesNoBox(u"yes?"_s));
    messages.Answer(TMsgAnswer::No);
    EXPECT_FALSE(TPub::MsgYesNoBox(u"no?"_s));
    messages.Answer(TMsgAnswer::Yes);
    // Yes, No and Cancel come back as 6, 7 and 2 respectively.
    EXPECT_EQ(TPub::MsgYesNoCancelBox(u"q1"_s), 6);
    messages.Answer(TMsgAnswer::No);
    EXPECT_EQ(TPub::MsgYesNoCancelBox(u"q2"_s), 7);
    messages.Answer(TMsgAnswer::Cancel);
    EXPECT_EQ(TPub::MsgYesNoCancelBox(u"q3"_s), 2);
    // The title is cleared so it does not carry over to other tests.
    TPub::SetApplicationTitle(QString());

    // Seven boxes: two plain ones, two yes/no and three yes/no/cancel, each captioned with the
    // title.
    ASSERT_EQ(messages.Shown().size(), 7);
    EXPECT_EQ(messages.Shown()[0].Kind, TMsgKind::Info);
    EXPECT_EQ(messages.Shown()[1].Kind, TMsgKind::Error);
    EXPECT_EQ(messages.Shown()[2].Kind, TMsgKind::YesNo);
    EXPECT_EQ(messages.Shown()[4].Kind, TMsgKind::YesNoCancel);
    for (const auto &shown : messages.Shown())
        EXPECT_EQ(shown.Caption, u"Garner 1.2.8"_s);
}

namespace {

void WriteFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first so that nested paths such as sub/deeper/b.bin need one call.
    // The ASSERT below returns only from this helper.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(TPub, FileDeleteDirectoryRemovesTheWholeTreeWithOrWithoutTrailingSlash)
{
    // Each pass gets a fresh root, so both path forms meet identical trees with a hidden file and
    // an empty folder.
    for (const QString &tail : {u""_s, u"/"_s}) {
        QTemporaryDir root;
        const QString dir = root.filePath(u"cache"_s);
        WriteFile(dir + u"/a.txt"_s, "a");
        WriteFile(dir + u"/.hidden"_s, "h");
        WriteFile(dir + u"/sub/deeper/b.bin"_s, "b");
        QDir().mkpath(dir + u"/empty"_s);
        EXPECT_NO_THROW(TPub::FileDeleteDirectory(dir + tail));
        EXPECT_FALSE(QFileInfo::exists(dir));
        // Only the named folder goes; its parent stays.
        EXPECT_TRUE(QFileInfo::exists(root.path()));
    }
}

TEST(TPub, FileDeleteDirectoryFailsOnAMissingFolderAndNeverFollowsLinks)
{
    QTemporaryDir root;
    // A missing folder raises EInOutError instead of returning quietly.
    EXPECT_THROW(TPub::FileDeleteDirectory(root.filePath(u"missing"_s)), EInOutError);

    // A link inside the tree is removed as a link: what it points to stays.
    const QString outside = root.filePath(u"outside"_s);
    WriteFile(outside + u"/keep.txt"_s, "keep");
    const QString dir = root.filePath(u"cache"_s);
    WriteFile(dir + u"/x.txt"_s, "x");
    // The link points to a folder outside the tree; following it would delete keep.txt.
    ASSERT_TRUE(QFile::link(outside, dir + u"/link"_s));
    EXPECT_NO_THROW(TPub::FileDeleteDirectory(dir));
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(QFileInfo::exists(outside + u"/keep.txt"_s));
}

namespace {

// Makes a file that cannot be deleted: a read-only folder for an ordinary user; for root,
// who may delete there all the same, the file's immutable attribute.
bool LockFile(const QString &folder, const QString &file, bool lock)
{
    // For an ordinary user, removing the folder's write bit blocks deleting its entries. Unlocking
    // gives back owner read, write and execute.
    if (geteuid() != 0) {
        const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        return QFile::setPermissions(folder, lock ? (QFile::ReadOwner | QFile::ExeOwner) : all);
    }
    // Root ignores folder permissions, so the immutable attribute is set on the file instead. This
    // counts only if chattr finishes within 10 s with exit code 0.
    QProcess chattr;
    chattr.start(u"chattr"_s, {lock ? u"+i"_s : u"-i"_s, file});
    return chattr.waitForFinished(10000) && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
}

} // namespace

TEST(TPub, FileDeleteDirectoryRaisesWhenAFolderStaysBecauseOfAFileThatCannotGo)
{
    QTemporaryDir root;
    const QString dir = root.filePath(u"cache"_s);
    const QString locked = dir + u"/locked"_s;
    WriteFile(locked + u"/f.txt"_s, "f");
    WriteFile(locked + u"/g.txt"_s, "g");
    WriteFile(dir + u"/other/o.txt"_s, "o");
    // Locking can fail, for example when chattr is absent, so the test is skipped rather than
    // failed.
    if (!LockFile(locked, locked + u"/f.txt"_s, true))
        GTEST_SKIP() << "no way to make an undeletable file here";
    // The "other" branch can go, but the locked folder stays, and so its parent stays too; the
    // call must raise.
    EXPECT_THROW(TPub::FileDeleteDirectory(dir), EInOutError);
    // Unlocking before the checks lets QTemporaryDir remove the root afterwards.
    LockFile(locked, locked + u"/f.txt"_s, false);
    EXPECT_TRUE(QFileInfo::exists(locked + u"/f.txt"_s));
    EXPECT_TRUE(QFileInfo::exists(dir));
}

TEST(TPub, PathAndStringHelpers)
{
    EXPECT_EQ(TPub::PathWithSlash(u"/a/b"_s), u"/a/b/"_s);
    EXPECT_EQ(TPub::PathWithSlash(u"/a/b/"_s), u"/a/b/"_s);
    // A trailing backslash is removed too, but a lone "/" is kept.
    EXPECT_EQ(TPub::PathWithoutSlash(u"c:\\data\\"_s), u"c:\\data"_s);
    EXPECT_EQ(TPub::PathWithoutSlash(u"/"_s), u"/"_s);
    EXPECT_TRUE(TPub::PathComparePath(u"/a/b/"_s, u"/a/b"_s));
    EXPECT_FALSE(TPub::PathComparePath(u"/a/b"_s, u"/a/c"_s));
    // The base matches regardless of case and the result keeps the target's spelling. A target
    // outside the base comes back unchanged.
    EXPECT_EQ(TPub::PathRelativePath(u"/Base/Dir"_s, u"/base/dir/x/y.txt"_s), u"x/y.txt"_s);
    EXPECT_EQ(TPub::PathRelativePath(u"/other"_s, u"/base/x"_s), u"/base/x"_s);
    // Only the last component loses its extension; a dot in a folder name stays.
    EXPECT_EQ(TPub::PathExtractFileNameNoExt(u"/a.b/c.txt"_s), u"/a.b/c"_s);
    EXPECT_EQ(TPub::PathExtractFileNameNoExt(u"/a.b/c"_s), u"/a.b/c"_s);
    EXPECT_EQ(TPub::PathGetRootDir(u"a/b/c"_s), u"a"_s);
    EXPECT_EQ(TPub::PathGetLeafDir(u"a/b/c/"_s), u"c"_s);
    EXPECT_TRUE(TPub::PathGetWindowsPath().isEmpty());

    // Tokens count from 1 and empty fields count: field 3 of "a,b,,d" is empty, field 4 is "d",
    // and a position past the end gives empty.
    EXPECT_EQ(TPub::StrGetToken(u"a,b,,d"_s, u","_s, 2), u"b"_s);
    EXPECT_EQ(TPub::StrGetToken(u"a,b,,d"_s, u","_s, 3), u""_s);
    EXPECT_EQ(TPub::StrGetToken(u"a,b,,d"_s, u","_s, 4), u"d"_s);
    EXPECT_EQ(TPub::StrGetToken(u"a,b"_s, u","_s, 9), u""_s);
    EXPECT_EQ(TPub::StrCountWords(u"a,b,,d"_s, u","_s), 4);
    EXPECT_TRUE(TPub::StrIsContainingCRLF(u"x\r\n"_s));
    // True only when the text ends with CR LF, not when one sits inside.
    EXPECT_FALSE(TPub::StrIsContainingCRLF(u"x\r\ny"_s));
    EXPECT_EQ(TPub::StrReplaceString(u"aAa"_s, u"a"_s, u"b"_s, true), u"bbb"_s);
    EXPECT_EQ(TPub::StrReplaceString(u"aAa"_s, u"a"_s, u"b"_s, false), u"bAb"_s);
    // Starting at position 2 (1-based), the three characters "bcd" are replaced by "X".
    EXPECT_EQ(TPub::StrSimple_ReplaceString(u"abcdef"_s, 2, 3, u"X"_s), u"aXef"_s);

    EXPECT_TRUE(TPub::CheckMailAddress(u"user@example.com"_s));
    EXPECT_FALSE(TPub::CheckMailAddress(u"@example.com"_s));
    EXPECT_FALSE(TPub::CheckMailAddress(u"user@"_s));
    EXPECT_FALSE(TPub::CheckMailAddress(u"a.b@example.com"_s)); // first point before position 4
    EXPECT_FALSE(TPub::CheckMailAddress(u"user@example.html"_s));
    EXPECT_FALSE(TPub::CheckMailAddress(u"用户@example.com"_s));
    // SOCKS5 maps to 3 and SOCKS4 to 1; anything else, here HTTP, maps to 2.
    EXPECT_EQ(TPub::GetSocksVersion(u"SOCKS5"_s), 3);
    EXPECT_EQ(TPub::GetSocksVersion(u"SOCKS4"_s), 1);
    EXPECT_EQ(TPub::GetSocksVersion(u"HTTP"_s), 2);

    // 3600 + 120 + 3 = 3723. Formatting back leaves the hours unpadded and gives minutes and
    // seconds two digits.
    EXPECT_EQ(TPub::TimeToSecond(1, 2, 3), 3723);
    EXPECT_EQ(TPub::TimeSecondToTimeStr(3723), u"1:02:03"_s);
    // Time 0 read back in UTC is the epoch, whatever the local zone.
    EXPECT_EQ(TPub::TimeT_To_DateTime(0).toUTC(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(TPub::NetCheckMacAttachNet());
}

TEST(TPub, SafeStringsSaveAndLoadBack)
{
    QTemporaryDir root;
    const QString file = root.filePath(u"list.txt"_s);
    const QStringList lines{u"第一行"_s, u""_s, u"third"_s};
    // The list holds non-ASCII text and an empty line, and both must survive for the loaded list
    // to compare equal.
    ASSERT_TRUE(TPub::StrSafeSaveStrings(lines, file));
    QStringList back;
    ASSERT_TRUE(TPub::StrSafeLoadStrings(back, file));
    EXPECT_EQ(back, lines);
}
