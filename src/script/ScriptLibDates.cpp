// Standard date routines (TDateTime as days since 1899-12-30) and file-name routines.

#include "DelphiFormat.h"
#include "ScriptAux.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Argument i is read as a number of days and turned into a QDateTime.
QDateTime DateOf(TArgs &a, int i)
{
    return DelphiToDateTime(a.Float(i));
}

TValue Now_(TArgs &)
{
    return TValue(ScriptNow());
}

TValue Date_(TArgs &)
{
    // Example: 45000.75 gives 45000.0, which is midnight of the same day.
    return TValue(std::floor(ScriptNow()));
}

TValue Time_(TArgs &)
{
    const double now = ScriptNow();
    // Only the day fraction is kept. Example: .75 of a day is 18:00.
    return TValue(now - std::floor(now));
}

TValue FormatDateTime_(TArgs &a)
{
    return TValue(FormatDateTime(a.Str(0), DateOf(a, 1)));
}

TValue DateToStr_(TArgs &a)
{
    return TValue(FormatDateTime(DelphiShortDateFormat(), DateOf(a, 0)));
}

TValue TimeToStr_(TArgs &a)
{
    return TValue(FormatDateTime(DelphiLongTimeFormat(), DateOf(a, 0)));
}

TValue DateTimeToStr_(TArgs &a)
{
    return TValue(FormatDateTime(u"c"_s, DateOf(a, 0)));
}

TValue EncodeDate_(TArgs &a)
{
    // Each part is clamped just outside its valid range, so the int conversion cannot overflow and
    // an out-of-range part still fails isValid. Example: EncodeDate(2024, 2, 30) is invalid and
    // raises EConvertError.
    const QDate date(int(std::clamp<qint64>(a.Int(0), -1, 10000)), int(std::clamp<qint64>(a.Int(1), -1, 13)),
                     int(std::clamp<qint64>(a.Int(2), -1, 32)));
    if (!date.isValid() || date.year() < 1) a.Error(u"Invalid argument to date encode"_s, u"EConvertError"_s);
    return TValue(DateTimeToDelphi(QDateTime(date, QTime(0, 0))));
}

TValue EncodeTime_(TArgs &a)
{
    const QTime time(int(std::clamp<qint64>(a.Int(0), -1, 25)), int(std::clamp<qint64>(a.Int(1), -1, 61)),
                     int(std::clamp<qint64>(a.Int(2), -1, 61)), int(std::clamp<qint64>(a.Int(3), -1, 1000)));
    if (!time.isValid()) a.Error(u"Invalid argument to time encode"_s, u"EConvertError"_s);
    // A time is a fraction of a day. Example: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    return TValue(time.msecsSinceStartOfDay() / 86400000.0);
}

TValue DecodeDate_(TArgs &a)
{
    const QDate date = DateOf(a, 0).date();
    // The year, month and day are written back through arguments 1 to 3. The 0b1110 in this
    // routine's table row has exactly those bits set.
    a.Var(1) = TValue(qint64(date.year()));
    a.Var(2) = TValue(qint64(date.month()));
    a.Var(3) = TValue(qint64(date.day()));
    return TValue();
}

TValue DecodeTime_(TArgs &a)
{
    const QTime time = DateOf(a, 0).time();
    a.Var(1) = TValue(qint64(time.hour()));
    a.Var(2) = TValue(qint64(time.minute()));
    a.Var(3) = TValue(qint64(time.second()));
    a.Var(4) = TValue(qint64(time.msec()));
    return TValue();
}

TValue IncDay_(TArgs &a)
{
    // The count is read as a whole number, and its default is 1.
    return TValue(a.Float(0) + double(a.Has(1) ? a.Int(1) : 1));
}

// 1 for Sunday to 7 for Saturday.
TValue DayOfWeek_(TArgs &a)
{
    // Qt numbers Monday 1 to Sunday 7; % 7 + 1 shifts that so Sunday is 1, Monday 2 and Saturday
    // 7.
    return TValue(qint64(DateOf(a, 0).date().dayOfWeek() % 7 + 1));
}

TValue YearOf_(TArgs &a)
{
    return TValue(qint64(DateOf(a, 0).date().year()));
}

