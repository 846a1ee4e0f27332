/*
 * Converts one rule between the TRuleRecord the store reads and a hand-written JSON text meant for
 * scripts, and back again. ToJson builds the text line by line from Quoted strings and Object
 * blocks over fixed key lists, masking the passwords. FromJson parses with QJsonDocument, refuses
 * any key outside those lists, and fills a TParsed whose Rule is ready for the store's Write. MEMO
 * takes its own path: the stored content-field command text becomes an array of row objects, and
 * on the way back it is rebuilt as a table with the editor's defaults.
 */
#include "RuleJson.h"

#include "CommaList.h"
#include "RuleContent.h"
#include "RunLimit.h"
#include "TalPubFuncUnit.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace RuleJson {

QString Quoted(const QString &text)
{
    // One string through the JSON writer gives its exact escaping.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The compact array is ["…"], so dropping its first and last byte leaves the quoted string:
    // a"b gives ["a\"b"] and then "a\"b".
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString QuotedList(const QStringList &texts)
{
    QStringList items;
    for (const QString &text : texts)
        items.append(Quoted(text));
    // Items are joined with a comma and a blank; an empty list gives [].
    return u'[' + items.join(u", "_s) + u']';
}

namespace {

// Sub-key names in the order ToJson writes them; FromJson also uses these lists to refuse unknown
// sub-keys and to store each matched key under the spelling given here, whatever case the input
// used.
const QStringList UrlKeys = {u"URL_URL"_s, u"URL_TEST"_s, u"URL_MEMO"_s, u"URL_PROXY"_s,
                             u"URL_PROXYUSER"_s, u"URL_PROXYPWD"_s, u"URL_USERAGENT"_s};
const QStringList KeyKeys = {u"KEY_LOGIN"_s, u"KEY_NEEDKEY"_s, u"Key_key"_s, u"Key_bs"_s, u"Key_Button"_s,
                             u"Key_LoginUserNameBS"_s, u"Key_LoginUserName"_s, u"Key_LoginPwdBS"_s,
                             u"Key_LoginPwd"_s, u"Key_LoginPostBS"_s};
const QStringList Memo2Keys = {u"MEMO_SOURCE"_s, u"MEMO_ELEMENTBS"_s, u"MEMO_FIRSTRECBS"_s, u"MEMO_WAINTTIME"_s,
                               u"MEMO_WAITFOR"_s, u"MEMO_WAITFORMAX"_s, u"MEMO_RECORDSEL"_s, u"MEMO_RECORDSPAN"_s};
const QStringList PageKeys = {u"PAGE_NEEDGOPAGE"_s, u"PAGE_GOPAGEBS"_s, u"PAGE_TYPE"_s, u"PAGE_MAXPAGES"_s,
                              u"PAGE_MAXRECORDS"_s, u"PAGE_ONLYNEW"_s};

QString Flag(bool on)
{
    // Booleans go out as "1"/"0" text, which IsOn reads back.
    return on ? u"1"_s : u"0"_s;
}

// An object of text values with its keys in the given order.
QString Object(const QStringList &keys, const QStringList &values, const QString &indent)
{
    QStringList lines;
    // values must hold at least as many entries as keys; each line is the indent plus two blanks,
    // so with indent "  " a pair sits four blanks in and the closing brace two.
    for (qsizetype i = 0; i < keys.size(); ++i)
        lines.append(indent % u"  " % Quoted(keys.at(i)) % u": " % Quoted(values.at(i)));
    // No keys gives {} on one line rather than an empty block.
    if (lines.isEmpty())
        return u"{}"_s;
    return u"{\n"_s % lines.join(u",\n"_s) % u'\n' % indent % u'}';
}

// Reduces a JSON scalar to the text the record holds: a bool to "1"/"0", a number through
// QString::number (5 gives "5", 2.5 gives "2.5"), and null or a missing value to empty. Arrays and
// objects throw, with where naming the value's path.
QString Text(const QJsonValue &value, const QString &where)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return Flag(value.toBool());
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isNull() || value.isUndefined())
        return QString();
    throw EJsonError(u"%1 must be a text"_s.arg(where));
}

