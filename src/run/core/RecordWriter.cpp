/*
 * Writes cut records into a result table. BeginPagePass must come first each page: it binds the
 * rules, rebuilds the staging dataset from the table's columns and prepares the key set. When
 * filtering, a record's values go to staging, where code scripts reach it through
 * PendingStagingRecord, and only a record with a new key is copied into the table. Otherwise
 * values go straight into a newly numbered row. Column indexes are cached and dropped whenever the
 * table's columns change.
 */
#include "RecordWriter.h"

#include "DataTable.h"
#include "PelMemoryDataSet.h"
#include "RecordLoop.h"
#include "ResultColumns.h"

using namespace Qt::StringLiterals;

namespace {

// Clears the pending staging record when a code field's step ends, also by an error.
class TPendingStaging
{
public:
    // Built with null when not filtering, so the slot is null during a code step then too.
    explicit TPendingStaging(TPelMemoryDataSet *staging) { PendingStagingRecord() = staging; }
    ~TPendingStaging() { PendingStagingRecord() = nullptr; }
    TPendingStaging(const TPendingStaging &) = delete;
    TPendingStaging &operator=(const TPendingStaging &) = delete;
};

} // namespace

// One function-local slot, returned by reference so the guard can set and clear it; null outside a
// code field's step.
TPelMemoryDataSet *&PendingStagingRecord()
{
    static TPelMemoryDataSet *pending = nullptr;
    return pending;
}

void AppendNumberedRow(TDataTable &table)
{
    AppendNumberedRow(table, -1);
}

// The number comes from the count before appending: with 3 rows, the new fourth row gets
// RecordNumber(3).
void AppendNumberedRow(TDataTable &table, int noColumn)
{
    const int before = table.RecordCount();
    table.Append();
    if (noColumn < 0)
        noColumn = table.FieldByName(u"NO"_s).Column();
    table.SetText(noColumn, RecordNumber(before));
}

TRecordWriter::TRecordWriter(TDataTable &table, TValueProcessor &processor)
    : FTable(table), FProcessor(processor), FStaging(std::make_unique<TPelMemoryDataSet>())
{
    FStaging->setObjectName(u"FTmpMds"_s);
    // The lambda captures this, so the connection is cut in the destructor.
    FColumnsChanged = QObject::connect(&FTable, &TDataTable::ColumnsChanged, [this] { FColumns.Known = false; });
}

TRecordWriter::~TRecordWriter()
{
    QObject::disconnect(FColumnsChanged);
}

// Staging gets one string field per table column, in table order, which CopyStagingToTable relies
// on to copy by index.
bool TRecordWriter::BeginPagePass(const TFieldRules &rules)
{
    FRules = &rules;
    FStaging->Clear();
    for (int c = 0; c < FTable.ColumnCount(); ++c)
        FStaging->Fields()->Add(FTable.ColumnAt(c).Name, TMFieldType::mftString);
    FFiltering = FKeys.Prepare(rules, FTable, FAllFieldsWhenNone);
    FColumns.Known = false;
    return FFiltering;
}

// Write holds one index per rule, in rule order; a negative index is resolved by name in Column().
const TRecordWriter::TColumns &TRecordWriter::Columns()
{
    if (!FColumns.Known) {
        FColumns.Write.clear();
        for (const TFieldRule &field : FRules->Fields)
            FColumns.Write.push_back(FTable.FindColumn(field.WriteColumn));
        FColumns.No = FTable.FindColumn(u"NO"_s);
        FColumns.Time = FTable.FindColumn(u"TIME"_s);
        FColumns.Keyword = FTable.FindColumn(u"KEYWORD"_s);
        FColumns.Url = FTable.FindColumn(u"URL"_s);
        FColumns.Known = true;
    }
    return FColumns;
}

int TRecordWriter::Column(int known, const QString &name)
{
    return known >= 0 ? known : FTable.FieldByName(name).Column();
}

