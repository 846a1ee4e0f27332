/*
 * Runs the system's scheduling programs and keeps the unit files. RunProgram starts a program,
 * feeds it input, waits at most 30 s and collects its output. CheckCalendar, the systemctl --user
 * wrappers and the crontab functions are all built on RunProgram. TScheduleStore reads and writes
 * garner-*.service and garner-*.timer in one folder and takes a schedule's Id from its file name.
 * UpdateCrontab rewrites the whole crontab through CrontabWith. LastRunLine reads only the end of
 * a schedule's runs log.
 */
#include "SystemScheduler.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

constexpr int CommandTimeoutMs = 30000;
constexpr qint64 LastLineBytes = 64 * 1024;

struct TOutput
{
    bool Ok = false;
    QString Out;
    QString Err;
};

TOutput RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    TOutput output;
    // Fails when the program cannot be started, for example when it is not on the path.
    if (!process.waitForStarted()) {
        output.Err = u"%1: %2"_s.arg(program, process.errorString());
        return output;
    }
    process.write(input);
    // Closing the input tells a program that reads standard input, such as "crontab -", that the
    // input is complete.
    process.closeWriteChannel();
    if (!process.waitForFinished(CommandTimeoutMs)) {
        // A program that gives no answer in time is killed and reaped; Ok stays false.
        process.kill();
        process.waitForFinished();
        output.Err = u"%1: no answer within %2 s"_s.arg(program).arg(CommandTimeoutMs / 1000);
        return output;
    }
    output.Out = QString::fromUtf8(process.readAllStandardOutput());
    output.Err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // Ok needs a normal exit with code 0; after a crash or a non-zero code the output is still
    // returned.
    output.Ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return output;
}

QString ValueAfter(const QString &output, const QString &label)
{
    for (const QString &line : output.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // Matches on the first trimmed line: "  Next elapse: never" with label "Next elapse:"
        // gives "never".
        if (trimmed.startsWith(label))
            return trimmed.mid(label.size()).trimmed();
    }
    return QString();
}

QString CrontabProgram()
{
    const QString chosen = qEnvironmentVariable("GARNER_CRONTAB");
    return chosen.isEmpty() ? u"crontab"_s : chosen;
}

TOutput Systemctl(const QStringList &arguments)
{
    return RunProgram(u"systemctl"_s, QStringList{u"--user"_s} + arguments);
}

} // namespace

TCalendarCheck CheckCalendar(const QString &expression)
{
    TCalendarCheck check;
    // The expression becomes a single line in the unit files, so a newline would add lines of its
    // own.
    if (expression.trimmed().isEmpty() || expression.contains(u'\n')) {
        check.Message = u"时间表达式是空的或含有换行"_s;
        return check;
    }
    const TOutput output = RunProgram(u"systemd-analyze"_s, {u"calendar"_s, expression});
    check.Valid = output.Ok;
    if (!check.Valid) {
        // Prefers systemd-analyze's error output and falls back to its standard output.
        check.Message = output.Err.isEmpty() ? output.Out.trimmed() : output.Err;
        return check;
    }
    check.Normalized = ValueAfter(output.Out, u"Normalized form:"_s);
    check.NextElapse = ValueAfter(output.Out, u"Next elapse:"_s);
    if (check.NextElapse == u"never"_s)
        check.NextElapse.clear();
    return check;
}

bool UserManagerRunning(QString &why)
{
    // show-environment succeeds only when a user manager answers.
    const TOutput output = Systemctl({u"show-environment"_s});
    if (!output.Ok)
        why = u"没有运行中的用户 systemd（systemctl --user：%1）"_s.arg(output.Err);
    return output.Ok;
}

TScheduleStore::TScheduleStore(const QString &unitFolder) : FUnitFolder(unitFolder) {}

QString TScheduleStore::DefaultUnitFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(u"systemd/user"_s);
}

