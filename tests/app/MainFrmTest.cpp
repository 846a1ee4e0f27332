/*
 * Gtest cases that build the main form in a temporary home and check what it shows at start: the
 * menu bar, the file menu, the tree popup and its copy under the function menu, the status panels,
 * translated constants and the start page loaded through the shared browser profile. Other cases
 * trigger each function-menu copy and check that the matching popup action fires, run the test
 * mode that writes a Big5.ini section, run the cache-clearing command against scripted messages,
 * and drive the widget message seam with timed key presses. Files written or read through
 * TTempHome are the ones the form uses, as the Big5.ini and cache checks rely on.
 */
#include "BrowserControl.h"
#include "BrowserEnvironment.h"
#include "FormTranslation.h"
#include "MainUnit.h"
#include "QtPrinters.h"
#include "ScriptedMessages.h"
#include "TalPubFuncUnit.h"
#include "TempHome.h"
#include "TextCodec.h"
#include "WidgetMessageSeam.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Turns a menu's actions into their texts, with "-" for each separator, so that a whole menu can
// be compared with one QStringList in a single EXPECT_EQ.
QStringList Captions(const QList<QAction *> &actions)
{
    QStringList captions;
    for (const QAction *action : actions)
        captions.append(action->isSeparator() ? u"-"_s : action->text());
    return captions;
}

// Expected order of the tree popup, with "-" for separators to match Captions. Both PopupMenu1 and
// its copies under N16 are checked against this one list, so an item added to the popup must be
// added here too.
const QStringList PopupCaptions{u"运行"_s, u"编辑"_s, u"-"_s, u"增加采集规则"_s, u"导出采集规则"_s,
                                u"导入采集规则"_s, u"定时采集"_s, u"-"_s, u"增加分类"_s, u"增加子分类"_s, u"-"_s,
                                u"删除"_s, u"修改名称"_s, u"-"_s, u"调整顺序"_s, u"调整上下级"_s};

} // namespace

