/*
 * Tests the "local" scheme handler in two ways: directly, through LocalUrlToPath, DisplaySizeText,
 * EscapeForListing and TFileScheme's status, MIME type, body and redirect, and in a
 * TBrowserHarness browser, through the rendered folder listing and the limits on what a local page
 * may load. TFolder builds a temporary folder whose names test sorting, escaping and markup in
 * names. LocalUrl makes addresses, and Body drains the data a processed request produced. Each
 * TFileScheme is built with an address and must have ProcessRequest called before its status or
 * data is read.
 */
#include "BrowserHarness.h"
#include "QtPrinters.h"
#include "ceffilescheme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Because this returns void, a failed ASSERT ends only this helper, not the calling test. A short
// write goes unchecked.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The "local" address of a folder or file of this machine.
QString LocalUrl(const QString &path)
{
    return u"local:/"_s + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

// A request that produced no device yields a marker text, so a comparison fails visibly instead of
// dereferencing null.
QByteArray Body(TFileScheme &scheme)
{
    std::unique_ptr<QIODevice> data = scheme.TakeData();
    return data ? data->readAll() : QByteArray("<no data>");
}

// A small folder: two sub-folders and files whose names need care in a listing.
struct TFolder
{
    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir Dir;
    // The names mix upper and lower case to test a case-blind sort, and include a quote, HTML
    // markup and CJK characters to test escaping. The sizes 1536 and 1023 land on both sides of
    // the kB boundary.
    TFolder()
    {
        QDir(Dir.path()).mkdir(u"Beta"_s);
        QDir(Dir.path()).mkdir(u"alpha"_s);
        WriteFile(Dir.filePath(u"b.TXT"_s), QByteArray(1536, 'b'));
        WriteFile(Dir.filePath(u"A.txt"_s), QByteArray(1023, 'a'));
        WriteFile(Dir.filePath(u"q\"uote.zzqx"_s), "unknown type");
        WriteFile(Dir.filePath(u"doc.pdf"_s), "%PDF-1.4");
        WriteFile(Dir.filePath(u"<img src=x onerror=alert('{injected}')>.txt"_s), "x");
        WriteFile(Dir.filePath(u"名字 1.txt"_s), "named file");
    }
    // The trailing slash matches the form TFileScheme::Path and the listing report for a folder.
    QString Path() const { return Dir.path() + u'/'; }
};

} // namespace

// As the cases show, "+" decodes to a space and "%%" to "%". A missing slash after the first
// folder, a single slash after the colon, a missing "local:" prefix and a truncated or non-hex
// escape each give the empty path.
TEST(FileScheme, AddressToPath)
{
    struct
    {
        QString Url;
        QString Path;
    } const cases[] = {
        {u"local://home/u/a%20b.txt"_s, u"/home/u/a b.txt"_s},
        {u"local://home/u/a+b%%c"_s, u"/home/u/a b%c"_s},
        {u"local://c/"_s, u"/c/"_s},
        {u"local://tmp/%E5%90%8D%E5%AD%97"_s, u"/tmp/名字"_s},
        // Bytes that are not UTF-8 are read in the ANSI code page (GB18030).
        {u"local://tmp/%C3%FB%D7%D6"_s, u"/tmp/名字"_s},
        {u"local://c"_s, QString()},
        {u"local:/c/x"_s, QString()},
        {u"localc/x"_s, QString()},
        {u"local://c/bad%4"_s, QString()},
        {u"local://c/bad%zz"_s, QString()},
        // The engine's forms of a first folder: lower-cased, and ASCII-compatible.
        {u"local://TMP/a"_s, u"/tmp/a"_s},
        {u"local://xn--eqro3o/x"_s, u"/名字/x"_s},
    };
    // Each failure prints its address, since the cases share one loop.
    for (const auto &c : cases)
        EXPECT_EQ(LocalUrlToPath(c.Url), c.Path) << c.Url.toStdString();
}

