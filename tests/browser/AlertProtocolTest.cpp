#include "AlertProtocol.h"
#include "QtPrinters.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(AlertProtocol, FormMarkersInTheirOrder)
{
    struct
    {
        QString Message;
        TFormMarker Marker;
    } const cases[] = {
        {u"{hadSearch}"_s, TFormMarker::HadSearch},
        {u"done: {hadSearch} really"_s, TFormMarker::HadSearch},
        {u"{HadSearch}"_s, TFormMarker::None},
        {u"{noneSearch}"_s, TFormMarker::NoneSearch},
        {u"{noneSearch}{hadSearch}"_s, TFormMarker::HadSearch},
        {u"a{@KEY@}b{hadSearch}"_s, TFormMarker::CallMessage},
        {u"{@KEY@}{getinfo}"_s, TFormMarker::GetInfo},
        {u"{getInfo}"_s, TFormMarker::None},
        {u"hello"_s, TFormMarker::None},
        {QString(), TFormMarker::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindFormMarker(c.Message), c.Marker) << c.Message.toStdString();
}

TEST(AlertProtocol, FinishedCallMessageIsTakenApart)
{
    const QString message = u"{SetOneInputValue_103_Call} name=\"wd\" {@KEY@}SetOneInputValue_103{@KEY@}2{@KEY@}"
                            u"{SetOneInputValue_103_Call_Finished}"_s;
    const TCallMessage call = ParseCallMessage(message);
    EXPECT_EQ(call.Key, u" name=\"wd\" "_s);
    EXPECT_EQ(call.FunName, u"SetOneInputValue_103"_s);
    EXPECT_EQ(call.CallType, u"2"_s);
    EXPECT_EQ(call.Data, u"{SetOneInputValue_103_Call_Finished}"_s);
    EXPECT_TRUE(call.Finished);
    EXPECT_TRUE(call.Request);
}

TEST(AlertProtocol, UnfinishedCallIsAnsweredWithTheKeyPosition)
{
    // Type "2": the key is looked for in the data itself.
    TCallMessage call = ParseCallMessage(u"{Find_Call}abc{@KEY@}Find{@KEY@} 2 {@KEY@}xxabcyy"_s);
    EXPECT_FALSE(call.Finished);
    EXPECT_TRUE(call.Request);
    EXPECT_EQ(call.Data, u"xxabcyy"_s);
    EXPECT_EQ(CallKeyPosition(call), 3);

    // Any other type: in the head text built from the data ("111" in front).
    call = ParseCallMessage(u"{Find_Call}abc{@KEY@}Find{@KEY@}1{@KEY@}<b>xxabc</b>"_s);
    EXPECT_EQ(CallKeyPosition(call), 9);

    call = ParseCallMessage(u"{Find_Call}zzz{@KEY@}Find{@KEY@}2{@KEY@}xxabcyy"_s);
    EXPECT_EQ(CallKeyPosition(call), 0);

    // A message without the marker pieces: the name does not match, nothing to answer.
    call = ParseCallMessage(u"plain alert"_s);
    EXPECT_FALSE(call.Finished);
    EXPECT_FALSE(call.Request);
}

TEST(AlertProtocol, ReplyHeadTextAndPosition)
{
    struct
    {
        QString Data;
        QString Head;
    } const cases[] = {
        // Start tag, then the text up to "</" and 9 characters more.
        {u"<a href=\"x\">Next page</a>0123456789"_s, u"111<a href=\"x\">Next page</a>0123456"_s},
        // No closing tag: 10 characters after the start tag.
        {u"<input value=1>abcdefghijklmn"_s, u"111<input value=1>abcdefghij"_s},
        // No ">": no start tag, and no "</" either: the first 10 characters.
        {u"plain text and more"_s, u"111plain text"_s},
        // The first ">" may close an end tag; the head ends there.
        {u"ab</b> and more text"_s, u"111ab</b> and more "_s},
        {QString(), u"111"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplyHeadText(c.Data), c.Head) << c.Data.toStdString();

    const QString data = u"<a href=\"x\">Next page</a>0123456789"_s;
    EXPECT_EQ(ReplyPosition(data, u"<a href"_s), 4);
    EXPECT_EQ(ReplyPosition(data, u"0123456"_s), 29);
    EXPECT_EQ(ReplyPosition(data, u"01234567"_s), 0);
    EXPECT_EQ(ReplyPosition(data, QString()), 0);
}

TEST(AlertProtocol, GetInfoPage)
{
    EXPECT_EQ(GetInfoPage(u"{getinfo}x"_s), u"<html><body> {getinfo}x</body></html>"_s);
    EXPECT_TRUE(GetInfoFilePath().endsWith(u"a.htm"_s));

    EXPECT_EQ(GetInfoFileBytes(u"{getinfo}名"_s), ToAnsi(u"<html><body> {getinfo}名</body></html>"_s));
    // The page's wrapper counts: a text that fills the cap by itself leaves no room for it.
    const qsizetype wrapper = GetInfoPage(QString()).size();
    EXPECT_EQ(GetInfoFileBytes(QString(GetInfoMaxBytes - wrapper, u'x'))->size(), GetInfoMaxBytes);
    EXPECT_FALSE(GetInfoFileBytes(QString(GetInfoMaxBytes - wrapper + 1, u'x')));
    EXPECT_FALSE(GetInfoFileBytes(QString(GetInfoMaxBytes / 2, QChar(0x540D)))) << "two bytes each in GB18030";
    EXPECT_FALSE(GetInfoFileBytes(QString(GetInfoMaxBytes + 1, u'x')));
}

namespace {

struct TPickReportCase
{
    const char16_t *Message;
    bool Valid;
    qsizetype Offset;
    const char16_t *Tag;
};

class PickReports : public ::testing::TestWithParam<TPickReportCase>
{
};

// Pages can raise the marker themselves: only the whole, well-formed report counts.
TEST_P(PickReports, AreReadStrictly)
{
    const TPickReport report = ParsePickReport(QString::fromUtf16(GetParam().Message));
    EXPECT_EQ(report.Valid, GetParam().Valid);
    if (GetParam().Valid) {
        EXPECT_EQ(report.Offset, GetParam().Offset);
        EXPECT_EQ(report.Tag, QString::fromUtf16(GetParam().Tag));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PickReports,
    ::testing::Values(TPickReportCase{u"{PickElement}{\"offset\":1234,\"tag\":\"a\"}", true, 1234, u"a"},
                      TPickReportCase{u"{PickElement}{\"tag\":\"span\",\"offset\":0}", true, 0, u"span"},
                      TPickReportCase{u"x{PickElement}{\"offset\":1,\"tag\":\"a\"}", false, 0, u""},
                      TPickReportCase{u"{PickElement}{\"offset\":-5,\"tag\":\"a\"}", false, 0, u""},
                      TPickReportCase{u"{PickElement}{\"offset\":1.5,\"tag\":\"a\"}", false, 0, u""},
                      TPickReportCase{u"{PickElement}{\"offset\":\"12\",\"tag\":\"a\"}", false, 0, u""},
                      TPickReportCase{u"{PickElement}{\"offset\":12}", false, 0, u""},
                      TPickReportCase{u"{PickElement}{\"offset\":12,\"tag\":\"a\"} and more", false, 0, u""},
                      TPickReportCase{u"{PickElement}[1,2]", false, 0, u""},
                      TPickReportCase{u"{PickElement}", false, 0, u""}));

} // namespace
