/*
 * Breaks data.dat in five ways and checks how TResultStore::Open handles each one. By default a
 * damaged file is moved aside under a data.dat.damaged- name, and the table starts empty with the
 * rule's columns. A new data.dat then takes the following rows. With TOpenOptions the caller can
 * instead leave the file where it is or salvage the rows that still read. The tests compare bytes
 * before and after, so the damaged file is never changed.
 */
#include "ResultFile.h"
#include "ResultFixture.h"
#include "ResultStore.h"
#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// ASSERT_TRUE only returns from this helper, so a failed open does not stop the calling test.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A sound data.dat of many pages, its log folded in.
void WriteSoundFile(const QString &folder, int rows)
{
    TDataTable table;
    BuildResultTable(table);
    TResultStore store(folder);
    store.Open(table);
    // The rows go in through the table while the store is open; the store writes them as the table
    // changes.
    for (int i = 0; i < rows; ++i)
        AddResultRow(table, u"row %1 with some text to fill the pages "_s.arg(i));
}

struct TDamage
{
    const char *Name;
    std::function<void(const QString &folder)> Make;
    // Reason is a fragment that the Open message must contain for this kind of damage.
    const char16_t *Reason;   // part of the message
};

const TDamage Damages[] = {
    {"cut short",
     [](const QString &folder) {
         // With 3000 rows the file spans many pages, so keeping half of it cuts through its data.
         WriteSoundFile(folder, 3000);
         const QByteArray whole = ReadBytes(folder + u"/data.dat"_s);
         WriteBytes(folder + u"/data.dat"_s, whole.left(whole.size() / 2));
     },
     u"malformed"},
    {"not a database",
     [](const QString &folder) { WriteBytes(folder + u"/data.dat"_s, "these are not the rows you are looking for"); },
     u"不是采集结果文件"},
    {"from a newer version",
     [](const QString &folder) {
         WriteSoundFile(folder, 3);
         TSqliteDb db(folder + u"/data.dat"_s, false);
         // A user_version above what the store knows is reported as coming from a newer version.
         db.Exec("PRAGMA user_version=99");
     },
     u"更新版本"},
    {"another program's database",
     [](const QString &folder) {
         TSqliteDb db(folder + u"/data.dat"_s, false);
         // A valid SQLite file with an unknown table is recognised as another program's database.
         db.Exec("CREATE TABLE rows(id INTEGER PRIMARY KEY, a)");
     },
     u"不是 Garner 的采集结果文件"},
    {"the earlier form cut short",
     [](const QString &folder) {
         TDataTable table;
         BuildResultTable(table);
         AddResultRow(table, u"x"_s);
         const QByteArray whole = table.SavedForm();
         // The table's SavedForm serialisation, short by 5 bytes, makes the stream reader fail.
         WriteBytes(folder + u"/data.dat"_s, whole.left(whole.size() - 5));
     },
     u"Stream read error"},
};

} // namespace