// The sub-keys of one object, by their names, letter case aside; an unknown one is refused.
QHash<QString, QString> SubKeys(const QJsonObject &root, const QString &field, const QStringList &known)
{
    QHash<QString, QString> values;
    const QJsonValue value = root.value(field);
    // A missing or null object leaves every sub-key empty, the same as an object with none of
    // them.
    if (value.isUndefined() || value.isNull())
        return values;
    if (!value.isObject())
        throw EJsonError(u"%1 must be an object of its sub-keys"_s.arg(field));
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The stored key is the spelling from known, so the callers' lookups by exact name find
        // it; two input keys that differ only in case land on one entry, and the later insert
        // wins.
        const auto match = std::find_if(known.begin(), known.end(), [&](const QString &k) {
            return k.compare(it.key(), Qt::CaseInsensitive) == 0;
        });
        if (match == known.end())
            throw EJsonError(u"%1 has no sub-key %2"_s.arg(field, it.key()));
        values.insert(*match, Text(it.value(), field % u'.' % it.key()));
    }
    return values;
}

// Anything but "1" after trimming, the empty text included, is off.
bool IsOn(const QString &value)
{
    return TrimText(value) == u"1"_s;
}

QString MemoFromJson(const QJsonValue &value)
{
    // An empty string is read as no content fields, the same as a missing or null MEMO; a
    // non-empty string is refused rather than taken as command text.
    if (value.isUndefined() || value.isNull() || value.isString()) {
        if (value.isString() && !value.toString().isEmpty())
            throw EJsonError(u"MEMO must be an array of content fields"_s);
        return QString();
    }
    if (!value.isArray())
        throw EJsonError(u"MEMO must be an array of content fields"_s);
    const QJsonArray rows = value.toArray();
    // An empty array gives empty command text, not a table with no rows.
    if (rows.isEmpty())
        return QString();
    const QStringList columns = RuleContent::ColumnNames();
    TPelMemoryDataSet table;
    // The table's fields are the content-field columns, so each row holds every column whether the
    // input gave it or not.
    table.Fields()->SetFieldList(columns.join(u','));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (!rows.at(r).isObject())
            throw EJsonError(u"MEMO[%1] must be an object"_s.arg(r));
        const QJsonObject row = rows.at(r).toObject();
        QHash<QString, QString> cells;
        for (auto it = row.begin(); it != row.end(); ++it) {
            const auto match = std::find_if(columns.begin(), columns.end(), [&](const QString &c) {
                // Keys are trimmed before matching and matched without regard to case; the cell is
                // stored under the column's own spelling, with its value trimmed too.
                return c.compare(TrimText(it.key()), Qt::CaseInsensitive) == 0;
            });
            if (match == columns.end())
                throw EJsonError(u"字段[%1]没找到，请检查！"_s.arg(it.key()));
            cells.insert(*match, TrimText(Text(it.value(), u"MEMO[%1].%2"_s.arg(r).arg(it.key()))));
        }
        // What a row added in the editor starts with.
        auto orDefault = [&](const QString &column, const QString &fallback) {
            return cells.contains(column) ? cells.value(column) : fallback;
        };
        table.Append();
        // Every column is first set from the input, empty where absent, and the lines after
        // override some of them.
        for (const QString &column : columns)
            table.S(column, cells.value(column));
        // NO always comes from the row's place and never from the input: the one-based position r
        // + 1, filled to two characters with "0".
        table.S(u"NO"_s, TPub::FillCharEx(QString::number(r + 1), u"0"_s, 2));
        // These three keep any input value, even an empty one, because orDefault tests contains;
        // only an absent key gets the default.
        table.S(u"TYPE"_s, orDefault(u"TYPE"_s, u"1-字符"_s));
        table.S(u"LYSTYLE"_s, orDefault(u"LYSTYLE"_s, u"1-网页"_s));
        table.S(u"TCSTYLE"_s, orDefault(u"TCSTYLE"_s, u"1-前后字符截取"_s));
        // An empty or missing check-box cell becomes "0"; any other goes through CheckBoxValue,
        // the same form ToJson writes.
        for (const QString &check : {u"FTREP"_s, u"NOVISIBLE"_s})
            table.S(check, cells.value(check).isEmpty() ? u"0"_s : RuleContent::CheckBoxValue(cells.value(check)));
        // An empty or missing ID gets a new client code, so every row leaves with one.
        if (cells.value(u"ID"_s).isEmpty())
            table.S(u"ID"_s, TPub::GetClientUniqueCode());
        // The clean-ups of the editor's save.
        if (table.V(u"GLVALUE"_s).isEmpty())
            table.S(u"GLVALUE_ID"_s, QString());
        // This runs after the defaults, so a row whose LYSTYLE contains "2-" ends with an empty
        // TCSTYLE even when the default had filled it.
        if (table.V(u"LYSTYLE"_s).contains(u"2-"_s))
            table.S(u"TCSTYLE"_s, QString());
    }
    // The rows go back as the table's comma text, the form ToJson reads through RuleContent::Rows.
    return table.CommaText();
}

} // namespace

