#include "ceffilescheme.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The address made for a path leads back to that path, whatever its names hold.
TEST(LocalAddress, PathToAddressAndBack)
{
    const struct
    {
        QString Path;
        QString Url;
    } cases[] = {
        {u"/home/u/demo/"_s, u"local://home/u/demo/"_s},
        {u"/home/u/demo/list1.html"_s, u"local://home/u/demo/list1.html"_s},
        {u"/tmp/a b/c+d%e#f?g.html"_s, u"local://tmp/a%20b/c%2Bd%25e%23f%3Fg.html"_s},
        {u"/work/示例/页.html"_s, u"local://work/%E7%A4%BA%E4%BE%8B/%E9%A1%B5.html"_s},
    };
    for (const auto &c : cases) {
        const QString url = LocalPathToUrl(c.Path);
        EXPECT_EQ(url, c.Url) << c.Path.toStdString();
        EXPECT_EQ(LocalUrlToPath(url), c.Path) << url.toStdString();
    }
}
