#include "CutBounds.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CutBounds, ReadsStartAndEndAtTheFirstMarkers)
{
    struct
    {
        const char *Expression;
        const char *Start;
        const char *End;
    } cases[] = {
        {"{#start#}<td>{#@#}{#end#}</td>{#@#}", "<td>", "</td>"},
        {"abc", "abc", "abc"},                                        // no markers: both are the whole text
        {"", "", ""},
        {"{#start#}<td>{#@#}{#end#}", "<td>", ""},                    // nothing after the end marker
        {"{#start#}abc", "abc", "abc"},                               // start marker only
        {"{#start#}a{#@#}{#end#}b{#@#}{#start#}c", "a", "b"},         // first occurrences win
        {"{#start#}x{#@#}y{#@#}{#end#}z{#@#}", "x{#@#}y", "z"},       // a lone {#@#} belongs to the start text
        {"pre{#start#}名称：{#@#}{#end#}<br>{#@#}post", "名称：", "<br>"},
        {"{#@#}{#end#}tail{#@#}", "", "tail"},
    };
    for (const auto &c : cases) {
        const TCutBounds bounds = ReadCutBounds(QString::fromUtf8(c.Expression));
        EXPECT_EQ(bounds.StartText, QString::fromUtf8(c.Start)) << c.Expression;
        EXPECT_EQ(bounds.EndText, QString::fromUtf8(c.End)) << c.Expression;
    }
}
