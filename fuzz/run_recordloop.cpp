// fuzzes: garner_runcore
// The record loop over any page, marker and field settings: it always ends, every record
// is a piece of the page, and without a marker each record starts further into the page
// than the one before.
//
// Input: marker, start text, end text and pattern on the first four lines, the page after.
#include "FieldRules.h"
#include "FuzzInput.h"
#include "RecordLoop.h"
#include "RegexMatch.h"

#include <QStringList>

#include <cstdlib>

namespace {

TFieldRule Field(int row, TFieldKind kind)
{
    TFieldRule field;
    field.Row = row;
    field.Id = QString::number(row);
    field.Kind = kind;
    field.OwnColumn = field.WriteColumn = field.KeyColumn = QStringLiteral("F") + field.Id;
    return field;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = FuzzText(data, size);
    QStringList parts = input.split(u'\n');
    while (parts.size() < 5)
        parts.append(QString());
    const QString page = parts.mid(4).join(u'\n');

    TFieldRules rules;
    TFieldRule cut = Field(0, TFieldKind::Cut);
    cut.Cut = TCutBounds{parts[1], parts[2]};
    rules.Fields.append(cut);
    if (!parts[3].isEmpty()) {
        TFieldRule pattern = Field(1, TFieldKind::Pattern);
        auto compiled = std::make_shared<TRegexPattern>(parts[3]);
        if (compiled->IsValid())
            pattern.Pattern = std::move(compiled);
        rules.Fields.append(pattern);
    }
    if (size > 0 && (data[size - 1] & 2))
        rules.Fields.append(Field(2, TFieldKind::Fixed));
    rules.HasCutOrPattern = true;

    TRecordLoop loop(page, parts[0], rules);
    TCutRecord record;
    qsizetype previousStart = -1;
    qsizetype records = 0;
    const QStringView whole(page);
    while (loop.Next(record)) {
        const qsizetype start = record.Text.utf16() == nullptr ? 0 : record.Text.utf16() - whole.utf16();
        if (start < 0 || start + record.Text.size() > page.size())
            abort();
        if (!loop.UsesMarker() && start <= previousStart)
            abort();
        previousStart = start;
        if (++records > page.size() + 1)
            abort();
    }
    return 0;
}
