/*
 * Gathers TPub's helpers: text cutting, one-line storage of multi-line text, ids, message boxes,
 * folder, file and path operations, string and line-file helpers, checks and time conversions. The
 * only shared state is two function-local statics: the atomic counter behind GetClientUniqueCode,
 * IdCounter and SetIdCounter, and the title behind ApplicationTitle. Every message box goes
 * through Show to ShowMessageThroughSeam, and folder removal goes through RemoveTree or
 * DeleteFilesOfTree, which never follow links. Line files are read with ReadWholeFile and
 * DecodeText and written as ANSI with WriteFileAtomically.
 */
#include "TalPubFuncUnit.h"

#include "MessageSeam.h"
#include "ProgramFolder.h"
#include "PubStringUnit.h"
#include "SafeFile.h"
#include "TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QThread>
#include <atomic>

namespace {

// The unit's start-up state: the id counter begins at a random 0..499 so that two
// processes started together are unlikely to count in step.
std::atomic<int> &Counter()
{
    static std::atomic<int> counter{int(QRandomGenerator::global()->bounded(500))};
    return counter;
}

QString &Title()
{
    static QString title;
    return title;
}

bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Delphi's SysErrorMessage(GetLastError) has no portable counterpart; the C library's
// last error is the closest.
QString LastErrorText()
{
    return qt_error_string();
}

// Empties dir but keeps dir itself: the first pass empties each real subfolder, so that rmdir in
// the second pass can remove it; files and links also go in the second pass.
void RemoveTree(const QString &dir)
{
    // Hidden and system entries too, as the "*.*" pattern finds them; links are removed
    // as links and never followed, so nothing outside the tree is touched.
    const QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QFileInfoList entries = QDir(dir).entryInfoList(filters, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            RemoveTree(entry.absoluteFilePath());
    }
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!QDir().rmdir(path))
                throw EInOutError(u"I/O error: cannot remove the folder " + QDir::toNativeSeparators(path));
        } else {
            QFile::remove(path); // a file that stays keeps its folder, which then fails above
        }
    }
}

