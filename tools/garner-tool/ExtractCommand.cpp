// garner-tool extract: a rule's record loop, field steps, value processing and duplicate
// filtering on a saved page, without a browser; the records go out as CSV. An element rule's
// records are read in the browser (garner-tool-browser), as a run reads them.

#include "ToolCommand.h"

#include "ExtractCommand.h"

#include "CommaList.h"
#include "DataTable.h"
#include "FieldRules.h"
#include "PageExtractor.h"
#include "PelMemoryDataSet.h"
#include "ResultExport.h"
#include "ProgramFolder.h"
#include "ResultColumns.h"
#include "RunChainText.h"
#include "RuleCheck.h"
#include "RuleStore.h"
#include "SafeFile.h"
#include "TextCodec.h"

#include <QFileInfo>
#include <QUrl>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Printed to stderr for every malformed command line, followed by exit 2.
const QString Usage = u"usage: garner-tool [--home DIR] extract RULE_ID PAGE_FILE [--out FILE]\n"
                       "  The page file is read as it is saved (by its byte-order mark, else UTF-8 when valid,\n"
                       "  else GB18030). A run reads a page as the browser hands it on (tags in lower case,\n"
                       "  every element closed, attributes quoted, line breaks as LF): to try a rule made on a\n"
                       "  live page, save the page from the browser's developer tools (Elements, Copy outerHTML)\n"
                       "  rather than the server's file, or let \"garner-tool rules test RULE_ID --page FILE\"\n"
                       "  read the saved file in the browser, as a run reads it. A rule reading one element of\n"
                       "  the page (\"2-\") gets that element, as the run does. An element rule (a record\n"
                       "  selector, or \"4-元素选择\" fields) reads the saved page through the browser, in\n"
                       "  its own script world, as a run reads a live page."_s;

// The visible columns under their grid titles, through the export's CSV writer.
void WriteCsv(const TDataTable &table, const QString &file)
{
    TExportOptions options;
    options.Format = TExportFormat::Csv;
    options.Columns = VisibleExportColumns(table);
    ExportResults(table, options, file);
}

// The export's writers write to files, so the CSV for stdout goes through records.csv in a
// temporary folder. A folder that cannot be made throws TExportError.
QByteArray CsvOfTable(const TDataTable &table)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw TExportError(u"no temporary folder for the CSV"_s);
    const QString file = folder.filePath(u"records.csv"_s);
    WriteCsv(table, file);
    // The file is read back before the QTemporaryDir destructor removes the folder.
    return ReadWholeFile(file);
}

} // namespace

QString ExtractUsage()
{
    return Usage;
}

namespace {

// The rule store's rule for extract's command line; none when the line names none.
std::optional<TRuleRecord> RuleOfLine(const QStringList &args, TRuleStore &store)
{
    // The first word not starting with "--" is taken as the rule id. A missing store gives no rule
    // rather than an error.
    for (const QString &arg : args)
        if (!arg.startsWith(u"--"_s)) {
            if (!store.FileExists())
                return std::nullopt;
            store.Load();
            return store.Read(arg);
        }
    return std::nullopt;
}

} // namespace

bool ExtractNeedsBrowser(const QStringList &args)
{
    try {
        TRuleStore store;
        const std::optional<TRuleRecord> rule = RuleOfLine(args, store);
        // True only when the rule is found and is an element rule. A missing store, a missing
        // rule, or a rule id that is not given all give false.
        return rule && IsElementRule(*rule);
    } catch (const std::exception &) {
        // The command itself reports a store it cannot read.
        return false;
    }
}