TEST(FileScheme, SizesAndEscapes)
{
    struct
    {
        qint64 Size;
        QString Text;
    } const sizes[] = {
        {0, u"0 B"_s},
        {1023, u"1023 B"_s},
        {1024, u"1.0 kB"_s},
        {1536, u"1.5 kB"_s},
        {1280, u"1.3 kB"_s}, // a half rounds away from zero
        {qint64(3) << 20, u"3.0 MB"_s},
        {(qint64(1) << 30) * 5 / 2, u"2.5 GB"_s},
        {qint64(1) << 40, u"1.0 TB"_s},
        {qint64(1) << 50, u"1.0 PB"_s},
        {(qint64(1) << 60) - 1, u"1024.0 PB"_s},
        {qint64(1) << 60, u"big"_s},
    };
    for (const auto &c : sizes)
        EXPECT_EQ(DisplaySizeText(c.Size), c.Text) << c.Size;

    // Quote and backslash get a backslash, so the name can sit inside a JavaScript string.
    EXPECT_EQ(EscapeForListing(u"a\"b\\c"_s), u"a\\\"b\\\\c"_s);
    EXPECT_EQ(EscapeForListing(u"</script>名é\n"_s), u"\\u003C/script>\\u540D\\u00E9\\u000A"_s);
}

TEST(FileScheme, FolderListingFileTypesAndNotFound)
{
    TFolder folder;
    const QString root = LocalUrl(folder.Path());

    // The query string does not become part of the path, as the Path check shows.
    TFileScheme listing(root + u"?sort=1"_s);
    ASSERT_TRUE(listing.ProcessRequest());
    EXPECT_EQ(listing.Status(), 200);
    EXPECT_EQ(listing.MimeType(), "text/html");
    EXPECT_EQ(listing.Path(), folder.Path());
    // Latin-1 decoding is enough because EscapeForListing leaves only ASCII in the rows.
    const QString page = QString::fromLatin1(Body(listing));
    EXPECT_TRUE(page.startsWith(QString::fromLatin1(ListingPageTemplate())));
    EXPECT_TRUE(page.contains(u"<script>start(\""_s + folder.Path() + u"\");</script>\r\n"_s));
    // Folders first, then files, each by name without regard to case; "." is left out.
    QStringList names;
    // section takes the text between the first and second quote, so the escaped quote in
    // "q\"uote.zzqx" cuts that name to "q\". The full row is checked below.
    for (const QString &line : page.split(u"\r\n"_s))
        if (line.startsWith(u"<script>addRow(\""_s))
            names.append(line.section(u'"', 1, 1, QString::SectionSkipEmpty));
    // ".." leads. '<' sorts the markup name before the letters, and the CJK name sorts last.
    EXPECT_EQ(names, (QStringList{u".."_s, u"alpha"_s, u"Beta"_s, u"\\u003Cimg src=x onerror=alert('{injected}')>.txt"_s,
                                  u"A.txt"_s, u"b.TXT"_s, u"doc.pdf"_s, u"q\\"_s, u"\\u540D\\u5B57 1.txt"_s}));
    // "unknown type" is 12 bytes, and the 0 marks a file.
    EXPECT_TRUE(page.contains(u"<script>addRow(\"q\\\"uote.zzqx\",\"q\\\"uote.zzqx\",0,\"12 B\",\""_s));
    EXPECT_TRUE(page.contains(u"<script>addRow(\"b.TXT\",\"b.TXT\",0,\"1.5 kB\",\""_s));
    EXPECT_TRUE(page.contains(u"<script>addRow(\"A.txt\",\"A.txt\",0,\"1023 B\",\""_s));
    // A folder has flag 1 and is shown as "0 B".
    EXPECT_TRUE(page.contains(u"<script>addRow(\"alpha\",\"alpha\",1,\"0 B\",\""_s));

    // The type follows the extension, and an unknown one falls back to application/octet-stream.
    struct
    {
        QString Name;
        QByteArray Type;
    } const files[] = {
        {u"A.txt"_s, "text/plain"},
        {u"doc.pdf"_s, "application/pdf"},
        {u"q\"uote.zzqx"_s, "application/octet-stream"},
    };
    for (const auto &f : files) {
        // A malformed escape in the query does not stop the file being served.
        TFileScheme file(LocalUrl(folder.Path() + f.Name) + u"?x=%"_s);
        ASSERT_TRUE(file.ProcessRequest());
        EXPECT_EQ(file.Status(), 200);
        EXPECT_EQ(file.MimeType(), f.Type) << f.Name.toStdString();
        QFile original(folder.Path() + f.Name);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // The body must equal the file byte for byte.
        EXPECT_EQ(Body(file), original.readAll());
    }

    // ProcessRequest still succeeds for a missing file; the failure is reported through the status
    // and page.
    TFileScheme missing(LocalUrl(folder.Path() + u"<b>missing"_s));
    ASSERT_TRUE(missing.ProcessRequest());
    EXPECT_EQ(missing.Status(), 404);
    EXPECT_EQ(missing.StatusText(), u"Not found"_s);
    EXPECT_EQ(missing.MimeType(), "text/html");
    const QString notFound = QString::fromUtf8(Body(missing));
    EXPECT_TRUE(notFound.contains(u"charset=utf-8"_s));
    // The requested name is HTML-escaped on the 404 page, so "<b>" shows as text.
    EXPECT_TRUE(notFound.contains(u"<h1>"_s + folder.Path() + u"&lt;b&gt;missing</h1><h2>not found</h2>"_s));

    // A folder named without its closing slash is sent to the address with it.
    TFileScheme bare(LocalUrl(folder.Dir.path()));
    // The redirect target is the folder address with its slash, which is the listing address.
    ASSERT_TRUE(bare.ProcessRequest());
    EXPECT_EQ(bare.Redirect().toString(), root);
}

