#include "ElementRules.h"

#include "CommaList.h"
#include "FieldRules.h"
#include "PubStringUnit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QString SelectorKey = u"EL_SELECTOR"_s;
const QString TakeKey = u"EL_TAKE"_s;
const QString AttributeKey = u"EL_ATTR"_s;
const QString AbsoluteKey = u"EL_ABSOLUTE"_s;

// Whether an "EL_" key and its "=" begin text, blanks and the comma list's opening quote
// before them aside.
bool StartsWithKey(QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(u'"'))
        text = text.mid(1);
    if (!text.startsWith(u"EL_"_s, Qt::CaseInsensitive))
        return false;
    qsizetype i = 3;
    while (i < text.size() && text.at(i).isLetter())
        ++i;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i > 3 && i < text.size() && text.at(i) == u'=';
}

// The items of a field's sub-key list. The list is written as a comma list, but people type
// it too, in JSON or in the grid, and a selector holds blanks and commas ("td.name a, th a"):
// an item therefore runs up to a comma that an "EL_" key follows, and an item in double quotes
// (as the comma list writes one with blanks) loses its quotes and its doubled inner quotes.
QStringList ElementItems(const QString &value)
{
    QStringList items;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i < value.size()) {
            if (value.at(i) == u'"')
                quoted = !quoted;
            if (value.at(i) != u',' || quoted || !StartsWithKey(QStringView(value).mid(i + 1)))
                continue;
        }
        QString item = DelphiTrim(QStringView(value).mid(start, i - start));
        if (item.size() >= 2 && item.startsWith(u'"') && item.endsWith(u'"'))
            item = item.mid(1, item.size() - 2).replace(u"\"\""_s, u"\""_s);
        items.append(item);
        start = i + 1;
    }
    return items;
}

// The value after the first "=" of the first item called name (letter case aside), as the
// rule store's sub-key lists are read.
QString SubKey(const QStringList &items, const QString &name)
{
    for (const QString &item : items) {
        const qsizetype at = item.indexOf(u'=');
        if (at >= 0 && QStringView(item).left(at).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return item.mid(at + 1);
    }
    return QString();
}

QString TakeName(TElementTake take)
{
    switch (take) {
    case TElementTake::Attribute:
        return u"attr"_s;
    case TElementTake::Markup:
        return u"html"_s;
    case TElementTake::Text:
        break;
    }
    return u"text"_s;
}

// An attribute name as the DOM takes it: no white space, quote, "=", "/" or ">" and no
// control character, so that a typed "data id" is said to be wrong rather than matching nothing.
bool IsAttributeName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'"' || c == u'\'' || c == u'='
            || c == u'/' || c == u'>' || c == u'<')
            return false;
    return true;
}

} // namespace

bool IsElementMode(const QString &extractionMode)
{
    return extractionMode.contains(u"4-"_s);
}

TElementField ReadElementField(const QString &value)
{
    const QStringList items = ElementItems(value);
    TElementField field;
    field.Selector = DelphiTrim(SubKey(items, SelectorKey));
    const QString take = DelphiTrim(SubKey(items, TakeKey)).toLower();
    if (take == u"attr"_s)
        field.Take = TElementTake::Attribute;
    else if (take == u"html"_s)
        field.Take = TElementTake::Markup;
    field.Attribute = DelphiTrim(SubKey(items, AttributeKey));
    field.Absolute = DelphiTrim(SubKey(items, AbsoluteKey)) == u"1"_s;
    return field;
}

QString ElementFieldValue(const TElementField &field)
{
    QStringList items;
    auto set = [&](const QString &name, const QString &value) {
        if (!value.isEmpty())
            items.append(name + u'=' + value);
    };
    set(SelectorKey, DelphiTrim(field.Selector));
    set(TakeKey, TakeName(field.Take));
    if (field.Take == TElementTake::Attribute) {
        set(AttributeKey, DelphiTrim(field.Attribute));
        set(AbsoluteKey, field.Absolute ? u"1"_s : QString());
    }
    return WriteCommaList(items);
}

QString ElementFieldProblem(const QString &value)
{
    const QStringList items = ElementItems(value);
    const QString take = DelphiTrim(SubKey(items, TakeKey)).toLower();
    if (!take.isEmpty() && take != u"text"_s && take != u"attr"_s && take != u"html"_s)
        return u"取值方式[%1]无效，应为 text、attr 或 html"_s.arg(take);
    if (take != u"attr"_s)
        return QString();
    const QString attribute = DelphiTrim(SubKey(items, AttributeKey));
    if (attribute.isEmpty())
        return u"没有填写要取的属性名"_s;
    if (!IsAttributeName(attribute))
        return u"属性名[%1]无效（不能含空白、引号、=、/、<、>）"_s.arg(attribute);
    return QString();
}

QString ElementQueryJson(const TFieldRules &rules)
{
    QJsonArray fields;
    for (const TFieldRule &field : rules.Fields) {
        if (field.Kind != TFieldKind::Element)
            continue;
        fields.append(QJsonObject{{u"sel"_s, field.Element.Selector},
                                  {u"take"_s, TakeName(field.Element.Take)},
                                  {u"attr"_s, field.Element.Attribute},
                                  {u"abs"_s, field.Element.Absolute}});
    }
    const QString records = rules.Records.Selector.isEmpty() ? u":root"_s : rules.Records.Selector;
    const QJsonObject query{{u"records"_s, records},
                            {u"span"_s, rules.Records.Span},
                            {u"markup"_s, rules.NeedsRecordText()},
                            {u"fields"_s, fields}};
    return QString::fromUtf8(QJsonDocument(query).toJson(QJsonDocument::Compact));
}

QString SelectorErrorText(const TFieldRules &rules, int slot, const QString &browserMessage)
{
    for (const TFieldRule &field : rules.Fields)
        if (field.Kind == TFieldKind::Element && field.ElementSlot == slot)
            return u"字段[%1]的选择器[%2]有误：%3"_s.arg(field.Name, field.Element.Selector, browserMessage);
    return u"记录选择器[%1]有误：%2"_s.arg(rules.Records.Selector, browserMessage);
}

QString EmptyElementAnswer()
{
    return u"{\"records\": [], \"frames\": 0}"_s;
}

TElementAnswer ReadElementAnswer(const QString &answer, const TFieldRules &rules)
{
    TElementAnswer read;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return read;
    const QJsonObject root = document.object();
    if (root.contains(u"error"_s)) {
        read.Read = true;
        read.Error = SelectorErrorText(rules, root.value(u"field"_s).toInt(-1), root.value(u"error"_s).toString());
        return read;
    }
    const QJsonValue records = root.value(u"records"_s);
    if (!records.isArray())
        return read;
    read.Read = true;
    read.Frames = root.value(u"frames"_s).toInt();
    const QJsonArray list = records.toArray();
    read.Records.reserve(list.size());
    for (const QJsonValue &one : list) {
        const QJsonArray cells = one.toArray();
        TElementRecord record;
        record.Markup = cells.at(0).toString();
        record.Values.reserve(cells.size() - 1);
        for (qsizetype i = 1; i < cells.size(); ++i) {
            record.Values.append(cells.at(i).toString());
        }
        read.Records.append(std::move(record));
    }
    return read;
}
