#include "RecordWriterChild.h"

#include "ResultFixture.h"
#include "ResultStore.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

// Opens the result store in the folder given as argv[2] and appends rows to the shared table
// without end, printing each change in the saved row count. It exits only when the store fails to
// load or when the process is killed.
int RunRecordWriter(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TDataTable table;
    BuildResultTable(table);
    TResultStore store(QString::fromLocal8Bit(argv[2]));
    if (store.Open(table).State != TResultStore::TOpenState::Loaded) {
        std::fputs("not loaded\n", stdout);
        return 1;
    }
    qint64 reported = -1;
    for (;;) {
        // The byte column's length is 1 + (record count mod 50), which the crash test checks row
        // by row.
        AddResultRow(table, u"record %1 "_s.arg(table.RecordCount()), QByteArray(1 + table.RecordCount() % 50, 'b'));
        const qint64 saved = store.SavedRows();
        // Prints only when the saved count changes, so each printed line marks a new commit.
        if (saved != reported) {
            std::printf("saved %lld\n", static_cast<long long>(saved));
            std::fflush(stdout);
            reported = saved;
        }
        // Pauses 200 to 1999 microseconds so that kills land at varied points in the writing.
        QThread::usleep(QRandomGenerator::global()->bounded(200, 2000));
    }
}