// Runs the listing in a real browser: headings, rows, parent link, and whether a local image loads
// from a local page versus a web page.
TEST(FileScheme, BrowserShowsTheListingAndWebPagesCannotReachLocalFiles)
{
    TFolder folder;
    // A real picture, so that a successful load is told from a blocked one.
    WriteFile(folder.Dir.filePath(u"dot.png"_s),
              QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
    // Folder rows gain a trailing "/" in their link text.
    TBrowserHarness h;
    ASSERT_TRUE(h.LoadAndWait(QUrl(LocalUrl(folder.Path()))));
    EXPECT_EQ(h.Eval(u"document.getElementById('heading').textContent"_s).toString(),
              u"Index of "_s + folder.Path());
    const QString rows = h.Eval(u"Array.from(document.querySelectorAll('#tbody a')).map(a => a.textContent).join('|')"_s)
                             .toString();
    EXPECT_EQ(rows, u"alpha/|Beta/|<img src=x onerror=alert('{injected}')>.txt|A.txt|b.TXT|doc.pdf|dot.png|q\"uote.zzqx|名字 1.txt"_s);
    EXPECT_TRUE(h.Eval(u"document.body.textContent.includes('[Parent directory]')"_s).toBool());
    // No img element means the markup in a file name was inserted as text, not parsed.
    EXPECT_EQ(h.Eval(u"document.querySelectorAll('img').length"_s).toInt(), 0);
    EXPECT_EQ(h.CountAlerts(u"{injected}"_s), 0);

    // A link of the listing leads to the file, whatever its name.
    const QString link = h.Eval(u"document.querySelectorAll('#tbody a')[8].href"_s).toString();
    // Index 8 is the ninth row, "名字 1.txt", whose space and CJK characters must survive
    // percent-encoding.
    ASSERT_TRUE(h.LoadAndWait(QUrl(link)));
    EXPECT_EQ(h.Eval(u"document.body.textContent"_s).toString(), u"named file"_s);

    // A local page may show a local picture; a page from the web may not.
    const QString probe = u"<html><body><img id=i src=\""_s + LocalUrl(folder.Path() + u"dot.png"_s)
                          + u"\" onload=\"document.title='loaded'\" onerror=\"document.title='blocked'\"></body></html>"_s;
    WriteFile(folder.Dir.filePath(u"probe.html"_s), probe.toUtf8());
    // The probe waits for a title from onload or onerror, since either event sets one.
    ASSERT_TRUE(h.LoadAndWait(QUrl(LocalUrl(folder.Path() + u"probe.html"_s))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.Eval(u"document.title"_s).toString() != QString(); }, 8000));
    EXPECT_EQ(h.Eval(u"document.title"_s).toString(), u"loaded"_s);

    // The same markup served over HTTP gives the web origin, from which the local image must fail.
    ASSERT_TRUE(h.Open(u"/probe.html"_s, probe.toUtf8()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.Eval(u"document.title"_s).toString() != QString(); }, 8000));
    EXPECT_EQ(h.Eval(u"document.title"_s).toString(), u"blocked"_s);
}

