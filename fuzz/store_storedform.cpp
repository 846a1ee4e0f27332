// fuzzes: garner_store
// Loads any bytes as a stored record table. A load either fails with the store's own
// read error or gives a table whose stored form loads again into the same bytes.
#include "PelMemoryDataSet.h"
#include "StoreError.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TPelMemoryDataSet table;
    try {
        table.LoadStoredForm(bytes, QStringLiteral("fuzz"));
    } catch (const TStoreError &) {
        return 0;
    }
    // Walk it the way every user does.
    for (table.First(); !table.Eof(); table.Next())
        for (int i = 0; i < table.Fields()->Count(); ++i)
            (void)table.Fields()->GetField(i)->AsString();

    const QByteArray first = table.Data();
    TPelMemoryDataSet again;
    again.LoadStoredForm(first, QStringLiteral("fuzz again"));
    if (again.Data() != first)
        abort();
    (void)again.CommaText();
    return 0;
}
