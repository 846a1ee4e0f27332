#include "DuplicateKeys.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Keys are the same when QString::compare finds them equal ignoring case, whatever the
// script: letters outside ASCII and letters written as surrogate pairs count too.
TEST(DuplicateKeys, SameKeyIgnoringCaseInAnyScript)
{
    struct
    {
        QString First;
        QString Second;
        bool Same;
    } cases[] = {
        {u"#Apple#1"_s, u"#APPLE#1"_s, true},
        {u"#Apple#1"_s, u"#Apple#2"_s, false},
        {u"#Äpfel"_s, u"#äPFEL"_s, true},
        {u"#ΣΟΦΙΑ"_s, u"#σοφια"_s, true},
        {u"#\U00010400x"_s, u"#\U00010428X"_s, true},   // a letter pair beyond the first plane
        {u"#\U00010400"_s, u"#\U00010401"_s, false},
        {u"#商品"_s, u"#商品"_s, true},
        {u"#a#b"_s, u"#ab#"_s, false},
    };
    for (const auto &c : cases) {
        TDuplicateKeys keys;
        EXPECT_TRUE(keys.Add(c.First));
        EXPECT_EQ(keys.Contains(c.Second), c.Same) << c.Second.toStdString();
        EXPECT_EQ(keys.Add(c.Second), !c.Same) << c.Second.toStdString();
        EXPECT_EQ(keys.Count(), c.Same ? 1 : 2) << c.Second.toStdString();
    }
}
