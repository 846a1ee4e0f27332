#include "QtPrinters.h"
#include "TextMatch.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FindText, ALineBreakIsALineBreakWhateverItsForm)
{
    struct
    {
        const char *Text;
        const char *Needle;
        qsizetype From;
        qsizetype At;
        qsizetype Length;
    } cases[] = {
        {"<li>\r\n<b>", "<li>\n<b>", 0, 0, 9},
        {"<li>\n<b>", "<li>\r\n<b>", 0, 0, 8},
        {"<li>\r<b>", "<li>\n<b>", 0, 0, 8},
        {"x\r\n\r\ny", "\n\ny", 0, 1, 5},
        {"a\r\nb", "\nb", 0, 1, 3},
        {"\r\nX", "\nX", 1, 1, 2},          // from inside a CR LF, its LF is a line break
        {"a\r\nb", "a\r", 0, 0, 3},          // a break in the needle takes the text's whole CR LF
        {"a\n\nb", "a\nb", 0, -1, 0},         // two breaks are not one
        {"ABC", "abc", 0, -1, 0},             // letter case counts
        {"abc", "", 0, -1, 0},
        {"<li>a<li>b", "<li>", 1, 5, 4},
    };
    for (const auto &c : cases) {
        const TTextMatch m = FindText(QString::fromUtf8(c.Text), QString::fromUtf8(c.Needle), c.From);
        EXPECT_EQ(m.At, c.At) << c.Text << " / " << c.Needle;
        if (c.At >= 0) {
            EXPECT_EQ(m.Length, c.Length) << c.Text << " / " << c.Needle;
        }
    }
}
