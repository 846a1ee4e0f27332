// The editor's windows as a person meets them on a 1400 by 900 screen: the page visible
// where one picks from it, edits never dropped without a word, each window's own texts.

#include "ButtonEdit.h"
#include "ContentGrid.h"
#include "EditorDialogsTest.h"
#include "EditorUnit.h"
#include "Editor_QHSubUnit.h"
#include "HttpTestServer.h"
#include "InstallEditorDialogs.h"
#include "PagePointer.h"
#include "QtPrinters.h"
#include "RuleStore.h"
#include "ScriptedMessages.h"
#include "Screenshot.h"
#include "TalPubFuncUnit.h"
#include "TempHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the rule editor and its cut and picker dialogs as a user would, each test under a
// temporary home so remembered sizes and saved rules stay within that test. A local HTTP server
// serves the products fixture at "/list", and OpenCutDialog waits until that page has loaded
// before a test touches it. TScriptedMessages queues answers ahead of the action that raises a
// box, then records each box's text, caption and kind. StoredRule reads back what a save wrote,
// and the size checks assume a 1400 by 900 available screen.
const QString RuleId = u"26121401000000023001"_s;

// Read failure is recorded as a test failure but not aborted, so callers then serve an empty body.
QByteArray Products()
{
    QFile file(FixturePath(u"pick/products.html"_s));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Context, pick start and call parameters are all set before show(), and the form is returned only
// once it is exposed and its browser has reached "/list". Callers that omit callType get QHCut.
std::unique_ptr<TEditor_QHSubFrm> OpenCutDialog(const QString &url, TPickStart pick = TPickStart::None,
                                                 int callType = QHCut)
{
    auto form = CreateForm<TEditor_QHSubFrm>();
    form->SetRuleContext(QString(), QString(), 1);
    form->SetPickStart(pick);
    form->SetParam2(callType, QString(), url, QString(), QString(), QString(), true);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(PagePointer::WaitForPage(form->crm, u"/list"_s));
    return form;
}

// With realDialogs the editor gets installed dialogs, which EachPickerHasItsOwnTexts needs so that
// its buttons open the picker modals it intercepts.
std::unique_ptr<TEditorFrm> OpenEditor(bool realDialogs = false)
{
    auto editor = CreateForm<TEditorFrm>();
    editor->SetParam(RuleId, u"商品"_s);
    if (realDialogs) {
        TEditorDialogs dialogs;
        InstallEditorDialogs(dialogs);
        editor->SetDialogs(dialogs);
    }
    editor->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    return editor;
}

// A missing store file reads as nothing saved, so tests can expect no value without loading an
// absent file.
std::optional<TRuleRecord> StoredRule()
{
    TRuleStore store;
    if (!store.FileExists())
        return std::nullopt;
    store.Load();
    return store.Read(RuleId);
}

} // namespace

