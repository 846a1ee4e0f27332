#include "ResultColumns.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

// The stamp kept from one second to the next must give exactly what formatting the moment
// gives: across a second, a minute and a day, backwards in time, and before 1970.
TEST(TimeStamps, SameTextAsFormattingEachMoment)
{
    const qint64 day = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)).toMSecsSinceEpoch();
    const qint64 moments[] = {day,        day + 1,    day + 999,  day + 1000, day + 1001, day + 1999,
                              day + 2000, day + 2001, day + 5,    day - 1,    day - 1000, 0,
                              999,        -1,         -999,       -1000,      -1001};
    TTimeStamps stamps;
    for (const qint64 ms : moments)
        EXPECT_EQ(stamps.At(ms), TimeStamp(QDateTime::fromMSecsSinceEpoch(ms))) << ms;
}

TEST(TimeStamps, NowIsTheCurrentSecond)
{
    TTimeStamps stamps;
    const QString before = TimeStamp(QDateTime::currentDateTime());
    const QString now = stamps.Now();
    const QString after = TimeStamp(QDateTime::currentDateTime());
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}
