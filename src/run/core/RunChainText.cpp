/*
 * Text helpers for the run window's chain. A single table maps markers to their texts in both
 * directions. Other helpers build a frame's source block and replace it in place, read the waiting
 * time from its box text, and cut a page source down to one element.
 */
#include "RunChainText.h"

#include "ScriptValue.h"
#include "TextMatch.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

struct TMarkerText
{
    TRunMarker Marker;
    QStringView Text;
};

// The row order is the order of testing: a message holding two markers gets the one in the earlier
// row.
constexpr TMarkerText MarkerTexts[] = {
    {TRunMarker::HadGoNext, u"{hadGoNext}"},
    {TRunMarker::NoneGoNext, u"{NoneGoNext}"},
    {TRunMarker::ClickLoginPostBtn, u"{ClickLoginPostBtn}"},
    {TRunMarker::NoneClickLoginPostBtn, u"{NoneClickLoginPostBtn}"},
    {TRunMarker::GetElememntSource, u"{GetElememntSource}"},
    {TRunMarker::NoneGetElememntSource, u"{NoneGetElememntSource}"},
    {TRunMarker::GetElememntSourceCall, u"{GetElememntSource_Call}"},
    {TRunMarker::ClickElememntCall, u"{ClickElememnt_Call}"},
    {TRunMarker::GoNextCall, u"{GoNext_Call}"},
    {TRunMarker::Test, u"{test}"},
};

} // namespace

TRunMarker FindRunMarker(QStringView message)
{
    // QStringView::contains is case-sensitive by default, so "{HadGoNext}" is not found as
    // HadGoNext.
    for (const TMarkerText &entry : MarkerTexts)
        if (message.contains(entry.Text))
            return entry.Marker;
    return TRunMarker::None;
}

QString RunMarkerText(TRunMarker marker)
{
    for (const TMarkerText &entry : MarkerTexts)
        if (entry.Marker == marker)
            return entry.Text.toString();
    // None has no row, so it gives an empty text.
    return {};
}

QString SourceBlock(const QString &frameAddress, const QString &source)
{
    return u"///"_s + frameAddress + QString(64, u'/') + u"\r\n"_s + u"<html><body>Source:<pre>"_s + source
        + u"</pre></body></html>\r\n\r\n"_s + QString(78, u'=') + u"\r\n\r\n"_s;
}

QString ReplaceSourceBlock(const QString &view, const QString &frameAddress, const QString &source)
{
    const QString block = SourceBlock(frameAddress, source);
    const QString header = u"///"_s + frameAddress + QString(64, u'/');
    qsizetype start = view.indexOf(header);
    // A header starts its line; an address that only ends another block's header is not it.
    while (start > 0 && view.at(start - 1) != u'\n')
        start = view.indexOf(header, start + 1);
    // A view without this frame's block gets the new block put before everything else.
    if (start < 0)
        return block + view;
    const QString rule = QString(78, u'=');
    // The old block ends at the first line of equals signs after its header; without one, the rest
    // of the view is replaced.
    const qsizetype ruleAt = view.indexOf(rule, start + header.size());
    qsizetype end = ruleAt < 0 ? view.size() : ruleAt + rule.size();
    // Every CR or LF after the old block is consumed, so that the new block's own "\r\n\r\n" does
    // not stack with the old breaks, including in a view that holds LF only.
    while (end < view.size() && (view.at(end) == u'\r' || view.at(end) == u'\n'))
        ++end;
    return view.left(start) + block + view.mid(end);
}

int WaitMilliseconds(const QString &waitSeconds)
{
    // toLongLong gives 0 for text that is not a number, so "abc" waits 0 ms; "5" gives 5000.
    const qint64 ms = waitSeconds.toLongLong() * 1000;
    // Clamped to int: a negative value gives 0, and "3000000" (3e9 ms) gives INT_MAX, about 24.8
    // days.
    return int(qBound(qint64(0), ms, qint64(std::numeric_limits<int>::max())));
}

QString WaitSecondsOf(const QString &boxText)
{
    qint64 value = 0;
    // A value outside the 32-bit range gives an empty text rather than being truncated.
    if (!ScriptParseInteger(boxText.trimmed(), value) || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max())
        return {};
    return QString::number(value);
}

bool WaitsBeforeExtracting(const QString &waitSeconds)
{
    // The comparison is of the untrimmed text, character by character: "5" and "10" wait, while
    // "-5" does not, because '-' sorts before '0'.
    return !waitSeconds.trimmed().isEmpty() && waitSeconds.compare(u"0"_s) > 0;
}

QString ElementSourceOf(const QString &key, const QString &source)
{
    if (key.isEmpty())
        return {};
    const TTextMatch at = FindText(source, key);
    if (!at.Found())
        return {};
    // The second search starts just after the first match; for example, key "<li>" in
    // "x<li>a<li>b" gives "<li>a".
    const TTextMatch next = FindText(source, key, at.End());
    return key + QStringView(source).mid(at.End(), (next.Found() ? next.At : source.size()) - at.End());
}

bool ReadsElementSource(const QString &memoSource)
{
    // "1-" wins when the text holds both codes, so only a text with "2-" and no "1-" reads an
    // element.
    return !memoSource.contains(u"1-"_s) && memoSource.contains(u"2-"_s);
}