QList<TSchedule> TScheduleStore::List(const QString &home) const
{
    QList<TSchedule> schedules;
    const QDir folder(FUnitFolder);
    // Files come sorted by name; unreadable files and services without the section are skipped.
    for (const QString &name : folder.entryList({u"garner-*.service"_s}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        std::optional<TSchedule> schedule = ReadScheduleService(QString::fromUtf8(file.readAll()));
        if (!schedule)
            continue;
        // "garner-" has 7 characters and ".service" 8, so "garner-123.service" gives Id "123".
        schedule->Id = name.mid(7).chopped(8);
        // Homes are compared as QDir objects rather than as text.
        if (home.isEmpty() || QDir(schedule->Home) == QDir(home))
            schedules.append(*schedule);
    }
    return schedules;
}

std::optional<TSchedule> TScheduleStore::Find(const QString &id) const
{
    for (const TSchedule &schedule : List())
        if (schedule.Id == id)
            return schedule;
    return std::nullopt;
}

void TScheduleStore::Write(const TSchedule &schedule) const
{
    if (!QDir().mkpath(FUnitFolder))
        throw TScheduleError(u"无法创建文件夹 %1"_s.arg(FUnitFolder));
    // The runs log's folder is created here because the service appends its output there.
    if (!QDir().mkpath(QFileInfo(schedule.RunsLog()).path()))
        throw TScheduleError(u"无法创建文件夹 %1"_s.arg(QFileInfo(schedule.RunsLog()).path()));
    const QDir folder(FUnitFolder);
    try {
        WriteFileAtomically(folder.filePath(schedule.UnitName() + u".service"_s), ScheduleServiceText(schedule).toUtf8());
        WriteFileAtomically(folder.filePath(schedule.UnitName() + u".timer"_s), ScheduleTimerText(schedule).toUtf8());
    } catch (const TFileError &error) {
        // Whichever file fails, both are removed so that half a schedule never stays.
        Remove(schedule.Id);
        throw TScheduleError(u"%1: %2"_s.arg(error.Path(), error.Reason()));
    }
}

bool TScheduleStore::Remove(const QString &id) const
{
    const QDir folder(FUnitFolder);
    const bool service = QFile::remove(folder.filePath(u"garner-"_s + id + u".service"_s));
    const bool timer = QFile::remove(folder.filePath(u"garner-"_s + id + u".timer"_s));
    // True when at least one of the two files existed.
    return service || timer;
}

bool EnableScheduleTimer(const TSchedule &schedule, QString &error)
{
    // daemon-reload comes first so the manager knows the new files before enable --now starts the
    // timer; the loop stops at the first failure.
    for (const QStringList &arguments : {QStringList{u"daemon-reload"_s},
                                         QStringList{u"enable"_s, u"--now"_s, schedule.UnitName() + u".timer"_s}}) {
        const TOutput output = Systemctl(arguments);
        if (!output.Ok) {
            error = u"systemctl --user %1：%2"_s.arg(arguments.join(u' '), output.Err);
            return false;
        }
    }
    return true;
}

bool DisableScheduleTimer(const TSchedule &schedule, QString &error)
{
    const TOutput output = Systemctl({u"disable"_s, u"--now"_s, schedule.UnitName() + u".timer"_s});
    // The reload runs whatever the disable gave, and its own result is ignored.
    Systemctl({u"daemon-reload"_s});
    if (!output.Ok)
        error = u"systemctl --user disable：%1"_s.arg(output.Err);
    return output.Ok;
}

bool ScheduleTimerEnabled(const TSchedule &schedule)
{
    // --quiet leaves only the exit code as the answer.
    return Systemctl({u"is-enabled"_s, u"--quiet"_s, schedule.UnitName() + u".timer"_s}).Ok;
}

QString CurrentCrontab()
{
    const TOutput current = RunProgram(CrontabProgram(), {u"-l"_s});
    // A failure, whether no crontab or no crontab program, reads as an empty crontab.
    return current.Ok ? current.Out : QString();
}

bool CrontabRuns(const QString &crontab, const QString &unitName)
{
    // The first removes the unit's marked lines, the second only lines ending in a bare " # ";
    // both trim trailing blanks, so they differ only when a line carries this unit's marker.
    return CrontabWith(crontab, unitName, QString()) != CrontabWith(crontab, QString(), QString());
}

bool UpdateCrontab(const QString &unitName, const QString &line, QString &error)
{
    // "crontab -l" fails when the user has no crontab yet: that is an empty one.
    const TOutput current = RunProgram(CrontabProgram(), {u"-l"_s});
    // Gives up only when crontab -l failed, printed nothing and did not say "no crontab"; that
    // last case counts as an empty crontab.
    if (!current.Ok && current.Out.isEmpty() && !current.Err.contains(u"no crontab"_s, Qt::CaseInsensitive)) {
        error = u"crontab -l：%1"_s.arg(current.Err);
        return false;
    }
    const QString updated = CrontabWith(current.Ok ? current.Out : QString(), unitName, line);
    // "crontab -" replaces the whole crontab with what is written to its input.
    const TOutput written = RunProgram(CrontabProgram(), {u"-"_s}, updated.toUtf8());
    if (!written.Ok)
        error = u"crontab：%1"_s.arg(written.Err);
    return written.Ok;
}

QString LastRunLine(const TSchedule &schedule)
{
    QFile file(schedule.RunsLog());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Only the end is read: the log grows by a line a run.
    if (file.size() > LastLineBytes)
        file.seek(file.size() - LastLineBytes);
    // After a seek the first line may be partial; only lines starting with "{" count, searched
    // from the end.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->startsWith(u'{'))
            return line->trimmed();
    return QString();
}