QString ToJson(const QString &id, const TRuleRecord &rule, bool showPassword)
{
    const QString hidden = QStringView(HiddenPassword).toString();
    // An empty login password stays empty rather than "******", so a reader can tell no password
    // from a hidden one.
    const QString password = rule.LoginPwd.isEmpty() || showPassword ? rule.LoginPwd : hidden;
    // The proxy password is never shown, not even with the login password.
    const QString proxyPassword = rule.UrlProxyPwd.isEmpty() ? QString() : hidden;
    QStringList memo;
    const QStringList columns = RuleContent::ColumnNames();
    // Each stored row is a list in column order; the two check-box columns are rewritten through
    // CheckBoxValue before the row becomes an object whose brace sits four blanks in and its lines
    // six.
    for (QStringList row : RuleContent::Rows(rule.Memo)) {
        for (const QString &check : {u"FTREP"_s, u"NOVISIBLE"_s}) {
            const qsizetype at = columns.indexOf(check);
            row[at] = RuleContent::CheckBoxValue(row.at(at));
        }
        memo.append(u"    "_s % Object(columns, row, u"    "_s));
    }
    QStringList fields;
    // Each top-level field is one line of two blanks, the quoted name and a value that is already
    // JSON text.
    auto add = [&](const QString &name, const QString &json) { fields.append(u"  "_s % Quoted(name) % u": " % json); };
    add(u"ID"_s, Quoted(id));
    add(u"ANAME"_s, Quoted(rule.AName));
    add(u"URL"_s, Object(UrlKeys,
                         {rule.UrlUrl, rule.UrlTest, rule.UrlMemo, rule.UrlProxy, rule.UrlProxyUser, proxyPassword,
                          rule.UrlUserAgent},
                         u"  "_s));
    add(u"KEY"_s, Object(KeyKeys,
                         {Flag(rule.KeyLogin), Flag(rule.KeyNeedKey), rule.KeyKey, rule.KeyBs, rule.KeyButton,
                          rule.LoginUserNameBS, rule.LoginUserName, rule.LoginPwdBS, password, rule.LoginPostBS},
                         u"  "_s));
    // An empty command text gives [] rather than an empty bracket block.
    add(u"MEMO"_s, memo.isEmpty() ? u"[]"_s : u"[\n"_s % memo.join(u",\n"_s) % u"\n  ]");
    add(u"MEMO2"_s, Object(Memo2Keys,
                           {rule.MemoSource, rule.MemoElementBS, rule.MemoFirstRecBS, rule.MemoWaitTime, rule.MemoWaitFor,
                            rule.MemoWaitForMax, rule.MemoRecordSel, Flag(rule.MemoRecordSpan)},
                           u"  "_s));
    add(u"PAGE"_s, Object(PageKeys, {Flag(rule.PageNeedGoPage), rule.PageGoPageBS, rule.PageType, rule.PageMaxPages,
                                         rule.PageMaxRecords, Flag(rule.PageOnlyNew)}, u"  "_s));
    add(u"OTHER"_s, Quoted(rule.Other));
    add(u"MAININFO1"_s, Quoted(rule.MainInfo1));
    add(u"MAININFO2"_s, Quoted(rule.MainInfo2));
    // M.value(i) gives empty text past the list's end, so M1 to M5 are always written.
    for (int i = 0; i < 5; ++i)
        add(u"M%1"_s.arg(i + 1), Quoted(rule.M.value(i)));
    return u"{\n"_s % fields.join(u",\n"_s) % u"\n}\n";
}