// A link to a folder is removed as a link while real folders stay; a file that cannot be deleted
// is passed over without notice.
void DeleteFilesOfTree(const QString &dir)
{
    const QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QFileInfoList entries = QDir(dir).entryInfoList(filters, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            DeleteFilesOfTree(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

TMsgAnswer Show(TMsgKind kind, const QString &msg)
{
    return ShowMessageThroughSeam(kind, TPub::ApplicationTitle(), msg);
}

} // namespace

// --- Text cutting and one-line storage ---

QString TPub::GetDeliPri(const QString &text, const QString &delimite)
{
    if (delimite.isEmpty())
        return text;
    // Only the first occurrence counts: "a=b=c" with "=" gives "a", while GetDeliBack gives "b=c".
    const qsizetype at = text.indexOf(delimite);
    return at < 0 ? text : text.left(at);
}

QString TPub::GetDeliBack(const QString &text, const QString &delimite)
{
    if (delimite.isEmpty())
        return text;
    const qsizetype at = text.indexOf(delimite);
    return at < 0 ? text : text.mid(at + delimite.size());
}

QString TPub::EncodeReturnKey(const QString &text)
{
    // Puts a multi-line text on one line: "a\r\nb" becomes "a{#13#}{#10#}b", which
    // UnEncodeReturnKey turns back; both run DelphiTrim first.
    QString result = DelphiTrim(text);
    result.replace(u'\r', QStringLiteral("{#13#}"));
    result.replace(u'\n', QStringLiteral("{#10#}"));
    return result;
}

QString TPub::UnEncodeReturnKey(const QString &text)
{
    QString result = DelphiTrim(text);
    result.replace(QStringLiteral("{#13#}"), QStringLiteral("\r"));
    result.replace(QStringLiteral("{#10#}"), QStringLiteral("\n"));
    return result;
}

QString TPub::StrTruncateCRLF(const QString &s)
{
    QString result = s;
    result.remove(u'\r');
    result.remove(u'\n');
    return result;
}

QString TPub::FillCharEx(const QString &text, const QString &sub, int len)
{
    return PubString::FillChar(text, sub, len);
}

// --- Ids ---

QString TPub::GetClientUniqueCode()
{
    // Ids are made on the worker threads too, so the step and the wrap are one atomic change.
    std::atomic<int> &counter = Counter();
    int current = counter.load();
    int next = 0;
    // On failure compare_exchange_weak reloads current with the value another thread stored, so
    // the step is worked out again; a spurious failure just loops.
    do {
        // From 999, or any value above it, the next is 1, so "999" is followed by "001".
        next = current >= 999 ? 1 : current + 1;
    } while (!counter.compare_exchange_weak(current, next));
    const QString counterText = FillCharEx(QString::number(next), QStringLiteral("0"), 3);
    // Two ids made one after the other must not share their time part.
    QThread::msleep(10);
    const QString randomText = FillCharEx(QString::number(QRandomGenerator::global()->bounded(99)),
                                          QStringLiteral("0"), 2);
    const QString dateText = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmsszzz"));
    return DelphiTrim(QString(dateText + randomText + counterText));
}

int TPub::IdCounter()
{
    return Counter();
}

void TPub::SetIdCounter(int value)
{
    // No range check: after SetIdCounter(998) the next two ids end in "999" and "001".
    Counter().store(value);
}

// --- Message boxes ---

QString TPub::ApplicationTitle()
{
    // Without a set title the application name is used, but only once a QCoreApplication exists;
    // before that the result is empty.
    if (Title().isEmpty() && QCoreApplication::instance())
        return QCoreApplication::applicationName();
    return Title();
}

void TPub::SetApplicationTitle(const QString &title)
{
    Title() = title;
}

void TPub::MsgBox(const QString &msg)
{
    Show(TMsgKind::Info, msg);
}

void TPub::MsgErrBox(const QString &msg)
{
    Show(TMsgKind::Error, msg);
}

bool TPub::MsgYesNoBox(const QString &msg)
{
    return Show(TMsgKind::YesNo, msg) == TMsgAnswer::Yes;
}

int TPub::MsgYesNoCancelBox(const QString &msg)
{
    switch (Show(TMsgKind::YesNoCancel, msg)) {
    case TMsgAnswer::Yes: return IdYes;
    case TMsgAnswer::No: return IdNo;
    default: return IdCancel;
    }
}

// --- Folders ---

void TPub::FileDeleteDirectory(const QString &sDir)
{
    const QString dir = PathWithoutSlash(sDir);
    // RemoveTree must empty the folder first, because rmdir removes only an empty one.
    RemoveTree(dir);
    if (dir.isEmpty() || !QDir().rmdir(dir))
        throw EInOutError(u"I/O error: cannot remove the folder " + QDir::toNativeSeparators(dir));
}

void TPub::FileDeleteDirectoryEx(const QString &sDir)
{
    DeleteFilesOfTree(PathWithoutSlash(sDir));
}

bool TPub::FileCopyDirectory(const QString &source, const QString &target, bool recursive)
{
    const QDir from(source);
    if (!from.exists() || !QDir().mkpath(target))
        return false;
    bool allCopied = true;
    const QFileInfoList entries = from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString destination = QDir(target).filePath(entry.fileName());
        if (entry.isDir() && !entry.isSymLink()) {
            if (recursive)
                allCopied = FileCopyDirectory(entry.absoluteFilePath(), destination, true) && allCopied;
        } else {
            // Anything but a real folder goes through FileCopyFile with overwrite on, so a file
            // already at the destination is replaced.
            allCopied = FileCopyFile(entry.absoluteFilePath(), destination, true) && allCopied;
        }
    }
    return allCopied;
}

namespace {

// Checks source, asks about target and makes it. An existing target is deleted first only when the
// user answers Yes; on No it is kept and mkpath still succeeds on it. An EInOutError from
// FileDeleteDirectory passes out of here.
bool PrepareTransfer(const QString &source, const QString &target, const QString &failureEnd)
{
    if (!QFileInfo(source).isDir()) {
        TPub::MsgBox(u"不存在源路径“" + source + failureEnd);
        return false;
    }
    if (!QFileInfo::exists(target)) {
        if (!TPub::MsgYesNoBox(u"不存在目标路径“" + target + u"”，要创建吗？"))
            return false;
    } else if (TPub::MsgYesNoBox(QStringLiteral("已存在该文件夹确信要覆盖吗？"))) {
        TPub::FileDeleteDirectory(target);
    }
    return QDir().mkpath(target);
}

} // namespace

bool TPub::FileMoveDirectory(const QString &source, const QString &target, void *)
{
    return PrepareTransfer(source, target, QStringLiteral("”，移动数据失败！"));
}

bool TPub::FileCopyDirectory(const QString &source, const QString &target, void *)
{
    return PrepareTransfer(source, target, QStringLiteral("”，复制失败！"));
}

QString TPub::FileGetTemporaryFileName()
{
    // QTemporaryFile replaces the six X with characters that give a name not yet in use, and
    // creates the file on open.
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("sdfxpdXXXXXX.tmp")));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

