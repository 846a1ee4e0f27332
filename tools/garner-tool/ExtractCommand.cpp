// garner-tool extract: a rule's record loop, field steps, value processing and duplicate
// filtering on a saved page, without a browser; the records go out as CSV.

#include "ToolCommand.h"

#include "DataTable.h"
#include "PageExtractor.h"
#include "PelMemoryDataSet.h"
#include "ProgramFolder.h"
#include "ResultColumns.h"
#include "RuleStore.h"
#include "SafeFile.h"
#include "TextCodec.h"

#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString Usage = u"usage: garner-tool [--home DIR] extract RULE_ID PAGE_FILE [--out FILE]"_s;

QString CsvField(const QString &value)
{
    static const QString special = u",\"\r\n"_s;
    bool quote = false;
    for (const QChar c : value)
        if (special.contains(c)) {
            quote = true;
            break;
        }
    if (!quote)
        return value;
    QString quoted = value;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

// The visible columns under their grid titles, one line per row, CR LF after each.
QByteArray CsvOfTable(const TDataTable &table)
{
    QList<int> columns;
    for (int c = 0; c < table.ColumnCount(); ++c)
        if (table.ColumnAt(c).Visible)
            columns.append(c);
    QString text;
    auto line = [&](const std::function<QString(int)> &cell) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += u',';
            text += CsvField(cell(columns[i]));
        }
        text += u"\r\n"_s;
    };
    line([&](int c) {
        const TDataColumn &column = table.ColumnAt(c);
        return column.Title.isEmpty() ? column.Name : column.Title;
    });
    for (int row = 0; row < table.RecordCount(); ++row)
        line([&](int c) { return table.CellText(row, c); });
    return EncodeText(text, TTextEncoding::Utf8Bom);
}

} // namespace

int ExtractCommand(const QStringList &args)
{
    QStringList positional;
    QString outFile;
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
    if (positional.size() != 2) {
        ToolErr(Usage);
        return 2;
    }
    const QString &ruleId = positional[0];
    const QString &pageFile = positional[1];
    try {
        TRuleStore store;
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
        const QString page = DecodeFileText(ReadWholeFile(pageFile));

        TPelMemoryDataSet fields;
        fields.SetCommaText(rule->Memo);
        TDataTable table;
        table.setObjectName(u"cdsMemo"_s);
        for (const TDataColumn &column : BuildResultLayout(fields).Columns)
            table.AddColumn(column);
        table.CreateDataSet();

        TPageExtractor extractor(table);
        extractor.Runner().OnCallFailed = [](const QString &routine, const TScriptError &error) {
            ToolErr(TScriptRunner::CallFailedText(routine, error));
        };
        const TRecordStamps stamps{rule->KeyNeedKey ? rule->KeyKey : QString(),
                                   PageStamp(1, QFileInfo(pageFile).absoluteFilePath())};
        const TPageExtractor::TCounts counts = extractor.Extract(page, rule->MemoFirstRecBS, fields, stamps);
        for (const QString &message : counts.Messages)
            ToolErr(message);
        const QByteArray csv = CsvOfTable(table);
        if (outFile.isEmpty())
            std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
        else
            WriteFileAtomically(outFile, csv);
        ToolErr(u"本次共采集到["_s + QString::number(counts.Taken) + u"]条记录，共过滤["_s
                + QString::number(counts.Filtered) + u"]条记录"_s);
        return 0;
    } catch (const std::exception &error) {
        ToolErr(u"garner-tool extract: "_s + QString::fromUtf8(error.what()));
        return 1;
    }
}
