/*
 * Declares the two object types a script can create, each a TScriptObject. Their members are
 * reached through GetMember and SetMember with a TMemberId, pointers to the argument values and
 * their count. Exception and its kin share TExceptionObject, which reports whatever class name it
 * was built with. TStringListObject keeps its strings and list settings as public fields, with
 * private helpers for searching, sorting and text conversion.
 */
#pragma once

#include "ScriptValue.h"

#include <QStringList>

// The built-in classes a script can create: Exception (and its kin) and TStringList.

class TExceptionObject final : public TScriptObject
{
public:
    // The class name is stored as given, so one type can answer to Exception or any derived name.
    TExceptionObject(const QString &className, const QString &message) : FClass(className), Message(message) {}
    QString ClassName() const override { return FClass; }
    bool GetMember(TExec &x, int member, TValue *const *args, int count, TValue &result) override;
    bool SetMember(TExec &x, int member, TValue *const *args, int count, const TValue &value) override;

private:
    QString FClass;

public:
    QString Message;
};

class TStringListObject final : public TScriptObject
{
public:
    QString ClassName() const override { return QStringLiteral("TStringList"); }
    bool GetMember(TExec &x, int member, TValue *const *args, int count, TValue &result) override;
    bool SetMember(TExec &x, int member, TValue *const *args, int count, const TValue &value) override;

    QStringList Items;
    bool Sorted = false;
    bool CaseSensitive = false;
    bool StrictDelimiter = false;
    QChar Delimiter = u',';
    QChar QuoteChar = u'"';
    QChar NameValueSeparator = u'=';
    int Duplicates = 0;   // dupIgnore, dupAccept, dupError

private:
    int Compare(const QString &a, const QString &b) const;
    qsizetype Find(const QString &text, bool &found) const;
    qsizetype IndexOf(const QString &text) const;
    qsizetype AddItem(TExec &x, const QString &text);
    void SortItems();
    QString Text() const;
    void SetText(const QString &text);
    QString DelimitedText(QChar delimiter) const;
    void SetDelimitedText(const QString &text, QChar delimiter);
    qsizetype IndexOfName(const QString &name) const;
    qsizetype CheckIndex(TExec &x, const TValue &index, bool allowEnd = false) const;
};
