/*
 * Builds, for the run-core tests, field lists shaped like a rule's content fields, and result
 * tables that match them. TFieldRow keeps one field's columns as UTF-8 C strings, with defaults
 * for the optional ones. FieldList turns rows into a TPelMemoryDataSet whose columns are all
 * strings, leaving the cursor on the first row. BuildResultTable asks BuildResultLayout for the
 * columns a list calls for and opens an empty table with them. The mode and source constants are
 * the exact texts FieldList stores in TCSTYLE and LYSTYLE.
 */
#pragma once

#include "DataTable.h"
#include "FieldRules.h"
#include "PelMemoryDataSet.h"
#include "ResultColumns.h"

#include <QString>

#include <memory>
#include <vector>

// One content field as a rule's field list holds it (only the columns the record loop reads).
struct TFieldRow
{
    const char *Id;
    const char *Name;
    const char *SourceMode;      // LYSTYLE
    const char *ExtractionMode;  // TCSTYLE
    const char *Value;
    // A value-processing expression. The tests refer to the value in it as {value} or {VALUE}; an
    // empty text means no processing.
    const char *ProResult = "";
    // "1" makes the field part of the duplicate key.
    const char *InKey = "0";     // FTREP
    // A non-empty id makes the field write its associated column, F plus its id plus "_GL".
    const char *GlValueId = "";
    // "1" marks the field's column as hidden; computed fields can still read it.
    const char *NoVisible = "0";
};

inline const char *const CutMode = "1-前后字符截取";
inline const char *const PatternMode = "2-正则表达式提取";
inline const char *const CodeMode = "3-执行代码";
inline const char *const PageSource = "1-网页";
inline const char *const FixedSource = "2-固定数据";

// Cut("<a>", "</a>") gives "{#start#}<a>{#@#}{#end#}</a>{#@#}", the same text as the tests'
// literal name cuts.
inline QString Cut(const QString &start, const QString &end)
{
    return QStringLiteral("{#start#}") + start + QStringLiteral("{#@#}{#end#}") + end + QStringLiteral("{#@#}");
}

inline std::unique_ptr<TPelMemoryDataSet> FieldList(const std::vector<TFieldRow> &rows)
{
    auto list = std::make_unique<TPelMemoryDataSet>();
    // NO and GLVALUE are created but never set, and TYPE is always text.
    for (const char *name : {"NO", "NAME", "TYPE", "LYSTYLE", "TCSTYLE", "VALUE", "GLVALUE", "PRORESULT", "FTREP",
                             "NOVISIBLE", "GLVALUE_ID", "ID"})
        list->Fields()->Add(QString::fromLatin1(name), TMFieldType::mftString);
    for (const TFieldRow &row : rows) {
        list->Append();
        list->S(QStringLiteral("ID"), QString::fromUtf8(row.Id));
        list->S(QStringLiteral("NAME"), QString::fromUtf8(row.Name));
        list->S(QStringLiteral("TYPE"), QStringLiteral("1-文本"));
        list->S(QStringLiteral("LYSTYLE"), QString::fromUtf8(row.SourceMode));
        list->S(QStringLiteral("TCSTYLE"), QString::fromUtf8(row.ExtractionMode));
        list->S(QStringLiteral("VALUE"), QString::fromUtf8(row.Value));
        list->S(QStringLiteral("PRORESULT"), QString::fromUtf8(row.ProResult));
        list->S(QStringLiteral("FTREP"), QString::fromUtf8(row.InKey));
        list->S(QStringLiteral("GLVALUE_ID"), QString::fromUtf8(row.GlValueId));
        list->S(QStringLiteral("NOVISIBLE"), QString::fromUtf8(row.NoVisible));
    }
    // Tests edit the list after building it, for example by writing VALUE, and rely on the cursor
    // being on the first row.
    list->First();
    return list;
}

// A result table with the columns the list makes, open and empty.
inline void BuildResultTable(TDataTable &table, TPelMemoryDataSet &fields)
{
    // This name appears in writer messages, for example "cdsMemo: Field 'F1' not found".
    table.setObjectName(QStringLiteral("cdsMemo"));
    for (const TDataColumn &column : BuildResultLayout(fields).Columns)
        table.AddColumn(column);
    table.CreateDataSet();
}
