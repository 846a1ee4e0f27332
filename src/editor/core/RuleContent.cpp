/*
 * Reads a rule's stored content-field list into the fixed column layout the editor uses.
 * FixedColumns copies each stored record into a table whose columns come from
 * ContentFieldNameList, matching stored columns by name. Rows reads that table back as plain
 * string lists in the same column order, so a caller can index a row with ColumnNames().indexOf.
 */
#include "RuleContent.h"

#include "ContentFields.h"

using namespace Qt::StringLiterals;

namespace RuleContent {

QStringList ColumnNames()
{
    return ContentFieldNameList().split(u',');
}

std::unique_ptr<TPelMemoryDataSet> FixedColumns(const QString &memo)
{
    TPelMemoryDataSet stored;
    stored.SetCommaText(memo);
    auto fixed = std::make_unique<TPelMemoryDataSet>();
    fixed->Fields()->SetFieldList(ColumnNames().join(u','));
    stored.First();
    while (!stored.Eof()) {
        fixed->Append();
        for (int i = 0; i < stored.Fields()->Count(); ++i) {
            const TMField *field = stored.Fields()->GetField(i);
            fixed->FieldByName(field->FieldName)->SetAsString(field->AsString());
        }
        stored.Next();
    }
    return fixed;
}

QList<QStringList> Rows(const QString &memo)
{
    const std::unique_ptr<TPelMemoryDataSet> table = FixedColumns(memo);
    const QStringList names = ColumnNames();
    QList<QStringList> rows;
    table->First();
    while (!table->Eof()) {
        QStringList row;
        for (const QString &name : names)
            row.append(table->V(name));
        rows.append(row);
        table->Next();
    }
    return rows;
}

QString CheckBoxValue(const QString &value)
{
    // Example: "0" gives "0", while "", "2" and "yes" all give "1".
    return value == u"0"_s ? u"0"_s : u"1"_s;
}

} // namespace RuleContent
