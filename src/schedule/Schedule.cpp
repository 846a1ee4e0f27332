/*
 * Turns a TSchedule into the text of a systemd user service and timer, and reads that service text
 * back. The service repeats each field in its [X-Garner] section so ReadScheduleService can
 * rebuild the schedule from the file alone; the Id is not written there. Where no user manager
 * runs, ScheduleCrontabLine turns systemd-analyze's normalized calendar into one crontab line
 * ending in a "# unitName" marker, and CrontabWith uses that marker to put the line in or take it
 * out. ExecStart and the crontab command both quote the same RunArguments, so both run the same
 * command.
 */
#include "Schedule.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// ReadScheduleService finds this header only as a whole line after a newline, and
// ScheduleServiceText writes it that way.
const QString Section = u"[X-Garner]"_s;

// systemd expands "%" specifiers in every value; a literal one is doubled.
QString UnitValue(const QString &text)
{
    // Example: "50%" becomes "50%%"; ReadScheduleService turns "%%" back into "%".
    return QString(text).replace(u'%', u"%%"_s);
}

// One argument of ExecStart=: quoted, with the backslash, the quote, "$" (variables) and "%"
// (specifiers) kept literal, so that names typed by users stay one argument each.
QString ExecArgument(const QString &argument)
{
    QString quoted = argument;
    // The backslash is doubled first so the backslashes added before quotes are not doubled again;
    // example: a"b$c becomes "a\"b$$c".
    quoted.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s).replace(u'$', u"$$"_s).replace(u'%', u"%%"_s);
    return u'"' + quoted + u'"';
}

// One word of a crontab command for /bin/sh, quoted; cron itself turns "%" into a line break.
QString ShellArgument(const QString &argument)
{
    // Inside single quotes the shell expands nothing; a quote closes, is escaped and reopens, so
    // it's becomes 'it'\''s'.
    return u'\'' + QString(argument).replace(u'\'', u"'\\''"_s).replace(u'%', u"\\%"_s) + u'\'';
}

// The service and the timer share this description; it goes through UnitValue because a target
// name may hold "%".
QString Description(const TSchedule &schedule)
{
    return UnitValue(u"Garner 定时采集：%1"_s.arg(schedule.TargetName));
}

// "00/3" → "*/3", "2" → "2", "*" → "*"; empty when cron cannot say it.
QString CronField(const QString &field, int wholeRange)
{
    static const QRegularExpression number(u"^\\d+$"_s);
    // Leading zeros in the start are accepted because the normalized form writes hours like
    // "00/3".
    static const QRegularExpression step(u"^0*(\\d+)/(\\d+)$"_s);
    if (field == u"*"_s)
        return field;
    if (number.match(field).hasMatch())
        return QString::number(field.toInt());
    const QRegularExpressionMatch stepped = step.match(field);
    if (stepped.hasMatch() && stepped.captured(2).toInt() > 0 && stepped.captured(2).toInt() < wholeRange)
        return (stepped.captured(1).toInt() == 0 ? u"*"_s : stepped.captured(1)) + u'/' + stepped.captured(2);
    return QString();
}

// Turns systemd weekday names into cron numbers, Sunday being 0: "Mon..Fri" gives "1-5", "Sat,Sun"
// gives "6,0"; any unknown name gives empty, which the caller treats as not expressible.
QString CronWeekdays(const QString &days)
{
    static const QStringList names = {u"Sun"_s, u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s};
    QStringList out;
    for (const QString &part : days.split(u',')) {
        const QStringList range = part.split(u".."_s);
        QStringList numbers;
        for (const QString &day : range) {
            const qsizetype index = names.indexOf(day);
            if (index < 0)
                return QString();
            numbers.append(QString::number(index));
        }
        out.append(numbers.join(u'-'));
    }
    return out.join(u',');
}

} // namespace

QString TSchedule::RunsLog() const
{
    // The runs log and the run log sit side by side in Home/schedules under the unit name, one
    // pair for each schedule.
    return QDir(Home).filePath(u"schedules/"_s + UnitName() + u".jsonl"_s);
}

QString TSchedule::RunLog() const
{
    return QDir(Home).filePath(u"schedules/"_s + UnitName() + u".log"_s);
}

QStringList TSchedule::RunArguments() const
{
    QStringList arguments = {u"--home"_s, Home, u"run"_s};
    // A category run goes by its name through --category, a rule by its id as a plain argument;
    // the run log is always passed through --log.
    if (Category)
        arguments += {u"--category"_s, TargetName};
    else
        arguments.append(TargetId);
    if (!Export.isEmpty())
        arguments += {u"--export"_s, Export};
    arguments += {u"--log"_s, RunLog()};
    return arguments;
}

QString DailyCalendar(int hour, int minute)
{
    // Two-digit, zero-padded: (7, 5) gives "*-*-* 07:05:00".
    return u"*-*-* %1:%2:00"_s.arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'));
}

QString EveryHoursCalendar(int hours)
{
    // Example: 6 gives "*-*-* 00/6:00:00", every sixth hour counted from midnight.
    return u"*-*-* 00/%1:00:00"_s.arg(hours);
}

QString WeekdaysCalendar(int hour, int minute)
{
    return u"Mon..Fri "_s + DailyCalendar(hour, minute);
}

