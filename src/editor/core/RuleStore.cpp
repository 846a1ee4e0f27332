/*
 * Keeps the rule store as one record table in memory and maps each record to and from a
 * TRuleRecord. URL, KEY, MEMO2 and PAGE are Name=Value comma lists handled by TSubKeyList; most
 * text sub-keys go through EncodeReturnKey on write and UnEncodeReturnKey on read, the two
 * passwords through PubPWD masking, and flags as "1"/"0". Load must come before Find, Read and
 * Write, since the table the constructor makes holds nothing from the file. Write re-lays the
 * table on the fifteen FieldNames, updates one record and saves the whole table, while DeleteRule
 * works on a store of its own loaded from the path.
 */
#include "RuleStore.h"

#include "CommaList.h"
#include "ProgramFolder.h"
#include "PubPWDUnit.h"
#include "TalPubFuncUnit.h"

#include <QFile>

using namespace Qt::StringLiterals;

// This order is the field order of the re-laid table, of RawValues and AppendRaw, and of the
// fields ToJson writes.
const QStringList TRuleStore::FieldNames = {
    u"ID"_s, u"ANAME"_s, u"URL"_s, u"KEY"_s, u"MEMO"_s, u"MEMO2"_s, u"PAGE"_s, u"OTHER"_s,
    u"MAININFO1"_s, u"MAININFO2"_s, u"M1"_s, u"M2"_s, u"M3"_s, u"M4"_s, u"M5"_s};

namespace {

// A store that did not exist yet starts without ANAME; the re-lay of the first save adds it.
const QString NewStoreFields = u"ID,URL,KEY,MEMO,MEMO2,PAGE,OTHER,MAININFO1,MAININFO2,M1,M2,M3,M4,M5"_s;

QString Flag(bool on)
{
    return on ? u"1"_s : u"0"_s;
}

bool IsOn(const QString &value)
{
    return TrimText(value) == u"1"_s;
}

QString Decoded(const QString &list, const QString &name)
{
    // Read pulls the raw value, and UnEncodeReturnKey undoes the EncodeReturnKey that Write
    // applies to the same sub-keys.
    return TPub::UnEncodeReturnKey(TSubKeyList::Read(list, name));
}

// The login password and the proxy password are masked with the same fixed key; an empty
// one is stored as nothing.
QString Unmasked(const QString &list, const QString &name)
{
    const QString masked = TSubKeyList::Read(list, name);
    // A blank stored value, spaces included, reads as no password instead of being unmasked.
    return TrimText(masked).isEmpty() ? QString() : PubPWD::GetPWD(masked, LoginPasswordKey());
}

QString Masked(const QString &password)
{
    // An empty password stays empty, so TSubKeyList::Set leaves the sub-key out altogether.
    return password.isEmpty() ? QString() : PubPWD::SetPWD(password, LoginPasswordKey());
}

} // namespace

