/*
 * Runs a stored rule's self-test inside a run window. FetchFirstPage starts the window's own run
 * and drives a local event loop with a 50 ms poll. It keeps the first non-blank text the window
 * hands over, clicks "已登录" once the login delay has passed, and gives up when the run has stood
 * idle for SilentEndMs. SelfTestInWindow checks that text against the rule's marker, fields,
 * paging and record settings, and saves evidence when the test did not pass. TestRuleInWindow
 * wraps all this for the editor, and will not start a login rule that cannot log in by itself.
 */
#include "RuleSelfTestRun.h"

#include "CommaList.h"
#include "PelMemoryDataSet.h"
#include "RunnerUnit.h"
#include "TalPubFuncUnit.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// How long a run may stand still without having read its page before the test gives up:
// the run window has ended the run by one of its own ends.
constexpr int SilentEndMs = 3000;

// Copies the settings the self-test checks from the window's loaded fields, so the window must
// already have its rule through SetParam.
TSelfTestRule SelfTestRuleOf(const TRunnerFrm &form)
{
    TSelfTestRule rule;
    rule.Marker = form.FMEMO_FIRSTRECBS;
    rule.Fields = form.mdsMemo->CommaText();
    rule.Paging = form.FPAGE_NEEDGOPAGE;
    rule.NextPage = form.FPAGE_GOPAGEBS;
    rule.Keyword = form.edtKeyWord->text();
    rule.Records = form.FRecordElements;
    return rule;
}

// The last line of the run log, without its time stamp: what ended a run that gave no page.
QString LastLogLine(const TRunnerFrm &form)
{
    // Walks the lines from the last one up, skipping blank lines and the stop notice, so the stop
    // line itself is never the answer. The cut of 22 characters matches the stamp LogLineText
    // writes: "yy-MM-dd hh:mm:ss zzz" is 8+1+8+1+3 characters, plus the colon.
    const QStringList lines = form.mmLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        // After the stamp "yy-mm-dd hh:nn:ss zzz:".
        const QString text = lines.at(i).mid(22).trimmed();
        if (!text.isEmpty() && text != u"已停止采集！"_s)
            return text;
    }
    return QString();
}

} // namespace

// Checks run in order and the first reason that applies is answered. A login rule with an empty
// password and no button gets only the password reason. A rule without login always gets an empty
// string.
QString LoginNeedsPerson(const TRunnerFrm &form)
{
    if (!form.FIsKEY_LOGIN)
        return QString();
    if (form.FLoginPwdUnreadable)
        return u"its stored login password cannot be read (masked with other keys)"_s;
    if (TrimText(form.FKey_LoginPwd).isEmpty())
        return u"its login password is empty"_s;
    if (TrimText(form.FKey_LoginPostBS).isEmpty())
        return u"its login button is not set"_s;
    return QString();
}

TFirstPage FetchFirstPage(TRunnerFrm &form, const QString &address, double loginConfirmSeconds,
                          const std::function<bool()> &interrupted)
{
    TFirstPage page;
    // Without the main window's part the window neither reads nor writes the rule's results.
    form.FIsMainForm = false;
    form.show();
    if (!address.isEmpty()) {
        form.FURL = address;
        form.edAddress->setText(address);
    }
    // Keeps only the first non-blank text; later or blank hand-overs are swallowed. The handler
    // captures page by reference, so it is cleared right after the loop, while page still exists.
    form.OnHandOver = [&](const QString &text) {
        if (page.Got || TrimText(text).isEmpty())
            return true;
        page.Got = true;
        page.Text = text;
        page.Address = form.edAddress->text().trimmed();
        return true;
    };

    QElapsedTimer clock;
    clock.start();
    // -1 means "not yet set" for both clocks.
    qint64 confirmAt = -1;
    qint64 idleSince = -1;
    bool confirmed = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        if (page.Got || interrupted()) {
            loop.quit();
            return;
        }
        // Applies to login rules only, after the login button has been clicked. The confirm time
        // is fixed on the first such tick: with loginConfirmSeconds 5 and the click noticed at
        // 1200 ms, "已登录" is clicked once, at the first tick at or after 6200 ms.
        if (form.FIsKEY_LOGIN && !confirmed && form.FHadClickLoginPostBtn) {
            if (form.mmLog->toPlainText().contains(u"未成功点击登录按钮"_s)) {
                page.Problem = u"the login button was not found on the page"_s;
                page.NeedsPerson = true;
                loop.quit();
                return;
            }
            if (confirmAt < 0)
                confirmAt = now + qint64(loginConfirmSeconds * 1000);
            if (now >= confirmAt) {
                confirmed = true;
                form.SpeedButton4->click();
            }
        }
        // Any tick with the run active resets the idle clock, so only 3000 ms without a break ends
        // the test. A run that never starts ends 3000 ms after the first tick.
        if (form.FStartDoing) {
            idleSince = -1;
            return;
        }
        if (idleSince < 0)
            idleSince = now;
        if (now - idleSince >= SilentEndMs) {
            page.Problem = u"the run ended before the page was read: "_s + LastLogLine(form);
            loop.quit();
        }
    });
    poll.start(50);
    form.btnStart->click();
    // Blocks here, with other events still handled, until a tick quits the loop.
    loop.exec();
    form.OnHandOver = nullptr;
    // A page read in the middle of a run leaves the run going, so it is stopped here.
    if (form.FStartDoing)
        form.StopRun();
    return page;
}

TSelfTestRun SelfTestInWindow(TRunnerFrm &form, const QString &address, double loginConfirmSeconds,
                              const std::function<bool()> &interrupted)
{
    TSelfTestRun run;
    run.Page = FetchFirstPage(form, address, loginConfirmSeconds, interrupted);
    if (run.Page.Got)
        run.Report = SelfTestPage(run.Page.Text, SelfTestRuleOf(form), run.Page.Address);
    // Evidence is saved when no page came or the report failed, but not when the login needs a
    // person.
    if (!run.Page.NeedsPerson && (!run.Page.Got || !run.Report.Passed()))
        run.Evidence = form.SaveEvidence(u"selftest"_s);
    return run;
}

void TestRuleInWindow(QWidget *owner, const QString &ruleId, const QString &ruleName)
{
    Q_UNUSED(owner);
    // The run window is closed and destroyed before the message box is shown.
    std::unique_ptr<TRunnerFrm> form = CreateForm<TRunnerFrm>();
    form->SetParam(ruleId, ruleName, true);
    QString text;
    if (const QString why = LoginNeedsPerson(*form); !why.isEmpty()) {
        text = u"规则需要登录，但没有填写密码或登录按钮，无法自动登录，请在运行窗口中手工登录。"_s;
    } else {
        // Keeps the rule's own address, uses a five-second login confirm and never interrupts, so
        // the test ends only by a page, a login problem or the idle end.
        const TSelfTestRun run = SelfTestInWindow(*form, QString(), 5, [] { return false; });
        text = run.Page.Got ? SelfTestText(run.Report) : u"未能取到页面："_s + run.Page.Problem;
        if (!run.Evidence.isEmpty())
            text += u"\n已保存现场："_s + run.Evidence.join(u"，"_s);
    }
    form->close();
    form.reset();
    TPub::MsgBox(text);
}
