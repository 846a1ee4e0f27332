#pragma once

#include "ScriptHostNames.h"

#include <QStringView>

class TDataTable;
class TRecordWriter;
struct TFieldRule;

// The script names a record's scripts need when no run window is there (garner-tool, the
// benchmarks, the tests): GetHtmlSource_Cur, SetOneValue and CoyOneCol over a record writer's
// result table, beside the base names every window answers.
class TRecordScriptHost : public TBaseScriptHost
{
public:
    explicit TRecordScriptHost(TDataTable &table) : FTable(table) {}

    // The writer whose staging record SetOneValue and CoyOneCol may reach; the record being
    // written and the field whose script runs.
    void SetWriter(const TRecordWriter *writer) { FWriter = writer; }
    void SetRecordText(QStringView text) { FRecordText = text; }
    void SetCurrentField(const TFieldRule *field) { FField = field; }

    bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override;

private:
    TDataTable &FTable;
    const TRecordWriter *FWriter = nullptr;
    QStringView FRecordText;
    const TFieldRule *FField = nullptr;
};