namespace {

bool ItemIsCalled(const QString &item, const QString &name)
{
    // The name is the text before the first "=", or the whole item when there is none, so an item
    // "KEY_LOGIN" alone matches KEY_LOGIN and reads as empty.
    const qsizetype eq = item.indexOf(u'=');
    return QStringView(item).left(eq < 0 ? item.size() : eq).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

QString TSubKeyList::Read(const QString &list, const QString &name)
{
    // Only the first match counts, and the value runs from the first "=": "URL_URL=a=b" gives
    // "a=b".
    for (const QString &item : ReadCommaList(list)) {
        if (ItemIsCalled(item, name)) {
            const qsizetype eq = item.indexOf(u'=');
            return eq < 0 ? QString() : item.mid(eq + 1);
        }
    }
    return {};
}

QString TSubKeyList::Without(const QString &list, const QString &name)
{
    QStringList items = ReadCommaList(list);
    const qsizetype removed = items.removeIf([&name](const QString &item) { return ItemIsCalled(item, name); });
    // With nothing removed, the given text comes back untouched rather than rewritten by
    // WriteCommaList.
    return removed ? WriteCommaList(items) : list;
}

void TSubKeyList::Set(const QString &name, const QString &value)
{
    if (!value.isEmpty())
        FItems.append(name % u'=' % value);
}

QString TSubKeyList::Text() const
{
    return WriteCommaList(FItems);
}

QString TRuleStore::DefaultPath()
{
    return ProgramFile(u"EditorData.ini"_s);
}

TRuleStore::TRuleStore(const QString &path) : FPath(path), FTable(std::make_unique<TPelMemoryDataSet>()) {}

TRuleStore::~TRuleStore() = default;

bool TRuleStore::FileExists() const
{
    return QFile::exists(FPath);
}

void TRuleStore::Load()
{
    // The new table is filled before it replaces the held one, so a LoadFromFile that throws
    // leaves the previous table in place.
    auto table = std::make_unique<TPelMemoryDataSet>();
    if (FileExists())
        table->LoadFromFile(FPath);
    else
        table->Fields()->SetFieldList(NewStoreFields);
    FTable = std::move(table);
}

int TRuleStore::Find(const QString &id) const
{
    const TMField *field = FTable->FindField(u"ID"_s);
    // Without an ID field the table has no rule to find.
    return field ? field->IndexOf(id) : -1;
}

std::optional<TRuleRecord> TRuleStore::Read(const QString &id) const
{
    const int index = Find(id);
    if (index < 0)
        return std::nullopt;
    return ReadAt(index);
}

std::optional<TRuleRecord> TRuleStore::ReadAt(int index) const
{
    if (index < 0 || index >= FTable->RecordCount())
        return std::nullopt;
    // Go moves the table's current record, so this const read changes which record is current, as
    // RawValues does too.
    FTable->Go(index);
    const TPelMemoryDataSet &t = *FTable;
    TRuleRecord rule;
    rule.MainInfo1 = t.V(u"MAININFO1"_s);
    rule.MainInfo2 = t.V(u"MAININFO2"_s);
    const QString url = t.V(u"URL"_s);
    // URL_URL, URL_TEST, URL_MEMO and URL_PROXY are read raw and the other URL sub-keys decoded,
    // matching what Write stores for each.
    rule.UrlUrl = TSubKeyList::Read(url, u"URL_URL"_s);
    rule.UrlTest = TSubKeyList::Read(url, u"URL_TEST"_s);
    rule.UrlMemo = TSubKeyList::Read(url, u"URL_MEMO"_s);
    rule.UrlProxy = TSubKeyList::Read(url, u"URL_PROXY"_s);
    rule.UrlProxyUser = Decoded(url, u"URL_PROXYUSER"_s);
    rule.UrlProxyPwd = Unmasked(url, u"URL_PROXYPWD"_s);
    rule.UrlUserAgent = Decoded(url, u"URL_USERAGENT"_s);
    const QString key = t.V(u"KEY"_s);
    rule.KeyLogin = IsOn(TSubKeyList::Read(key, u"KEY_LOGIN"_s));
    rule.KeyNeedKey = IsOn(TSubKeyList::Read(key, u"KEY_NEEDKEY"_s));
    rule.KeyKey = Decoded(key, u"Key_key"_s);
    rule.KeyBs = Decoded(key, u"Key_bs"_s);
    rule.KeyButton = Decoded(key, u"Key_Button"_s);
    rule.LoginUserNameBS = Decoded(key, u"Key_LoginUserNameBS"_s);
    rule.LoginUserName = Decoded(key, u"Key_LoginUserName"_s);
    rule.LoginPwdBS = Decoded(key, u"Key_LoginPwdBS"_s);
    const QString pwd = TSubKeyList::Read(key, u"Key_LoginPwd"_s);
    rule.LoginPwd = Unmasked(key, u"Key_LoginPwd"_s);
    // Set when a non-blank stored value does not unmask with this key; LoginPwd still holds
    // whatever Unmasked returned.
    rule.LoginPwdUnreadable = !TrimText(pwd).isEmpty() && !PubPWD::IsReadablePWD(pwd, LoginPasswordKey());
    rule.LoginPostBS = Decoded(key, u"Key_LoginPostBS"_s);
    rule.Memo = t.V(u"MEMO"_s);
    const QString memo2 = t.V(u"MEMO2"_s);
    rule.MemoSource = Decoded(memo2, u"MEMO_SOURCE"_s);
    rule.MemoElementBS = Decoded(memo2, u"MEMO_ELEMENTBS"_s);
    rule.MemoFirstRecBS = Decoded(memo2, u"MEMO_FIRSTRECBS"_s);
    rule.MemoWaitTime = Decoded(memo2, u"MEMO_WAINTTIME"_s);
    rule.MemoWaitFor = Decoded(memo2, u"MEMO_WAITFOR"_s);
    // The run limits, like PAGE_TYPE below, are stored without encoding, so they are read raw.
    rule.MemoWaitForMax = TSubKeyList::Read(memo2, u"MEMO_WAITFORMAX"_s);
    rule.MemoRecordSel = Decoded(memo2, u"MEMO_RECORDSEL"_s);
    rule.MemoRecordSpan = IsOn(TSubKeyList::Read(memo2, u"MEMO_RECORDSPAN"_s));
    const QString page = t.V(u"PAGE"_s);
    rule.PageNeedGoPage = IsOn(TSubKeyList::Read(page, u"PAGE_NEEDGOPAGE"_s));
    rule.PageGoPageBS = Decoded(page, u"PAGE_GOPAGEBS"_s);
    rule.PageType = TSubKeyList::Read(page, u"PAGE_TYPE"_s);
    rule.PageMaxPages = TSubKeyList::Read(page, u"PAGE_MAXPAGES"_s);
    rule.PageMaxRecords = TSubKeyList::Read(page, u"PAGE_MAXRECORDS"_s);
    rule.PageOnlyNew = IsOn(TSubKeyList::Read(page, u"PAGE_ONLYNEW"_s));
    // AName, OTHER and the M fields come straight from the record; Write never sets them for an
    // existing rule.
    rule.AName = t.V(u"ANAME"_s);
    rule.Other = t.V(u"OTHER"_s);
    for (int i = 0; i < 5; ++i)
        rule.M[i] = t.V(u"M%1"_s.arg(i + 1));
    return rule;
}

void TRuleStore::ReLay()
{
    // Done on a fresh table that replaces the held one only when every record fitted: a
    // field outside the fifteen must not leave a half re-laid table behind, which a later
    // save would write over the other rules' records.
    TPelMemoryDataSet copy;
    // The copy is made through the comma text, so the held table is only read here, never changed.
    copy.SetCommaText(FTable->CommaText());
    auto laid = std::make_unique<TPelMemoryDataSet>();
    laid->Fields()->SetFieldList(FieldNames.join(u','));
    // The stored encoding is carried over, so the next save writes the file in the form it was
    // read in.
    laid->SetStoredEncoding(FTable->StoredEncoding());
    copy.First();
    while (!copy.Eof()) {
        laid->Append();
        for (int i = 0; i < copy.Fields()->Count(); ++i) {
            const TMField *field = copy.Fields()->GetField(i);
            // Each stored field goes to the field of the same name; one outside the fifteen fails
            // here, before the held table is replaced.
            laid->FieldByName(field->FieldName)->SetAsString(field->AsString());
        }
        copy.Next();
    }
    FTable = std::move(laid);
}

void TRuleStore::Write(const QString &id, const QString &name, const TRuleRecord &rule)
{
    // Re-laid first, so that ANAME and the other fifteen fields exist even in a store started from
    // NewStoreFields.
    ReLay();
    TPelMemoryDataSet &t = *FTable;
    int index = Find(id);
    // Only a new record gets ID and ANAME, both trimmed; an existing one keeps its stored name,
    // whatever name is passed.
    if (index < 0) {
        t.Append();
        t.S(u"ID"_s, TrimText(id));
        t.S(u"ANAME"_s, TrimText(name));
        index = t.RecordCount() - 1;
    }
    // Makes the rule's record current, for a found record as well as an appended one, before the S
    // calls below.
    t.Go(index);

    TSubKeyList url;
    url.Set(u"URL_URL"_s, rule.UrlUrl);
    url.Set(u"URL_TEST"_s, rule.UrlTest);
    url.Set(u"URL_MEMO"_s, rule.UrlMemo);
    url.Set(u"URL_PROXY"_s, rule.UrlProxy);
    url.Set(u"URL_PROXYUSER"_s, TPub::EncodeReturnKey(rule.UrlProxyUser));
    // Each list is built from scratch, so a sub-key not set here is gone from the record after the
    // save.
    url.Set(u"URL_PROXYPWD"_s, Masked(rule.UrlProxyPwd));
    url.Set(u"URL_USERAGENT"_s, TPub::EncodeReturnKey(rule.UrlUserAgent));
    t.S(u"URL"_s, url.Text());
    t.S(u"MAININFO1"_s, rule.MainInfo1);
    t.S(u"MAININFO2"_s, rule.MainInfo2);

    TSubKeyList key;
    // Flag always gives "1" or "0", so KEY_LOGIN and KEY_NEEDKEY are always present, unlike the
    // flags further down that are stored only when on.
    key.Set(u"KEY_LOGIN"_s, Flag(rule.KeyLogin));
    key.Set(u"KEY_NEEDKEY"_s, Flag(rule.KeyNeedKey));
    key.Set(u"Key_key"_s, TPub::EncodeReturnKey(rule.KeyKey));
    key.Set(u"Key_bs"_s, TPub::EncodeReturnKey(rule.KeyBs));
    key.Set(u"Key_Button"_s, TPub::EncodeReturnKey(rule.KeyButton));
    key.Set(u"Key_LoginUserNameBS"_s, TPub::EncodeReturnKey(rule.LoginUserNameBS));
    key.Set(u"Key_LoginUserName"_s, TPub::EncodeReturnKey(rule.LoginUserName));
    key.Set(u"Key_LoginPwdBS"_s, TPub::EncodeReturnKey(rule.LoginPwdBS));
    key.Set(u"Key_LoginPwd"_s, Masked(rule.LoginPwd));
    key.Set(u"Key_LoginPostBS"_s, TPub::EncodeReturnKey(rule.LoginPostBS));
    t.S(u"KEY"_s, key.Text());

    // MEMO is stored as the command text given, with no encoding.
    t.S(u"MEMO"_s, rule.Memo);

    TSubKeyList memo2;
    memo2.Set(u"MEMO_SOURCE"_s, TPub::EncodeReturnKey(rule.MemoSource));
    memo2.Set(u"MEMO_ELEMENTBS"_s, TPub::EncodeReturnKey(rule.MemoElementBS));
    memo2.Set(u"MEMO_FIRSTRECBS"_s, TPub::EncodeReturnKey(rule.MemoFirstRecBS));
    memo2.Set(u"MEMO_WAINTTIME"_s, TPub::EncodeReturnKey(rule.MemoWaitTime));
    memo2.Set(u"MEMO_WAITFOR"_s, TPub::EncodeReturnKey(rule.MemoWaitFor));
    // Run limits are only trimmed, never encoded, which the raw read in ReadAt relies on.
    memo2.Set(u"MEMO_WAITFORMAX"_s, TrimText(rule.MemoWaitForMax));
    memo2.Set(u"MEMO_RECORDSEL"_s, TPub::EncodeReturnKey(rule.MemoRecordSel));
    // Absent when off, so that a cut rule's stored list stays as it was.
    memo2.Set(u"MEMO_RECORDSPAN"_s, rule.MemoRecordSpan ? u"1"_s : QString());
    t.S(u"MEMO2"_s, memo2.Text());

    TSubKeyList page;
    page.Set(u"PAGE_NEEDGOPAGE"_s, Flag(rule.PageNeedGoPage));
    page.Set(u"PAGE_GOPAGEBS"_s, TPub::EncodeReturnKey(rule.PageGoPageBS));
    page.Set(u"PAGE_TYPE"_s, rule.PageType);
    page.Set(u"PAGE_MAXPAGES"_s, TrimText(rule.PageMaxPages));
    page.Set(u"PAGE_MAXRECORDS"_s, TrimText(rule.PageMaxRecords));
    page.Set(u"PAGE_ONLYNEW"_s, rule.PageOnlyNew ? u"1"_s : QString());
    t.S(u"PAGE"_s, page.Text());

    // Every write saves the whole table at once.
    Save();
}

void TRuleStore::Save()
{
    FTable->SaveToFile(FPath);
}

bool TRuleStore::DeleteRule(const QString &path, const QString &id)
{
    if (!QFile::exists(path))
        return false;
    // This is a store of its own, loaded fresh from the file, so any other TRuleStore on the same
    // path keeps its old table.
    TRuleStore store(path);
    store.Load();
    const int index = store.Find(id);
    if (index < 0)
        return false;
    // There is no ReLay here, so the other records are saved back as loaded.
    store.FTable->Delete(index);
    store.Save();
    return true;
}

QStringList TRuleStore::RawValues(const QString &id) const
{
    const int index = Find(id);
    if (index < 0)
        return {};
    FTable->Go(index);
    QStringList values;
    // There is one value per FieldNames entry, in that order, as AppendRaw expects them.
    for (const QString &name : FieldNames)
        values.append(FTable->V(name));
    return values;
}

void TRuleStore::AppendRaw(const QStringList &values)
{
    // Re-laying first gives the table all fifteen fields to set; values past the fifteenth are
    // ignored, and missing ones stay as Append left them. Nothing reaches the file until Save is
    // called.
    ReLay();
    FTable->Append();
    for (qsizetype i = 0; i < FieldNames.size() && i < values.size(); ++i)
        FTable->S(FieldNames.at(i), values.at(i));
}