TValue MonthOf_(TArgs &a)
{
    return TValue(qint64(DateOf(a, 0).date().month()));
}

TValue DayOf_(TArgs &a)
{
    return TValue(qint64(DateOf(a, 0).date().day()));
}

// StrToDate / StrToDateTime: year/month/day with '/' or '-', an optional h:n[:s] after a blank.
bool ParseDateTime(const QString &text, double &out)
{
    // Formats are tried longest first, so a time part is used when there is one. Example:
    // "2024-3-5 8:30" matches "yyyy-M-d H:m".
    static const QStringList formats = {u"yyyy/M/d H:m:s"_s, u"yyyy-M-d H:m:s"_s, u"yyyy/M/d H:m"_s,
                                        u"yyyy-M-d H:m"_s, u"yyyy/M/d"_s, u"yyyy-M-d"_s};
    for (const QString &format : formats) {
        const QDateTime dt = QDateTime::fromString(text.trimmed(), format);
        if (dt.isValid()) {
            out = DateTimeToDelphi(dt);
            return true;
        }
    }
    return false;
}

TValue StrToDateTime_(TArgs &a)
{
    const QString text = a.Str(0).trimmed();
    double value = 0;
    if (!ParseDateTime(text, value)) a.Error(u"'"_s + text + u"' is not a valid date"_s, u"EConvertError"_s);
    return TValue(value);
}

TValue StrToDateTimeDef_(TArgs &a)
{
    double value = 0;
    // If the text does not parse, the second argument is returned as a number.
    return TValue(ParseDateTime(a.Str(0), value) ? value : a.Float(1));
}

// StrToTime: h:n or h:n:s.
TValue StrToTime_(TArgs &a)
{
    const QString text = a.Str(0).trimmed();
    // Example: "8:30" fails "H:m:s" and matches "H:m", giving 30600000 / 86400000, about 0.354.
    for (const QString &format : {u"H:m:s"_s, u"H:m"_s}) {
        const QTime time = QTime::fromString(text, format);
        if (time.isValid()) return TValue(time.msecsSinceStartOfDay() / 86400000.0);
    }
    a.Error(u"'"_s + text + u"' is not a valid time"_s, u"EConvertError"_s);
}

TValue WithDate(TArgs &a, const QDateTime &dateTime)
{
    if (!dateTime.isValid()) a.Error(u"Invalid argument to date encode"_s, u"EConvertError"_s);
    return TValue(DateTimeToDelphi(dateTime));
}

// Months and years move the date and keep the time; a day past the new month's end becomes its last day.
TValue IncMonth_(TArgs &a)
{
    const QDateTime dt = DateOf(a, 0);
    // The count is clamped to ±120000 months (10000 years) so that it fits the int that addMonths
    // takes.
    const qint64 months = std::clamp<qint64>(a.Has(1) ? a.Int(1) : 1, -120000, 120000);
    return WithDate(a, QDateTime(dt.date().addMonths(int(months)), dt.time()));
}

TValue IncYear_(TArgs &a)
{
    const QDateTime dt = DateOf(a, 0);
    const qint64 years = std::clamp<qint64>(a.Has(1) ? a.Int(1) : 1, -10000, 10000);
    return WithDate(a, QDateTime(dt.date().addYears(int(years)), dt.time()));
}

// IncWeek, IncHour, IncMinute, IncSecond: a number of units of the given length in days.
TValue IncBy(TArgs &a, double unitDays)
{
    // Example: IncHour(x, 6) adds 6 / 24 = 0.25 days.
    return TValue(a.Float(0) + double(a.Has(1) ? a.Int(1) : 1) * unitDays);
}

TValue IncWeek_(TArgs &a)
{
    return IncBy(a, 7);
}

TValue IncHour_(TArgs &a)
{
    return IncBy(a, 1.0 / 24);
}

TValue IncMinute_(TArgs &a)
{
    return IncBy(a, 1.0 / 1440);
}

TValue IncSecond_(TArgs &a)
{
    return IncBy(a, 1.0 / 86400);
}

TValue HourOf_(TArgs &a)
{
    return TValue(qint64(DateOf(a, 0).time().hour()));
}