TParsed FromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // The offset is the byte position QJsonDocument reports in the input.
    if (error.error != QJsonParseError::NoError)
        throw EJsonError(u"JSON error at byte %1: %2"_s.arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        throw EJsonError(u"the rule must be a JSON object"_s);
    const QJsonObject root = document.object();
    // Top-level names must match FieldNames exactly, case included, unlike sub-keys and MEMO
    // columns.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (!TRuleStore::FieldNames.contains(it.key()))
            throw EJsonError(u"a rule has no field %1"_s.arg(it.key()));

    TParsed parsed;
    // ID is trimmed, but ANAME is kept as given; HasAName tells an absent ANAME from an empty one,
    // which Text would both turn into empty text.
    parsed.ID = TrimText(Text(root.value(u"ID"_s), u"ID"_s));
    parsed.HasAName = root.contains(u"ANAME"_s);
    parsed.AName = Text(root.value(u"ANAME"_s), u"ANAME"_s);
    TRuleRecord &rule = parsed.Rule;
    const auto url = SubKeys(root, u"URL"_s, UrlKeys);
    rule.UrlUrl = url.value(u"URL_URL"_s);
    rule.UrlTest = url.value(u"URL_TEST"_s);
    rule.UrlMemo = url.value(u"URL_MEMO"_s);
    rule.UrlProxy = url.value(u"URL_PROXY"_s);
    rule.UrlProxyUser = url.value(u"URL_PROXYUSER"_s);
    rule.UrlProxyPwd = url.value(u"URL_PROXYPWD"_s);
    // The comparison is on the raw text, so " ******" with a blank counts as a new password rather
    // than the hidden mark.
    parsed.ProxyPasswordHidden = rule.UrlProxyPwd == QStringView(HiddenPassword).toString();
    rule.UrlUserAgent = url.value(u"URL_USERAGENT"_s);
    const auto key = SubKeys(root, u"KEY"_s, KeyKeys);
    rule.KeyLogin = IsOn(key.value(u"KEY_LOGIN"_s));
    rule.KeyNeedKey = IsOn(key.value(u"KEY_NEEDKEY"_s));
    rule.KeyKey = key.value(u"Key_key"_s);
    rule.KeyBs = key.value(u"Key_bs"_s);
    rule.KeyButton = key.value(u"Key_Button"_s);
    rule.LoginUserNameBS = key.value(u"Key_LoginUserNameBS"_s);
    rule.LoginUserName = key.value(u"Key_LoginUserName"_s);
    rule.LoginPwdBS = key.value(u"Key_LoginPwdBS"_s);
    rule.LoginPwd = key.value(u"Key_LoginPwd"_s);
    parsed.PasswordHidden = rule.LoginPwd == QStringView(HiddenPassword).toString();
    rule.LoginPostBS = key.value(u"Key_LoginPostBS"_s);
    // MEMO is rebuilt here, so a bad row throws before the run limits below are checked.
    rule.Memo = MemoFromJson(root.value(u"MEMO"_s));
    const auto memo2 = SubKeys(root, u"MEMO2"_s, Memo2Keys);
    rule.MemoSource = memo2.value(u"MEMO_SOURCE"_s);
    rule.MemoElementBS = memo2.value(u"MEMO_ELEMENTBS"_s);
    rule.MemoFirstRecBS = memo2.value(u"MEMO_FIRSTRECBS"_s);
    rule.MemoWaitTime = memo2.value(u"MEMO_WAINTTIME"_s);
    rule.MemoWaitFor = memo2.value(u"MEMO_WAITFOR"_s);
    rule.MemoWaitForMax = memo2.value(u"MEMO_WAITFORMAX"_s);
    rule.MemoRecordSel = memo2.value(u"MEMO_RECORDSEL"_s);
    rule.MemoRecordSpan = IsOn(memo2.value(u"MEMO_RECORDSPAN"_s));
    const auto page = SubKeys(root, u"PAGE"_s, PageKeys);
    rule.PageNeedGoPage = IsOn(page.value(u"PAGE_NEEDGOPAGE"_s));
    rule.PageGoPageBS = page.value(u"PAGE_GOPAGEBS"_s);
    rule.PageType = page.value(u"PAGE_TYPE"_s);
    rule.PageOnlyNew = IsOn(page.value(u"PAGE_ONLYNEW"_s));
    rule.PageMaxPages = page.value(u"PAGE_MAXPAGES"_s);
    rule.PageMaxRecords = page.value(u"PAGE_MAXRECORDS"_s);
    // The three run limits are read first and then each is passed to ReadRunLimit; the first one
    // marked invalid throws with its JSON path and the text given.
    for (const auto &[key, text] : {std::pair{u"PAGE.PAGE_MAXPAGES"_s, rule.PageMaxPages},
                                    std::pair{u"PAGE.PAGE_MAXRECORDS"_s, rule.PageMaxRecords},
                                    std::pair{u"MEMO2.MEMO_WAITFORMAX"_s, rule.MemoWaitForMax}})
        if (!ReadRunLimit(text).Valid)
            throw EJsonError(u"%1 must be a positive whole number or empty, not '%2'"_s.arg(key, text));
    rule.MainInfo1 = Text(root.value(u"MAININFO1"_s), u"MAININFO1"_s);
    rule.MainInfo2 = Text(root.value(u"MAININFO2"_s), u"MAININFO2"_s);
    rule.Other = Text(root.value(u"OTHER"_s), u"OTHER"_s);
    for (int i = 0; i < 5; ++i)
        rule.M[i] = Text(root.value(u"M%1"_s.arg(i + 1)), u"M%1"_s.arg(i + 1));
    // The store's Write takes the name from its own argument, and uses it only for a new record,
    // so this copy only keeps the rule consistent with parsed.
    rule.AName = parsed.AName;
    return parsed;
}

} // namespace RuleJson
