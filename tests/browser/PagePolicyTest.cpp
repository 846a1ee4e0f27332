/*
 * Checks three page rules as tables of cases: whether a dialog's origin counts as the main frame's
 * site, which addresses a popup may open, and which local: requests a page may make. Each row goes
 * through the rule and is compared with its expected answer, with the inputs printed when it
 * differs. The local-request table works on a real temporary folder holding a symbolic link, so a
 * link leading out of a page's folder is tried against the file system and not only as text.
 */
#include "LocalRequestGuard.h"
#include "PagePolicy.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PagePolicy, DialogOriginAgainstTheMainFrame)
{
    struct
    {
        QString Origin;
        QString Main;
        // Expected answer; the rows show that host case is ignored and that a scheme's default
        // port (443 for https, 80 for http) equals no port.
        bool Same;
    } const cases[] = {
        {u"http://127.0.0.1:8080/"_s, u"http://127.0.0.1:8080/list.html?p=2"_s, true},
        {u"https://Example.com/"_s, u"https://example.com:443/a"_s, true},
        {u"http://example.com/"_s, u"http://example.com:80/"_s, true},
        {u"local://home/"_s, u"local://home/u/page.html"_s, true},
        // another port, host or scheme is another site
        {u"http://127.0.0.1:8081/"_s, u"http://127.0.0.1:8080/"_s, false},
        {u"http://ads.example.com/"_s, u"http://example.com/"_s, false},
        {u"https://example.com/"_s, u"http://example.com/"_s, false},
        // a sandboxed or "data:" frame has no origin; about:blank stands for none
        {QString(), u"http://example.com/"_s, false},
        {u"http://example.com/"_s, u"about:blank"_s, false},
        {QString(), u"about:blank"_s, true},
        {QString(), u"data:text/html,x"_s, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSameOriginAsMainFrame(QUrl(c.Origin), QUrl(c.Main)), c.Same)
            << c.Origin.toStdString() << " in " << c.Main.toStdString();
}

TEST(PagePolicy, PopupAddresses)
{
    struct
    {
        QString Target;
        // Expected answer: http and https in any letter case and plain about:blank pass;
        // about:blank with a fragment, other about: pages, data:, javascript:, file:, local:, ftp
        // and an empty address are refused.
        bool Allowed;
    } const cases[] = {
        {u"http://127.0.0.1/x.html"_s, true},
        {u"HTTPS://example.com/"_s, true},
        {u"about:blank"_s, true},
        {u"about:blank#blocked"_s, false},
        {u"about:config"_s, false},
        {u"data:text/html,<script>alert(1)</script>"_s, false},
        {u"javascript:alert(1)"_s, false},
        {u"file:///etc/passwd"_s, false},
        {u"local://home/u/.ssh/id_rsa"_s, false},
        {u"ftp://example.com/"_s, false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPopupAddressAllowed(QUrl(c.Target)), c.Allowed) << c.Target.toStdString();
}

TEST(PagePolicy, LocalRequestsStayInTheFolderOfThePageThatMakesThem)
{
    // The folder and everything made in it are removed when dir goes out of scope at the end of
    // the test.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"pub/sub"_s));
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"priv"_s));
    // Only creates the empty file; the unnamed QFile closes it at the end of the statement.
    QFile(dir.filePath(u"priv/key"_s)).open(QIODevice::WriteOnly);
    // The folder "pub/sub" reached by a link from outside it.
    ASSERT_TRUE(QFile::link(dir.filePath(u"priv"_s), dir.filePath(u"pub/sub/link"_s)));
    const QString root = u"local:/"_s + QString::fromLatin1(QUrl::toPercentEncoding(dir.path(), "/"));
    const QUrl page(root + u"/pub/page.html"_s);
    // A folder address used as first party, standing for a directory listing page.
    const QUrl listing(root + u"/pub/"_s);
    struct
    {
        const char *What;
        QString Target;
        QUrl FirstParty;
        // The rows show that UsersOwn lifts the folder limit only together with MainFrame ("typed"
        // against "user's own, not the main frame").
        bool UsersOwn;
        // A main-frame navigation may leave the folder when it starts from a listing ("listing
        // link out") but not from a page ("main frame out").
        bool MainFrame;
        // Expected answer: text after '?' is not taken as path ("query"), escaped slashes are
        // refused ("escaped dots"), and non-local targets are not limited by this rule ("not
        // local").
        bool Allowed;
    } const cases[] = {
        {"typed", root + u"/priv/key"_s, QUrl(root + u"/priv/key"_s), true, true, true},
        {"typed file", u"file:///etc/hostname"_s, QUrl(u"file:///etc/hostname"_s), true, true, true},
        {"own folder", root + u"/pub/pic.png"_s, page, false, false, true},
        {"below", root + u"/pub/sub/a.css"_s, page, false, false, true},
        {"query", root + u"/pub/data.txt?x=../../priv/key"_s, page, false, false, true},
        {"link in own folder", root + u"/pub/sub/"_s, page, false, true, true},
        {"sibling", root + u"/priv/key"_s, page, false, false, false},
        {"main frame out", root + u"/priv/key"_s, page, false, true, false},
        {"escaped dots", root + u"/pub/..%2Fpriv%2Fkey"_s, page, false, false, false},
        {"through a link", root + u"/pub/sub/link/key"_s, page, false, false, false},
        {"a page's file: request", u"file://"_s + dir.filePath(u"pub/pic.png"_s), page, false, false, false},
        {"user's own, not the main frame", root + u"/priv/key"_s, page, true, false, false},
        {"from the web", root + u"/pub/pic.png"_s, QUrl(u"http://example.com/"_s), false, false, false},
        {"listing link out", root + u"/priv/"_s, listing, false, true, true},
        {"listing request out", root + u"/priv/key"_s, listing, false, false, false},
        {"listing request in", root + u"/pub/sub/a.css"_s, listing, false, false, true},
        {"not local", u"http://example.com/x.png"_s, page, false, false, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsLocalRequestAllowed(QUrl(c.Target), c.FirstParty, c.UsersOwn, c.MainFrame), c.Allowed) << c.What;
}
