/*
 * Adds and removes schedules in a fixed order. AddSchedule first has systemd-analyze check the
 * calendar. It then chooses a user timer or, when no user manager runs, a crontab line, which
 * needs the caller's agreement. It writes the unit files, which are the record in either case,
 * then enables the timer or edits the crontab, and deletes the files if that step fails.
 * RemoveSchedule finds the schedule by id, undoes whichever mechanism holds it, then deletes its
 * files.
 */
#include "ScheduleSetup.h"

#include "DatabaseAddress.h"
#include "ResultExport.h"
#include "SystemScheduler.h"
#include "TalPubFuncUnit.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

std::optional<QString> ScheduleExport(const QString &text, QString &error)
{
    // A blank text means no export and counts as success, not as an error.
    if (text.trimmed().isEmpty())
        return QString();
    if (IsDatabaseAddress(text)) {
        try {
            // The address is checked only by whether parsing throws; its parsed value is
            // discarded.
            ParseDatabaseAddress(text);
            return text.trimmed();
        } catch (const TExportError &e) {
            error = e.Message();
            return std::nullopt;
        }
    }
    if (!FormatOfFileName(text)) {
        error = u"导出文件的扩展名不是 xlsx、csv、txt、jsonl、sqlite 之一：%1"_s.arg(text);
        return std::nullopt;
    }
    // A relative path is resolved against the current directory now, because the service runs
    // without it.
    return QFileInfo(text).absoluteFilePath();
}

TScheduleAdd AddSchedule(TSchedule &schedule, bool crontabAgreed)
{
    TScheduleAdd result;
    const TCalendarCheck check = CheckCalendar(schedule.Calendar);
    if (!check.Valid) {
        result.Outcome = TScheduleAdd::Refused;
        result.Message = check.Message;
        return result;
    }
    result.Normalized = check.Normalized;
    result.NextElapse = check.NextElapse;
    // The Id is given only after the calendar is accepted.
    schedule.Id = TPub::GetClientUniqueCode();
    QString why;
    result.BySystemd = UserManagerRunning(why);
    if (!result.BySystemd) {
        QString cronWhy;
        result.CrontabLine = ScheduleCrontabLine(schedule, check.Normalized, cronWhy);
        // The outcome stays Failed, with both reasons joined.
        if (result.CrontabLine.isEmpty()) {
            result.Message = why + u"；"_s + cronWhy;
            return result;
        }
        if (!crontabAgreed) {
            result.Outcome = TScheduleAdd::NeedsCrontab;
            result.Message = why;
            return result;
        }
    }
    // The unit files are written in crontab mode too; List and Find read schedules only from them.
    const TScheduleStore store;
    try {
        store.Write(schedule);
    } catch (const TScheduleError &error) {
        result.Message = error.Message();
        return result;
    }
    QString error;
    if (result.BySystemd ? !EnableScheduleTimer(schedule, error) : !UpdateCrontab(schedule.UnitName(), result.CrontabLine, error)) {
        // The files are removed so that nothing stays written unless the outcome is Added.
        store.Remove(schedule.Id);
        result.Message = error;
        return result;
    }
    result.Outcome = TScheduleAdd::Added;
    return result;
}

bool RemoveSchedule(const QString &id, QString &error)
{
    const TScheduleStore store;
    const std::optional<TSchedule> schedule = store.Find(id);
    if (!schedule) {
        error = u"没有编号为 %1 的定时采集（%2）"_s.arg(id, store.UnitFolder());
        return false;
    }
    QString why;
    // The timer is disabled only when a manager runs and the timer is enabled. The crontab is
    // checked on its own, so the schedule is taken out of whichever holds it.
    if (UserManagerRunning(why) && ScheduleTimerEnabled(*schedule) && !DisableScheduleTimer(*schedule, error))
        return false;
    if (CrontabRuns(CurrentCrontab(), schedule->UnitName()) && !UpdateCrontab(schedule->UnitName(), QString(), error))
        return false;
    store.Remove(id);
    return true;
}
