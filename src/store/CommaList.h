#pragma once

#include <QString>
#include <QStringList>

// The one list encoding of every stored text: rule-store sub-keys, the content-field list,
// the rule-library file, the text form of a record table, the translate pass and the
// script interpreter's string lists all go through these two functions, so that a file
// written by one part always reads back identically in every other part.
//
// Writing: items joined by commas; an item holding a comma, a double quote, a blank or a
// control character is wrapped in double quotes with inner quotes doubled. A single empty
// item is written as "" so that it is not mistaken for the empty list.
QString WriteCommaList(const QStringList &items);

// Reading accepts more than the writer produces: blanks and control characters around
// items are skipped, an unquoted item ends at a blank ("a b" is two items), a trailing
// comma adds an empty item ("a , b ," is three items) and an unclosed quote takes the
// rest of the text.
QStringList ReadCommaList(QStringView text);

// Removes every character from U+0000 to U+0020 at both ends: the only trimming stored
// values ever get.
QString TrimText(QStringView text);

// Splits a text at CR LF, lone CR, lone LF and U+0000; a break at the very end does not
// start another line.
QStringList SplitLines(QStringView text);

// Each line followed by CR LF, the last one included.
QString JoinLines(const QStringList &lines);
