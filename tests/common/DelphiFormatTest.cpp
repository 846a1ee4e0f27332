// Delphi's Format, FormatFloat, FloatToStr and FormatDateTime (outputs checked against
// Free Pascal in Delphi mode; %e keeps Delphi's 15 digits where Free Pascal prints 17).

#include "DelphiFormat.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DelphiFormat, Specifiers)
{
    struct
    {
        const char *Pattern;
        QList<QVariant> Args;
        // Rows to note: %.3d pads 7 to 007, %.2s cuts the text, %x writes capital hex, %*d takes
        // its width from the argument before the value, and after %0:s a plain %s takes argument
        // 1, giving b-a-b.
        const char *Expected;
    } cases[] = {
        {"%d|%5d|%-5d|%.3d|%d", {42, 42, 42, 7, -12}, "42|   42|42   |007|-12"},
        {"%x|%.4x|%u", {255, 10, 7}, "FF|000A|7"},
        {"%s|%5s|%-5s|%.2s", {u"ab"_s, u"ab"_s, u"ab"_s, u"abcdef"_s}, "ab|   ab|ab   |ab"},
        {"%.2f|%f|%8.3f|%.0f|%.1f|%.2f", {3.14159, 2.0, -3.14159, 2.5, 0.25, 1.005}, "3.14|2.00|  -3.142|3|0.3|1.01"},
        {"%e|%.3e", {1234.5, 1234.5}, "1.23450000000000E+003|1.23E+003"},
        {"%g|%g|%g|%g", {0.5, 1e20, 0.00001, 123456.0}, "0.5|1E20|0.00001|123456"},
        {"%n|%.0n|%m", {1234567.891, 1234.5, 1234.5}, "1,234,567.89|1,235|\u00a51,234.50"},
        {"%1:s-%0:s-%s", {u"a"_s, u"b"_s}, "b-a-b"},
        {"%*d|%-*d|", {4, 7, 3, 7}, "   7|7  |"},
        {"100%% %s", {u"sure"_s}, "100% sure"},
        {"%d", {qlonglong(9000000000LL)}, "9000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DelphiFormat(QString::fromUtf8(c.Pattern), c.Args), QString::fromUtf8(c.Expected)) << c.Pattern;
}

TEST(DelphiFormat, InvalidPatternsAndArguments)
{
    struct
    {
        const char *Pattern;
        QList<QVariant> Args;
    } cases[] = {
        {"%d", {u"x"_s}}, {"%s", {5}}, {"%d", {1.5}}, {"%d %d", {1}}, {"%", {}}, {"%q", {1}}, {"%5", {1}},
    };
    // Any other exception type leaves the loop and fails the test.
    for (const auto &c : cases) {
        try {
            DelphiFormat(QString::fromUtf8(c.Pattern), c.Args);
            ADD_FAILURE() << "no error for " << c.Pattern;
        } catch (const TFormatError &error) {
            EXPECT_EQ(error.Message(), u"Format '"_s + QString::fromUtf8(c.Pattern) + u"' invalid or incompatible with argument"_s);
        }
    }
}

TEST(DelphiFormat, FloatToStrAndFormatFloat)
{
    struct
    {
        double Value;
        // FloatToStr keeps 15 significant digits, so 1/3 gives fifteen 3s and 0.1+0.2 gives 0.3;
        // it writes an exponent from 1E15 upward and for 1.5E-7, but not for 0.00001.
        const char *Expected;
    } general[] = {
        {1.0 / 3, "0.333333333333333"}, {1e15, "1E15"}, {123456789012345.0, "123456789012345"}, {0.0001, "0.0001"},
        {0.00001, "0.00001"}, {1.5e-7, "1.5E-7"}, {-2.5, "-2.5"}, {0, "0"}, {100, "100"}, {0.1 + 0.2, "0.3"},
    };
    for (const auto &c : general) EXPECT_EQ(DelphiFloatToStr(c.Value), QString::fromUtf8(c.Expected)) << c.Value;

    struct
    {
        const char *Pattern;
        double Value;
        // Sections split by ';' serve positive, negative and zero values; -0.04 in "0.0" keeps its
        // sign as -0.0; halves round away from zero; quoted text and text such as " kg" are
        // copied; an empty pattern writes like FloatToStr.
        const char *Expected;
    } patterns[] = {
        {"0.00", 3.14159, "3.14"}, {"#,##0.00", 1234567.891, "1,234,567.89"}, {"000", 7, "007"}, {"#.##", 0.5, ".5"},
        {"0.###E+00", 12345.678, "1.235E+04"}, {"0;(0);zero", -5, "(5)"}, {"0;(0);zero", 0, "zero"}, {"0.0", -0.04, "-0.0"}, {"0", 2.5, "3"}, {"0", 3.5, "4"}, {"0.00", 0.001, "0.00"}, {"#,##0", 999999.5, "1,000,000"},
        {"0.0", -1.25, "-1.3"}, {"'$'0.00", 2, "$2.00"}, {"0 kg", 12, "12 kg"}, {"", 2.5, "2.5"},
    };
    for (const auto &c : patterns)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.Pattern), c.Value), QString::fromUtf8(c.Expected)) << c.Pattern << " " << c.Value;
}

TEST(DelphiFormat, FormatDateTimePatterns)
{
    const QDateTime at(QDate(2024, 3, 5), QTime(13, 4, 5, 7));
    struct
    {
        const char *Pattern;
        // Read against the fixed moment above: m right after h or hh means minutes, am/pm and A/P
        // switch to a 12-hour clock, and ampm uses the locale's text.
        const char *Expected;
    } cases[] = {
        {"yy-mm-dd hh:nn:ss zzz", "24-03-05 13:04:05 007"},   // the run log's stamp
        {"yyyy/m/d h:n:s z", "2024/3/5 13:4:5 7"},
        {"ddd dddd mmm mmmm", "Tue Tuesday Mar March"},
        {"h:m am/pm", "1:4 pm"},
        {"hh:mm A/P", "01:04 P"},
        {"hh ampm", "01 \u4e0b\u5348"},
        {"c", "2024/3/5 13:04:05"},
        {"ddddd t tt", "2024/3/5 13:04 13:04:05"},
        {"dddddd", "2024\u5e743\u67085\u65e5"},
        {"'at' hh\"h\"", "at 13h"},
        {"yyyymmddhhnnss", "20240305130405"},
    };
    for (const auto &c : cases) EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.Pattern), at), QString::fromUtf8(c.Expected)) << c.Pattern;
    // At midnight "c" leaves the time out.
    EXPECT_EQ(FormatDateTime(u"c"_s, QDateTime(QDate(2024, 3, 5), QTime(0, 0))), u"2024/3/5"_s);
}

TEST(DelphiFormat, DelphiDateTimeRoundTrip)
{
    // Whole days are counted from the zero day, and the time of day is the fraction, so noon adds
    // 0.5.
    EXPECT_DOUBLE_EQ(DateTimeToDelphi(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(DateTimeToDelphi(QDateTime(QDate(2024, 3, 5), QTime(12, 0))), 45356.5);
    EXPECT_EQ(DelphiToDateTime(45356.5), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    const QDateTime at(QDate(2031, 7, 9), QTime(23, 59, 59, 999));
    // The round trip keeps milliseconds.
    EXPECT_EQ(DelphiToDateTime(DateTimeToDelphi(at)), at);
}

} // namespace
