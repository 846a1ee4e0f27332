/*
 * Kills a child writer process with SIGKILL at random moments across ten rounds in one folder,
 * then reopens the store after each kill. The child is this same test binary started with
 * RecordWriterSwitch, and the parent reads the child's "saved N" lines to learn how many rows were
 * committed. Each reopened file must load, hold at least the rows reported and kept before, and
 * number its rows without a gap.
 */
#include "RecordWriterChild.h"
#include "ResultFixture.h"
#include "ResultStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// The last "saved N" the writer printed before it died.
qint64 LastSaved(const QByteArray &output)
{
    // A later "saved" line replaces an earlier one, so the last count printed wins; with no such
    // line the result is 0.
    qint64 saved = 0;
    for (const QByteArray &line : output.split('\n'))
        if (line.startsWith("saved "))
            saved = line.mid(6).toLongLong();
    return saved;
}

} // namespace

TEST(ResultCrash, RecordsCommittedBeforeSigkillAreThereAndTheFileOpens)
{
    QTemporaryDir dir;
    qint64 before = 0;
    for (int round = 0; round < 10; ++round) {
        QProcess writer;
        // The child gets the folder path as its second argument, which RunRecordWriter reads as
        // argv[2].
        writer.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(RecordWriterSwitch), dir.path()});
        ASSERT_TRUE(writer.waitForStarted());
        // Killed at a random moment once it has started writing.
        QByteArray output;
        // Waits for the first "saved" line, giving up if no output arrives for 10 seconds.
        while (!output.contains("saved") && writer.waitForReadyRead(10000))
            output += writer.readAllStandardOutput();
        // Lets the writer run another 1 to 1499 ms before the kill.
        QThread::msleep(QRandomGenerator::global()->bounded(1, 1500));
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(5000));
        output += writer.readAllStandardOutput();
        ASSERT_FALSE(output.contains("not loaded")) << "round " << round;

        TDataTable table;
        BuildResultTable(table);
        TResultStore store(dir.path());
        const TResultStore::TOpenResult opened = store.Open(table);
        ASSERT_EQ(opened.State, TResultStore::TOpenState::Loaded) << opened.Message.toStdString();
        const qint64 saved = LastSaved(output);
        // No row the writer reported as saved is lost, and nothing kept by an earlier round is
        // lost either.
        EXPECT_GE(table.RecordCount(), qMax(saved, before)) << "round " << round;
        for (int row = 0; row < table.RecordCount(); ++row) {
            // Row i must read "record i F1", so rows from all rounds follow each other in order
            // without gaps or repeats.
            ASSERT_EQ(table.CellText(row, table.FindColumn(u"F1"_s)), u"record %1 F1"_s.arg(row)) << "round " << round;
            ASSERT_EQ(table.CellBytes(row, table.FindColumn(u"F2"_s)).size(), 1 + row % 50);
        }
        before = table.RecordCount();
        store.Close();
    }
    EXPECT_GT(before, 0);
}