int ExtractCommand(const QStringList &args, const TElementPageReader &readElements)
{
    QStringList positional;
    QString outFile;
    // Only --out and --home take a value. Any other "--" word, or either of those two as the last
    // word with no value after it, falls through to the usage error.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if ((arg == u"--out"_s || arg == u"--home"_s) && i + 1 < args.size()) {
            const QString value = args.at(++i);
            if (arg == u"--out"_s)
                outFile = value;
            else
                qputenv("GARNER_HOME", value.toLocal8Bit());
        } else if (arg.startsWith(u"--"_s)) {
            ToolErr(Usage);
            return 2;
        } else {
            positional.append(arg);
        }
    }
    // Exactly two positional words are needed, the rule id and then the page file. For example,
    // "extract 7 page.html" passes, while "extract 7" gets the usage text.
    if (positional.size() != 2) {
        ToolErr(Usage);
        return 2;
    }
    const QString &ruleId = positional[0];
    const QString &pageFile = positional[1];
    try {
        TRuleStore store;
        // A missing store or rule exits 1, not 2: the command line itself was well formed.
        if (!store.FileExists()) {
            ToolErr(u"garner-tool extract: no rule store "_s + store.Path());
            return 1;
        }
        store.Load();
        const std::optional<TRuleRecord> rule = store.Read(ruleId);
        if (!rule) {
            ToolErr(u"garner-tool extract: no rule "_s + ruleId + u" in "_s + store.Path());
            return 1;
        }
        QString page = DecodeFileText(ReadWholeFile(pageFile));
        // A file holding only white space is refused like an empty one.
        if (QStringView(page).trimmed().isEmpty()) {
            ToolErr(u"garner-tool extract: 文件是空的："_s + pageFile);
            return 1;
        }
        TPelMemoryDataSet fields;
        fields.SetCommaText(rule->Memo);
        const TRecordElements records{rule->MemoRecordSel, rule->MemoRecordSpan};
        // ReadFieldRules decides from the fields and the record selector and span whether this is
        // an element rule.
        const TFieldRules rules = ReadFieldRules(fields, records);
        if (rules.ElementRule) {
            QString error;
            const QString address = QUrl::fromLocalFile(QFileInfo(pageFile).absoluteFilePath()).toString();
            if (!readElements || !readElements(address, ElementQueryJson(rules), page, error)) {
                ToolErr(u"garner-tool extract: "_s + (readElements ? error : u"an element rule needs the browser"_s));
                return 1;
            }
        } else if (ReadsElementSource(rule->MemoSource)) {
            page = ElementSourceOf(TrimText(rule->MemoElementBS), page);
            if (page.isEmpty()) {
                ToolErr(u"garner-tool extract: 未能提取到元素源码！"_s + rule->MemoElementBS);
                return 1;
            }
        }

        // All of the layout's columns are added before CreateDataSet, which comes last.
        TDataTable table;
        table.setObjectName(u"cdsMemo"_s);
        for (const TDataColumn &column : BuildResultLayout(fields).Columns)
            table.AddColumn(column);
        table.CreateDataSet();

        TPageExtractor extractor(table);
        // Script call failures are written to stderr as they happen, and extraction goes on.
        extractor.Runner().OnCallFailed = [](const QString &routine, const TScriptError &error) {
            ToolErr(TScriptRunner::CallFailedText(routine, error));
        };
        // The rule's key goes in the stamps only when KeyNeedKey is set. The page stamp is page 1
        // with the file's absolute path.
        const TRecordStamps stamps{rule->KeyNeedKey ? rule->KeyKey : QString(),
                                   PageStamp(1, QFileInfo(pageFile).absoluteFilePath())};
        const TPageExtractor::TCounts counts = extractor.Extract(page, rule->MemoFirstRecBS, fields, stamps, records);
        for (const QString &message : counts.Messages)
            ToolErr(message);
        // Without --out the CSV goes to stdout, and messages and the summary line go to stderr, so
        // stdout carries only the records.
        if (outFile.isEmpty()) {
            const QByteArray csv = CsvOfTable(table);
            std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
        } else {
            WriteCsv(table, outFile);
        }
        ToolErr(u"本次共采集到["_s + QString::number(counts.Taken) + u"]条记录，共过滤["_s
                + QString::number(counts.Filtered) + u"]条记录"_s);
        // Exit 0 even when no record was taken.
        return 0;
    } catch (const std::exception &error) {
        ToolErr(u"garner-tool extract: "_s + QString::fromUtf8(error.what()));
        return 1;
    }
}
