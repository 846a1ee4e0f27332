#include "DuplicateKeys.h"

#include "DataTable.h"
#include "FieldRules.h"

#include <algorithm>

using namespace Qt::StringLiterals;

void AppendKeyPart(QString &key, const QString &value)
{
    key += u'#';
    key += value;
}

bool TDuplicateKeys::Prepare(const TFieldRules &rules, const TDataTable &table, bool allFieldsWhenNone)
{
    const int rows = table.Active() ? table.RecordCount() : 0;
    // Saved results may hold rows of equal keys (collected before filtering was on): the rows
    // read and added are counted too, so that such a table is not read again every pass.
    if (rows != 0 && (Count() == rows || FRowsKeyed == rows) && FAllFieldsWhenNone == allFieldsWhenNone)
        return Active();
    FAllFieldsWhenNone = allFieldsWhenNone;
    FRowsKeyed = rows;
    FColumnNames.clear();
    FKeys.clear();
    const bool noneMarked = std::none_of(rules.Fields.begin(), rules.Fields.end(),
                                         [](const TFieldRule &field) { return field.InKey; });
    const bool everyField = allFieldsWhenNone && noneMarked;
    QList<int> columns;
    for (const TFieldRule &field : rules.Fields) {
        if (everyField ? field.Kind == TFieldKind::Computed : !field.InKey)
            continue;
        const int column = table.FindColumn(field.KeyColumn);
        if (column < 0)
            continue;
        FColumnNames.append(field.KeyColumn);
        columns.append(column);
    }
    if (columns.isEmpty())
        return false;
    for (int row = 0; row < rows; ++row) {
        QString key;
        for (const int column : std::as_const(columns))
            AppendKeyPart(key, table.CellText(row, column));
        FKeys.insert(std::move(key));
    }
    return true;
}

size_t TDuplicateKeys::TIgnoreCaseHash::operator()(const QString &key) const
{
    size_t hash = key.size();
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        // ASCII folds A to Z and nothing else; asking the Unicode tables for every character
        // of a long key costs more than the rest of adding it.
        if (u < 0x80)
            hash = hash * 31 + (u >= u'A' && u <= u'Z' ? u + 32 : u);
        else if (!c.isSurrogate())
            hash = hash * 31 + c.toCaseFolded().unicode();
    }
    return hash;
}

bool TDuplicateKeys::Add(const QString &key)
{
    ++FRowsKeyed;
    return FKeys.insert(key).second;
}
