// garner-tool results: a rule's saved results without a window: how many rows and which
// columns, an export through the same writers as the run window's "导出", or the rows of a
// damaged data.dat that can still be read, salvaged into a fresh one.

#include "CommaList.h"
#include "DataTable.h"
#include "DatabaseExport.h"
#include "ExportKeys.h"
#include "PelMemoryDataSet.h"
#include "ResultExport.h"
#include "ResultFile.h"
#include "ResultLoad.h"
#include "ResultStore.h"
#include "RuleStore.h"
#include "SafeFile.h"
#include "StoreError.h"
#include "ToolCommand.h"

#include <QDir>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString Usage = u"usage: garner-tool [--home DIR] results RULE_ID [--export FILE [--format xlsx|csv|txt|jsonl|sqlite] "
                      "[--columns \"title,title,...\"]]\n"
                      "       garner-tool [--home DIR] results RULE_ID --export postgresql://USER@HOST[:PORT]/DB?table=NAME "
                      "[--columns ...]   (or mysql://...)\n"
                      "       garner-tool [--home DIR] results --salvage RULE_ID   (a damaged data.dat: its readable rows "
                      "into a fresh one, the damaged file kept as data.dat.damaged-<time>)\n"
                      "A database export makes the table when it is missing, refuses one with other columns, writes\n"
                      "in one transaction and, for a rule with a duplicate key, upserts on it. The password comes from\n"
                      "~/.pgpass, PGPASSWORD, ~/.my.cnf, MYSQL_PWD or the one saved in the window's export dialog."_s;

// Columns is optional so that "no --columns" can be told apart from a given list. ExportFile holds
// either a file path or a database address.
struct TResultsLine
{
    QString RuleId;
    QString ExportFile;
    QString Format;
    std::optional<QString> Columns;
    bool Salvage = false;
};

// Each of --home, --export, --format and --columns takes the next word. An option with no value
// after it, an unknown option, or a second positional word gives nullopt.
std::optional<TResultsLine> Parse(const QStringList &args)
{
    TResultsLine line;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == u"--home"_s && hasValue)
            qputenv("GARNER_HOME", args[++i].toLocal8Bit());
        else if (arg == u"--export"_s && hasValue)
            line.ExportFile = args[++i];
        else if (arg == u"--format"_s && hasValue)
            line.Format = args[++i];
        else if (arg == u"--columns"_s && hasValue)
            line.Columns = args[++i];
        else if (arg == u"--salvage"_s)
            line.Salvage = true;
        else if (!arg.startsWith(u"--"_s) && line.RuleId.isEmpty())
            line.RuleId = arg;
        else
            return std::nullopt;
    }
    // The combinations refused are: no rule id, --format or --columns without --export, and
    // --salvage with --export. For example, "results 7 --format csv" gets the usage text and exit
    // 2.
    if (line.RuleId.isEmpty() || (line.ExportFile.isEmpty() && (!line.Format.isEmpty() || line.Columns))
        || (line.Salvage && !line.ExportFile.isEmpty()))
        return std::nullopt;
    return line;
}

void PrintSummary(const TDataTable &table)
{
    // Output is the row count, then one tab-separated line per column: name, title and type name,
    // with "hidden" added for a column that is not visible.
    ToolOut(u"rows: %1"_s.arg(table.RecordCount()));
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const TDataColumn &column = table.ColumnAt(c);
        ToolOut(u"%1\t%2\t%3%4"_s.arg(column.Name, column.Title, ColumnTypeName(column.Type),
                                      column.Visible ? QString() : u"\thidden"_s));
    }
}

