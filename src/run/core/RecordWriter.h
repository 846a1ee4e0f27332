#pragma once

#include "DuplicateKeys.h"
#include "FieldRules.h"
#include "ResultColumns.h"

#include <QMetaObject>
#include <QString>

#include <memory>
#include <vector>

class TDataTable;
class TPelMemoryDataSet;
struct TCutRecord;

// What turns a cut value into the value written: the field's value-processing expression,
// and a code field's unit. The run window answers with its interpreter, garner-tool with a
// runner of its own. Called on the thread that owns the result table.
class TValueProcessor
{
public:
    virtual ~TValueProcessor() = default;
    // The value as the field's PRORESULT makes it; the value itself when there is none.
    virtual QString ProcessValue(const TFieldRule &field, const QString &value) = 0;
    // Runs a code field's unit; its record's row (or staging record) is the current one and
    // the owner has made the record's text readable to scripts before the record is written.
    virtual void RunCode(const TFieldRule &field) = 0;
};

// The stamps every value of a record carries: KEYWORD, and URL (the page stamp).
struct TRecordStamps
{
    QString Keyword;
    QString Url;
};

// The staging record a code field's SetOneValue writes into while duplicate filtering is
// active; null otherwise. One for the process, used on the main thread only.
TPelMemoryDataSet *&PendingStagingRecord();

// Appends a row to the result table and numbers it (NO).
void AppendNumberedRow(TDataTable &table);
// The same with the NO column known (-1 looks it up by name, raising the missing-column error).
void AppendNumberedRow(TDataTable &table, int noColumn);

// Writes cut records into the result table. Without duplicate filtering each record gets
// its row with its first value; with filtering a record is assembled in a one-row staging
// table first, and only a record whose key is new reaches the result table. Every value
// passes through the value processor, with the TIME, KEYWORD and URL stamps beside it.
// Computed fields are filled after a kept record. An error (a missing column, a unit that
// does not compile) leaves the record where it is and is raised to the caller.
class TRecordWriter
{
public:
    TRecordWriter(TDataTable &table, TValueProcessor &processor);
    ~TRecordWriter();

    // At the start of a page pass: empties the staging table, gives it the table's columns
    // (all kept as text) and prepares duplicate filtering. Answers whether filtering is active.
    bool BeginPagePass(const TFieldRules &rules);
    // Collecting only new records: a rule without fields marked for duplicate filtering
    // filters on all its page fields (TDuplicateKeys::Prepare).
    void SetKeyOnAllFieldsWhenNoneMarked(bool on) { FAllFieldsWhenNone = on; }
    bool Filtering() const { return FFiltering; }

    // Writes one record; answers false when it was dropped as a duplicate.
    bool Write(const TCutRecord &record, const TRecordStamps &stamps);
    // Posts the row being written: after each record, and at the end of a page pass for a row
    // that a failed record left behind.
    void PostPendingRow();

    TPelMemoryDataSet &Staging() { return *FStaging; }
    const TDuplicateKeys &Keys() const { return FKeys; }

private:
    // Result-table columns by name, looked up once per page pass and again whenever the
    // table's columns change, instead of once per value: per field its write column, and the
    // stamp columns; -1 where the table has none, which Column then reports as before.
    struct TColumns
    {
        bool Known = false;
        std::vector<int> Write;   // by field index
        int No = -1;
        int Time = -1;
        int Keyword = -1;
        int Url = -1;
    };
    const TColumns &Columns();
    int Column(int known, const QString &name);
    void WriteValue(int fieldIndex, const QString &value, const TRecordStamps &stamps,
                    const QString &time, bool intoStaging, bool &hasRow);
    void CopyStagingToTable();
    QString StagingKey() const;

    TDataTable &FTable;
    TValueProcessor &FProcessor;
    std::unique_ptr<TPelMemoryDataSet> FStaging;
    TDuplicateKeys FKeys;
    const TFieldRules *FRules = nullptr;
    bool FFiltering = false;
    bool FAllFieldsWhenNone = false;
    TColumns FColumns;
    QMetaObject::Connection FColumnsChanged;
    TTimeStamps FTimeStamps;
};
