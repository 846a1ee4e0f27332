#pragma once

#include "Schedule.h"

#include <QString>

#include <optional>

// Putting a schedule in place and taking it out, the same from garner-tool and the window:
// the expression checked by systemd-analyze (nothing written when it fails), then a user
// timer where a user manager runs, else the crontab line, written only when agreed to.
struct TScheduleAdd
{
    enum TOutcome { Added, Refused, NeedsCrontab, Failed };
    TOutcome Outcome = Failed;
    QString Message;      // why it was refused, failed, or needs the crontab
    QString CrontabLine;  // NeedsCrontab: the line that would be written
    bool BySystemd = false;
    QString Normalized;
    QString NextElapse;
};

// The export a schedule's runs make, as the service will see it: a database address as given
// (checked), a file made absolute (its extension naming a format); none, with why, when it is neither.
std::optional<QString> ScheduleExport(const QString &text, QString &error);

// schedule.Id is set here. Nothing stays written unless the outcome is Added.
TScheduleAdd AddSchedule(TSchedule &schedule, bool crontabAgreed);

// Disables the timer or takes out the crontab line, then deletes the unit files. False with
// the reason when the schedule is not there or could not be taken out.
bool RemoveSchedule(const QString &id, QString &error);
