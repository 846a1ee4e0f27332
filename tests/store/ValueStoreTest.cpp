/*
 * Tests TValueStore, a row-indexed store of texts and nulls. Inserting, setting and erasing rows
 * must leave every other row's value as it was, including nulls, empty texts and non-Latin texts,
 * even when a value is set from a view of the store's own contents. A long run of edits must keep
 * the memory the store holds within a bound of the bytes its live values need. Texts renders each
 * row, with "<null>" for a null row.
 */
#include "ValueStore.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QStringList Texts(const TValueStore &store)
{
    QStringList texts;
    for (int row = 0; row < store.Count(); ++row)
        texts.append(store.IsNull(row) ? u"<null>"_s : store.Text(row).toString());
    return texts;
}

} // namespace

TEST(ValueStore, InsertSetEraseKeepEveryOtherValue)
{
    TValueStore store;
    store.AppendText(u"alpha"_s);
    // Append with true, a null pointer and a length of 0 adds a null row, which Texts shows as
    // "<null>".
    store.Append(true, nullptr, 0);
    store.AppendText(u""_s);
    store.InsertText(1, u"北京"_s);
    store.InsertText(0, u"first"_s);
    EXPECT_EQ(Texts(store), QStringList({u"first"_s, u"alpha"_s, u"北京"_s, u"<null>"_s, u""_s}));

    store.SetText(1, u"a"_s);                                   // shorter: written in place
    store.SetText(2, u"海淀区中关村大街二十七号"_s);            // longer: moved
    store.SetText(3, u"was null"_s);
    // Set with the same arguments turns row 4, the empty text, into null.
    store.Set(4, true, nullptr, 0);
    store.Erase(0);
    EXPECT_EQ(Texts(store), QStringList({u"a"_s, u"海淀区中关村大街二十七号"_s, u"was null"_s, u"<null>"_s}));

    // A value set from a view of itself survives the move.
    store.SetText(0, store.Text(1));
    // The row is shortened from a view of its own text.
    store.SetText(2, store.Text(2).left(3));
    EXPECT_EQ(Texts(store), QStringList({u"海淀区中关村大街二十七号"_s, u"海淀区中关村大街二十七号"_s, u"was"_s, u"<null>"_s}));
}

TEST(ValueStore, RepeatedEditsKeepMemoryBoundedAndValuesIntact)
{
    // A one-record scratch table edited for days must not keep every value it ever held.
    TValueStore store;
    for (int row = 0; row < 50; ++row)
        store.AppendText(QString(u"row "_s + QString::number(row)));
    QString value;
    for (int round = 0; round < 20000; ++round) {
        // Lengths cycle from 10 to 309 units and letters from 'a' to 'z'; each round overwrites
        // row round % 50.
        value = QString(10 + round % 300, QChar(u'a' + round % 26));
        store.SetText(round % 50, value);
    }
    qint64 live = 0;
    for (int row = 0; row < 50; ++row) {
        // Each row last got a value in the final 50 rounds. Since 19950 % 50 is 0, row r was last
        // written in round 19950 + r. For example, row 3 got 10 + 19953 % 300 = 163 copies of the
        // letter 'a' + 19953 % 26.
        const int round = 20000 - 50 + row;
        EXPECT_EQ(store.Text(row), QString(10 + round % 300, QChar(u'a' + round % 26))) << row;
        // Two bytes per UTF-16 unit, which is how LiveBytes is expected to count.
        live += store.Text(row).size() * 2;
    }
    EXPECT_EQ(store.LiveBytes(), live);
    // Held memory may exceed live memory, but by less than four times live plus the CompactFloor
    // allowance, however many values were written before.
    EXPECT_LT(store.HeldBytes(), 4 * (live + TValueStore::CompactFloor)) << "live " << live;
}
