/*
 * Maps each stop reason to its log message and keeps a run's limits and its page comparison. Reset
 * sets the limits, and RecordKept counts kept records against them. BeginPage, Add and EndPage
 * compare each page's records, in order, with those of the last page that had any.
 */
#include "RunGuard.h"

using namespace Qt::StringLiterals;

QString RunStopText(TRunStop stop)
{
    switch (stop) {
    case TRunStop::Unchanged: return u"翻页后内容未变化，搜索结束！"_s;
    case TRunStop::MaxPages: return u"已达到设定的最大页数，搜索结束！"_s;
    case TRunStop::MaxRecords: return u"已达到设定的最大记录数，搜索结束！"_s;
    case TRunStop::Empty: return u"多次重试后仍未提取到记录，搜索结束！"_s;
    case TRunStop::NotSaved: return u"采集结果无法保存，采集结束！"_s;
    case TRunStop::RendererGone: return u"页面进程再次退出，采集结束！"_s;
    case TRunStop::MarkerMissing: return u"多次重试后仍未找到首记录起始标识，搜索结束！"_s;
    case TRunStop::None: break;
    }
    return QString();
}

void TRunGuard::Reset(int maxPages, int maxRecords, int emptyPasses)
{
    *this = TRunGuard();
    FMaxPages = qMax(0, maxPages);
    FMaxRecords = qMax(0, maxRecords);
    FEmptyPasses = qMax(0, emptyPasses);
}

bool TRunGuard::RecordKept()
{
    ++FKept;
    return RecordLimitReached();
}

void TRunGuard::BeginPage()
{
    FCurrent.clear();
    FSameSoFar = !FPrevious.isEmpty();
}

bool TRunGuard::Add(const QStringList &values)
{
    if (FSameSoFar)
        FSameSoFar = FCurrent.size() < FPrevious.size() && FPrevious.at(FCurrent.size()) == values;
    FCurrent.append(values);
    return FSameSoFar;
}

bool TRunGuard::EndPage()
{
    // A page counts as unchanged only when it matched record for record and has the same count as
    // the previous page, so a prefix of it does not count.
    const bool unchanged = FSameSoFar && !FCurrent.isEmpty() && FCurrent.size() == FPrevious.size();
    // An empty pass is no page: the next page is still compared with the last one that had records.
    if (!FCurrent.isEmpty())
        FPrevious = std::exchange(FCurrent, {});
    FSameSoFar = false;
    return unchanged;
}
