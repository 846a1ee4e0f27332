/*
 * Reads the marked texts a page sends back: which marker a message carries, the fields of a call
 * message split on {@KEY@}, where an expected key falls in a reply, and the JSON report of a
 * picked element. It also builds the getinfo page and its file bytes under a size cap, and chooses
 * where that file is written.
 */
#include "AlertProtocol.h"

#include "CommaList.h"
#include "ProgramFolder.h"
#include "TalPubFuncUnit.h"
#include "TextCodec.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView KeySeparator = u"{@KEY@}";

// Delphi's Pos: position from 1, 0 when absent, and an empty needle is never found.
qsizetype Pos(QStringView needle, QStringView haystack)
{
    if (needle.isEmpty())
        return 0;
    // indexOf answers -1 when the needle is absent, so adding 1 gives 0 for absent and a 1-based
    // position otherwise.
    return haystack.indexOf(needle) + 1;
}

} // namespace

TFormMarker FindFormMarker(QStringView message)
{
    // The markers are tested in this order, so a message holding several of them is classed by the
    // first one listed here.
    if (message.contains(u"{getinfo}"))
        return TFormMarker::GetInfo;
    if (message.contains(KeySeparator))
        return TFormMarker::CallMessage;
    if (message.contains(u"{hadSearch}"))
        return TFormMarker::HadSearch;
    if (message.contains(u"{noneSearch}"))
        return TFormMarker::NoneSearch;
    return TFormMarker::None;
}

TCallMessage ParseCallMessage(const QString &message)
{
    TCallMessage call;
    const QString separator = KeySeparator.toString();
    // The text after "_Call}" is taken apart one field at a time on the separator, giving Key,
    // FunName, CallType and then the rest as Data.
    QString data = TPub::GetDeliBack(message, u"_Call}"_s);
    call.Key = TPub::GetDeliPri(data, separator);
    data = TPub::GetDeliBack(data, separator);
    call.FunName = TPub::GetDeliPri(data, separator);
    data = TPub::GetDeliBack(data, separator);
    call.CallType = TPub::GetDeliPri(data, separator);
    call.Data = TPub::GetDeliBack(data, separator);
    // Both flags search the whole message for this function's own markers, not just the part after
    // "_Call}".
    call.Finished = message.contains(u'{' + call.FunName + u"_Call_Finished}"_s);
    call.Request = message.contains(u'{' + call.FunName + u"_Call}"_s);
    return call;
}

QString ReplyHeadText(const QString &data)
{
    // Example: for "<p>ab</p>0123456789", a is 3, the tail is "ab</p>0123456789" and b is 3. The
    // result is "111<p>ab</p>0123456".
    const qsizetype a = Pos(u">", data);
    const QString tail = data.mid(a);
    const qsizetype b = Pos(u"</", tail);
    return u"111"_s + data.left(a) + tail.left(b + 10);
}

qsizetype ReplyPosition(const QString &data, const QString &expected)
{
    // Positions include the three-character prefix, so a key that begins the data answers 4.
    return Pos(expected, ReplyHeadText(data));
}

qsizetype CallKeyPosition(const TCallMessage &call)
{
    // For CallType "2" (after trimming), the whole data is searched. Any other type searches only
    // the reply head.
    if (TrimText(call.CallType) == u"2")
        return Pos(call.Key, call.Data);
    return ReplyPosition(call.Data, call.Key);
}

QString GetInfoPage(const QString &message)
{
    return u"<html><body> "_s + message + u"</body></html>"_s;
}

std::optional<QByteArray> GetInfoFileBytes(const QString &message)
{
    // Every UTF-16 unit takes at least one byte, so a text longer than the cap is refused
    // before it is converted.
    if (message.size() > GetInfoMaxBytes)
        return std::nullopt;
    // Checked again after ToAnsi, because the cap applies to the converted bytes.
    QByteArray bytes = ToAnsi(GetInfoPage(message));
    if (bytes.size() > GetInfoMaxBytes)
        return std::nullopt;
    return bytes;
}

QString GetInfoFilePath()
{
#ifdef Q_OS_WIN
    return u"d:\\a.htm"_s;
#else
    // There is no drive D: here; the program folder is the one place Garner writes to.
    return ProgramFile(u"a.htm"_s);
#endif
}

TPickReport ParsePickReport(const QString &message)
{
    TPickReport report;
    const QString marker = QString::fromUtf16(PickElementMarker);
    // A missing marker, bad JSON, a non-object or wrong field types all return the report without
    // setting any of its fields.
    if (!message.startsWith(marker))
        return report;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(message.mid(marker.size()).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return report;
    const QJsonValue offset = json.object().value(u"offset");
    const QJsonValue tag = json.object().value(u"tag");
    // The offset must be a non-negative whole number. A fraction such as 3.5 fails because it
    // differs from its value once truncated.
    if (!offset.isDouble() || !tag.isString() || offset.toDouble() < 0
        || offset.toDouble() != double(qint64(offset.toDouble())))
        return report;
    report.Offset = qsizetype(offset.toDouble());
    report.Tag = tag.toString();
    report.Valid = true;
    return report;
}
