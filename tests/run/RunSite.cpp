/*
 * Supports the run-window tests in three ways: it turns a TTestRule into a stored rule record,
 * serves the fixture pages and a small login from a local HTTP site, and opens, starts and reads
 * back a run window. A test writes the rule under an id before opening the window for that id,
 * then waits on log text. That text is matched as a substring of the whole log, so earlier lines
 * count too. ColumnValues reads the result table itself, in the table's own row order, not the
 * grid's possibly sorted one.
 */
#include "RunSite.h"

#include "DataTable.h"
#include "PelMemoryDataSet.h"
#include "RuleStore.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Builds the stored comma text of the content-field list, one record per field, numbered from 1.
// Cut fields wrap their markers: Front <b class="t"> and Back </b> become {#start#}<b
// class="t">{#@#}{#end#}</b>{#@#}. A field with Element stores that text unchanged, with the
// element-selection style.
QString ContentFieldsText(const QList<TTestField> &fields)
{
    TPelMemoryDataSet list;
    list.Fields()->SetFieldList(u"NO,NAME,TYPE,LYSTYLE,TCSTYLE,VALUE,GLVALUE,PRORESULT,FTREP,NOVISIBLE,GLVALUE_ID,ID"_s);
    int no = 0;
    for (const TTestField &field : fields) {
        list.Append();
        list.S(u"NO"_s, QString::number(++no));
        list.S(u"NAME"_s, field.Name);
        list.S(u"TYPE"_s, field.Type);
        list.S(u"LYSTYLE"_s, u"1-网页"_s);
        const bool element = !field.Element.isEmpty();
        list.S(u"TCSTYLE"_s, element ? u"4-元素选择"_s : u"1-前后字符截取"_s);
        list.S(u"VALUE"_s, element ? field.Element
                                   : u"{#start#}"_s + field.Front + u"{#@#}{#end#}"_s + field.Back + u"{#@#}"_s);
        // Every test field gets FTREP 0 and the web-page source style.
        list.S(u"FTREP"_s, u"0"_s);
        list.S(u"NOVISIBLE"_s, field.NoVisible);
        list.S(u"GLVALUE_ID"_s, field.GlValueId);
        list.S(u"ID"_s, field.Id);
    }
    return list.CommaText();
}

void WriteTestRule(const QString &id, const QString &name, const TTestRule &test)
{
    TRuleRecord rule;
    rule.UrlUrl = test.Url;
    rule.MainInfo1 = test.Hint;
    rule.KeyLogin = test.Login;
    rule.LoginUserNameBS = test.UserBS;
    rule.LoginUserName = test.User;
    rule.LoginPwdBS = test.PwdBS;
    rule.LoginPwd = test.Pwd;
    rule.LoginPostBS = test.LoginButtonBS;
    rule.KeyNeedKey = test.Search;
    rule.KeyKey = test.KeyWord;
    rule.KeyBs = test.KeyBS;
    rule.KeyButton = test.KeyButton;
    rule.Memo = ContentFieldsText(test.Fields);
    rule.MemoSource = test.MemoSource;
    rule.MemoElementBS = test.ElementBS;
    rule.MemoFirstRecBS = test.FirstRecBS;
    rule.MemoWaitTime = test.WaitTime;
    rule.PageNeedGoPage = test.Paging;
    rule.PageGoPageBS = test.NextPageBS;
    rule.MemoWaitFor = test.WaitFor;
    rule.MemoWaitForMax = test.WaitForMax;
    rule.MemoRecordSel = test.RecordSel;
    rule.MemoRecordSpan = test.RecordSpan;
    rule.PageOnlyNew = test.OnlyNew;
    rule.PageMaxPages = test.MaxPages;
    rule.PageMaxRecords = test.MaxRecords;
    // The store is loaded before the write, so the write is made against the rules already stored.
    TRuleStore store;
    store.Load();
    store.Write(id, name, rule);
}

