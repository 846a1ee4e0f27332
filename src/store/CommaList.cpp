#include "CommaList.h"

namespace {

bool NeedsQuotes(QStringView item)
{
    // A U+0000 inside an item would end an unquoted read early, so such an item is quoted
    // too; quoted items read back whole.
    for (QChar c : item) {
        const char16_t u = c.unicode();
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

QStringList SplitLines(QStringView text)
{
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype start = i;
        while (i < size) {
            const char16_t c = text[i].unicode();
            if (c == u'\r' || c == u'\n' || c == 0)
                break;
            ++i;
        }
        lines.append(text.mid(start, i - start).toString());
        if (i < size) {
            if (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                i += 2;
            else
                ++i;
        }
    }
    return lines;
}

QString JoinLines(const QStringList &lines)
{
    return JoinLineItems(lines.size(), [&lines](qsizetype i) -> const QString & { return lines.at(i); });
}
