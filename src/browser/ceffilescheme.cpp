#include "ceffilescheme.h"

#include "BrowserEnvironment.h"
#include "DelphiFormat.h"
#include "TextCodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QWebEngineUrlRequestJob>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// "+" is a blank, "%%" a "%", "%XX" the byte XX. False for a "%" without two hex digits.
bool DecodeEscapes(QStringView text, QByteArray &bytes)
{
    bytes.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'+') {
            bytes += ' ';
        } else if (c != u'%') {
            bytes += text.mid(i, 1).toUtf8();
        } else if (i + 1 < text.size() && text[i + 1] == u'%') {
            bytes += '%';
            ++i;
        } else {
            if (i + 2 >= text.size())
                return false;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            bytes += char(high * 16 + low);
            i += 2;
        }
    }
    return true;
}

// The browser escapes what the user types as UTF-8, so that is tried first; bytes that are
// not UTF-8 are read in the ANSI code page, as addresses of the old program were.
QString BytesToPath(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return FromAnsi(bytes);
}

// The engine reads an address's first component as a host name: it lower-cases it and
// writes a non-ASCII one in its ASCII-compatible form ("xn--..."). Both are undone here:
// the name is decoded, and outside Windows, where that component is a drive letter, it is
// matched against the root's entries, exactly first, else the one entry that differs from
// it in letter case only.
QString FirstFolderName(const QString &host)
{
    QString name = host;
    if (host.startsWith(u"xn--"_s, Qt::CaseInsensitive) || host.contains(u".xn--"_s, Qt::CaseInsensitive))
        name = QUrl::fromAce(host.toLatin1(), QUrl::IgnoreIDNWhitelist);
#ifdef Q_OS_WIN
    return name;
#else
    if (name.isEmpty() || QFileInfo::exists(u'/' + name))
        return name;
    QString found;
    const QStringList entries = QDir(u"/"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!found.isEmpty())
            return name; // two candidates: none of them is the one meant
        found = entry;
    }
    return found.isEmpty() ? name : found;
#endif
}

QString LocalSeparator()
{
#ifdef Q_OS_WIN
    return u"\\"_s;
#else
    return u"/"_s;
#endif
}

QString ListingScriptLine(const QString &call)
{
    return u"<script>"_s + call + u";</script>\r\n"_s;
}

} // namespace

QString DisplaySizeText(qint64 size)
{
    if (size < 1024)
        return QString::number(size) + u" B"_s;
    static const struct
    {
        int Shift;
        QStringView Unit;
    } Units[] = {{50, u"PB"}, {40, u"TB"}, {30, u"GB"}, {20, u"MB"}, {10, u"kB"}};
    if (size >= (qint64(1) << 60))
        return u"big"_s;
    for (const auto &unit : Units) {
        const qint64 threshold = qint64(1) << unit.Shift;
        if (size >= threshold) {
            // Format's %0.1f rounds a half away from zero, as the listing always did.
            const double tenths = std::round(double(size) / double(threshold) * 10.0);
            return QString::number(tenths / 10.0, 'f', 1) + u' ' + unit.Unit.toString();
        }
    }
    return QString(); // not reached: size >= 1024 meets the kB threshold
}

QString TFileInfo::DisplaySize() const
{
    return DisplaySizeText(size);
}

QString TFileInfo::DisplayDate() const
{
    // The system's short date and long time format.
    return FormatDateTime(u"ddddd tt"_s, date.toLocalTime());
}

QString TFileInfo::Display() const
{
    const QString escaped = EscapeForListing(name);
    return ListingScriptLine(u"addRow(\""_s + escaped + u"\",\""_s + escaped + u"\","_s
                             + (IsDirectory() ? u"1"_s : u"0"_s) + u",\""_s
                             + EscapeForListing(DisplaySize()) + u"\",\""_s
                             + EscapeForListing(DisplayDate()) + u"\")"_s);
}

QString EscapeForListing(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += u'\\';
            out += c;
        } else if (u < 0x20 || u >= 0x80 || u == u'<') {
            out += u"\\u"_s + QStringLiteral("%1").arg(uint(u), 4, 16, QChar(u'0')).toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

QString LocalUrlToPath(QStringView url)
{
    const qsizetype colon = url.indexOf(u':');
    if (colon < 0)
        return QString();
    QStringView rest = url.mid(colon + 1);
    if (!rest.startsWith(u"//"))
        return QString();
    rest = rest.mid(2);
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0)
        return QString();
    QString tail = rest.mid(slash + 1).toString();
#ifdef Q_OS_WIN
    tail.replace(u'/', u'\\');
#endif
    QByteArray driveBytes;
    QByteArray tailBytes;
    if (!DecodeEscapes(rest.left(slash), driveBytes) || !DecodeEscapes(tail, tailBytes))
        return QString();
    const QString drive = FirstFolderName(BytesToPath(driveBytes));
#ifdef Q_OS_WIN
    return drive + u":\\"_s + BytesToPath(tailBytes);
#else
    return u'/' + drive + u'/' + BytesToPath(tailBytes);
#endif
}

