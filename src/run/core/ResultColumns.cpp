/*
 * Builds the result table's column list from the content-field list and formats the texts every
 * row carries: its number, its page stamp and its time stamp. BuildResultLayout walks the field
 * list once, adding each field's own column and, where both the associated rule id and the value
 * expression are non-blank, an "_GL" column after it; it then closes the list with URL, KEYWORD
 * and TIME. TTimeStamps keeps the formatted text up to the seconds and reuses it while successive
 * moments fall in the same second.
 */
#include "ResultColumns.h"

#include "PelMemoryDataSet.h"
#include "TalPubFuncUnit.h"

using namespace Qt::StringLiterals;

namespace {

TDataColumn Column(const QString &name, TColumnType type, int size, const QString &title, int width,
                   bool visible = true)
{
    TDataColumn column;
    column.Name = name;
    column.Type = type;
    column.Size = size;
    column.Title = title;
    column.Width = width;
    column.Visible = visible;
    return column;
}

// Image ("2-") and file ("3-") fields keep their values as blobs.
TColumnType FieldColumnType(const QString &fieldType)
{
    // The test is for the text anywhere in the type, so any type holding "2-" or "3-" gives a Blob
    // column and every other type gives String.
    return fieldType.contains(u"2-"_s) || fieldType.contains(u"3-"_s) ? TColumnType::Blob : TColumnType::String;
}

} // namespace

QString FieldColName(const QString &fieldId, const QString &suffix)
{
    return u"F"_s + fieldId + suffix;
}

bool HasAssociatedValueColumn(const QString &glValueId, const QString &valueExpression)
{
    return !glValueId.trimmed().isEmpty() && !valueExpression.trimmed().isEmpty();
}

TResultLayout BuildResultLayout(TPelMemoryDataSet &fields)
{
    TResultLayout layout;
    layout.Columns.append(Column(u"NO"_s, TColumnType::String, 20, u"序号"_s, 50));
    fields.First();
    while (!fields.Eof()) {
        const QString id = fields.V(u"ID"_s);
        const QString name = fields.V(u"NAME"_s);
        // Only the exact text "1" hides the column; an empty or any other value leaves it visible.
        const bool visible = fields.V(u"NOVISIBLE"_s) != u"1"_s;
        const QString glValueId = fields.V(u"GLVALUE_ID"_s);
        layout.Columns.append(Column(FieldColName(id, QString()), FieldColumnType(fields.V(u"TYPE"_s)), 10000, name,
                                     150, visible));
        // The flag looks at the untrimmed id, so a field can set it without getting an "_GL"
        // column, whose test trims both texts.
        if (!glValueId.isEmpty())
            layout.HasAssociatedFields = true;
        if (HasAssociatedValueColumn(glValueId, fields.V(u"VALUE"_s))) {
            layout.Columns.append(Column(FieldColName(id, u"_GL"_s), TColumnType::String, 10000,
                                         name + u"_关联值"_s, 160, visible));
            // Each field with an associated-value column overwrites the caption, so the last such
            // field in list order names the button.
            layout.GLButtonCaption = u"获取"_s + name;
        }
        fields.Next();
    }
    // Rewinding leaves the list on its first record for whoever reads it next.
    fields.First();
    layout.Columns.append(Column(u"URL"_s, TColumnType::String, 3000, u"来源地址"_s, 100));
    layout.Columns.append(Column(u"KEYWORD"_s, TColumnType::String, 300, u"关键词"_s, 100));
    layout.Columns.append(Column(u"TIME"_s, TColumnType::String, 30, u"采集时间"_s, 230));
    return layout;
}

QString RecordNumber(int rowCountBefore)
{
    // The sum is taken in qint64 so that a count of INT_MAX does not overflow; for example, 41
    // rows before gives "42", padded to "000042".
    return TPub::FillCharEx(QString::number(qint64(rowCountBefore) + 1), u"0"_s, 6);
}

QString PageStamp(int page, const QString &address)
{
    return u"第["_s + QString::number(page) + u"]页["_s + address.trimmed() + u"]"_s;
}

QString TimeStamp(const QDateTime &when)
{
    return when.toString(u"yyyy-MM-dd hh:mm:ss zzz"_s);
}

QString TTimeStamps::At(qint64 msecsSinceEpoch)
{
    // Rounded down, so that a moment before 1970 keeps milliseconds from 0 to 999.
    const qint64 second = msecsSinceEpoch / 1000 - (msecsSinceEpoch % 1000 < 0 ? 1 : 0);
    // For example, -1500 ms: -1500 / 1000 is -1 with remainder -500, so second becomes -2 and
    // millisecond is -1500 + 2000 = 500.
    const qint64 millisecond = msecsSinceEpoch - second * 1000;
    // The empty check covers the first call, where FSecond's default of 0 could otherwise match a
    // moment in second 0.
    if (FUpToSeconds.isEmpty() || second != FSecond) {
        FSecond = second;
        FUpToSeconds = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(u"yyyy-MM-dd hh:mm:ss "_s);
    }
    // Pads the milliseconds to three digits, so 7 becomes "007".
    return FUpToSeconds + QString::number(millisecond).rightJustified(3, u'0');
}