QString TPub::FileGetUniqueFileName(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(fileName)))
        return dir.filePath(fileName);
    // completeBaseName keeps all dots but the last: "a.tar.gz" tries "a.tar(1).gz", "a.tar(2).gz"
    // and so on, and "notes" tries "notes(1)".
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = dir.filePath(base + u'(' + QString::number(n) + u')' + suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool TPub::FileCopyFile(const QString &source, const QString &target, bool overwrite)
{
    // QFile::copy does not write over an existing file, so the old one is removed first; if that
    // removal fails, the copy fails too and false comes back.
    if (QFileInfo::exists(target)) {
        if (!overwrite)
            return false;
        QFile::remove(target);
    }
    return QFile::copy(source, target);
}

bool TPub::FileDeleteDirectoryToCycle(const QString &sDir)
{
    return QFile::moveToTrash(PathWithoutSlash(sDir));
}

// --- Paths ---

QString TPub::PathWithSlash(const QString &path)
{
    if (!path.isEmpty() && IsSeparator(path.back()))
        return path;
    return path + u'/';
}

QString TPub::PathWithoutSlash(const QString &path)
{
    // The root keeps its separator: without it, it would name the current folder.
    if (path.size() > 1 && IsSeparator(path.back()))
        return path.left(path.size() - 1);
    return path;
}

bool TPub::PathComparePath(const QString &path1, const QString &path2)
{
    // Both sides lose one trailing separator and are cleaned, so "a/b/../c/" and "a/c" compare
    // equal; letters must match in case.
    const QString a = QDir::cleanPath(QDir::fromNativeSeparators(PathWithoutSlash(path1)));
    const QString b = QDir::cleanPath(QDir::fromNativeSeparators(PathWithoutSlash(path2)));
    return a.compare(b, Qt::CaseSensitive) == 0;
}

QString TPub::PathRelativePath(const QString &baseDir, const QString &path)
{
    // The trailing separator keeps base "/data" from matching "/database/x"; the test ignores
    // case, so "/DATA/x.txt" gives "x.txt". A path outside the base comes back whole.
    const QString base = PathWithSlash(baseDir);
    if (path.toUpper().startsWith(base.toUpper()))
        return path.mid(base.size());
    return path;
}

QString TPub::PathExtractFileNameNoExt(const QString &path)
{
    // Finds where the last name starts, so a dot in a folder name is no extension: "/a.b/c" stays
    // whole, while "/a/c.txt" gives "/a/c", folder kept.
    qsizetype nameStart = path.size();
    while (nameStart > 0 && !IsSeparator(path[nameStart - 1]))
        --nameStart;
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot >= nameStart ? path.left(dot) : path;
}

QString TPub::PathGetRootDir(const QString &path)
{
    // Text before the first separator: "C:\a\b" gives "C:", "/usr/x" gives "" and a path without a
    // separator comes back whole.
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (IsSeparator(path[i]))
            return path.left(i);
    }
    return path;
}

