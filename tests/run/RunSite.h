#pragma once

#include "HttpTestServer.h"
#include "RunnerUnit.h"

#include <QList>
#include <QString>
#include <memory>

// A content field of a test rule: cut between Front and Back, or, with Element (a "4-元素选择"
// value, ElementFieldValue), taken from the page's elements.
struct TTestField
{
    QString Id;
    QString Name;
    QString Front;
    QString Back;
    QString Type = QStringLiteral("1-文本");
    QString NoVisible = QStringLiteral("0");
    QString GlValueId = {};
    QString Element = {};
};

// A test rule as the editor would store it.
struct TTestRule
{
    QString Url;
    QString MemoSource = QStringLiteral("1-整个网页");
    QString ElementBS;
    QString FirstRecBS = QStringLiteral("<div class=\"rec\">");
    QString WaitTime = QStringLiteral("15");
    bool Paging = false;
    QString NextPageBS;
    QString MaxPages, MaxRecords;
    bool Login = false;
    QString UserBS, User, PwdBS, Pwd, LoginButtonBS;
    bool Search = false;
    QString KeyWord, KeyBS, KeyButton;
    QString Hint;
    QString WaitFor, WaitForMax;
    QString RecordSel;
    bool RecordSpan = false;
    bool OnlyNew = false;
    QList<TTestField> Fields{{QStringLiteral("1"), QStringLiteral("标题"), QStringLiteral("<b class=\"t\">"),
                              QStringLiteral("</b>")}};
};

// Writes the rule into the program folder's rule store.
void WriteTestRule(const QString &id, const QString &name, const TTestRule &rule);
// The content-field list of fields in its stored comma form.
QString ContentFieldsText(const QList<TTestField> &fields);

// The local test site: every page of tests/fixtures/run on 127.0.0.1, and a login that
// hands out a session cookie which the members' page asks for.
class TRunSite
{
public:
    static constexpr const char *SessionCookie = "sid=garner-session-7";

    TRunSite();
    THttpTestServer Server;
    QString Url(const QString &page) const { return Server.Url(u'/' + page).toString(); }
    int CountRequests(const QString &path) const;
    static bool HasSessionCookie(const THttpRequest &request);
};

// A run window for the rule, created, loaded and shown offscreen as the library opens it.
std::unique_ptr<TRunnerFrm> OpenRunWindow(const QString &id, const QString &name = QStringLiteral("测试规则"));
// A rule that logs in on the site's login page as "reader" with password.
TTestRule LoginRule(const TRunSite &site, const QString &password);
// Stores the rule, opens its run window and presses "开始".
std::unique_ptr<TRunnerFrm> StartRun(const QString &id, const TTestRule &rule);
int CountInLog(const TRunnerFrm &form, const QString &text);

// Bounded waits on what the window shows.
constexpr int RunTimeoutMs = 30000;
bool WaitForLog(TRunnerFrm &form, const QString &text, int timeoutMs = RunTimeoutMs);
QString LogText(const TRunnerFrm &form);
// The values of one result column, in the order shown.
QStringList ColumnValues(TRunnerFrm &form, const QString &column);