TEST(EditorWindows, CutDialogShowsThePageAndRemembersTheSizeTheUserGives)
{
    TTempHome home;
    THttpTestServer server;
    server.Serve(u"/list"_s, Products());
    const QString url = server.Url(u"/list"_s).toString();
    {
        // The inner scope destroys this form before the reopen below, which must then find the
        // size given here.
        auto form = OpenCutDialog(url, TPickStart::Field);
        // The width and height bounds below only mean something on the expected 1400 by 900
        // screen.
        ASSERT_EQ(form->screen()->availableGeometry().size(), QSize(1400, 900));
        EXPECT_GE(form->width(), 1100);
        EXPECT_GE(form->height(), 750);
        EXPECT_LE(form->frameGeometry().height(), 900);
        EXPECT_FALSE(form->DevTools->isVisible());
        EXPECT_GE(form->PageHeight(), 400);
        // The edits above keep room for the marker, both strings and a few preview rows.
        EXPECT_GE(form->Panel1->height(), 180);
        ASSERT_TRUE(PagePointer::WaitForPickMode(form->crm));
        SaveScreenshot(form.get(), u"cut-dialog-pick-mode"_s);
        // This is the size the reopened dialog must come back with.
        form->resize(1200, 780);
        // Escape first ends pick mode, then cancels the dialog, and only the dialog.
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        // The first Escape only cleared the page's pick flag; waiting up to 5000 ms proves it
        // before the second Escape cancels.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !PagePointer::Eval(form->crm, u"!!window.__garnerPick"_s).toBool(); }, 5000));
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
    // No pick start here, yet the size still comes from the earlier dialog in the same temporary
    // home.
    auto again = OpenCutDialog(url);
    EXPECT_EQ(again->size(), QSize(1200, 780));
    SaveScreenshot(again.get(), u"cut-dialog-reopened"_s);
}

// At first open the preview shows records, not a sliver of its first row; and the division the
// user drags in the next-page picker, whose box above is a single identifier, stays its own.
TEST(EditorWindows, ThePreviewShowsFiveRowsAndEachWindowKeepsItsOwnDivision)
{
    TTempHome home;
    THttpTestServer server;
    server.Serve(u"/list"_s, Products());
    const QString url = server.Url(u"/list"_s).toString();
    for (const TPickStart pick : {TPickStart::None, TPickStart::Field}) {
        auto form = OpenCutDialog(url, pick);
        // Whole rows that fit, by integer division: a 160 px viewport with 30 px rows gives 5.
        const int rows = form->tblPreview->viewport()->height() / form->tblPreview->verticalHeader()->defaultSectionSize();
        EXPECT_GE(rows, 5) << "pick " << int(pick) << ", preview " << form->tblPreview->height() << " px";
        EXPECT_GE(form->PageHeight(), 400) << "pick " << int(pick);
        form->reject();
    }
    {
        // The next-page picker is the one that shows the single-identifier label.
        auto next = OpenCutDialog(url, TPickStart::NextPage, QHExpression);
        EXPECT_TRUE(next->lblOneElement->isVisible());
        // The lower pane is dragged to 150 px; the cut dialog opened afterwards must still give
        // the page at least 400 px, so this division is not carried over.
        next->Splitter1->setSizes({next->Splitter1->height() - 150, 150});
        next->reject();
    }
    auto cut = OpenCutDialog(url, TPickStart::Field);
    EXPECT_GE(cut->PageHeight(), 400);
}

TEST(EditorWindows, ClosingWithUnsavedEditsAsks)
{
    // Answers are queued in order, Shown lists the expected box texts in order, and StaysOpen and
    // Saved give the outcome.
    struct TCase
    {
        const char *Name;
        bool Edit;
        QList<TMsgAnswer> Answers;
        QStringList Shown;
        bool StaysOpen;
        bool Saved;
    };
    const QString ask = u"是否保存修改？"_s;
    const TCase cases[] = {
        {"nothing changed", false, {}, {}, false, false},
        {"cancel", true, {TMsgAnswer::Cancel}, {ask}, true, false},
        {"discard", true, {TMsgAnswer::No}, {ask}, false, false},
        {"save", true, {TMsgAnswer::Yes}, {ask, u"恭喜，数据已保存！"_s}, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh home per case keeps the rule saved by "save" from showing up in later cases.
        TTempHome home;
        TScriptedMessages messages;
        auto editor = OpenEditor();
        // Entering a URL, adding it and naming a field makes the editor dirty; without this no
        // question is asked.
        if (c.Edit) {
            editor->edtURLS->setText(u"http://example.com/list"_s);
            editor->btnAddClick();
            editor->sgMemo->SetCell(u"NAME"_s, 1, u"标题"_s);
        }
        for (TMsgAnswer answer : c.Answers)
            messages.Answer(answer);
        // Escape closes the editor, which raises the save question when there are edits.
        QTest::keyClick(editor.get(), Qt::Key_Escape);
        EXPECT_EQ(messages.Texts(), c.Shown);
        for (const auto &shown : messages.Shown())
            EXPECT_EQ(shown.Caption, u"商品--采集规则编辑"_s) << shown.Text.toStdString();
        EXPECT_EQ(editor->isVisible(), c.StaysOpen);
        // Only the "save" case should find a stored rule, and it must carry the URL entered above.
        const std::optional<TRuleRecord> stored = StoredRule();
        EXPECT_EQ(stored.has_value(), c.Saved);
        if (stored) {
            EXPECT_EQ(stored->UrlUrl, u"http://example.com/list"_s);
        }
    }
}

TEST(EditorWindows, SavingARuleThatCannotRunWarnsAndMaySaveAnyway)
{
    TTempHome home;
    TScriptedMessages messages;
    auto editor = OpenEditor();
    // Declining the warning must leave nothing stored.
    messages.Answer(TMsgAnswer::No);
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    // An empty rule lacks both a start URL and a content field, and both are reported in one
    // yes/no box.
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts().at(0).contains(u"没有起始网址"_s));
    EXPECT_TRUE(messages.Texts().at(0).contains(u"没有采集内容字段"_s));
    EXPECT_EQ(messages.Shown().at(0).Kind, TMsgKind::YesNo);
    EXPECT_FALSE(StoredRule().has_value());

    // After the URL is filled in only the missing field is warned about; Yes saves, so a second
    // box reports success.
    messages.Clear();
    editor->edtURLS->setText(u"http://example.com/"_s);
    messages.Answer(TMsgAnswer::Yes);
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    ASSERT_EQ(messages.Texts().size(), 2);
    EXPECT_FALSE(messages.Texts().at(0).contains(u"没有起始网址"_s));
    EXPECT_TRUE(messages.Texts().at(0).contains(u"没有采集内容字段"_s));
    EXPECT_EQ(messages.Texts().at(1), u"恭喜，数据已保存！"_s);
    EXPECT_TRUE(StoredRule().has_value());
    // Saved: closing asks nothing.
    messages.Clear();
    // A save clears the edits, so closing raises no box.
    editor->close();
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_FALSE(editor->isVisible());
}

TEST(EditorWindows, EachBoxCarriesTheTitleOfTheWindowThatShowsIt)
{
    TTempHome home;
    TScriptedMessages messages;
    auto editor = OpenEditor();
    editor->edtURLS->setText(u"http://example.com/"_s);
    editor->btnAddClick();
    editor->sgMemo->SetCell(u"NAME"_s, 1, u"标题"_s);
    {
        // The dialog gets no URL, and its title is prefixed so the box caption can be told apart
        // from the editor's.
        auto form = CreateForm<TEditor_QHSubFrm>();
        form->SetParam2(QHCut, QString(), QString(), QString(), QString(), QString(), true);
        form->setWindowTitle(u"标题--"_s + form->windowTitle());
        form->show();
        // With an empty front string, Start raises a box captioned with this dialog's altered
        // title.
        QTest::mouseClick(form->btnStart, Qt::LeftButton); // the front string is empty
        ASSERT_EQ(messages.Shown().size(), 1);
        EXPECT_EQ(messages.Shown().at(0).Caption, u"标题--前后字符串截取"_s);
        form->reject();
    }
    // The next box comes from the editor and must carry its caption, not the dialog's.
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    ASSERT_EQ(messages.Shown().size(), 2);
    EXPECT_EQ(messages.Shown().at(1).Text, u"恭喜，数据已保存！"_s);
    EXPECT_EQ(messages.Shown().at(1).Caption, u"商品--采集规则编辑"_s);
}

TEST(EditorWindows, EachPickerHasItsOwnTexts)
{
    TTempHome home;
    TScriptedMessages messages;
    THttpTestServer server;
    server.Serve(u"/list"_s, Products());
    auto editor = OpenEditor(true);
    editor->edtURLS->setText(server.Url(u"/list"_s).toString());

    struct TSeen
    {
        QString Title;
        QString Status;
        QString BoxCaption;
    };
    // Picks the "下一页" link in whichever picker opens and notes what the dialog says.
    auto pickNextLink = [](TSeen &seen) {
        WhenModal<TEditor_QHSubFrm>([&seen](TEditor_QHSubFrm *form) {
            seen.Title = form->windowTitle();
            // A hidden label is noted as an empty caption.
            seen.BoxCaption = form->lblOneElement->isVisible() ? form->lblOneElement->text() : QString();
            if (PagePointer::WaitForPage(form->crm, u"/list"_s)) {
                // Pickers other than the cut dialog need Pick pressed unless the page is already
                // in pick mode.
                if (form->FCallType != QHCut && !PagePointer::Eval(form->crm, u"!!window.__garnerPick"_s).toBool())
                    QTest::mouseClick(form->btnPick, Qt::LeftButton);
                if (PagePointer::WaitForPickMode(form->crm) && PagePointer::Click(form->crm, u"a.next"_s))
                    // The status is compared below, whether or not it changed in time.
                    static_cast<void>(QTest::qWaitFor([form] { return !form->StatusBar->currentMessage().startsWith(u"点选"_s); }, 15000));
            }
            // Status is read whether or not the page loaded and the link was clicked.
            seen.Status = form->StatusBar->currentMessage();
            form->reject();
        }, 60000);
    };

    TSeen next;
    pickNextLink(next);
    QTest::mouseClick(editor->btnPickNext, Qt::LeftButton);
    EXPECT_EQ(next.Title, u"点选下一页"_s);
    EXPECT_TRUE(next.Status.startsWith(u"下一页标识："_s)) << next.Status.toStdString();
    EXPECT_TRUE(next.BoxCaption.startsWith(u"下一页标识："_s)) << next.BoxCaption.toStdString();

    TSeen element;
    pickNextLink(element);
    // Choosing the element source makes the element button open the element picker rather than the
    // next-page one.
    editor->cbbSource->setEditText(u"2-网页中的某个元素"_s);
    QTest::mouseClick(editor->edtElementBS->Button(), Qt::LeftButton);
    EXPECT_EQ(element.Title, u"提取元素关键词"_s);
    EXPECT_TRUE(element.Status.startsWith(u"网页元素标识："_s)) << element.Status.toStdString();
    EXPECT_TRUE(element.BoxCaption.startsWith(u"网页元素标识："_s)) << element.BoxCaption.toStdString();
}

TEST(EditorWindows, TheEditorOpensLargeEnoughForItsPickModeAndKeepsTheSizeGiven)
{
    TTempHome home;
    {
        auto editor = OpenEditor();
        ASSERT_EQ(editor->screen()->availableGeometry().size(), QSize(1400, 900));
        EXPECT_GE(editor->width(), 1000);
        EXPECT_GE(editor->height(), 700);
        EXPECT_LE(editor->frameGeometry().height(), 900);
        // The size set here must be restored when the editor reopens in the same home.
        editor->resize(1100, 760);
        editor->close();
    }
    auto again = OpenEditor();
    EXPECT_EQ(again->size(), QSize(1100, 760));
}

TEST(EditorWindows, SmallThingsTellWhatIsSo)
{
    TTempHome home;
    auto editor = OpenEditor();
    // The group's bar says which way it goes.
    EXPECT_EQ(editor->btnOther->text(), u"其他项目>>"_s);
    // Two clicks must bring the bar's text back to where it started.
    QTest::mouseClick(editor->btnOther, Qt::LeftButton);
    EXPECT_EQ(editor->btnOther->text(), u"其他项目<<"_s);
    QTest::mouseClick(editor->btnOther, Qt::LeftButton);
    EXPECT_EQ(editor->btnOther->text(), u"其他项目>>"_s);

    // A long cut expression in a narrow column ends in an ellipsis instead of being wrapped away.
    EXPECT_FALSE(editor->sgMemo->wordWrap());
    EXPECT_EQ(editor->sgMemo->textElideMode(), Qt::ElideRight);
    SaveScreenshot(editor.get(), u"editor"_s);
}
