/*
 * Writes a page number and page source to a folder with WritePageIndex and reads them back with
 * ReadPageIndex. The tests cover a round trip, a missing file and a file truncated to 6 bytes.
 */
#include "PageIndexFile.h"
#include "StoreError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PageIndexFile, PageAndSourceComeBackAndAMissingFileIsNoIndex)
{
    QTemporaryDir dir;
    // With no index file in the folder the result is an empty optional, not an error.
    EXPECT_FALSE(ReadPageIndex(dir.filePath(u"rule"_s)).has_value());
    const QString source = u"<html>\r\n<body>第 7 页, \"引号\"</body>\r\n</html>"_s;
    WritePageIndex(dir.filePath(u"rule"_s), TPageIndex{7, source});
    const std::optional<TPageIndex> index = ReadPageIndex(dir.filePath(u"rule"_s));
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->PageIndex, 7);
    EXPECT_EQ(index->Source, source);
}

TEST(PageIndexFile, ACutShortFileIsAnError)
{
    QTemporaryDir dir;
    WritePageIndex(dir.path(), TPageIndex{3, u"x"_s});
    QFile file(dir.filePath(u"index.dat"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Truncated to 6 bytes, the index.dat file is too short to hold its data, and reading it must
    // throw EReadError.
    file.resize(6);
    file.close();
    EXPECT_THROW(ReadPageIndex(dir.path()), EReadError);
}