QString ScheduleServiceText(const TSchedule &schedule)
{
    QStringList exec = {ExecArgument(schedule.Tool)};
    for (const QString &argument : schedule.RunArguments())
        exec.append(ExecArgument(argument));
    // The service's output is appended to the runs log, so each run adds to it. The [X-Garner]
    // fields go through UnitValue, which ReadScheduleService undoes.
    return u"[Unit]\nDescription=%1\n\n[Service]\nType=oneshot\nExecStart=%2\nStandardOutput=append:%3\n\n"
           "%4\nHome=%5\nTool=%6\nTarget=%7\nName=%8\nCategory=%9\n"_s
               .arg(Description(schedule), exec.join(u' '), UnitValue(schedule.RunsLog()), Section,
                    UnitValue(schedule.Home), UnitValue(schedule.Tool), UnitValue(schedule.TargetId),
                    UnitValue(schedule.TargetName), schedule.Category ? u"1"_s : u"0"_s)
           + u"Calendar=%1\nExport=%2\n"_s.arg(UnitValue(schedule.Calendar), UnitValue(schedule.Export));
}

QString ScheduleTimerText(const TSchedule &schedule)
{
    // The timer starts the service of the same unit name; Persistent=true makes systemd run a
    // start that was missed while the timer was not active.
    return u"[Unit]\nDescription=%1\n\n[Timer]\nOnCalendar=%2\nPersistent=true\nUnit=%3.service\n\n"
           "[Install]\nWantedBy=timers.target\n"_s.arg(Description(schedule), UnitValue(schedule.Calendar), schedule.UnitName());
}

std::optional<TSchedule> ReadScheduleService(const QString &text)
{
    const qsizetype start = text.indexOf(u'\n' + Section + u'\n');
    if (start < 0)
        return std::nullopt;
    TSchedule schedule;
    // Reading starts just past "\n[X-Garner]\n", which is why the offset is the section's size
    // plus 2. It stops at the next section header, skips lines without "=" and ignores unknown
    // keys.
    for (const QString &line : text.mid(start + Section.size() + 2).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (line.startsWith(u'['))
            break;
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        // The value is not trimmed; only the doubled "%" that UnitValue wrote is undone.
        const QString value = line.mid(equals + 1).replace(u"%%"_s, u"%"_s);
        if (key == u"Home"_s)
            schedule.Home = value;
        else if (key == u"Tool"_s)
            schedule.Tool = value;
        else if (key == u"Target"_s)
            schedule.TargetId = value;
        else if (key == u"Name"_s)
            schedule.TargetName = value;
        else if (key == u"Category"_s)
            schedule.Category = value == u"1"_s;
        else if (key == u"Calendar"_s)
            schedule.Calendar = value;
        else if (key == u"Export"_s)
            schedule.Export = value;
    }
    // Home, Target and Calendar are required; Tool, Name and Export may be empty. The caller sets
    // Id from the file name.
    if (schedule.Home.isEmpty() || schedule.TargetId.isEmpty() || schedule.Calendar.isEmpty())
        return std::nullopt;
    return schedule;
}

QString ScheduleCrontabLine(const TSchedule &schedule, const QString &normalized, QString &why)
{
    // The normalized form: [weekdays] year-month-day hour:minute:second
    QStringList parts = normalized.split(u' ', Qt::SkipEmptyParts);
    QString weekdays = u"*"_s;
    if (parts.size() == 3)
        weekdays = CronWeekdays(parts.takeFirst());
    // Example: "Mon..Fri *-*-* 02:30:00" loses its weekdays ("1-5"), leaving time 02, 30 and 00,
    // so minute is "30" and hour is "2". A missing field gives an empty string, which CronField
    // rejects.
    const QStringList time = parts.value(1).split(u':');
    const QString minute = CronField(time.value(1), 60);
    const QString hour = CronField(time.value(0), 24);
    // Refuses specific dates, non-zero seconds and any field that CronField or CronWeekdays could
    // not turn into cron.
    if (parts.size() != 2 || parts.at(0) != u"*-*-*"_s || time.size() != 3 || time.at(2) != u"00"_s
        || minute.isEmpty() || hour.isEmpty() || weekdays.isEmpty()) {
        why = u"cron 无法表示这个时间表达式：%1"_s.arg(normalized);
        return QString();
    }
    QStringList command = {ShellArgument(schedule.Tool)};
    for (const QString &argument : schedule.RunArguments())
        command.append(ShellArgument(argument));
    // Standard output goes to the runs log and errors to the run log; the trailing "# unitName" is
    // the marker CrontabWith matches.
    return u"%1 %2 * * %3 %4 >>%5 2>>%6 # %7"_s.arg(minute, hour, weekdays, command.join(u' '),
                                                     ShellArgument(schedule.RunsLog()), ShellArgument(schedule.RunLog()),
                                                     schedule.UnitName());
}

QString CrontabWith(const QString &crontab, const QString &unitName, const QString &line)
{
    QStringList lines;
    // Drops every line that ends with " # unitName", then trailing empty lines, then appends the
    // new line. An empty line only removes; the result ends in a newline, or is empty when nothing
    // is left.
    for (const QString &existing : crontab.split(u'\n')) {
        if (!existing.endsWith(u" # "_s + unitName))
            lines.append(existing);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (!line.isEmpty())
        lines.append(line);
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}
