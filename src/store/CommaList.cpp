/*
 * Writes and reads the comma-list encoding, and splits and joins lines. On the writing side,
 * NeedsQuotes decides for each item, and AppendQuoted writes the quoted form. CommaItemSize
 * predicts the same length so the header's templates can reserve once. Reading goes through the
 * header's ForEachCommaItem, which ReadCommaList only copies out of.
 */
#include "CommaList.h"

namespace {

bool NeedsQuotes(QStringView item)
{
    // A U+0000 inside an item would end an unquoted read early, so such an item is quoted
    // too; quoted items read back whole.
    for (QChar c : item) {
        const char16_t u = c.unicode();
        // The reader ends an unquoted item at any character up to U+0020 or at a comma, and opens
        // a quoted item at a double quote, so items holding these must be quoted.
        if (u <= 0x20 || u == u',' || u == u'"')
            return true;
    }
    return false;
}

void AppendQuoted(QString &out, QStringView item)
{
    out += u'"';
    qsizetype from = 0;
    for (;;) {
        const qsizetype quote = item.indexOf(u'"', from);
        if (quote < 0) {
            out += item.mid(from);
            break;
        }
        // The slice includes the quote and one more follows, doubling it: a"b becomes "a""b".
        out += item.mid(from, quote - from + 1);
        out += u'"';
        from = quote + 1;
    }
    out += u'"';
}

} // namespace

void AppendCommaItem(QString &out, QStringView item)
{
    if (NeedsQuotes(item))
        AppendQuoted(out, item);
    else
        out += item;
}

qsizetype CommaItemSize(QStringView item)
{
    if (!NeedsQuotes(item))
        return item.size();
    // Two outer quotes plus one per inner quote: a"b gives 3 + 2 + 1 = 6.
    return item.size() + 2 + item.count(u'"');
}

QString WriteCommaList(const QStringList &items)
{
    return WriteCommaItems(items.size(), [&items](qsizetype i) -> const QString & { return items.at(i); });
}

QStringList ReadCommaList(QStringView text)
{
    QStringList items;
    QString scratch;
    ForEachCommaItem(text, scratch, [&items](QStringView item) { items.append(item.toString()); });
    return items;
}

QStringView TrimmedView(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() <= 0x20)
        ++from;
    while (to > from && text[to - 1].unicode() <= 0x20)
        --to;
    return text.mid(from, to - from);
}

QString TrimText(QStringView text)
{
    return TrimmedView(text).toString();
}

QStringView NextLine(QStringView text, qsizetype &pos)
{
    const qsizetype start = pos;
    const qsizetype size = text.size();
    while (pos < size) {
        const char16_t c = text[pos].unicode();
        if (c == u'\r' || c == u'\n' || c == 0)
            break;
        ++pos;
    }
    const QStringView line = text.mid(start, pos - start);
    if (pos < size) {
        // CR LF counts as one break: for "a\r\n", pos ends at 3, the size, so SplitLines stops
        // after one line.
        if (text[pos] == u'\r' && pos + 1 < size && text[pos + 1] == u'\n')
            pos += 2;
        else
            ++pos;
    }
    return line;
}

QStringList SplitLines(QStringView text)
{
    QStringList lines;
    qsizetype pos = 0;
    while (pos < text.size())
        lines.append(NextLine(text, pos).toString());
    return lines;
}

QString JoinLines(const QStringList &lines)
{
    return JoinLineItems(lines.size(), [&lines](qsizetype i) -> const QString & { return lines.at(i); });
}
