/*
 * Gives each run end its JSON name and reads a run's log one line at a time into a TRunLogWatcher.
 * The watcher keeps the first end text it sees, counts the pages that gave records, the filtered
 * and the new records, notes how the login button went and collects the evidence file names. Lines
 * are matched whole after trimming, so Feed must be given them without their time stamps. Reset
 * clears everything for the next run.
 */
#include "RunLogWatcher.h"

#include "RunGuard.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString RunEndName(TRunEnd end)
{
    switch (end) {
    case TRunEnd::NoNextPage: return u"no-next-page"_s;
    case TRunEnd::SinglePage: return u"single-page"_s;
    case TRunEnd::AssociatedDone: return u"associated-done"_s;
    case TRunEnd::NoNew: return u"no-new"_s;
    case TRunEnd::Proxy: return u"proxy"_s;
    case TRunEnd::Timeout: return u"timeout"_s;
    case TRunEnd::Watchdog: return u"watchdog"_s;
    case TRunEnd::Stopped: return u"stopped"_s;
    case TRunEnd::Unchanged: return u"unchanged"_s;
    case TRunEnd::MaxPages: return u"max-pages"_s;
    case TRunEnd::MaxRecords: return u"max-records"_s;
    case TRunEnd::Empty: return u"empty"_s;
    case TRunEnd::MarkerMissing: return u"marker-missing"_s;
    case TRunEnd::LoadFailed: return u"load-failed"_s;
    case TRunEnd::LoadTimeout: return u"load-timeout"_s;
    case TRunEnd::SamePage: return u"same-page"_s;
    case TRunEnd::PageUnresponsive: return u"page-unresponsive"_s;
    case TRunEnd::NotSaved: return u"not-saved"_s;
    case TRunEnd::Locked: return u"locked"_s;
    case TRunEnd::Damaged: return u"damaged"_s;
    case TRunEnd::RendererGone: return u"renderer-gone"_s;
    // None and Error have no name of their own and fall through to "error".
    case TRunEnd::None:
    case TRunEnd::Error: break;
    }
    return u"error"_s;
}

bool IsPageFailure(TRunEnd end)
{
    // Proxy is grouped with the four load failures, so a refused proxy counts as a run that could
    // not get a page.
    return end == TRunEnd::LoadFailed || end == TRunEnd::LoadTimeout || end == TRunEnd::SamePage
        || end == TRunEnd::PageUnresponsive || end == TRunEnd::Proxy;
}

// Assigning a default-made watcher clears the end, every counter, both login flags and the
// evidence list in one step.
void TRunLogWatcher::Reset()
{
    *this = TRunLogWatcher();
}

void TRunLogWatcher::Feed(const QString &text)
{
    static const struct
    {
        QStringView Text;
        TRunEnd End;
    } Ends[] = {
        {u"未能找到下一页，搜索结束！Normal!", TRunEnd::NoNextPage},
        {u"搜索结束！(T)", TRunEnd::SinglePage},
        {u"超时搜索结束！TimeOut!", TRunEnd::Watchdog},
        {u"获取关联值已执行完成！", TRunEnd::AssociatedDone},
        {u"本页没有新记录，停止翻页！NoNew!", TRunEnd::NoNew},
        {u"代理服务器无法连接，采集结束！Proxy!", TRunEnd::Proxy},
        // Every end goes through the stop routine, which logs this after the text that
        // says why; alone it means the run was stopped.
        {u"已停止采集！", TRunEnd::Stopped},
    };
    // Lines that begin with the reason a page could not be had.
    static const struct
    {
        QStringView Start;
        TRunEnd End;
    } PageFailures[] = {
        {u"页面加载失败：", TRunEnd::LoadFailed},
        {u"页面 30 秒未加载完成", TRunEnd::LoadTimeout},
        {u"下一页地址与当前页相同", TRunEnd::SamePage},
        {u"页面脚本无响应", TRunEnd::PageUnresponsive},
    };
    // The worker's summary of one page pass: records taken (duplicates included) and dropped.
    static const QRegularExpression NewOnPage(u"^本页新记录\\[(\\d+)\\]条"_s);
    static const QRegularExpression PagePass(u"^本次共采集到\\[(\\d+)\\]条记录，共过滤\\[(\\d+)\\]条记录"_s);

    // The ends the run window adds for runs that nobody watches.
    static const struct
    {
        TRunStop Stop;
        TRunEnd End;
    } Stops[] = {
        {TRunStop::Unchanged, TRunEnd::Unchanged},
        {TRunStop::MaxPages, TRunEnd::MaxPages},
        {TRunStop::MaxRecords, TRunEnd::MaxRecords},
        {TRunStop::Empty, TRunEnd::Empty},
        {TRunStop::NotSaved, TRunEnd::NotSaved},
        {TRunStop::RendererGone, TRunEnd::RendererGone},
        {TRunStop::MarkerMissing, TRunEnd::MarkerMissing},
    };

    const QString line = text.trimmed();
    // Only the first end sticks: once FEnd is set, later end texts are ignored, including the stop
    // routine's closing line. Exact end texts are tried first, then the stop texts from
    // RunStopText, then the page-failure prefixes, and each later loop only runs while FEnd is
    // still None, so an earlier match wins.
    if (FEnd == TRunEnd::None) {
        for (const auto &end : Ends)
            if (line == end.Text) {
                FEnd = end.End;
                break;
            }
        // The stop texts are not kept in this table; they are asked of RunStopText.
        for (const auto &stop : Stops)
            if (FEnd == TRunEnd::None && line == RunStopText(stop.Stop))
                FEnd = stop.End;
        for (const auto &failure : PageFailures)
            if (FEnd == TRunEnd::None && line.startsWith(failure.Start)) {
                FEnd = failure.End;
                break;
            }
    }
    // Evidence lines are collected even after the end is known. The text after the prefix is kept
    // as the file name.
    static const QString EvidenceLine = u"已保存现场："_s;
    if (line.startsWith(EvidenceLine))
        FEvidence.append(line.mid(EvidenceLine.size()));
    // The two login lines are matched exactly and set separate flags, so both flags can be true if
    // both lines appear.
    if (line == u"成功点击登录按钮!"_s)
        FLoginClicked = true;
    else if (line == u"未成功点击登录按钮，请检查原因或手工登录!"_s)
        FLoginButtonMissing = true;
    // A line matching NewOnPage with 3 in its brackets adds 3 to FNew. Lines that do not match add
    // nothing.
    const QRegularExpressionMatch newOnPage = NewOnPage.match(line);
    if (newOnPage.hasMatch())
        FNew += newOnPage.captured(1).toInt();
    const QRegularExpressionMatch pass = PagePass.match(line);
    // A pass line with 12 in the first brackets and 4 in the second counts one page and adds 4 to
    // FFiltered. With 0 in the first brackets it still adds 4, but no page is counted, so Pages
    // counts only the passes that took records.
    if (pass.hasMatch()) {
        if (pass.captured(1).toInt() > 0)
            ++FPages;
        FFiltered += pass.captured(2).toInt();
    }
}
