#pragma once

#include "Schedule.h"

#include <QList>
#include <QString>

// The system's scheduler as Garner uses it: systemd-analyze to check a calendar expression,
// the user's unit folder and systemctl --user for timers, crontab where no user manager runs.
// Each program is found on the path; GARNER_CRONTAB names another crontab program (tests).

struct TCalendarCheck
{
    bool Valid = false;
    QString Message;     // systemd-analyze's own words when the expression does not parse
    QString Normalized;  // "Mon..Fri *-*-* 02:30:00"
    QString NextElapse;  // "Tue 2026-12-15 02:30:00 UTC"; empty when it never elapses again
};

TCalendarCheck CheckCalendar(const QString &expression);

// Whether systemctl --user reaches a running user manager; why not otherwise.
bool UserManagerRunning(QString &why);

class TScheduleStore
{
public:
    // The folder of the user's units: $XDG_CONFIG_HOME/systemd/user (~/.config/systemd/user).
    explicit TScheduleStore(const QString &unitFolder = DefaultUnitFolder());
    static QString DefaultUnitFolder();
    const QString &UnitFolder() const { return FUnitFolder; }

    // Garner's schedules, by id; those of one program folder when home is given.
    QList<TSchedule> List(const QString &home = QString()) const;
    std::optional<TSchedule> Find(const QString &id) const;
    // Writes both unit files and makes the folder of the runs log. Throws TScheduleError.
    void Write(const TSchedule &schedule) const;
    // Removes both unit files; false when there were none.
    bool Remove(const QString &id) const;

private:
    QString FUnitFolder;
};

// systemctl --user daemon-reload, then enable --now (or disable --now) the schedule's timer.
// False with systemctl's message when it fails.
bool EnableScheduleTimer(const TSchedule &schedule, QString &error);
bool DisableScheduleTimer(const TSchedule &schedule, QString &error);

// Whether systemctl --user has the schedule's timer enabled.
bool ScheduleTimerEnabled(const TSchedule &schedule);

// The user's crontab; empty when there is none (or no crontab program).
QString CurrentCrontab();
// Whether the crontab holds the schedule's line.
bool CrontabRuns(const QString &crontab, const QString &unitName);

// Adds the line to the user's crontab (replacing the schedule's earlier line), or takes the
// schedule's line out when line is empty. False with crontab's message when it fails.
bool UpdateCrontab(const QString &unitName, const QString &line, QString &error);

// The last line of the schedule's runs log: the JSON line of its last run; empty when none.
QString LastRunLine(const TSchedule &schedule);

class TScheduleError : public std::runtime_error
{
public:
    explicit TScheduleError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};
