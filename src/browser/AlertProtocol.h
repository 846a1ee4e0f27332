#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

// Reading the alerts that page scripts raise. A marker counts wherever it occurs in the
// message, and letter case counts.

// The markers the automation form handles itself, in the order it tests them: the first
// one found wins, so a message holding "{getinfo}" and "{@KEY@}" is a getinfo message.
enum class TFormMarker { None, GetInfo, CallMessage, HadSearch, NoneSearch };
TFormMarker FindFormMarker(QStringView message);

// The call message of a set-input script:
// "{F_Call}" Key "{@KEY@}" F "{@KEY@}" Type "{@KEY@}" "{F_Call_Finished}".
struct TCallMessage
{
    QString Key;
    QString FunName;   // F, e.g. "SetOneInputValue_103"
    QString CallType;  // "2" from the set-input script
    QString Data;      // what follows the third "{@KEY@}"
    bool Finished = false;  // the message holds "{F_Call_Finished}"
    bool Request = false;   // the message holds "{F_Call}"
};
TCallMessage ParseCallMessage(const QString &message);

// The test text the run window builds from the data D of a "_Call" marker:
// "111" + D up to and including its first ">" + the rest of D up to its first "</" and
// 9 characters more (10 characters when there is no "</").
QString ReplyHeadText(const QString &data);

// Position (from 1) of expected in ReplyHeadText(data); 0 when absent or empty.
qsizetype ReplyPosition(const QString &data, const QString &expected);

// Position (from 1) of the call's key, to answer a call message that is not finished:
// in the data itself for call type "2", otherwise in its head text; 0 when absent.
qsizetype CallKeyPosition(const TCallMessage &call);

// The page a "{getinfo}" alert writes, and where it goes.
QString GetInfoPage(const QString &message);
QString GetInfoFilePath();

// The most a "{getinfo}" page may take on disk. The engine of this Qt version cuts a
// dialog's text at 10,240 characters, far below it; the cap holds whatever the engine does.
inline constexpr qsizetype GetInfoMaxBytes = 10 * 1024 * 1024;
// The bytes of GetInfoPage(message) in the ANSI code page; nothing when they pass the cap.
std::optional<QByteArray> GetInfoFileBytes(const QString &message);

// The report of pick mode (PickModeScript): "{PickElement}" + JSON {"offset": n, "tag": t}.
// A page can raise the marker itself, so the report is read strictly.
inline constexpr char16_t PickElementMarker[] = u"{PickElement}";
inline constexpr char16_t PickCancelMarker[] = u"{PickCancel}";
struct TPickReport
{
    bool Valid = false;
    qsizetype Offset = -1;   // where the element's start tag begins in the document element's markup
    QString Tag;
};
// Valid only for a message that begins with the marker followed by the whole JSON object.
TPickReport ParsePickReport(const QString &message);
