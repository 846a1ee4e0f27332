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
    return {};
}

QString SourceBlock(const QString &frameAddress, const QString &source)
{
    return u"///"_s + frameAddress + QString(64, u'/') + u"\r\n"_s + u"<html><body>Source:<pre>"_s + source
        + u"</pre></body></html>\r\n\r\n"_s + QString(78, u'=') + u"\r\n\r\n"_s;
}

QString WaitSecondsOf(const QString &boxText)
{
    qint64 value = 0;
    if (!ScriptParseInteger(boxText.trimmed(), value) || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max())
        return {};
    return QString::number(value);
}

bool WaitsBeforeExtracting(const QString &waitSeconds)
{
    return !waitSeconds.trimmed().isEmpty() && waitSeconds.compare(u"0"_s) > 0;
}

QString ElementSourceOf(const QString &key, const QString &source)
{
    if (key.isEmpty())
        return {};
    const TTextMatch at = FindText(source, key);
    if (!at.Found())
        return {};
    const TTextMatch next = FindText(source, key, at.End());
    return key + QStringView(source).mid(at.End(), (next.Found() ? next.At : source.size()) - at.End());
}

bool ReadsElementSource(const QString &memoSource)
{
    return !memoSource.contains(u"1-"_s) && memoSource.contains(u"2-"_s);
}
