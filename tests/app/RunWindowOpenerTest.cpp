/*
 * Checks that running a selected rule from the main window opens the run window modally, collects
 * every page from a local HTTP server and frees the window when it closes. WriteListRule stores
 * rule R1, pointing at the first served page, and the ini written to the temporary home places R1
 * under category C1 in the tree. Triggering N6 blocks in the modal loop, so the checks run from a
 * zero-delay timer inside that loop: it clicks start, waits for the end-of-paging log line, copies
 * the collected titles and closes the window.
 */
#include "DataTable.h"
#include "HttpTestServer.h"
#include "MainUnit.h"
#include "PelMemoryDataSet.h"
#include "QtPrinters.h"
#include "RuleStore.h"
#include "RuleTreeView.h"
#include "RunWindowFactory.h"
#include "RunnerUnit.h"
#include "ScriptedMessages.h"
#include "TempHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A rule that reads the titles of the paged test list, three records a page.
void WriteListRule(const QString &startAddress)
{
    TPelMemoryDataSet fields;
    // The rule's fields are carried as the comma text of this one-row data set, which is stored in
    // rule.Memo below.
    fields.Fields()->SetFieldList(u"NAME,LYSTYLE,TCSTYLE,VALUE,ID"_s);
    fields.Append();
    fields.S(u"NAME"_s, u"标题"_s);
    fields.S(u"LYSTYLE"_s, u"1-网页"_s);
    fields.S(u"TCSTYLE"_s, u"1-前后字符截取"_s);
    fields.S(u"VALUE"_s, u"{#start#}<b class=\"t\">{#@#}{#end#}</b>{#@#}"_s);
    fields.S(u"ID"_s, u"1"_s);
    TRuleRecord rule;
    rule.UrlUrl = startAddress;
    rule.Memo = fields.CommaText();
    rule.MemoSource = u"1-整个网页"_s;
    rule.MemoFirstRecBS = u"<div class=\"rec\">"_s;
    rule.MemoWaitTime = u"15"_s;
    // Paging is on, so the run keeps following the next-page marker; the run ends when list3.html
    // has none, as the awaited log line and the nine titles from three pages show.
    rule.PageNeedGoPage = true;
    rule.PageGoPageBS = u"id=\"next\""_s;
    TRuleStore store;
    store.Load();
    store.Write(u"R1"_s, u"列表"_s, rule);
}

} // namespace

TEST(RunWindowOpener, RunOnARuleOpensTheRunWindowModallyCollectsAndFreesIt)
{
    // Shortens the run's wait intervals so the three-page run ends well inside the 60-second wait
    // below.
    SetRunIntervalScale(0.1);
    TTempHome home;
    TScriptedMessages messages;
    THttpTestServer server;
    const QDir pages(FixturePath(u"run"_s));
    for (const QString &page : {u"list1.html"_s, u"list2.html"_s, u"list3.html"_s}) {
        QFile file(pages.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        server.Serve(u'/' + page, file.readAll());
    }
    home.Write(u"MainData.ini"_s, QByteArray("\xEF\xBB\xBF") + "maintree=0#@@!#1#@@!#站点#@@!#C1,1#@@!#2#@@!#列表#@@!#R1\r\n");
    WriteListRule(server.Url(u"/list1.html"_s).toString());
    // Installs the opener the main window uses for the run window; the last line of the test
    // resets it so later tests start without it.
    InstallRunWindow();

    auto mainFrm = CreateForm<TMainFrm>();
    mainFrm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainFrm.get()));
    for (QTreeWidgetItemIterator it(mainFrm->TV); *it; ++it)
        if (TRuleTreeView::NodeID(*it) == u"R1"_s)
            mainFrm->TV->setCurrentItem(*it);

    QPointer<TRunnerFrm> opened;
    QString caption;
    QStringList titles;
    QString log;
    bool modal = false;
    // trigger() below does not return until the modal window closes, so this zero-delay timer is
    // what gets to act while the window is open.
    QTimer::singleShot(0, mainFrm.get(), [&] {
        (void)QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 10000);
        // A QPointer, so the check after trigger() returns can see it turn null once the window is
        // deleted on close.
        opened = qobject_cast<TRunnerFrm *>(QApplication::activeModalWidget());
        if (!opened)
            return;
        modal = opened->isModal();
        caption = opened->windowTitle();
        QTest::mouseClick(opened->btnStart, Qt::LeftButton);
        (void)QTest::qWaitFor(
            [&] { return opened->mmLog->toPlainText().contains(u"未能找到下一页，搜索结束！Normal!"_s); }, 60000);
        log = opened->mmLog->toPlainText();
        TDataTable *table = opened->cdsMemo;
        // Reads column F1 of every collected row in order: three records from each of the three
        // pages.
        for (int row = 0; row < table->RecordCount(); ++row)
            titles.append(table->CellText(row, table->FindColumn(u"F1"_s)));
        opened->close();
    });
    mainFrm->N6->trigger();

    EXPECT_TRUE(modal);
    EXPECT_EQ(caption, u"列表--采集规则运行"_s);
    EXPECT_EQ(titles, (QStringList{u"P1-R1"_s, u"P1-R2"_s, u"P1-R3"_s, u"P2-R1"_s, u"P2-R2"_s, u"P2-R3"_s, u"P3-R1"_s,
                                   u"P3-R2"_s, u"P3-R3"_s}))
        << log.toStdString();
    EXPECT_TRUE(opened.isNull()) << "the window is freed when it closes";
    // Nothing may have been shown as a message during the run; any texts are printed if the check
    // fails.
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(u'|').toStdString();
    RunWindowOpener() = nullptr;
}
