// fuzzes: garner_store
// The comma-list reader takes any text a file or a page may hold. Whatever it reads must
// write back into a text that reads as the same items, and the line splitter and trimmer
// must agree with each other.
#include "CommaList.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Half of the inputs as UTF-16 units (every code unit reachable, lone surrogates and
    // U+0000 included), the other half as UTF-8.
    QString text;
    if (size > 0 && (data[0] & 1)) {
        text = QString(reinterpret_cast<const QChar *>(data + 1), qsizetype((size - 1) / 2));
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    }

    const QStringList items = ReadCommaList(text);
    const QString written = WriteCommaList(items);
    if (ReadCommaList(written) != items)
        abort();

    // Two levels, as record tables nest their value lists inside the field list.
    const QString nested = WriteCommaList({text, written});
    const QStringList outer = ReadCommaList(nested);
    if (outer.size() != 2 || outer[0] != text || outer[1] != written)
        abort();

    const QStringList lines = SplitLines(text);
    if (SplitLines(JoinLines(lines)) != lines)
        abort();
    const QString trimmed = TrimText(text);
    if (TrimText(trimmed) != trimmed)
        abort();
    return 0;
}
