/*
 * Serves the small site the run tests collect from and builds the list rules that read it.
 * ServeRunSite puts on the given server one list page per entry of pages, a detail page per code,
 * and fixed login, members and stall pages. ListRule returns rule JSON whose record marker and
 * field cuts match the markup ServeRunSite writes, so the two must change together. Cut builds the
 * start and end pattern each field uses.
 */
#include "RunSite.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

QJsonObject Cut(const QString &name, const QString &front, const QString &back)
{
    // For example Cut("NAME", "<b>", "</b>") wraps the text inside <b>, so "<b>Name of A1</b>"
    // yields Name of A1.
    const QString cut = u"{#start#}"_s + front + u"{#@#}{#end#}"_s + back + u"{#@#}"_s;
    return {{u"NAME"_s, name}, {u"VALUE"_s, cut}};
}

} // namespace

void ServeRunSite(THttpTestServer &server, const QList<QStringList> &pages)
{
    for (qsizetype n = 0; n < pages.size(); ++n) {
        QString html = u"<html><head><meta charset=\"utf-8\"></head><body><h1>Page %1</h1><ul>\n"_s.arg(n + 1);
        for (const QString &code : pages.at(n)) {
            html += u"<li class=\"rec\"><b>Name of %1</b> <i>%1</i> <a href=\"/d/%1.html\">more</a></li>\n"_s.arg(code);
            server.Serve(u"/d/%1.html"_s.arg(code),
                         u"<html><body><div class=\"detail\"><p class=\"desc\">About %1</p></div></body></html>"_s.arg(code).toUtf8());
        }
        html += u"</ul>"_s;
        // The last page gets no next link: with three entries list1 links to list2 and list2 to
        // list3, and list3 links nowhere, which is where a paged run ends with no-next-page.
        if (n + 1 < pages.size())
            html += u"<a href=\"/list%1.html\">下一页</a>"_s.arg(n + 2);
        server.Serve(u"/list%1.html"_s.arg(n + 1), (html + u"</body></html>"_s).toUtf8());
    }
    // The form cannot submit and the button is a plain button, so only its click navigates; the
    // address it builds carries the user name and only the length of the password.
    server.Serve(u"/login.html"_s,
                 "<html><body><form onsubmit=\"return false\">"
                 "<input name=\"user\"> <input name=\"pass\" type=\"password\">"
                 "<button id=\"go\" type=\"button\" onclick=\"location.href='/members.html?u='"
                 " + encodeURIComponent(document.getElementsByName('user')[0].value)"
                 " + '&p=' + document.getElementsByName('pass')[0].value.length\">Log in</button>"
                 "</form></body></html>");
    server.Serve(u"/members.html"_s,
                 "<html><body><ul><li class=\"rec\"><b>Member list</b> <i>M1</i></li></ul></body></html>");
    server.Serve(u"/stall.html"_s, "<html><body><p>No search box here.</p></body></html>");
}

QJsonObject ListRule(const QString &name, const QString &address, bool paged, bool filterCode)
{
    QJsonObject code = Cut(u"CODE"_s, u"<i>"_s, u"</i>"_s);
    if (filterCode)
        code.insert(u"FTREP"_s, u"1"_s);
    QJsonObject rule{
        {u"ANAME"_s, name},
        {u"URL"_s, QJsonObject{{u"URL_URL"_s, address}}},
        {u"MEMO"_s, QJsonArray{Cut(u"NAME"_s, u"<b>"_s, u"</b>"_s), code}},
        {u"MEMO2"_s, QJsonObject{{u"MEMO_SOURCE"_s, u"1-网页"_s},
                                 {u"MEMO_FIRSTRECBS"_s, u"<li class=\"rec\">"_s},
                                 {u"MEMO_WAINTTIME"_s, u"1"_s}}},
    };
    if (paged)
        rule.insert(u"PAGE"_s, QJsonObject{{u"PAGE_NEEDGOPAGE"_s, u"1"_s}, {u"PAGE_GOPAGEBS"_s, u"下一页"_s}});
    return rule;
}
