#pragma once

#include "RuleSelfTest.h"

#include <QString>
#include <QStringList>
#include <functional>

class TRunnerFrm;
class QWidget;

// The first page of a rule as a run reads it, for the rule's self-test: the run window visits
// the start address, logs in, searches, waits the rule's waiting time and fetches the source
// as a run does; the text it would hand to its worker is kept instead. The window keeps no
// results (it does not open the rule's result files).
struct TFirstPage
{
    bool Got = false;
    QString Text;
    QString Address;     // the address the page was read from
    QString Problem;     // why no page came, when none did
    bool NeedsPerson = false; // the login cannot go on without a person
};

// Why a login rule cannot log in without a person (no password, no login button); empty
// when the rule has no login or can log in.
QString LoginNeedsPerson(const TRunnerFrm &form);

// form has its rule (SetParam) and is not shown yet. address, when not empty, replaces the
// start address. A login is confirmed ("已登录") loginConfirmSeconds after its button was
// clicked. Ends when the page is read, the run ends without it, or interrupted() holds.
TFirstPage FetchFirstPage(TRunnerFrm &form, const QString &address, double loginConfirmSeconds,
                          const std::function<bool()> &interrupted);

// The rule's self-test in form: its first page read as above, the report on it, and, when
// the test failed, the evidence saved of the page.
struct TSelfTestRun
{
    TFirstPage Page;
    TSelfTestReport Report;
    QStringList Evidence;
};
TSelfTestRun SelfTestInWindow(TRunnerFrm &form, const QString &address, double loginConfirmSeconds,
                              const std::function<bool()> &interrupted);

// The editor's "测试规则": the rule as stored under ruleId, tried in a run window on its first
// page; the report (and the evidence files of a failed test) in a message.
void TestRuleInWindow(QWidget *owner, const QString &ruleId, const QString &ruleName);
