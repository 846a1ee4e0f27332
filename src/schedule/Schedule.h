#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One scheduled collection: a rule or a category run by garner-tool on a calendar expression
// of systemd's, in one program folder, optionally exported. It lives as a systemd user timer
// and service, garner-<Id>.timer and garner-<Id>.service, which also keep what the schedule
// is (section [X-Garner]), so the unit files are the one record of it.
struct TSchedule
{
    QString Id;            // 20 digits; the units are garner-<Id>
    QString Home;          // the program folder
    QString Tool;          // the garner-tool the service runs
    QString TargetId;      // rule id, or the category's id
    QString TargetName;
    bool Category = false; // run --category TargetName
    QString Calendar;      // OnCalendar=
    QString Export;        // --export, or empty

    QString UnitName() const { return QStringLiteral("garner-") + Id; }
    // The JSON lines of its runs, appended by the service; the run log beside them.
    QString RunsLog() const;
    QString RunLog() const;
    // garner-tool's arguments after its path.
    QStringList RunArguments() const;
};

// The calendar expressions the window offers.
QString DailyCalendar(int hour, int minute);
QString EveryHoursCalendar(int hours);
QString WeekdaysCalendar(int hour, int minute);

QString ScheduleServiceText(const TSchedule &schedule);
QString ScheduleTimerText(const TSchedule &schedule);
// The schedule a service file describes; none when it is not one of Garner's.
std::optional<TSchedule> ReadScheduleService(const QString &text);

// The crontab line that runs the schedule, marked with its unit name; empty, with why, when
// the calendar expression says more than cron can (seconds, dates, ranges of minutes).
// normalized is systemd-analyze's normalized form of the expression.
QString ScheduleCrontabLine(const TSchedule &schedule, const QString &normalized, QString &why);
// crontab's text with the schedule's line put in (replacing an earlier one), or taken out.
QString CrontabWith(const QString &crontab, const QString &unitName, const QString &line);