TRunSite::TRunSite()
{
    const QDir pages(FixturePath(u"run"_s));
    for (const QString &page : pages.entryList({u"*.html"_s}, QDir::Files)) {
        QFile file(pages.filePath(page));
        if (file.open(QIODevice::ReadOnly))
            Server.Serve(u'/' + page, file.readAll());
    }
    // The login accepts only a POST whose body has user=reader and a pwd= field, whatever its
    // value. It then sets the session cookie and redirects to the members' page; any other request
    // gets a failure page.
    Server.Handle(u"/login"_s, [](const THttpRequest &request) {
        THttpReply reply;
        if (request.Method == "POST" && request.Body.contains("user=reader") && request.Body.contains("pwd=")) {
            reply.Status = "302 Found";
            reply.Headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray(SessionCookie) + "; Path=/"));
            reply.Headers.append(qMakePair(QByteArray("Location"), QByteArray("/members.html")));
        } else {
            reply.Body = "<html><body>登录失败</body></html>";
        }
        return reply;
    });
    // The members' page is read once here and copied into the handler, which serves it only to
    // requests that carry the cookie.
    const QByteArray members = [&] {
        QFile file(pages.filePath(u"members.html"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    Server.Handle(u"/members.html"_s, [members](const THttpRequest &request) {
        THttpReply reply;
        reply.Body = HasSessionCookie(request)
            ? members
            : QByteArray("<html><body>请先登录</body></html>");
        return reply;
    });
}

// Counts over every request the server recorded, comparing the whole path exactly.
int TRunSite::CountRequests(const QString &path) const
{
    int count = 0;
    for (const THttpRequest &request : Server.FullRequests())
        if (request.Path == path)
            ++count;
    return count;
}

bool TRunSite::HasSessionCookie(const THttpRequest &request)
{
    // A substring test on the cookie header, so the session cookie may come along with others.
    return request.Headers.value("cookie").contains(SessionCookie);
}

// The result of the exposure wait is dropped, so the window is returned even if it never reports
// being exposed.
std::unique_ptr<TRunnerFrm> OpenRunWindow(const QString &id, const QString &name)
{
    auto form = CreateForm<TRunnerFrm>();
    form->SetParam(id, name, true);
    form->show();
    (void)QTest::qWaitForWindowExposed(form.get());
    return form;
}

TTestRule LoginRule(const TRunSite &site, const QString &password)
{
    TTestRule rule;
    rule.Url = site.Url(QStringLiteral("login.html"));
    rule.Login = true;
    rule.UserBS = QStringLiteral("id=\"u\"");
    rule.User = QStringLiteral("reader");
    rule.PwdBS = QStringLiteral("id=\"p\"");
    rule.Pwd = password;
    rule.LoginButtonBS = QStringLiteral("id=\"loginbtn\"");
    return rule;
}

// Clicks Start without first checking that the button is enabled.
std::unique_ptr<TRunnerFrm> StartRun(const QString &id, const TTestRule &rule)
{
    WriteTestRule(id, QStringLiteral("测试规则"), rule);
    auto form = OpenRunWindow(id);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    return form;
}

int CountInLog(const TRunnerFrm &form, const QString &text)
{
    return int(LogText(form).count(text));
}

QString LogText(const TRunnerFrm &form)
{
    return form.mmLog->toPlainText();
}

bool WaitForLog(TRunnerFrm &form, const QString &text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return LogText(form).contains(text); }, timeoutMs);
}

QStringList ColumnValues(TRunnerFrm &form, const QString &column)
{
    QStringList values;
    TDataTable *table = form.cdsMemo;
    const int index = table->FindColumn(column);
    // An unknown column or an inactive table gives an empty list rather than an error.
    if (index < 0 || !table->Active())
        return values;
    for (int row = 0; row < table->RecordCount(); ++row)
        values.append(table->CellText(row, index));
    return values;
}