QString TPub::PathGetLeafDir(const QString &path)
{
    const QString trimmed = PathWithoutSlash(path);
    for (qsizetype i = trimmed.size() - 1; i >= 0; --i) {
        if (IsSeparator(trimmed[i]))
            return trimmed.mid(i + 1);
    }
    return trimmed;
}

QString TPub::PathExeDir(const QString &fileName)
{
    return ProgramFile(fileName);
}

QString TPub::PathParentDirectory(const QString &) { return {}; }
QString TPub::PathSystemDirFile(const QString &) { return {}; }
QString TPub::PathWindowsDirFile(const QString &) { return {}; }
QString TPub::PathSystemDriveFile(const QString &) { return {}; }
QString TPub::PathGetSystemPath() { return {}; }
QString TPub::PathGetWindowsPath() { return {}; }

// --- Strings ---

QString TPub::StrGetToken(const QString &text, const QString &delimiters, int n)
{
    int index = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The end of text closes the last token, so for "a,,b" with "," n = 3 gives "b"; n past
        // the last token, or below 1, gives an empty string.
        if (i == text.size() || delimiters.contains(text[i])) {
            if (index == n)
                return text.mid(start, i - start);
            ++index;
            start = i + 1;
        }
    }
    return {};
}

int TPub::StrCountWords(const QString &text, const QString &delimiters)
{
    if (text.isEmpty())
        return 0;
    // One word plus one per delimiter character, so "a,,b" gives 3, the count of tokens
    // StrGetToken can return, and "," alone gives 2.
    int count = 1;
    for (const QChar c : text)
        count += delimiters.contains(c) ? 1 : 0;
    return count;
}

bool TPub::StrIsContainingCRLF(const QString &text)
{
    return text.endsWith(QStringLiteral("\r\n"));
}

QString TPub::StrReplaceString(const QString &text, const QString &from, const QString &to, bool ignoreCase)
{
    // QString::replace would insert to between every character for an empty from; the text comes
    // back unchanged instead.
    if (from.isEmpty())
        return text;
    QString result = text;
    return result.replace(from, to, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

QString TPub::StrSimple_ReplaceString(const QString &text, int pos, int count, const QString &replacement)
{
    // pos may be one past the end, which appends: "abc", 4, 0, "d" gives "abcd"; "abcdef", 2, 3,
    // "X" gives "aXef".
    if (pos < 1 || pos > text.size() + 1 || count < 0)
        return text;
    QString result = text;
    return result.replace(pos - 1, count, replacement);
}

QString TPub::StrCompositeStrings(const QStringList &list, const QString &separator)
{
    return list.join(separator);
}

bool TPub::StrSafeLoadStrings(QStringList &list, const QString &fileName)
{
    // Two attempts 500 ms apart; a TFileError from the first is swallowed. On failure list keeps
    // what it had.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt)
            QThread::msleep(500);
        try {
            QString text = DecodeText(ReadWholeFile(fileName)).Text;
            // CR LF and lone CR become LF and one final LF is dropped, so "a\r\nb\r\n" gives "a"
            // and "b", and an empty file an empty list.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            if (text.endsWith(u'\n'))
                text.chop(1);
            list = text.isEmpty() ? QStringList() : text.split(u'\n');
            return true;
        } catch (const TFileError &) {
        }
    }
    return false;
}

bool TPub::StrSafeSaveStrings(const QStringList &list, const QString &fileName)
{
    QString text;
    for (const QString &line : list)
        text += line + u"\r\n";
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt)
            QThread::msleep(500);
        try {
            // ToAnsi writes no mark, so StrSafeLoadStrings reads the file back as ANSI; a failed
            // write leaves the old file whole.
            WriteFileAtomically(fileName, ToAnsi(text));
            return true;
        } catch (const TFileError &) {
        }
    }
    return false;
}