TValue MinuteOf_(TArgs &a)
{
    return TValue(qint64(DateOf(a, 0).time().minute()));
}

TValue SecondOf_(TArgs &a)
{
    return TValue(qint64(DateOf(a, 0).time().second()));
}

// DaysBetween and the like: whole units between two moments, in either order.
TValue WholeUnitsBetween(TArgs &a, qint64 unitMs)
{
    const double span = std::fabs(a.Float(0) - a.Float(1));
    // The span is limited to three million days so that the conversion to milliseconds stays
    // within llround's range.
    if (!std::isfinite(span) || span > 3e6) a.Error(u"Invalid argument to date encode"_s, u"EConvertError"_s);
    // The span is rounded to whole milliseconds, then the integer division drops any part unit.
    // Example: 1.75 days in hours is 151200000 / 3600000 = 42.
    return TValue(qint64(std::llround(span * 86400000.0) / unitMs));
}

TValue DaysBetween_(TArgs &a)
{
    return WholeUnitsBetween(a, 86400000);
}

TValue HoursBetween_(TArgs &a)
{
    return WholeUnitsBetween(a, 3600000);
}

TValue MinutesBetween_(TArgs &a)
{
    return WholeUnitsBetween(a, 60000);
}

TValue SecondsBetween_(TArgs &a)
{
    return WholeUnitsBetween(a, 1000);
}

TValue DaysInMonth_(TArgs &a)
{
    return TValue(qint64(DateOf(a, 0).date().daysInMonth()));
}

TValue IsLeapYear_(TArgs &a)
{
    return TValue(QDate::isLeapYear(int(std::clamp<qint64>(a.Int(0), -100000, 100000))));
}

TValue DateOnly_(TArgs &a)
{
    // The value is truncated toward zero, so -1.25 gives -1.
    return TValue(std::trunc(a.Float(0)));
}

TValue TimeOnly_(TArgs &a)
{
    const double v = a.Float(0);
    // The magnitude of the fractional part is taken, so -1.25 gives 0.25, the same time of day as
    // 1.25.
    return TValue(std::fabs(v - std::trunc(v)));
}

// Unix time: seconds since 1970-01-01 00:00, day 25569 of TDateTime.
TValue DateTimeToUnix_(TArgs &a)
{
    // Example: 25570.5 is 1.5 days after day 25569, which is 129600 seconds.
    const double seconds = (a.Float(0) - 25569.0) * 86400.0;
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9e15) a.Error(u"Invalid argument to date encode"_s, u"EConvertError"_s);
    return TValue(qint64(std::llround(seconds)));
}

TValue UnixToDateTime_(TArgs &a)
{
    // Example: 86400 seconds gives day 25570.
    return TValue(double(a.Int(0)) / 86400.0 + 25569.0);
}

TValue FileExists_(TArgs &a)
{
    const QFileInfo info(a.Str(0));
    // A directory of that name does not count as a file.
    return TValue(info.exists() && !info.isDir());
}

TValue DirectoryExists_(TArgs &a)
{
    return TValue(QFileInfo(a.Str(0)).isDir());
}

// File names may use either separator: scripts written on Windows keep their backslashes.
qsizetype LastDelimiter(const QString &name)
{
    // The last '\', '/' or ':' is the delimiter; -1 means there is none. Example: in
    // "C:\dir\a.txt" it is the second backslash, so the name is "a.txt" and the path is "C:\dir\".
    for (qsizetype i = name.size() - 1; i >= 0; --i)
        if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':') return i;
    return -1;
}

TValue ExtractFileName_(TArgs &a)
{
    const QString name = a.Str(0);
    return TValue(name.mid(LastDelimiter(name) + 1));
}

TValue ExtractFilePath_(TArgs &a)
{
    const QString name = a.Str(0);
    return TValue(name.left(LastDelimiter(name) + 1));
}

qsizetype ExtensionStart(const QString &name)
{
    const qsizetype delimiter = LastDelimiter(name);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot counts only after the last delimiter. Example: "dir.v2\file" has no extension; "a.txt"
    // has ".txt", dot included.
    return dot > delimiter ? dot : -1;
}

