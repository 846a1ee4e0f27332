/*
 * Runs one page through the record loop and writes each cut record into the table, counting
 * records taken, dropped as duplicates and failed. The constructor links the host, runner,
 * processor and writer to one another. Before the writer's steps run, each record's text and
 * current field reach the script host. The writer is prepared for the page's rules before the
 * first record is written.
 */
#include "PageExtractor.h"

#include "FieldRules.h"
#include "RecordLoop.h"
#include "RunError.h"

using namespace Qt::StringLiterals;

TPageExtractor::TPageExtractor(TDataTable &table)
    : FHost(table), FRunner(&FHost), FProcessor(FRunner, FHost), FWriter(table, FProcessor)
{
    FHost.SetRunner(&FRunner);
    FHost.SetWriter(&FWriter);
    // Each field the processor handles becomes the host's current field, so the scripts know which
    // field they run for.
    FProcessor.OnField = [this](const TFieldRule &field) { FHost.SetCurrentField(&field); };
}

TPageExtractor::TCounts TPageExtractor::Extract(const QString &page, const QString &marker,
                                                TPelMemoryDataSet &fields, const TRecordStamps &stamps,
                                                const TRecordElements &records)
{
    TCounts counts;
    const TFieldRules rules = ReadFieldRules(fields, records);
    counts.Messages = rules.PatternErrors + rules.ElementErrors;
    FWriter.BeginPagePass(rules);
    TRecordLoop loop(page, marker, rules);
    if (loop.ReadsElements() && !loop.Elements().Error.isEmpty())
        counts.Messages.append(loop.Elements().Error);
    TCutRecord record;
    while (loop.Next(record)) {
        FHost.SetRecordText(record.Text);
        try {
            if (!FWriter.Write(record, stamps))
                ++counts.Filtered;
            ++counts.Taken;
        } catch (const std::exception &error) {
            counts.Messages.append(u"GetMemoEx: "_s + ErrorText(error));
        }
    }
    // A row the writer still holds back is posted after the last record, and the host's record
    // text and field are cleared.
    FWriter.PostPendingRow();
    FHost.SetRecordText(QStringView());
    FHost.SetCurrentField(nullptr);
    counts.Messages.append(loop.MatchErrors());
    return counts;
}
