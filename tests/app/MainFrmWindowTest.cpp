// The main window as a person meets it on a 1400 by 900 screen: its size and arrangement
// between starts, the rule names in full, what the commands say, and the toolkit's own
// texts in the program's language.

#include "ChineseTranslations.h"
#include "MainUnit.h"
#include "ResultStore.h"
#include "RuleTreeView.h"
#include "ScriptedMessages.h"
#include "Screenshot.h"
#include "TempHome.h"
#include "WidgetMessageSeam.h"
#include "WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One category with a single rule whose name is long, so that column width and splitter sizing can
// be checked.
const QByteArray LongNameLibrary = "\xEF\xBB\xBF" "maintree=0#@@!#1#@@!#站点#@@!#C1,"
                                   "1#@@!#2#@@!#"
                                   "某某省某某市人民政府网站新闻中心最新通知公告列表（含附件下载与详情页）"
                                   "#@@!#R1\r\n";

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return void and this function
// returns the form.
std::unique_ptr<TMainFrm> Start()
{
    auto frm = CreateForm<TMainFrm>();
    frm->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    return frm;
}

} // namespace

TEST(MainFrmWindow, FirstStartUsesMostOfTheScreenAndLaterStartsWhereTheUserLeftIt)
{
    TTempHome home;
    home.Write(u"MainData.ini"_s, LongNameLibrary);
    {
        auto frm = Start();
        const QRect screen = frm->screen()->availableGeometry();
        // The sizes below assume this screen: 70 % of 1400 by 900 is 980 by 630.
        ASSERT_EQ(screen.size(), QSize(1400, 900));
        EXPECT_EQ(frm->size(), QSize(980, 630)) << "70 % of the screen";
        EXPECT_TRUE(screen.contains(frm->frameGeometry()));
        EXPECT_EQ(frm->frameGeometry().center(), screen.center());
        // Every name can be read: the column is as wide as the longest one and scrolls.
        QTreeWidgetItem *rule = frm->TV->topLevelItem(0)->child(0);
        const int textWidth = frm->TV->fontMetrics().horizontalAdvance(rule->text(0));
        EXPECT_GE(frm->TV->header()->sectionSize(0), textWidth);
        EXPECT_GT(frm->TV->horizontalScrollBar()->maximum(), 0);
        // The panel widens toward the longest name, up to two fifths of the window.
        EXPECT_EQ(frm->Splitter1->sizes().value(0), 980 * 2 / 5);
        SaveScreenshot(frm.get(), u"main-window-first-start"_s);

        // Size, position and splitter are changed before closing; the close writes Settings.ini,
        // and the next start must restore all three.
        frm->resize(1100, 700);
        frm->move(40, 30);
        frm->Splitter1->setSizes({300, 800});
        frm->close();
    }
    EXPECT_TRUE(QFileInfo::exists(home.File(u"Settings.ini"_s)));
    auto again = Start();
    EXPECT_EQ(again->size(), QSize(1100, 700));
    EXPECT_EQ(again->pos(), QPoint(40, 30));
    EXPECT_EQ(again->Splitter1->sizes().value(0), 300);
}

TEST(MainFrmWindow, DeletingARuleAsksWhetherItsResultsGoToo)
{
    // Runs once keeping and once deleting the results, each pass in its own home.
    for (const bool deleteResults : {false, true}) {
        SCOPED_TRACE(deleteResults ? "results deleted" : "results kept");
        TTempHome home;
        home.Write(u"MainData.ini"_s, LongNameLibrary);
        home.Write(u"data/R1/data.dat"_s, "results");
        auto frm = Start();
        TScriptedMessages messages;
        frm->TV->setCurrentItem(frm->TV->topLevelItem(0)->child(0));
        // The first two answers confirm the deletion as in the tree tests; the third answers the
        // new question about the rule's result folder.
        messages.Answer(TMsgAnswer::Yes);
        messages.Answer(TMsgAnswer::Yes);
        messages.Answer(deleteResults ? TMsgAnswer::Yes : TMsgAnswer::No);
        frm->N5->trigger();
        ASSERT_EQ(messages.Texts().size(), 3);
        // The third question names the result folder in the platform's native separators.
        EXPECT_TRUE(messages.Texts().at(2).contains(QDir::toNativeSeparators(ResultFolder(u"R1"_s))));
        EXPECT_EQ(messages.Shown().at(2).Kind, TMsgKind::YesNo);
        // The folder survives exactly when the answer was No, while the rule is removed in both
        // passes.
        EXPECT_EQ(QFileInfo::exists(home.File(u"data/R1"_s)), !deleteResults);
        EXPECT_EQ(frm->TV->topLevelItem(0)->childCount(), 0);
    }
}

TEST(MainFrmWindow, MessageBoxButtonsSpeakChinese)
{
    // The count of catalogues installed must be two before the buttons can be expected in Chinese.
    ASSERT_EQ(InstallChineseTranslations(), 2) << "qt6-translations-l10n provides both catalogues";
    TWidgetMessageSeam seam;
    QStringList buttons;
    QTimer::singleShot(0, qApp, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton *button : box->buttons())
            buttons.append(button->text());
        SaveScreenshot(box, u"message-box"_s);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Escape on a YesNoCancel box answers Cancel; the buttons are collected before the key is
    // pressed.
    EXPECT_EQ(seam.Show(TMsgKind::YesNoCancel, u"Garner 1.2.8"_s, u"是否保存修改？"_s), TMsgAnswer::Cancel);
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons.join(u' ').contains(u"是"_s)) << buttons.join(u' ').toStdString();
    EXPECT_TRUE(buttons.join(u' ').contains(u"否"_s));
    EXPECT_TRUE(buttons.join(u' ').contains(u"取消"_s));
    // No button may keep an English caption.
    for (const QString &text : buttons)
        EXPECT_FALSE(text.contains(u"Yes"_s) || text.contains(u"Cancel"_s)) << text.toStdString();
}