// Loads a saved page from pub/ and tries synchronous reads of other files; read returns "nothing"
// when the request throws.
TEST(FileScheme, ALocalPageReadsOnlyWhatLiesInItsOwnFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"pub/sub"_s));
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"priv"_s));
    WriteFile(dir.filePath(u"priv/secret.txt"_s), "SECRET");
    WriteFile(dir.filePath(u"pub/own.txt"_s), "OWN");
    WriteFile(dir.filePath(u"pub/sub/deeper.txt"_s), "DEEPER");
    // A saved page that would send away what it can read.
    WriteFile(dir.filePath(u"pub/page.html"_s), R"html(<html><body><script>
function read(address) {
  try { var r = new XMLHttpRequest(); r.open('GET', address, false); r.send(); return r.responseText; }
  catch (e) { return 'nothing'; }
}
</script></body></html>)html");
    TBrowserHarness h;
    ASSERT_TRUE(h.LoadAndWait(QUrl(LocalUrl(dir.filePath(u"pub/page.html"_s)))));

    struct
    {
        QString Address;
        QString Read;
    } const reads[] = {
        {u"own.txt"_s, u"OWN"_s},
        {u"sub/deeper.txt"_s, u"DEEPER"_s},
        {u"../priv/secret.txt"_s, u"nothing"_s},
        {u"..%2Fpriv%2Fsecret.txt"_s, u"nothing"_s},
        {LocalUrl(dir.filePath(u"priv/secret.txt"_s)), u"nothing"_s},
        {u"file://"_s + dir.filePath(u"priv/secret.txt"_s), u"nothing"_s},
        {u"file://"_s + dir.filePath(u"pub/own.txt"_s), u"nothing"_s},
    };
    // Each failure prints the address that was tried.
    for (const auto &r : reads)
        EXPECT_EQ(h.Eval(u"read('"_s + r.Address + u"')"_s).toString(), r.Read) << r.Address.toStdString();

    // Nor through a frame of its own origin.
    ASSERT_TRUE(h.RunAndSettle(u"var f = document.createElement('iframe'); f.src = '../priv/secret.txt';"
                               u"f.onload = function () { try { window.framed = f.contentDocument.body.textContent; }"
                               u" catch (e) { window.framed = 'nothing'; } }; document.body.appendChild(f);"_s));
    // onload sets window.framed to a string whether reading the frame succeeded or threw, so
    // waiting for the type is enough.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.Eval(u"typeof window.framed"_s).toString() == u"string"_s; }, 8000));
    // Any content passes except the secret, since the frame may show some other document.
    EXPECT_NE(h.Eval(u"window.framed"_s).toString(), u"SECRET"_s);

    // The main frame stays in the folder too; a listing's links go anywhere local.
    const qsizetype before = h.LoadEnds.size();
    // The main frame's navigation is counted through LoadEnds, so the wait below sees that a load
    // finished before the text is checked.
    ASSERT_TRUE(h.RunAndSettle(u"location.href = '../priv/secret.txt';"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.LoadEnds.size() > before; }, TBrowserHarness::LoadTimeoutMs));
    EXPECT_FALSE(h.Eval(u"document.documentElement.textContent"_s).toString().contains(u"SECRET"_s));
    // A folder listing is the exception: its parent link may leave the page's own folder.
    ASSERT_TRUE(h.LoadAndWait(QUrl(LocalUrl(dir.filePath(u"pub/"_s)))));
    ASSERT_TRUE(h.RunAndSettle(u"document.getElementById('parentDirLink').click();"_s));
    const QString parent = QUrl(LocalUrl(dir.path() + u'/')).toString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.Browser->MainFrame().GetUrl() == parent; }, TBrowserHarness::LoadTimeoutMs));
}

// Checks that a file directly under the root is still found after the engine rewrites the
// address's first component.
TEST(FileScheme, TheFirstFolderSurvivesTheEnginesHostRules)
{
    // The engine lower-cases an address's first component and writes a non-ASCII one in
    // its ASCII form; folders right under the root show whether the way back is found.
    QTemporaryDir upper(u"/GarnerCase-XXXXXX"_s);
    // Creating folders under the root needs rights the machine may lack, so the test is skipped
    // rather than failed.
    if (!upper.isValid())
        GTEST_SKIP() << "no folder can be made under the root here";
    QTemporaryDir named(u"/名字-XXXXXX"_s);
    // Once the first folder could be made, the root is writable, so failing to make this one is a
    // real failure.
    ASSERT_TRUE(named.isValid());
    TBrowserHarness h;
    for (const QTemporaryDir *dir : {&upper, &named}) {
        SCOPED_TRACE(dir->path().toStdString());
        WriteFile(dir->filePath(u"a.txt"_s), "reached");
        // The path starts with "/", so the folder name sits in the host position, where the engine
        // rewrites it.
        ASSERT_TRUE(h.LoadAndWait(QUrl(u"local:/"_s + dir->path() + u"/a.txt"_s)));
        // The main frame's address must differ from the one requested, which proves the engine
        // changed it and the lookup had to map it back.
        EXPECT_NE(h.Browser->MainFrame().GetUrl(), u"local:/"_s + dir->path() + u"/a.txt"_s) << "the engine changed it";
        EXPECT_EQ(h.Eval(u"document.body.textContent"_s).toString(), u"reached"_s);
    }
}
