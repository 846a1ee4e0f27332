#pragma once

#include <QString>
#include <span>

// One line of the built-in simplified-to-traditional table: a character of GB2312
// level 1 and its traditional form (the same character when it has none of its own).
struct TSimpleTraditionalPair
{
    char16_t Simple;
    char16_t Traditional;
};

// The table in the order of GB2312 (generated, see tools/gen_traditional_table.py).
std::span<const TSimpleTraditionalPair> SimpleTraditionalTable();

// The traditional form of one character, or the character itself when the table has none.
QChar SimpleToTraditionalChar(QChar c);

// Converts a text character by character; characters outside the table stay.
QString SimpleToTraditional(const QString &text);
