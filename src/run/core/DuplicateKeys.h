#pragma once

#include <QString>
#include <QStringList>

#include <unordered_set>

class TDataTable;
struct TFieldRules;

// The duplicate keys of a result table: for every row, "#" + value of each key column in
// content-field order, run together. Keys compare ignoring letter case as QString::compare
// does, one copy of equal keys.
class TDuplicateKeys
{
public:
    // Once per page pass. The lists are kept when they already hold as many keys as the table
    // has rows (and that is not 0); otherwise the key columns are taken again from the fields
    // marked for the key that have a column in the table, and every row's key is read.
    // Answers whether filtering is active (some key column exists). With allFieldsWhenNone
    // (collecting only new records) a rule without marked fields keys on every field whose
    // value comes from the page (computed fields are filled only after a record is kept).
    bool Prepare(const TFieldRules &rules, const TDataTable &table, bool allFieldsWhenNone = false);
    bool Active() const { return !FColumnNames.isEmpty(); }
    // Key column names in content-field order.
    const QStringList &ColumnNames() const { return FColumnNames; }

    // Adds the key of a row added to the table; false when an equal key (ignoring case) was
    // already there.
    bool Add(const QString &key);
    bool Contains(const QString &key) const { return FKeys.count(key) != 0; }
    int Count() const { return int(FKeys.size()); }

private:
    // A hash that keys equal ignoring case share: made of the case-folded form of every
    // character outside surrogate pairs, which is how QString::compare folds them (it folds a
    // pair as one character, so pairs are left out rather than folded differently).
    struct TIgnoreCaseHash
    {
        size_t operator()(const QString &key) const;
    };
    struct TIgnoreCaseEqual
    {
        bool operator()(const QString &a, const QString &b) const
        {
            return QString::compare(a, b, Qt::CaseInsensitive) == 0;
        }
    };
    QStringList FColumnNames;
    bool FAllFieldsWhenNone = false;
    int FRowsKeyed = 0;   // table rows whose keys were read or added
    std::unordered_set<QString, TIgnoreCaseHash, TIgnoreCaseEqual> FKeys;
};

// Appends "#" + value to key: one key column's part.
void AppendKeyPart(QString &key, const QString &value);