TEST(MainFrm, StartsWithItsMenusStatusBarAndStartPage)
{
    // The home is made before the form, so the form's files land in this folder rather than the
    // real one.
    TTempHome home;
    auto mainFrm = CreateForm<TMainFrm>();
    mainFrm->show();

    EXPECT_EQ(mainFrm->windowTitle(), u"Garner 1.2.8"_s);
    EXPECT_EQ(TPub::ApplicationTitle(), u"Garner 1.2.8"_s);
    // Exactly two top menus, in this order; the "&" marks the Alt mnemonic that the exit test
    // below uses.
    EXPECT_EQ(Captions(mainFrm->menuBar()->actions()), (QStringList{u"文件(&F)"_s, u"功能(&E)"_s}));
    EXPECT_EQ(Captions(mainFrm->N1->actions()), (QStringList{u"清空缓存"_s, u"退出(&E)"_s}));
    EXPECT_EQ(Captions(mainFrm->PopupMenu1->actions()), PopupCaptions);
    EXPECT_EQ(Captions(mainFrm->N16->actions()), PopupCaptions);
    // Export (n10), import (N11) and run (N6) start enabled even though no rule is selected yet.
    EXPECT_TRUE(mainFrm->n10->isEnabled());
    EXPECT_TRUE(mainFrm->N11->isEnabled());
    EXPECT_TRUE(mainFrm->N6->isEnabled());
    // 1 is the value N14 sets and 2 the value N13 sets, so the form starts in the reorder mode.
    EXPECT_EQ(mainFrm->FDropType, 1);
    // The list fills the template's %s: "BefDelConf" with {"abc"} yields the text with [abc],
    // where the Big5 section below shows the raw [%s].
    EXPECT_EQ(mainFrm->FL->GetConst(u"BefDelConf"_s, {u"abc"_s}, true), u"确认要删除[abc]吗！"_s);
    EXPECT_EQ(mainFrm->FL->GetConst(u"NewRW"_s, true), u"新规则"_s);

    // Exactly two label panels, 200 and 50 wide; the first already holds a text at start.
    const QList<QLabel *> panels = StatusPanels(mainFrm->statusBar());
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0]->width(), 200);
    EXPECT_EQ(panels[1]->width(), 50);
    EXPECT_FALSE(panels[0]->text().isEmpty());
    EXPECT_FALSE(mainFrm->pnlBusy->isVisible());

    // The start page is shown by the one profile, which keeps its cache in the program folder.
    ASSERT_NE(mainFrm->Browser, nullptr);
    // The view must use the shared BrowserProfile rather than a default one; that profile is on
    // disk, caches in BrowserCacheFolder and has a handler for the "local" scheme.
    EXPECT_EQ(mainFrm->Browser->page()->profile(), BrowserProfile());
    EXPECT_FALSE(BrowserProfile()->isOffTheRecord());
    EXPECT_EQ(QDir(BrowserProfile()->cachePath()), QDir(BrowserCacheFolder()));
    EXPECT_NE(BrowserProfile()->urlSchemeHandler("local"), nullptr);
    // Waits up to 30 seconds for loadFinished; the first argument of the first emission is the
    // success flag.
    QSignalSpy loaded(mainFrm->Browser, &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(30000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(mainFrm->Browser->title(), u"Garner"_s);
}

TEST(MainFrm, FunctionMenuCopiesRunThePopupHandlersAndExitCloses)
{
    TTempHome home;
    auto mainFrm = CreateForm<TMainFrm>();
    mainFrm->show();
    // The import asks for a file; answered "cancelled" instead of a dialog nobody closes.
    mainFrm->FChooseRuleFile = [](bool) { return QString(); };
    // Copies and popup items are paired by index, which holds because both lists have the same
    // length, as asserted next.
    const QList<QAction *> copies = mainFrm->N16->actions();
    const QList<QAction *> items = mainFrm->PopupMenu1->actions();
    ASSERT_EQ(copies.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->isSeparator())
            continue;
        SCOPED_TRACE(items[i]->text().toStdString());
        QSignalSpy spy(items[i], &QAction::triggered);
        // Triggering the copy must fire the popup action exactly once, so the copy forwards to the
        // original rather than running its own handler.
        copies[i]->trigger();
        EXPECT_EQ(spy.count(), 1);
    }
    // "退出(&E)" closes the main window: through its menu, with the keyboard.
    mainFrm->activateWindow();
    // Key clicks reach the menu bar only once the window is really active, so this wait comes
    // before Alt+F.
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainFrm.get()));
    QTest::keyClick(mainFrm.get(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainFrm->N1->isVisible(); }, 5000));
    // E is the mnemonic of the exit item in N1; the window being hidden within 5 seconds shows it
    // closed.
    QTest::keyClick(mainFrm->N1, Qt::Key_E);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mainFrm->isVisible(); }, 5000));
}

TEST(MainFrm, TestModeWritesTheMainSectionWithMenusStatusBarAndConstants)
{
    TTempHome home;
    // A mail.txt with test=1 puts the form into the test mode this case checks; without it no
    // Big5.ini is written.
    home.Write(u"mail.txt"_s, "test=1\r\n");
    auto mainFrm = CreateForm<TMainFrm>();
    // Big5.ini is decoded before comparing, so the expectation can be written as ordinary text.
    const QString text = DecodeText(home.Read(u"Big5.ini"_s)).Text;
    // Keys in order without regard to case; the popup copies under "功能(&E)" are made
    // after the collect pass and carry no name, so they add nothing.
    const QString expected = u"[MainFrm]\r\n"
                             "BefDel=请先删除下级结点！\r\n"
                             "BefDelConf=确认要删除[%s]吗！\r\n"
                             "ExportPwd=要导出的规则中保存有登录密码，而规则文件里的密码任何拿到文件的人都能还原。要把登录密码一起导出吗？\r\n"
                             "FileExist=文件[%s]已存在，确认要覆盖吗？\r\n"
                             "FormCaption=内容\r\n"
                             "MainFrm.f1=增加分类\r\n"
                             "MainFrm.f2=编辑\r\n"
                             "MainFrm.N1=文件(&F)\r\n"
                             "MainFrm.n10=导出采集规则\r\n"
                             "MainFrm.N11=导入采集规则\r\n"
                             "MainFrm.N13=调整上下级\r\n"
                             "MainFrm.N14=调整顺序\r\n"
                             "MainFrm.N15=清空缓存\r\n"
                             "MainFrm.N16=功能(&E)\r\n"
                             "MainFrm.N17=定时采集\r\n"
                             "MainFrm.N2=退出(&E)\r\n"
                             "MainFrm.N3=增加子分类\r\n"
                             "MainFrm.N4=增加采集规则\r\n"
                             "MainFrm.N5=删除\r\n"
                             "MainFrm.N6=运行\r\n"
                             "MainFrm.StatusBar1=欢迎使用 Garner,1.2.8\r\n"
                             "MainFrm.w2=修改名称\r\n"
                             "NewFL=新分类\r\n"
                             "NewRW=新规则\r\n"_s;
    EXPECT_EQ(text, expected);
    // Test mode also leaves a "_Big5.ini" file beside Big5.ini.
    EXPECT_TRUE(QFileInfo::exists(home.File(u"_Big5.ini"_s)));
    // In translated mode the caption is set again after the translation.
    EXPECT_EQ(mainFrm->windowTitle(), u"Garner 1.2.8"_s);
}

