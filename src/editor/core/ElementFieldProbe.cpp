/*
 * Holds one content-field list and one row of it while the element field dialog edits that row's
 * VALUE, and turns the edited list into the element reader's query and reads the reader's answer
 * back into the row's values. The constructor reads the starting VALUE once, SetField replaces it,
 * and Memo writes it into a fresh parse of the original list on every call. PreviewQuery and
 * ReadPreview both derive their rules from Memo(), so both see the current VALUE, and ReadPreview
 * reads the answer against the same rules the query was built from.
 */
#include "ElementFieldProbe.h"
#include "FieldRules.h"
#include "PelMemoryDataSet.h"
#include "StoreError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The rule with the edited row's VALUE; no rules for a list that cannot be read.
std::optional<TFieldRules> RulesOf(const QString &memo, const TRecordElements &records)
{
    TPelMemoryDataSet fields;
    try {
        fields.SetCommaText(memo);
    } catch (const TStoreError &) {
        // With no rules, PreviewQuery returns an empty query and ReadPreview an empty preview
        // whose Read is false.
        return std::nullopt;
    }
    return ReadFieldRules(fields, records);
}

const TFieldRule *RowRule(const TFieldRules &rules, int row)
{
    // Only an element-kind field on the given row counts; any other field on that row gives
    // nullptr, which means no marking and no values.
    for (const TFieldRule &field : rules.Fields)
        if (field.Row == row && field.Kind == TFieldKind::Element)
            return &field;
    return nullptr;
}

} // namespace

TElementFieldProbe::TElementFieldProbe(const QString &memo, const TRecordElements &records, int row)
    : FMemo(memo), FRecords(records), FRow(row)
{
    TPelMemoryDataSet fields;
    try {
        // If the parse or Go throws, the exception is swallowed and FValue stays empty, so a
        // broken list opens the dialog with no settings.
        fields.SetCommaText(memo);
        fields.Go(row);
        FValue = fields.V(u"VALUE"_s);
    } catch (const TStoreError &) {
    }
}

void TElementFieldProbe::SetField(const TElementField &field)
{
    FValue = ElementFieldValue(field);
}

QString TElementFieldProbe::Memo() const
{
    TPelMemoryDataSet fields;
    try {
        fields.SetCommaText(FMemo);
    } catch (const TStoreError &) {
        // An unreadable list comes back unchanged, without the edited value.
        return FMemo;
    }
    fields.Go(FRow);
    fields.S(u"VALUE"_s, FValue);
    return fields.CommaText();
}

QString TElementFieldProbe::PreviewQuery() const
{
    const auto rules = RulesOf(Memo(), FRecords);
    if (!rules)
        return {};
    QJsonObject query = QJsonDocument::fromJson(ElementQueryJson(*rules).toUtf8()).object();
    if (const TFieldRule *own = RowRule(*rules, FRow)) {
        QJsonArray fields = query.value(u"fields"_s).toArray();
        // ElementSlot is the field's position in the query's fields array. That entry gets "mark"
        // set to true so the page outlines its elements.
        QJsonObject field = fields.at(own->ElementSlot).toObject();
        field.insert(u"mark"_s, true);
        fields.replace(own->ElementSlot, field);
        query.insert(u"fields"_s, fields);
    }
    return QString::fromUtf8(QJsonDocument(query).toJson(QJsonDocument::Compact));
}

TElementFieldProbe::TPreview TElementFieldProbe::ReadPreview(const QString &answer) const
{
    TPreview preview;
    const auto rules = RulesOf(Memo(), FRecords);
    if (!rules)
        return preview;
    // Settings errors are reported before any answer is read, and Read stays false.
    if (!rules->ElementErrors.isEmpty()) {
        preview.Error = rules->ElementErrors.join(u'\n');
        return preview;
    }
    const TElementAnswer read = ReadElementAnswer(answer, *rules);
    preview.Read = read.Read;
    preview.Error = read.Error;
    if (const TFieldRule *own = RowRule(*rules, FRow))
        for (const TElementRecord &record : read.Records)
            preview.Values.append(record.Values.value(own->ElementSlot));
    return preview;
}
