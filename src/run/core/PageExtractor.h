#pragma once

#include "ElementRules.h"
#include "RecordScriptHost.h"
#include "RecordWriter.h"
#include "ScriptRunner.h"
#include "ScriptValueProcessor.h"

#include <QStringList>

class TDataTable;
class TPelMemoryDataSet;

// A whole page pass without a window: the record loop, the field steps, value processing on
// a script runner of its own, duplicate filtering and computed fields, into a result table.
// garner-tool and the benchmarks use it; the run window's worker runs the same steps with its
// window's interpreter, one record per call to the main thread.
class TPageExtractor
{
public:
    explicit TPageExtractor(TDataTable &table);

    struct TCounts
    {
        int Taken = 0;       // records written or dropped; a record that failed is not counted
        int Filtered = 0;    // dropped as duplicates
        // What the run log would show: patterns in error, element settings or a
        // selector in error, "GetMemoEx: " + the message of each record that failed.
        QStringList Messages;
    };
    // For an element rule (records, or an element field) page is the element reader's answer.
    TCounts Extract(const QString &page, const QString &marker, TPelMemoryDataSet &fields,
                    const TRecordStamps &stamps, const TRecordElements &records = {});

    TScriptRunner &Runner() { return FRunner; }
    TRecordWriter &Writer() { return FWriter; }

private:
    TRecordScriptHost FHost;
    TScriptRunner FRunner;
    TScriptValueProcessor FProcessor;
    TRecordWriter FWriter;
};
