#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A folder or file operation that failed (Delphi's EInOutError); Message() names the path.
class EInOutError : public std::runtime_error
{
public:
    explicit EInOutError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// The shelf of small operations every part of Garner uses. It keeps no state of its own
// but the id counter of GetClientUniqueCode; everything is class-level.
class TPub
{
public:
    // --- Text cutting and one-line storage; safe on any thread ---
    static QString GetDeliPri(const QString &text, const QString &delimite);
    static QString GetDeliBack(const QString &text, const QString &delimite);
    static QString EncodeReturnKey(const QString &text);
    static QString UnEncodeReturnKey(const QString &text);
    static QString StrTruncateCRLF(const QString &s);
    static QString FillCharEx(const QString &text, const QString &sub, int len);

    // --- Ids (any thread) ---
    // 20 digits: yyMMddHHmmsszzz, a random 00..98, the counter 001..999.
    static QString GetClientUniqueCode();
    // The counter GetClientUniqueCode increments; set by the unit at start-up to a random
    // 0..499. Setting it lets a caller (a test) reach the wrap at 999.
    static int IdCounter();
    static void SetIdCounter(int value);

    // --- Message boxes (main thread), captioned with the application title ---
    static constexpr int IdYes = 6;
    static constexpr int IdNo = 7;
    static constexpr int IdCancel = 2;
    static void MsgBox(const QString &msg);
    static void MsgErrBox(const QString &msg);
    static bool MsgYesNoBox(const QString &msg);
    static int MsgYesNoCancelBox(const QString &msg);
    // The main window sets the title to its caption.
    static QString ApplicationTitle();
    static void SetApplicationTitle(const QString &title);

    // --- Folders ---
    // Deletes sDir and everything in it; throws EInOutError when a folder cannot be
    // removed. Files that cannot be deleted are skipped, which leaves their folder.
    static void FileDeleteDirectory(const QString &sDir);
    // Deletes every file of the tree and keeps the folders.
    static void FileDeleteDirectoryEx(const QString &sDir);
    // Copies the files of source into target (created when missing), and the sub-folders
    // when recursive. False when something could not be copied.
    static bool FileCopyDirectory(const QString &source, const QString &target, bool recursive);
    // The checks and questions of a folder move or copy; the transfer itself does nothing.
    static bool FileMoveDirectory(const QString &source, const QString &target, void *windowHandle);
    static bool FileCopyDirectory(const QString &source, const QString &target, void *windowHandle);
    // A new empty file with the prefix "sdfxpd" in the temporary folder; its path.
    static QString FileGetTemporaryFileName();
    // A file name in folder not used yet: name itself, else name(1), name(2) ...
    static QString FileGetUniqueFileName(const QString &folder, const QString &fileName);
    static bool FileCopyFile(const QString &source, const QString &target, bool overwrite);
    // Moves the folder to the desktop's trash.
    static bool FileDeleteDirectoryToCycle(const QString &sDir);

    // --- Paths (both "/" and "\" count as a separator) ---
    static QString PathWithSlash(const QString &path);
    static QString PathWithoutSlash(const QString &path);
    static bool PathComparePath(const QString &path1, const QString &path2);
    static QString PathRelativePath(const QString &baseDir, const QString &path);
    static QString PathExtractFileNameNoExt(const QString &path);
    static QString PathGetRootDir(const QString &path);
    static QString PathGetLeafDir(const QString &path);
    static QString PathExeDir(const QString &fileName);
    // Windows folders that have no counterpart here: they return nothing.
    static QString PathParentDirectory(const QString &path);
    static QString PathSystemDirFile(const QString &fileName);
    static QString PathWindowsDirFile(const QString &fileName);
    static QString PathSystemDriveFile(const QString &fileName);
    static QString PathGetSystemPath();
    static QString PathGetWindowsPath();

    // --- Strings ---
    // The n-th token (from 1) between any of the delimiter characters; empty tokens count.
    static QString StrGetToken(const QString &text, const QString &delimiters, int n);
    static int StrCountWords(const QString &text, const QString &delimiters);
    // Whether text ends with CR LF.
    static bool StrIsContainingCRLF(const QString &text);
    static QString StrReplaceString(const QString &text, const QString &from, const QString &to, bool ignoreCase);
    // text with count characters from position pos (from 1) replaced by replacement.
    static QString StrSimple_ReplaceString(const QString &text, int pos, int count, const QString &replacement);
    static QString StrCompositeStrings(const QStringList &list, const QString &separator);
    // Load or save lines (ANSI unless marked), trying once more after 500 ms.
    static bool StrSafeLoadStrings(QStringList &list, const QString &fileName);
    static bool StrSafeSaveStrings(const QStringList &list, const QString &fileName);
    // Nothing is attached to the items of a QStringList; kept for the callers' symmetry.
    static void FreeStringsObjects(QStringList &list);

    // --- Checks ---
    static bool CheckMailAddress(const QString &address);
    static int GetSocksVersion(const QString &name);

    // --- Time ---
    static qint64 TimeToSecond(int hours, int minutes, int seconds);
    static void TimeSecondToTime(qint64 totalSeconds, int &hours, int &minutes, int &seconds);
    static QString TimeSecondToTimeStr(qint64 totalSeconds);
    static QDateTime TimeT_To_DateTime(qint64 secondsSince1970);

    // --- Errors ---
    static void ShowLastError(const QString &msg);
    [[noreturn]] static void RaiseLastError(const QString &msg);
    static void DoBusy(bool busy);
    static void MyShellExecute(const QString &file);

    // --- Network: nothing of this is used; kept empty ---
    static bool NetJudgeOnline();
    static bool NetCheckMacAttachNet();
    static QString NetGetLocalIp();
    static QString NetGetCopmuterName();
    static QString NetGetNameByIPAddr(const QString &ip);
    static QStringList NetGetSQLServerList();
    static bool NetIsIPInstalled();
    static QStringList NetGetUserResource(const QString &ip);
    static QStringList NetGetGroupList();
    static QStringList NetGetUsers(const QString &group);
    static QStringList NetGetNetList();
    static bool NetAddConnection(const QString &resource, const QString &user, const QString &password);
    static bool NetCheckNet(const QString &ip);
    static bool NetInternetConnected();
};
