#pragma once

#include <QString>

// The unit a value-processing expression runs in: every "{VALUE}" (any letter case) becomes
// the value as a quoted script string, and an expression that is not a whole unit is wrapped
// into unit MainU with "ResultValue := " + expression in its Main procedure.
QString WrapValueExpression(const QString &expression, const QString &value);
// 'text' with inner quotes doubled.
QString QuoteScriptString(const QString &text);
