/*
 * Converts simplified Chinese to traditional one UTF-16 unit at a time, through a hash that Lookup
 * builds from SimpleTraditionalTable on first use and then shares; a unit with no entry, or whose
 * entry is at or below a space, comes back unchanged.
 */
#include "Simple_TraditionalFontUnit.h"

#include <QHash>

namespace {

const QHash<char16_t, char16_t> &Lookup()
{
    static const QHash<char16_t, char16_t> lookup = [] {
        QHash<char16_t, char16_t> hash;
        const auto table = SimpleTraditionalTable();
        hash.reserve(qsizetype(table.size()));
        for (const TSimpleTraditionalPair &pair : table) {
            // A blank mapped text would erase the character; keep the character then.
            if (pair.Traditional > u' ')
                hash.insert(pair.Simple, pair.Traditional);
        }
        return hash;
    }();
    return lookup;
}

} // namespace

QChar SimpleToTraditionalChar(QChar c)
{
    return QChar(Lookup().value(c.unicode(), c.unicode()));
}

QString SimpleToTraditional(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        c = SimpleToTraditionalChar(c);
    return result;
}