TEST(MainFrm, ClearCacheDeletesTheCacheFolderAndHidesTheBusyPanel)
{
    TTempHome home;
    auto mainFrm = CreateForm<TMainFrm>();
    QDir().mkpath(home.File(u"cache/sub"_s));
    home.Write(u"cache/sub/f.bin"_s, "x");
    // Scripted messages record each text the form shows, so no box waits for a click.
    TScriptedMessages messages;
    // N15 is the clear-cache item; the file inside the nested folder must be gone afterwards.
    mainFrm->N15->trigger();
    EXPECT_FALSE(QFileInfo::exists(home.File(u"cache/sub/f.bin"_s)));
    EXPECT_FALSE(mainFrm->pnlBusy->isVisible());
    // The busy panel is hidden again when the command ends, and exactly one message reports
    // completion.
    ASSERT_EQ(messages.Texts().size(), 1) << "the command says when it is done";
    EXPECT_TRUE(messages.Texts().at(0).startsWith(u"缓存已清空"_s));
    // A second clear finds nothing to delete; its error is dropped.
    mainFrm->N15->trigger();
    EXPECT_FALSE(mainFrm->pnlBusy->isVisible());
    // The second run still reports completion, so the count reaches two.
    EXPECT_EQ(messages.Texts().size(), 2);
}

// Each case shows a real modal box; a zero-delay timer fires once the box's own event loop runs,
// records its title and icon and presses the key. Escape maps to Cancel on YesNoCancel, to No on
// YesNo and to Ok on Error.
TEST(WidgetMessageSeam, ShowsAModalBoxWithTheTitleAndEscapeCancels)
{
    TWidgetMessageSeam seam;
    struct TCase
    {
        TMsgKind Kind;
        Qt::Key Key;
        TMsgAnswer Answer;
        QMessageBox::Icon Icon;
    };
    const TCase cases[] = {
        {TMsgKind::YesNoCancel, Qt::Key_Escape, TMsgAnswer::Cancel, QMessageBox::Question},
        {TMsgKind::YesNo, Qt::Key_Escape, TMsgAnswer::No, QMessageBox::Question},
        {TMsgKind::YesNo, Qt::Key_Y, TMsgAnswer::Yes, QMessageBox::Question},
        {TMsgKind::Info, Qt::Key_Return, TMsgAnswer::Ok, QMessageBox::Information},
        {TMsgKind::Error, Qt::Key_Escape, TMsgAnswer::Ok, QMessageBox::Critical},
    };
    for (const TCase &c : cases) {
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, qApp, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // If no modal box is active when the timer fires, the title and icon keep their
            // defaults and the checks below fail.
            if (!box)
                return;
            title = box->windowTitle();
            icon = box->icon();
            QTest::keyClick(box, c.Key);
        });
        EXPECT_EQ(seam.Show(c.Kind, u"Garner 1.2.8"_s, u"问题"_s), c.Answer);
        EXPECT_EQ(title, u"Garner 1.2.8"_s);
        EXPECT_EQ(icon, c.Icon);
    }
}
