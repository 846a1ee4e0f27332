#pragma once

#include <QString>

// The demo: static pages installed beside the executable in "demo", and the category "示例"
// with rules over them, so that a newcomer collects something before writing a rule. The
// rules address the pages through the "local" scheme, so no network is needed.

// The folder of the demo pages: "demo" in the folder of the executable.
QString DemoFolder();

// Whether demoFolder holds the demo pages the rules need.
bool HasDemoPages(const QString &demoFolder);

// Appends the category "示例" with the demo rules to the rule library and writes their
// records to the rule store, both in the program folder; the pages' addresses are made
// from demoFolder now. Answers the category's id. Raises the store's or the tree file's
// error; the rule records are written before the tree, so a failure leaves at most
// records no node points to.
QString AddDemoRules(const QString &demoFolder);

// For garner-tool, which adds no demo unasked: the program folder holds no rule yet, and how
// to add the demo.
QString NoRulesText();

// A first start: when the program folder has no "MainData.ini" and the demo pages are
// installed, adds the demo rules. Answers whether it did.
bool AddDemoRulesOnFirstStart(const QString &demoFolder);