// Columns named by their grid titles (or names), in the order given.
std::optional<std::vector<TExportColumn>> ChosenColumns(const TDataTable &table, const QString &list)
{
    // Every column is included, hidden ones too, so --columns can name a hidden column. An empty
    // grid title falls back to the column's name.
    const std::vector<TExportColumn> all = [&table] {
        std::vector<TExportColumn> columns;
        for (int c = 0; c < table.ColumnCount(); ++c) {
            const TDataColumn &column = table.ColumnAt(c);
            columns.push_back(TExportColumn{c, column.Title.isEmpty() ? column.Name : column.Title, column.Width, false});
        }
        return columns;
    }();
    std::vector<TExportColumn> chosen;
    for (const QString &wanted : ReadCommaList(list)) {
        const QString name = wanted.trimmed();
        const auto found = std::find_if(all.begin(), all.end(), [&](const TExportColumn &column) {
            // Titles match case-sensitively and names case-insensitively, and the first column in
            // table order wins. For example, "code" matches a column named CODE.
            return column.Title == name || table.ColumnAt(column.Column).Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        // One unknown name fails the whole list, and the callers turn this into exit 2 instead of
        // skipping the name.
        if (found == all.end()) {
            ToolErr(u"garner-tool results: no column titled '%1'"_s.arg(name));
            return std::nullopt;
        }
        chosen.push_back(*found);
    }
    return chosen;
}

// The rule's duplicate key as the rule store has it; none when the rule is gone.
QStringList StoredKeyColumns(const QString &ruleId, const TDataTable &table)
{
    // A missing store or rule gives an empty key list rather than an error.
    TRuleStore store;
    if (!store.FileExists())
        return {};
    store.Load();
    const std::optional<TRuleRecord> rule = store.Read(ruleId);
    if (!rule)
        return {};
    TPelMemoryDataSet fields;
    fields.SetCommaText(rule->Memo);
    return ExportKeyColumns(fields, table, rule->PageOnlyNew);
}

int ExportIntoDatabase(const TDataTable &table, const TResultsLine &line, const std::vector<TExportColumn> &columns)
{
    // --format with a database address is a usage error (exit 2) and is checked before the address
    // is parsed.
    if (!line.Format.isEmpty()) {
        ToolErr(u"garner-tool results: --format goes with an export file, not with a database address"_s);
        return 2;
    }
    TDatabaseTarget target;
    try {
        // An address that cannot be parsed is exit 2. Failures during the export itself are exit
        // 1.
        target.Address = ParseDatabaseAddress(line.ExportFile);
    } catch (const TExportError &error) {
        ToolErr(u"garner-tool results: "_s + error.Message());
        return 2;
    }
    target.RuleId = line.RuleId;
    TExportOptions options;
    options.Columns = columns;
    try {
        // The key is read inside the try, because loading the rule store can throw too.
        target.KeyColumns = StoredKeyColumns(line.RuleId, table);
        const TExportReport report = ExportToDatabase(table, options, target);
        ToolOut(u"exported %1 rows to %2"_s.arg(report.Rows).arg(target.Address.Shown()));
        return 0;
    } catch (const std::exception &error) {
        ToolErr(u"garner-tool results: "_s + QString::fromUtf8(error.what()));
        return 1;
    }
}

int Export(const TDataTable &table, const TResultsLine &line)
{
    if (IsDatabaseAddress(line.ExportFile)) {
        if (!line.Columns)
            return ExportIntoDatabase(table, line, VisibleExportColumns(table));
        const std::optional<std::vector<TExportColumn>> chosen = ChosenColumns(table, *line.Columns);
        return chosen ? ExportIntoDatabase(table, line, *chosen) : 2;
    }
    TExportOptions options;
    // --format takes precedence over the file name. For example, "--export out.csv" alone takes
    // its format from the name, and a name with no known format and no --format is exit 2.
    const std::optional<TExportFormat> format =
        line.Format.isEmpty() ? FormatOfFileName(line.ExportFile) : FormatOfName(line.Format);
    if (!format) {
        ToolErr(u"garner-tool results: say --format xlsx|csv|txt|jsonl|sqlite for '%1'"_s.arg(line.ExportFile));
        return 2;
    }
    options.Format = *format;
    if (line.Columns) {
        const std::optional<std::vector<TExportColumn>> chosen = ChosenColumns(table, *line.Columns);
        if (!chosen)
            return 2;
        options.Columns = *chosen;
    } else {
        options.Columns = VisibleExportColumns(table);
    }
    try {
        const TExportReport report = ExportResults(table, options, line.ExportFile);
        // Notes go to stderr, so stdout carries only the "exported" line.
        for (const QString &note : report.Notes)
            ToolErr(note);
        ToolOut(u"exported %1 rows to %2"_s.arg(report.Rows).arg(line.ExportFile));
        return 0;
    } catch (const TExportError &error) {
        ToolErr(u"garner-tool results: "_s + error.Message());
        return 1;
    }
}

// The damaged file stays as it was until its readable rows are in hand; then it moves aside
// and a fresh data.dat is written from them, through the store a run writes with.
int Salvage(const QString &ruleId, const QString &path)
{
    // A read-only load decides whether there is damage. Only TStoreError and TFileError count as
    // damage; a file that loads exits 0 with nothing salvaged.
    TDataTable readable;
    bool damaged = false;
    try {
        LoadResults(path, readable, true);
    } catch (const TStoreError &) {
        damaged = true;
    } catch (const TFileError &) {
        damaged = true;
    }
    if (!damaged) {
        ToolOut(u"%1 can be read (%2 rows): nothing to salvage"_s.arg(path).arg(readable.RecordCount()));
        return 0;
    }
    TDataTable table;
    // The store is opened with OnDamaged set to Salvage. Any state other than Damaged, for example
    // a file that now opens cleanly, is reported with the store's message and exit 1.
    TResultStore store(ResultFolder(ruleId));
    TResultStore::TOpenOptions options;
    options.OnDamaged = TResultStore::TOnDamaged::Salvage;
    const TResultStore::TOpenResult opened = store.Open(table, options);
    if (opened.State != TResultStore::TOpenState::Damaged) {
        ToolErr(u"garner-tool results: "_s + opened.Message);
        return 1;
    }
    // Connected before Flush, so the store's messages during the write reach stderr.
    QObject::connect(&store, &TResultStore::Message, &store, [](const QString &text) { ToolErr(text); });
    // Both the flush and AllSaved must succeed. Otherwise the damaged file stays aside under
    // opened.Aside and the command exits 1.
    if (!store.Flush(true) || !store.AllSaved()) {
        ToolErr(u"garner-tool results: the %1 salvaged rows could not be written to %2; the damaged file is kept as %3"_s
                    .arg(opened.Salvaged)
                    .arg(path, opened.Aside));
        return 1;
    }
    ToolOut(u"salvaged %1 rows into %2; the damaged file is kept as %3"_s.arg(opened.Salvaged).arg(path, opened.Aside));
    return 0;
}

} // namespace

QString ResultsUsage()
{
    return Usage;
}

int ResultsCommand(const QStringList &args)
{
    const std::optional<TResultsLine> line = Parse(args);
    if (!line) {
        ToolErr(Usage);
        return 2;
    }
    // A missing data.dat exits 1 before any salvage, load or export is tried.
    const QString path = QDir(ResultFolder(line->RuleId)).filePath(u"data.dat"_s);
    if (ProbeResultFile(path) == TResultFileKind::Missing) {
        ToolErr(u"garner-tool results: rule %1 has no saved results (%2)"_s.arg(line->RuleId, path));
        return 1;
    }
    // Salvage goes before the normal load, which would fail on a damaged file.
    if (line->Salvage)
        return Salvage(line->RuleId, path);
    TDataTable table;
    try {
        // Read only: a run window may be writing the file, and its log stays its own.
        LoadResults(path, table, true);
    } catch (const TStoreError &error) {
        ToolErr(u"garner-tool results: %1: %2"_s.arg(path, error.Message()));
        return 1;
    } catch (const TFileError &error) {
        // A TFileError names its own path, which may differ from data.dat's.
        ToolErr(u"garner-tool results: %1: %2"_s.arg(error.Path(), error.Reason()));
        return 1;
    }
    // With no --export, only the summary is printed and the command exits 0.
    if (line->ExportFile.isEmpty()) {
        PrintSummary(table);
        return 0;
    }
    return Export(table, *line);
}
