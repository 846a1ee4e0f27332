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

// The same for items that are not in a list: itemAt(i) gives item i as a string view.
template <typename TItemAt>
QString WriteCommaItems(qsizetype count, TItemAt &&itemAt);
// The same, appended to out.
template <typename TItemAt>
void AppendCommaItems(QString &out, qsizetype count, TItemAt &&itemAt);

// Appends one item to a comma list being written, quoted when it must be. The caller
// writes the separating commas and the "" of a list whose only item is empty.
void AppendCommaItem(QString &out, QStringView item);
// How many characters AppendCommaItem writes for the item, so that a large list is
// written into a buffer of the right size instead of one that grows and moves.
qsizetype CommaItemSize(QStringView item);

// Reading accepts more than the writer produces: blanks and control characters around
// items are skipped, an unquoted item ends at a blank ("a b" is two items), a trailing
// comma adds an empty item ("a , b ," is three items) and an unclosed quote takes the
// rest of the text.
QStringList ReadCommaList(QStringView text);

// The same reader, handing each item to onItem as a view that is valid during the call,
// for readers of large tables that should not build a list first.
template <typename TOnItem>
void ForEachCommaItem(QStringView text, QString &scratch, TOnItem &&onItem);

// Removes every character from U+0000 to U+0020 at both ends: the only trimming stored
// values ever get.
QString TrimText(QStringView text);
// The same, as a view into text, for callers that need no copy.
QStringView TrimmedView(QStringView text);

// Splits a text at CR LF, lone CR, lone LF and U+0000; a break at the very end does not
// start another line.
QStringList SplitLines(QStringView text);
// The next of those lines from pos; pos moves past its break.
QStringView NextLine(QStringView text, qsizetype &pos);

// Each line followed by CR LF, the last one included.
QString JoinLines(const QStringList &lines);
template <typename TLineAt>
QString JoinLineItems(qsizetype count, TLineAt &&lineAt);

template <typename TItemAt>
void AppendCommaItems(QString &out, qsizetype count, TItemAt &&itemAt)
{
    if (count == 1 && QStringView(itemAt(0)).isEmpty()) {
        out += u"\"\"";
        return;
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            out += u',';
        AppendCommaItem(out, itemAt(i));
    }
}

template <typename TItemAt>
QString WriteCommaItems(qsizetype count, TItemAt &&itemAt)
{
    qsizetype size = count + 2;
    for (qsizetype i = 0; i < count; ++i)
        size += CommaItemSize(itemAt(i));
    QString out;
    out.reserve(size);
    AppendCommaItems(out, count, itemAt);
    return out;
}

template <typename TLineAt>
QString JoinLineItems(qsizetype count, TLineAt &&lineAt)
{
    qsizetype estimate = 0;
    for (qsizetype i = 0; i < count; ++i)
        estimate += QStringView(lineAt(i)).size() + 2;
    QString out;
    out.reserve(estimate);
    for (qsizetype i = 0; i < count; ++i) {
        out += QStringView(lineAt(i));
        out += u"\r\n";
    }
    return out;
}

template <typename TOnItem>
void ForEachCommaItem(QStringView text, QString &scratch, TOnItem &&onItem)
{
    const QChar *p = text.data();
    const QChar *const end = p + text.size();
    auto skipBlanks = [&] {
        while (p < end && p->unicode() >= 0x01 && p->unicode() <= 0x20)
            ++p;
    };
    skipBlanks();
    while (p < end && p->unicode() != 0) {
        if (*p == u'"') {
            ++p;
            const QChar *start = p;
            while (p < end && *p != u'"')
                ++p;
            if (p >= end || p + 1 >= end || p[1] != u'"') {
                // No doubled quote: the item is a plain stretch of the text.
                onItem(QStringView(start, p - start));
                if (p < end)
                    ++p;
            } else {
                scratch.resize(0);   // keeps its capacity for the next item, unlike clear()
                for (;;) {
                    scratch.append(start, p - start);
                    if (p >= end)
                        break;                      // never closed: the rest of the text
                    if (p + 1 < end && p[1] == u'"') {
                        scratch += u'"';            // doubled quote stands for one
                        p += 2;
                        start = p;
                        while (p < end && *p != u'"')
                            ++p;
                        continue;
                    }
                    ++p;                            // the closing quote
                    break;
                }
                onItem(QStringView(scratch));
            }
        } else {
            const QChar *start = p;
            while (p < end && p->unicode() > 0x20 && *p != u',')
                ++p;
            onItem(QStringView(start, p - start));
        }
        skipBlanks();
        if (p < end && *p == u',') {
            if (p + 1 == end)
                onItem(QStringView());
            ++p;
            skipBlanks();
        }
    }
}
