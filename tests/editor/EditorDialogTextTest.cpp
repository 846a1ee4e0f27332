/*
 * Checks the text helpers behind the editor's cut dialog without opening any window. It covers
 * splitting a cut expression into its front and back strings, joining two strings back into that
 * form, the code frame text, and the decision the dialog's OK button makes for each call type.
 * Split and OK are table-driven suites; PrintTo gives each case a readable name in test listings.
 * Join is checked on its own and by a round trip through split.
 */
#include "EditorDialogText.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One split case: the input expression and the front and back strings SplitCutExpression must
// return. Name becomes the test's suffix in listings.
struct TSplitCase
{
    const char *Name;
    QString Text;
    QString Front;
    QString Back;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TSplitCase &c, std::ostream *out)
{
    *out << c.Name;
}

class CutExpressionSplit : public ::testing::TestWithParam<TSplitCase>
{
};

// Each case runs alone, so a failure names the one layout of markers that went wrong.
TEST_P(CutExpressionSplit, FillsFrontAndBack)
{
    const TSplitCase &c = GetParam();
    const TCutExpression parts = SplitCutExpression(c.Text);
    EXPECT_EQ(parts.Front, c.Front);
    EXPECT_EQ(parts.Back, c.Back);
}

// The "complete" case shows the full layout: the front lies between {#start#} and the first {#@#},
// and the back lies between {#end#} and the next {#@#}.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutExpressionSplit,
    ::testing::Values(
        TSplitCase{"complete", u"{#start#}<b>{#@#}{#end#}</b>{#@#}"_s, u"<b>"_s, u"</b>"_s},
        // Without markers the whole text is both strings.
        TSplitCase{"no_markers", u"<td class=\"x\">"_s, u"<td class=\"x\">"_s, u"<td class=\"x\">"_s},
        TSplitCase{"no_start", u"<i>{#@#}{#end#}</i>{#@#}"_s, u"<i>"_s, u"</i>"_s},
        // Without the middle marker the back string starts at the front string's start.
        TSplitCase{"no_middle", u"{#start#}<b>{#@#}"_s, u"<b>{#@#}"_s, u"<b>"_s},
        TSplitCase{"no_end", u"{#start#}<b>{#@#}{#end#}</b>"_s, u"<b>"_s, u"</b>"_s},
        // Text before the start marker and after the end marker is dropped; blanks are kept.
        TSplitCase{"outside_text_and_blanks", u"x{#start#} <p> {#@#}{#end#}\r\n</p>{#@#}tail"_s, u" <p> "_s,
                   u"\r\n</p>"_s},
        // A front string holding "{#@#}" itself splits at the first middle marker only.
        TSplitCase{"marker_text_inside", u"{#start#}a{#@#}b{#@#}{#end#}c{#@#}"_s, u"a{#@#}b"_s, u"c"_s},
        TSplitCase{"chinese", u"{#start#}价格：{#@#}{#end#}元{#@#}"_s, u"价格："_s, u"元"_s}),
    [](const auto &info) { return std::string(info.param.Name); });

// Join trims blanks, tabs and line breaks off both strings before it wraps them in the four
// markers, so "  <b>\r\n" becomes "<b>". The round trip then shows that split gives back exactly
// what join was given.
TEST(CutExpressionJoin, TrimsBothStringsAndSplitsBack)
{
    EXPECT_EQ(JoinCutExpression(u"  <b>\r\n"_s, u"\t</b> "_s), u"{#start#}<b>{#@#}{#end#}</b>{#@#}"_s);
    const TCutExpression back = SplitCutExpression(JoinCutExpression(u"<span id=\"p\">"_s, u"</span>"_s));
    EXPECT_EQ(back.Front, u"<span id=\"p\">"_s);
    EXPECT_EQ(back.Back, u"</span>"_s);
}

TEST(CodeFrame, IsTheUnitSkeletonLineForLine)
{
    const QString frame = CodeFrameText();
    const QStringList lines = frame.split(u"\r\n"_s);
    // The frame is compared after splitting on CR LF. The trailing empty element means the text
    // ends with a CR LF.
    EXPECT_EQ(lines, (QStringList{u"unit MainU; "_s, u"  "_s, u"procedure Main; "_s, u"begin "_s, u"  "_s,
                                  u"end; "_s, u"  "_s, u"end. "_s, QString()}));
    EXPECT_FALSE(frame.contains(u"\n\n"_s)); // every break is CR LF, none a lone LF
}

// One OK-button case: the call type (QHCut, QHExpression, QHCode or any other number), the three
// inputs, and whether the dialog closes, with which result or which refusal text.
struct TOkCase
{
    const char *Name;
    int CallType;
    QString Front, Back, Area;
    bool Close;
    QString Result;
    QString Refusal;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TOkCase &c, std::ostream *out)
{
    *out << c.Name;
}

class CutDialogOk : public ::testing::TestWithParam<TOkCase>
{
};

TEST_P(CutDialogOk, RefusesEmptyInputOrReturnsTheResult)
{
    const TOkCase &c = GetParam();
    // The last four fields build the refusal: a label followed by the suffix. For example, the
    // front label plus the suffix gives "开头字符串为空，请输入后继续！".
    const TCutOkInput input{c.Front, c.Back, c.Area, u"开头字符串"_s, u"结尾字符串"_s, u"价格--提取元素关键词"_s,
                            u"为空，请输入后继续！"_s};
    const TCutOkOutcome outcome = EvaluateCutOk(c.CallType, input);
    EXPECT_EQ(outcome.Close, c.Close);
    EXPECT_EQ(outcome.RetResult, c.Result);
    EXPECT_EQ(outcome.Refusal, c.Refusal);
}

// Cut mode checks the front before the back, so two empty strings name the front. Expression and
// code modes look only at the area. Call type 7 closes with an empty result. Code mode trims only
// the outer line breaks and keeps the inner ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutDialogOk,
    ::testing::Values(
        TOkCase{"cut_trims", QHCut, u" <b> "_s, u"</b>\r\n"_s, u"ignored"_s, true,
                u"{#start#}<b>{#@#}{#end#}</b>{#@#}"_s, {}},
        TOkCase{"cut_blank_front", QHCut, u" \r\n "_s, u"</b>"_s, {}, false, {}, u"开头字符串为空，请输入后继续！"_s},
        TOkCase{"cut_both_empty_names_front", QHCut, {}, {}, {}, false, {}, u"开头字符串为空，请输入后继续！"_s},
        TOkCase{"cut_empty_back", QHCut, u"<b>"_s, u"  "_s, {}, false, {}, u"结尾字符串为空，请输入后继续！"_s},
        TOkCase{"expression_trims", QHExpression, {}, {}, u"  id=\"next\"\r\n"_s, true, u"id=\"next\""_s, {}},
        TOkCase{"expression_empty", QHExpression, u"<b>"_s, u"</b>"_s, u" \t "_s, false, {},
                u"价格--提取元素关键词为空，请输入后继续！"_s},
        TOkCase{"code_keeps_inner_lines", QHCode, {}, {}, u"\r\nbegin \r\n  x;\r\nend.\r\n"_s, true,
                u"begin \r\n  x;\r\nend."_s, {}},
        TOkCase{"code_empty", QHCode, {}, {}, {}, false, {}, u"价格--提取元素关键词为空，请输入后继续！"_s},
        TOkCase{"other_mode_closes_empty", 7, u"<b>"_s, u"</b>"_s, u"x"_s, true, {}, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
