#pragma once

#include <QString>

// The unit a value-processing expression runs in: every "{VALUE}" (any letter case) becomes
// the value as a quoted script string, and an expression that is not a whole unit is wrapped
// into unit MainU with "ResultValue := " + expression in its Main procedure.
QString WrapValueExpression(const QString &expression, const QString &value);
// The script literal that reads back as exactly text: 'text' with inner quotes doubled, and
// every control character (a line break, a tab) written as #13, #10, #9 … joined to the
// quoted parts, since a quoted part cannot hold a line break: 'a'#13#10'b'. Every place that
// puts a value into script text quotes it here.
QString QuoteScriptString(const QString &text);