TFileScheme::TFileScheme(const QString &url)
    : FUrl(url)
{
}

TFileScheme::~TFileScheme() = default;

bool TFileScheme::ProcessRequest()
{
    // The query goes before the escapes are decoded, so an escaped "?" in a name stays.
    const qsizetype query = FUrl.indexOf(u'?');
    FPath = LocalUrlToPath(query >= 0 ? QStringView(FUrl).left(query) : QStringView(FUrl));
    const QFileInfo info(FPath);
    if (!FPath.isEmpty() && info.isFile()) {
        ServeFile();
        if (!FDataStream)
            return false;
    } else if (!FPath.isEmpty() && info.isDir()) {
        if (!FUrl.left(query >= 0 ? query : FUrl.size()).endsWith(u'/')) {
            QUrl target(FUrl);
            target.setPath(target.path() + u'/');
            FRedirect = target;
        }
        ServeListing();
    } else {
        ServeNotFound();
    }
    FDataStream->seek(0);
    return true;
}

void TFileScheme::ServeFile()
{
    FStatus = 200;
    FStatusText = u"OK"_s;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(FPath, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault())
        FMimeType = type.name().toUtf8();
    else if (QFileInfo(FPath).suffix().toLower() == u"pdf")
        FMimeType = "application/pdf";
    if (FMimeType.isEmpty())
        FMimeType = "application/octet-stream";
    auto file = std::make_unique<QFile>(FPath);
    if (file->open(QIODevice::ReadOnly))
        FDataStream = std::move(file);
}

void TFileScheme::ServeListing()
{
    FStatus = 200;
    FStatusText = u"OK"_s;
    FMimeType = "text/html";
    if (!FPath.endsWith(LocalSeparator()))
        FPath += LocalSeparator();

    QByteArray page = ListingPageTemplate();
    page += ListingScriptLine(u"start(\""_s + EscapeForListing(FPath) + u"\")"_s).toLatin1();

    QList<TFileInfo> entries;
    const QFileInfoList found = QDir(FPath).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDot, QDir::NoSort);
    for (const QFileInfo &item : found) {
        TFileInfo entry;
        entry.name = item.fileName();
        entry.attr = item.isDir() ? TFileInfo::DirectoryAttribute : 0;
        entry.size = item.isDir() ? 0 : item.size();
        entry.date = item.lastModified();
        entries.append(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TFileInfo &a, const TFileInfo &b) {
        if (a.IsDirectory() != b.IsDirectory())
            return a.IsDirectory();
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    for (const TFileInfo &entry : entries)
        page += entry.Display().toLatin1(); // plain ASCII: everything else is escaped

    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(page);
    buffer->open(QIODevice::ReadOnly);
    FDataStream = std::move(buffer);
}

void TFileScheme::ServeNotFound()
{
    FStatus = 404;
    FStatusText = u"Not found"_s;
    FMimeType = "text/html";
    const QString page = u"<html><head><meta http-equiv=\"Content-Type\" "
                         u"content=\"text/html; charset=utf-8\"></head><body><h1>"_s
                         + FPath.toHtmlEscaped() + u"</h1><h2>not found</h2></body></html>"_s;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(page.toUtf8());
    buffer->open(QIODevice::ReadOnly);
    FDataStream = std::move(buffer);
}

TFileSchemeHandler::TFileSchemeHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

void TFileSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    TFileScheme scheme(job->requestUrl().toString(QUrl::FullyEncoded));
    if (!scheme.ProcessRequest()) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    if (!scheme.Redirect().isEmpty()) {
        job->redirect(scheme.Redirect());
        return;
    }
    // The engine of this Qt version takes no status line from a handler: a "not found"
    // page arrives with the page itself only.
    QIODevice *data = scheme.TakeData().release();
    data->setParent(job);
    job->reply(scheme.MimeType(), data);
}

void UseFileSchemeForLocalAddresses()
{
    SetLocalSchemeHandlerFactory([](QObject *parent) { return new TFileSchemeHandler(parent); });
}