void TPub::FreeStringsObjects(QStringList &)
{
}

// --- Checks ---

bool TPub::CheckMailAddress(const QString &address)
{
    if (address.size() > 50)
        return false;
    for (const QChar c : address) {
        if (c.unicode() > 128)
            return false;
    }
    const qsizetype at = address.indexOf(u'@');
    const qsizetype point = address.indexOf(u'.');
    if (at <= 0 || at == address.size() - 1)
        return false;
    if (point < 3 || point < at) // positions from 0: the fourth character or later
        return false;
    const QString upper = address.toUpper();
    for (const char16_t *page : {u".HTM", u".HTML", u".ASP", u".JSP"}) {
        if (upper.contains(QString::fromUtf16(page)))
            return false;
    }
    return true;
}

int TPub::GetSocksVersion(const QString &name)
{
    // Exact, case-sensitive names: "SOCKS5" gives 3, "SOCKS4" gives 1, and any other name,
    // "socks5" included, gives 2.
    if (name == u"SOCKS5")
        return 3;
    if (name == u"SOCKS4")
        return 1;
    return 2;
}

// --- Time ---

qint64 TPub::TimeToSecond(int hours, int minutes, int seconds)
{
    // Summed in qint64 so that large hour counts do not overflow int: 1, 2, 3 gives 3723.
    return qint64(hours) * 3600 + qint64(minutes) * 60 + seconds;
}

void TPub::TimeSecondToTime(qint64 totalSeconds, int &hours, int &minutes, int &seconds)
{
    // Hours do not wrap at 24: 3723 gives 1, 2, 3 and 90000 gives 25, 0, 0.
    hours = int(totalSeconds / 3600);
    minutes = int(totalSeconds % 3600 / 60);
    seconds = int(totalSeconds % 60);
}

QString TPub::TimeSecondToTimeStr(qint64 totalSeconds)
{
    int h = 0, m = 0, s = 0;
    TimeSecondToTime(totalSeconds, h, m, s);
    // Minutes and seconds are filled to two places, hours are not: 3723 gives "1:02:03".
    return QString::number(h) + u':' + FillCharEx(QString::number(m), QStringLiteral("0"), 2) + u':'
        + FillCharEx(QString::number(s), QStringLiteral("0"), 2);
}

QDateTime TPub::TimeT_To_DateTime(qint64 secondsSince1970)
{
    return QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::UTC).toLocalTime();
}

// --- Errors ---

void TPub::ShowLastError(const QString &msg)
{
    // LastErrorText reads the system's current error, so this belongs straight after the failing
    // call, before another call can change it.
    MsgErrBox(msg + u": " + LastErrorText());
}

void TPub::RaiseLastError(const QString &msg)
{
    throw EInOutError(msg + u": " + LastErrorText());
}

void TPub::DoBusy(bool) {}
void TPub::MyShellExecute(const QString &) {}

// --- Network ---

bool TPub::NetJudgeOnline() { return false; }
bool TPub::NetCheckMacAttachNet() { return true; }
QString TPub::NetGetLocalIp() { return {}; }
QString TPub::NetGetCopmuterName() { return {}; }
QString TPub::NetGetNameByIPAddr(const QString &) { return {}; }
QStringList TPub::NetGetSQLServerList() { return {}; }
bool TPub::NetIsIPInstalled() { return false; }
QStringList TPub::NetGetUserResource(const QString &) { return {}; }
QStringList TPub::NetGetGroupList() { return {}; }
QStringList TPub::NetGetUsers(const QString &) { return {}; }
QStringList TPub::NetGetNetList() { return {}; }
bool TPub::NetAddConnection(const QString &, const QString &, const QString &) { return false; }
bool TPub::NetCheckNet(const QString &) { return false; }
bool TPub::NetInternetConnected() { return false; }
