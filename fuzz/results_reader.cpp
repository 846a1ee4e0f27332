// fuzzes: garner_results
// data.dat is whatever the disk holds: a file cut short, another program's database, bytes
// of nothing. Reading it either fills the table or throws; the table then keeps its own
// columns and holds every row it reports.
#include "DataTable.h"
#include "ResultLoad.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.dat"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));

    TDataTable table;
    table.AddColumn(QStringLiteral("NO"), TColumnType::Integer);
    table.AddColumn(QStringLiteral("F1"), TColumnType::String, 255);
    table.Open();
    try {
        const TLoadedResults loaded = LoadResults(path, table, true);
        if (!loaded.RowIds.empty() && loaded.RowIds.size() != size_t(table.RecordCount()))
            abort();
    } catch (const std::exception &) {
        if (table.FindColumn(QStringLiteral("F1")) < 0 || table.RecordCount() != 0)
            abort();
    }
    return 0;
}