TValue ExtractFileExt_(TArgs &a)
{
    const QString name = a.Str(0);
    const qsizetype dot = ExtensionStart(name);
    return TValue(dot < 0 ? QString() : name.mid(dot));
}

TValue ChangeFileExt_(TArgs &a)
{
    const QString name = a.Str(0);
    const qsizetype dot = ExtensionStart(name);
    // The new extension is appended as given, so it should carry its own dot. Example: "a.txt"
    // with ".bak" gives "a.bak".
    return TValue((dot < 0 ? name : name.left(dot)) + a.Str(1));
}

// Each row holds the script name, its function and two argument counts; rows with an optional
// argument, such as IncDay with 1 or 2, call Has to tell whether it was passed. StrToDate shares
// StrToDateTime's parser, so it also accepts a time part. The script names DateOf and TimeOf run
// DateOnly_ and TimeOnly_.
const TBuiltin Table[] = {
    {"Now", Now_, 0, 0},
    {"Date", Date_, 0, 0},
    {"Time", Time_, 0, 0},
    {"FormatDateTime", FormatDateTime_, 2, 2},
    {"DateToStr", DateToStr_, 1, 1},
    {"TimeToStr", TimeToStr_, 1, 1},
    {"DateTimeToStr", DateTimeToStr_, 1, 1},
    {"EncodeDate", EncodeDate_, 3, 3},
    {"EncodeTime", EncodeTime_, 4, 4},
    {"DecodeDate", DecodeDate_, 4, 4, 0b1110},
    {"DecodeTime", DecodeTime_, 5, 5, 0b11110},
    {"IncDay", IncDay_, 1, 2},
    {"DayOfWeek", DayOfWeek_, 1, 1},
    {"YearOf", YearOf_, 1, 1},
    {"MonthOf", MonthOf_, 1, 1},
    {"DayOf", DayOf_, 1, 1},
    {"StrToDate", StrToDateTime_, 1, 1},
    {"StrToDateTime", StrToDateTime_, 1, 1},
    {"StrToDateDef", StrToDateTimeDef_, 2, 2},
    {"StrToDateTimeDef", StrToDateTimeDef_, 2, 2},
    {"StrToTime", StrToTime_, 1, 1},
    {"IncMonth", IncMonth_, 1, 2},
    {"IncYear", IncYear_, 1, 2},
    {"IncWeek", IncWeek_, 1, 2},
    {"IncHour", IncHour_, 1, 2},
    {"IncMinute", IncMinute_, 1, 2},
    {"IncSecond", IncSecond_, 1, 2},
    {"HourOf", HourOf_, 1, 1},
    {"MinuteOf", MinuteOf_, 1, 1},
    {"SecondOf", SecondOf_, 1, 1},
    {"DaysBetween", DaysBetween_, 2, 2},
    {"HoursBetween", HoursBetween_, 2, 2},
    {"MinutesBetween", MinutesBetween_, 2, 2},
    {"SecondsBetween", SecondsBetween_, 2, 2},
    {"DaysInMonth", DaysInMonth_, 1, 1},
    {"IsLeapYear", IsLeapYear_, 1, 1},
    {"DateOf", DateOnly_, 1, 1},
    {"TimeOf", TimeOnly_, 1, 1},
    {"DateTimeToUnix", DateTimeToUnix_, 1, 1},
    {"UnixToDateTime", UnixToDateTime_, 1, 1},
    {"FileExists", FileExists_, 1, 1},
    {"DirectoryExists", DirectoryExists_, 1, 1},
    {"ExtractFileName", ExtractFileName_, 1, 1},
    {"ExtractFilePath", ExtractFilePath_, 1, 1},
    {"ExtractFileExt", ExtractFileExt_, 1, 1},
    {"ChangeFileExt", ChangeFileExt_, 2, 2},
};

} // namespace

double ScriptNow()
{
    // The current local date and time, in the same days-based numbers that the routines above read
    // and return.
    return DateTimeToDelphi(QDateTime::currentDateTime());
}

TBuiltinTable DateFileBuiltins()
{
    // The table is static, so the returned pointer stays valid for the whole program.
    return {Table, int(std::size(Table))};
}