TEST(ResultDamage, AnUnreadableFileIsKeptAsideAndTheWindowStartsEmpty)
{
    for (const TDamage &damage : Damages) {
        SCOPED_TRACE(damage.Name);
        QTemporaryDir dir;
        damage.Make(dir.path());
        const QByteArray original = ReadBytes(dir.filePath(u"data.dat"_s));
        // Guards against a damage maker that left nothing to compare.
        ASSERT_FALSE(original.isEmpty());

        TDataTable table;
        BuildResultTable(table);
        TResultStore store(dir.path());
        const TResultStore::TOpenResult opened = store.Open(table);
        EXPECT_EQ(opened.State, TResultStore::TOpenState::Damaged);
        EXPECT_TRUE(opened.Message.contains(QString::fromUtf16(damage.Reason))) << opened.Message.toStdString();
        EXPECT_EQ(table.RecordCount(), 0);
        // Even with no rows loaded, the table keeps the seven columns BuildResultTable gave it.
        EXPECT_EQ(table.ColumnCount(), 7);   // the rule's columns

        // Exactly one aside copy, and its name appears in the message shown to the user.
        const QStringList aside = QDir(dir.path()).entryList({u"data.dat.damaged-*"_s}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
        EXPECT_TRUE(opened.Message.contains(aside[0]));
        EXPECT_EQ(ReadBytes(dir.filePath(aside[0])), original);

        // The run goes on into a new file; the damaged one is never written.
        AddResultRow(table, u"after "_s);
        ASSERT_TRUE(store.Flush());
        store.Close();
        // Writing the new file leaves the aside copy byte for byte as it was.
        EXPECT_EQ(ReadBytes(dir.filePath(aside[0])), original);
        TDataTable reopened;
        TResultStore again(dir.path());
        EXPECT_EQ(again.Open(reopened).State, TResultStore::TOpenState::Loaded);
        // The new data.dat holds only the row written after the damage.
        EXPECT_EQ(ColumnValues(reopened, u"F1"_s), QStringList{u"after F1"_s});
    }
}

TEST(ResultDamage, ASecondDamagedFileInTheSameSecondDoesNotOverwriteTheFirst)
{
    QTemporaryDir dir;
    for (const QByteArray &bytes : {QByteArray("first damaged file"), QByteArray("second damaged file")}) {
        WriteBytes(dir.filePath(u"data.dat"_s), bytes);
        // This table gets no columns; the loop only needs Open to move each file aside.
        TDataTable table;
        TResultStore store(dir.path());
        EXPECT_EQ(store.Open(table).State, TResultStore::TOpenState::Damaged);
    }
    QStringList contents;
    for (const QString &name : QDir(dir.path()).entryList({u"data.dat.damaged-*"_s}, QDir::Files))
        contents.append(QString::fromLatin1(ReadBytes(dir.filePath(name))));
    // Sorting the contents makes the comparison independent of the order of the aside file names.
    contents.sort();
    EXPECT_EQ(contents, (QStringList{u"first damaged file"_s, u"second damaged file"_s}));
}

TEST(ResultDamage, LeftOrSalvagedOnRequestTheDamagedFileKeepsItsBytes)
{
    QTemporaryDir dir;
    WriteSoundFile(dir.path(), 3000);
    QStringList sound;
    {
        TDataTable table;
        BuildResultTable(table);
        TResultStore store(dir.path());
        ASSERT_EQ(store.Open(table).State, TResultStore::TOpenState::Loaded);
        // Keeps the sound file's F1 values to compare with what salvage recovers.
        sound = ColumnValues(table, u"F1"_s);
    }
    const QByteArray whole = ReadBytes(dir.filePath(u"data.dat"_s));
    const QByteArray damaged = whole.left(whole.size() / 2);
    // Keeps the first half of a file known to load.
    WriteBytes(dir.filePath(u"data.dat"_s), damaged);

    // Left: nothing moves, nothing is followed.
    {
        TDataTable table;
        BuildResultTable(table);
        TResultStore store(dir.path());
        TResultStore::TOpenOptions options;
        options.OnDamaged = TResultStore::TOnDamaged::Leave;
        const TResultStore::TOpenResult opened = store.Open(table, options);
        EXPECT_EQ(opened.State, TResultStore::TOpenState::DamagedLeft);
        EXPECT_TRUE(opened.Message.contains(dir.filePath(u"data.dat"_s)));
        // Leave opens nothing for writing, and the damaged file stays as data.dat.
        EXPECT_FALSE(store.IsWriting());
        EXPECT_EQ(ReadBytes(dir.filePath(u"data.dat"_s)), damaged);
    }

    // Salvaged: the rows before the cut come back, in order, into a fresh data.dat.
    int salvaged = 0;
    {
        TDataTable table;
        // No columns are built here; salvage has to take them from the damaged file.
        TResultStore store(dir.path());
        TResultStore::TOpenOptions options;
        options.OnDamaged = TResultStore::TOnDamaged::Salvage;
        const TResultStore::TOpenResult opened = store.Open(table, options);
        ASSERT_EQ(opened.State, TResultStore::TOpenState::Damaged) << opened.Message.toStdString();
        salvaged = opened.Salvaged;
        EXPECT_GT(salvaged, 0);
        // Some rows came back, but fewer than the 3000 written, since half the file is gone.
        EXPECT_LT(salvaged, 3000);
        EXPECT_EQ(table.RecordCount(), salvaged);
        EXPECT_EQ(ReadBytes(dir.filePath(opened.Aside)), damaged);
        // Flushes everything, after which AllSaved reports nothing pending.
        ASSERT_TRUE(store.Flush(true));
        EXPECT_TRUE(store.AllSaved());
    }
    TDataTable reopened;
    BuildResultTable(reopened);
    TResultStore again(dir.path());
    ASSERT_EQ(again.Open(reopened).State, TResultStore::TOpenState::Loaded);
    // The salvaged rows are the first ones of the sound file, in their original order.
    EXPECT_EQ(ColumnValues(reopened, u"F1"_s), sound.mid(0, salvaged));

    // A file without even its column descriptions has nothing to salvage and stays as it is.
    QTemporaryDir other;
    WriteBytes(other.filePath(u"data.dat"_s), "these are not the rows you are looking for");
    TDataTable table;
    TResultStore store(other.path());
    TResultStore::TOpenOptions options;
    options.OnDamaged = TResultStore::TOnDamaged::Salvage;
    // With no column descriptions to read, Salvage falls back to leaving the file, and nothing is
    // moved aside.
    EXPECT_EQ(store.Open(table, options).State, TResultStore::TOpenState::DamagedLeft);
    EXPECT_EQ(QDir(other.path()).entryList({u"data.dat.damaged-*"_s}, QDir::Files), QStringList());
    EXPECT_EQ(ReadBytes(other.filePath(u"data.dat"_s)), QByteArray("these are not the rows you are looking for"));
}
