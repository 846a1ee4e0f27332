/*
 * Checks the run's text helpers on their own, with no window or browser: which marker an alert's
 * text carries, the layout of a source block, how the wait box's text becomes seconds and whether
 * that means waiting, and how an element's source is cut out of a page.
 */
#include "QtPrinters.h"
#include "RunChainText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(RunChainText, TheFirstMarkerInTableOrderWins)
{
    // Order in the marker table decides, not place in the text: "{NoneGoNext}{hadGoNext}" gives
    // HadGoNext. Matching is case-sensitive, so "{HadGoNext}" is None, and
    // "{GetElememntSource_Call}" is not read as "{GetElememntSource}".
    const QList<std::pair<QString, TRunMarker>> cases{
        {u"{hadGoNext}"_s, TRunMarker::HadGoNext},
        {u"x{NoneGoNext}y"_s, TRunMarker::NoneGoNext},
        {u"{NoneGoNext}{hadGoNext}"_s, TRunMarker::HadGoNext},
        {u"{ClickLoginPostBtn}"_s, TRunMarker::ClickLoginPostBtn},
        {u"{NoneClickLoginPostBtn}"_s, TRunMarker::NoneClickLoginPostBtn},
        {u"{GetElememntSource}<div>"_s, TRunMarker::GetElememntSource},
        {u"{NoneGetElememntSource}key"_s, TRunMarker::NoneGetElememntSource},
        {u"{GetElememntSource_Call}<a>"_s, TRunMarker::GetElememntSourceCall},
        {u"{ClickElememnt_Call}<a>"_s, TRunMarker::ClickElememntCall},
        {u"{GoNext_Call}<a>"_s, TRunMarker::GoNextCall},
        {u"{test}hello"_s, TRunMarker::Test},
        {u"{HadGoNext}"_s, TRunMarker::None},
        {u"{hadSearch}"_s, TRunMarker::None},
        {u"plain alert"_s, TRunMarker::None},
    };
    for (const auto &[message, marker] : cases) {
        EXPECT_EQ(FindRunMarker(message), marker) << message.toStdString();
        if (marker != TRunMarker::None) {
            // For every marker found, RunMarkerText gives text that is in the message itself.
            EXPECT_TRUE(message.contains(RunMarkerText(marker))) << message.toStdString();
        }
    }
}

TEST(RunChainText, ASourceBlockHasItsAddressLineAndItsRule)
{
    const QString block = SourceBlock(u"http://h/a.html"_s, u"<p>x</p>"_s);
    // The address line ends in 64 slashes; lines end in CR LF, and the block closes with 78 '='
    // characters and a blank line.
    EXPECT_EQ(block, u"///http://h/a.html"_s + QString(64, u'/') + u"\r\n<html><body>Source:<pre><p>x</p></pre></body></html>\r\n\r\n"_s
                         + QString(78, u'=') + u"\r\n\r\n"_s);
}

TEST(RunChainText, WaitSecondsAsTheWaitBoxHoldsThem)
{
    // Surrounding spaces and leading zeros are dropped and a minus sign is kept; blank,
    // non-numeric and decimal text gives an empty string, as does anything past 2147483647, the
    // largest int.
    const QList<std::pair<QString, QString>> cases{
        {u"12"_s, u"12"_s}, {u"0012"_s, u"12"_s}, {u" 3 "_s, u"3"_s}, {u"0"_s, u"0"_s}, {u"-4"_s, u"-4"_s},
        {QString(), QString()}, {u"abc"_s, QString()}, {u"2.5"_s, QString()}, {u"2147483647"_s, u"2147483647"_s},
        {u"2147483648"_s, QString()},
    };
    for (const auto &[box, seconds] : cases)
        EXPECT_EQ(WaitSecondsOf(box), seconds) << box.toStdString();

    const QList<std::pair<QString, bool>> waits{
        {u"1"_s, true}, {u"12"_s, true}, {u"0"_s, false}, {u"-4"_s, false}, {QString(), false}, {u" "_s, false}};
    for (const auto &[seconds, waits_] : waits)
        EXPECT_EQ(WaitsBeforeExtracting(seconds), waits_) << seconds.toStdString();
}

TEST(RunChainText, TheElementRunsFromItsKeyToTheKeysNextOccurrence)
{
    const QString source = u"<p>a</p><ul id=\"l\"><li>1</li></ul><ul id=\"l\"><li>2</li></ul>"_s;
    // The element starts at the key's first match and ends just before its next match, or at the
    // end of the text; "<ul id" appears twice, so the first element stops where the second begins.
    // A key matching once, like "<li>2", runs to the end, and matching is case-sensitive.
    const QList<std::tuple<QString, QString, QString>> cases{
        {u"<ul id=\"l\">"_s, source, u"<ul id=\"l\"><li>1</li></ul>"_s},
        {u"<li>2"_s, source, u"<li>2</li></ul>"_s},
        {u"<UL"_s, source, QString()},
        {QString(), source, QString()},
        {u"x"_s, QString(), QString()},
        // A key stored with CR LF finds the browser's LF, and the element runs on from there.
        {u"<ul>\r\n<li>"_s, u"<p>\n<ul>\n<li>1</li>\n</ul>"_s, u"<ul>\r\n<li>1</li>\n</ul>"_s},
    };
    for (const auto &[key, text, element] : cases)
        EXPECT_EQ(ElementSourceOf(key, text), element) << key.toStdString();
}
