#pragma once

#include "LocalAddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <memory>

// The "local" scheme: local://c/some/folder/ shows a folder listing, a file's bytes with
// its content type, or a short "not found" page. Typed by the user into an address bar;
// web pages cannot load or link it (the scheme is registered as a local one), and a local
// page reaches only its own folder (LocalRequestGuard.h).

// One folder entry while a listing is built.
struct TFileInfo
{
    static constexpr qint32 DirectoryAttribute = 16;

    QString name;
    qint64 size = 0;
    QDateTime date;
    qint32 attr = 0;

    bool IsDirectory() const { return (attr & DirectoryAttribute) != 0; }
    QString DisplaySize() const;
    QString DisplayDate() const;
    // The listing line: a script element calling addRow, then CR LF.
    QString Display() const;
};

// "123 B", "1.5 kB" ... "2.0 PB", "big" from 2^60 bytes on.
QString DisplaySizeText(qint64 size);

// A text as the body of a double-quoted string in the listing's script lines: quote and
// backslash get a backslash; "<" (so that a name cannot close the script element), control
// characters and everything outside ASCII become \uXXXX, so the lines are plain ASCII.
QString EscapeForListing(QStringView text);

// The local path a "local" address names; empty when the address does not have the form
// scheme://first/rest. On Windows the first component is a drive (local://c/a → c:\a);
// elsewhere it is the first folder under the root (local://home/u → /home/u), found again
// when the engine has lower-cased it (local://users/x → /Users/x) or written it in its
// ASCII-compatible form (local://xn--eqro3o/x → /名字/x).
QString LocalUrlToPath(QStringView url);

// The listing page before its script lines: defines start(location) and
// addRow(name, url, isdir, size, date_modified).
QByteArray ListingPageTemplate();

// Answers one request; made per request by TFileSchemeHandler.
class TFileScheme
{
public:
    explicit TFileScheme(const QString &url);
    ~TFileScheme();

    // Prepares status, content type and data. False when the file exists but cannot be
    // opened: the request then fails.
    bool ProcessRequest();

    const QString &Path() const { return FPath; }
    qint32 Status() const { return FStatus; }
    const QString &StatusText() const { return FStatusText; }
    const QByteArray &MimeType() const { return FMimeType; }
    // Set when a folder was named without its closing "/": relative links in the listing
    // only work from the address with it.
    const QUrl &Redirect() const { return FRedirect; }
    // The response body, rewound; the caller takes it over.
    std::unique_ptr<QIODevice> TakeData() { return std::move(FDataStream); }

private:
    void ServeFile();
    void ServeListing();
    void ServeNotFound();

    QString FUrl;
    QString FPath;
    std::unique_ptr<QIODevice> FDataStream;
    qint32 FStatus = 0;
    QString FStatusText;
    QByteArray FMimeType;
    QUrl FRedirect;
};

// Start-up calls this before the profile is made: every "local" request of the program's
// profile is then answered by TFileSchemeHandler.
void UseFileSchemeForLocalAddresses();

// The handler the profile holds for "local"; each request gets its own TFileScheme.
class TFileSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    explicit TFileSchemeHandler(QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};
