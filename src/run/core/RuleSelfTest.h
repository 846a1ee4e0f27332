#pragma once

#include "ElementRules.h"

#include <QList>
#include <QString>
#include <QStringList>

// A rule tried on one page without saving anything: how many records it cuts, how well each
// field is filled, and what looks wrong. The run window hands it the text a run would hand
// to its worker; garner-tool also hands it a saved page.

struct TSelfTestField
{
    QString Name;
    int Filled = 0;        // records in which the field has a value
    int Empty = 0;         // records in which it has none
    QStringList Samples;   // the first three values
};

struct TSelfTestReport
{
    int Records = 0;
    int ListItems = -1;    // items of the list detected in the page; -1 when none was detected
    QList<TSelfTestField> Fields;
    QStringList Warnings;
    QStringList Messages;  // what the run log would show (a pattern in error, a record that failed)

    // Every field filled at least once and at least one record.
    bool Passed() const;
};

// What of the rule the test needs: the first-record marker, the content-field list (its
// comma text), the next-page identifier when the rule pages on, and the keyword stamped.
struct TSelfTestRule
{
    QString Marker;
    QString Fields;
    bool Paging = false;
    QString NextPage;
    QString Keyword;
    // An element rule's record selector and span; for an element rule the page is the element
    // reader's answer, so the marker, the next-page identifier and the list the page shows are
    // not looked for in it.
    TRecordElements Records;
};

TSelfTestReport SelfTestPage(const QString &page, const TSelfTestRule &rule, const QString &address);

// The report for a person, one line per fact.
QString SelfTestText(const TSelfTestReport &report);
// The fields and warnings as JSON members (without braces): "passed": …, "records": …,
// "list_items": …, "fields": [...], "warnings": [...].
QString SelfTestJsonMembers(const TSelfTestReport &report);
