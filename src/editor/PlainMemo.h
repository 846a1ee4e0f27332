#pragma once

#include <QString>

class QPlainTextEdit;

// The text of a multi-line edit as stored values carry it: lines separated by CR LF and
// every other character as typed (toPlainText() would turn no-break spaces into blanks,
// which would change a front string copied from a page).
QString MemoText(const QPlainTextEdit *memo);