// hasRow is shared by all calls for one record, so only its first value appends a row.
void TRecordWriter::WriteValue(int fieldIndex, const QString &value, const TRecordStamps &stamps,
                               const QString &time, bool intoStaging, bool &hasRow)
{
    const TFieldRule &field = FRules->Fields.at(fieldIndex);
    if (intoStaging) {
        if (!hasRow) {
            FStaging->Append();
            FStaging->S(u"NO"_s, u"01"_s);
            hasRow = true;
        }
        FStaging->FieldByName(field.WriteColumn)->SetAsString(FProcessor.ProcessValue(field, value));
        FStaging->S(u"TIME"_s, time);
        FStaging->S(u"KEYWORD"_s, stamps.Keyword);
        FStaging->S(u"URL"_s, stamps.Url);
        return;
    }
    const TColumns &columns = Columns();
    if (!hasRow) {
        AppendNumberedRow(FTable, columns.No);
        hasRow = true;
    }
    const int column = Column(columns.Write.at(size_t(fieldIndex)), field.WriteColumn);
    const QString processed = FProcessor.ProcessValue(field, value);
    // The row stays unposted until PostPendingRow ends the record.
    if (FTable.State() == TDataTableState::Browse)
        FTable.Edit();
    FTable.SetText(column, processed);
    // Asked again: the value processing may have changed the table.
    const TColumns &stampColumns = Columns();
    FTable.SetText(Column(stampColumns.Time, u"TIME"_s), time);
    FTable.SetText(Column(stampColumns.Keyword, u"KEYWORD"_s), stamps.Keyword);
    FTable.SetText(Column(stampColumns.Url, u"URL"_s), stamps.Url);
}

// The key joins the staging values of the key columns in FKeys' order.
QString TRecordWriter::StagingKey() const
{
    QString key;
    for (const QString &column : FKeys.ColumnNames())
        AppendKeyPart(key, FStaging->V(column));
    return key;
}

// Copies by index up to the smaller column count, then overwrites staging's "01" with the table's
// own running number.
void TRecordWriter::CopyStagingToTable()
{
    const int before = FTable.RecordCount();
    FTable.Append();
    const TMFields &fields = *FStaging->Fields();
    for (int c = 0; c < fields.Count() && c < FTable.ColumnCount(); ++c)
        FTable.SetText(c, fields.GetField(c)->AsString());
    FTable.SetText(Column(Columns().No, u"NO"_s), RecordNumber(before));
}

bool TRecordWriter::Write(const TCutRecord &record, const TRecordStamps &stamps)
{
    Q_ASSERT(FRules);
    // One timestamp serves every value of the record.
    const QString time = FTimeStamps.Now();
    // A record's first value gives it its row; in the staging table the newest row is the
    // record's, and it stays there until the next page pass empties the table.
    bool hasRow = false;
    for (const TFieldValue &value : record.Values) {
        const TFieldRule &field = FRules->Fields.at(value.Field);
        WriteValue(value.Field, value.Value, stamps, time, FFiltering, hasRow);
        if (field.Kind == TFieldKind::Code) {
            const TPendingStaging pending(FFiltering ? FStaging.get() : nullptr);
            FProcessor.RunCode(field);
        }
    }
    if (FFiltering) {
        const QString key = StagingKey();
        // A duplicate is refused before computed fields run and before anything reaches the table.
        if (FKeys.Contains(key))
            return false;
        CopyStagingToTable();
        FKeys.Add(key);
        // Computed fields then write into the copied row instead of appending another.
        hasRow = true;
    }
    // Computed fields read the kept record's columns, so they always write into its row of
    // the result table.
    for (int i = 0; i < FRules->Fields.size(); ++i)
        if (FRules->Fields.at(i).Kind == TFieldKind::Computed)
            WriteValue(i, QString(), stamps, time, false, hasRow);
    PostPendingRow();
    return true;
}

// Does nothing when no row is being edited or inserted.
void TRecordWriter::PostPendingRow()
{
    if (FTable.State() == TDataTableState::Edit || FTable.State() == TDataTableState::Insert)
        FTable.Post();
}
