#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// The command line of "garner-tool run", read and checked before anything runs.
struct TRunOptions
{
    QStringList RuleIds;
    QString Category;
    bool Clear = false;
    bool HasKeyword = false;
    QString Keyword;
    bool HasWait = false;
    QString Wait;                 // whole seconds, digits only, as the wait box takes them
    bool Associated = false;
    double LoginConfirmSeconds = 5;
    double TimeoutSeconds = 0;    // 0: no limit of our own (the run's watchdog still applies)
    QString ExportFile;
    QString Format;               // xlsx, csv, txt, jsonl or sqlite (from the extension when not given), or
                                  // DatabaseFormat when ExportFile is a database address
    QString LogFile;
    bool OnlyNew = false;         // --only-new: records already in the saved results are dropped
    bool Resume = false;          // --resume: go on from the rule's saved place
    QString Proxy;                // --proxy URL, checked; empty: the rules' own
    bool HasUserAgent = false;
    QString UserAgent;            // --user-agent TEXT
    // Limits over the rule's own (empty: the rule's); empty page passes in a row that end a run.
    QString MaxPages;
    QString MaxRecords;
    int EmptyRetries = 3;
    double WaitLockSeconds = 0;   // --wait-lock: how long to wait for another run of the rule to end
    bool StartEmptyOnDamage = false; // --on-damaged start-empty: keep an unreadable data.dat aside and go on
    QString WaitForMax;           // --wait-for-max SECONDS over the rule's bound of "等待出现"
    int Jobs = 1;                 // rules side by side, each in a process of its own; 1: one after another here
    int ShardIndex = 0;           // --shard I/N: only the selection's rules at positions I, I+N, ... (from 0)
    int ShardCount = 0;           // 0: no --shard
    QStringList PassOn;           // the arguments that shape each rule's run (all but the selection, --jobs,
                                  // --shard and --export), for a process that runs one of the rules
};

// A command line that cannot be run: exit status 2 with this message.
class ERunUsage : public std::runtime_error
{
public:
    explicit ERunUsage(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

TRunOptions ParseRunOptions(const QStringList &arguments);

// The format of an export into a database (--export postgresql://… or mysql://…).
inline const QString DatabaseFormat = QStringLiteral("database");

// The most processes --jobs may ask for.
inline constexpr int MaxJobs = 64;

// The export formats, and the one an export file's extension names (empty when none does).
const QStringList &ExportFormats();
QString FormatOfFile(const QString &file);

// The file one rule's export goes to: the file given when one rule runs; with several, the
// rule's id is put before the extension (out.csv → out-<id>.csv), so no rule overwrites another.
QString ExportFileFor(const TRunOptions &options, const QString &ruleId, bool severalRules);

QString RunUsage();
