#pragma once

#include "PelMemoryDataSet.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One rule as the editor shows it: sub-keys decoded, the password unmasked, MEMO the
// content-field command text. AName, Other and M1..M5 are what the record holds; writing
// never changes them (AName is set once, when the record is created).
struct TRuleRecord
{
    QString UrlUrl, UrlTest, UrlMemo;
    bool KeyLogin = false;
    bool KeyNeedKey = false;
    QString KeyKey, KeyBs, KeyButton;
    QString LoginUserNameBS, LoginUserName, LoginPwdBS, LoginPwd, LoginPostBS;
    // The stored login password was masked with other keys (another installation's): LoginPwd
    // is not the password.
    bool LoginPwdUnreadable = false;
    QString Memo;
    QString MemoSource, MemoElementBS, MemoFirstRecBS, MemoWaitTime;
    bool PageNeedGoPage = false;
    QString PageGoPageBS, PageType;
    // Run limits: positive whole numbers as text; empty means no limit.
    QString PageMaxPages, PageMaxRecords;
    QString MainInfo1, MainInfo2;
    // "5.其他设置": sub-keys appended after the ones above (absent: the run behaves as before).
    bool PageOnlyNew = false;   // PAGE_ONLYNEW
    QString MemoWaitFor;        // MEMO_WAITFOR
    // MEMO_WAITFORMAX: seconds the wait for MemoWaitFor may take, a positive whole number;
    // empty for the default.
    QString MemoWaitForMax;
    // Element rules (ElementRules.h): the record selector, and whether a record spans the
    // matched element's following siblings up to the next match.
    QString MemoRecordSel;      // MEMO_RECORDSEL
    bool MemoRecordSpan = false; // MEMO_RECORDSPAN, stored only when on
    QString UrlProxy, UrlProxyUser, UrlProxyPwd, UrlUserAgent;

    QString AName, Other;
    QStringList M{5};

    friend bool operator==(const TRuleRecord &, const TRuleRecord &) = default;
};

// A Name=Value comma list: the form of URL, KEY, MEMO2 and PAGE.
class TSubKeyList
{
public:
    // The value after the first "=" of the first item whose name matches without regard
    // to case; empty when there is none.
    static QString Read(const QString &list, const QString &name);
    // The list without its items called name (without regard to case); the very text given
    // when it has none.
    static QString Without(const QString &list, const QString &name);
    // Appends Name=Value; an empty value adds nothing, so it is absent from the list.
    void Set(const QString &name, const QString &value);
    QString Text() const;

private:
    QStringList FItems;
};

// The rule store: "EditorData.ini", the stored form of one record table with one record
// per rule. The table is held as loaded, so that a save writes every other rule's record
// back exactly as it was read.
class TRuleStore
{
public:
    static const QStringList FieldNames; // ID, ANAME, URL ... M5
    static QString DefaultPath();        // "EditorData.ini" in the program folder

    explicit TRuleStore(const QString &path = DefaultPath());
    ~TRuleStore();

    const QString &Path() const { return FPath; }
    // Reads the whole file; a missing file gives an empty table with the fields a new
    // store starts with. Raises the read error of a broken file.
    void Load();
    bool FileExists() const;
    TPelMemoryDataSet &Table() { return *FTable; }

    // The record index of a rule on the held table: first raw ID equal without regard to
    // case; -1 when none.
    int Find(const QString &id) const;
    std::optional<TRuleRecord> Read(const QString &id) const;
    std::optional<TRuleRecord> ReadAt(int index) const;
    // The editor's save: re-lays the held table on the fifteen fields, finds or appends the
    // rule's record, sets its values and saves the whole table. A stored field outside the
    // fifteen raises "不存在的字段名[" and leaves both the file and the held table as they were.
    void Write(const QString &id, const QString &name, const TRuleRecord &rule);
    // Removes the rule's record and saves; false (and the file untouched) when the rule has
    // no record or there is no file.
    static bool DeleteRule(const QString &path, const QString &id);

    // The record fields of one rule as raw, trimmed values in field order (for copying a
    // rule into a rule file); empty when not found.
    QStringList RawValues(const QString &id) const;
    // Appends a record from raw values in FieldNames order, re-laying the table first.
    void AppendRaw(const QStringList &values);
    void Save();

private:
    void ReLay();

    QString FPath;
    std::unique_ptr<TPelMemoryDataSet> FTable;
};
