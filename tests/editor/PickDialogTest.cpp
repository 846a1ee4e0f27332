/*
 * Exercises the cut dialog TEditor_QHSubFrm on pages that a local test server serves to its
 * embedded browser. The cases are: picking a link proposes a marker and a cut without following
 * the link; Esc leaves pick mode; a next-page pick yields an identifier that the next-page script
 * finds; detection fills the marker and the fields; the preview table matches what TPageExtractor
 * collects. TPickDialog bundles the server and the shown form, so each test starts with the list
 * page loaded. Clicks go through PagePointer, so the page receives real mouse events.
 */
#include "AlertProtocol.h"
#include "DataTable.h"
#include "EditorDialogText.h"
#include "Editor_QHSubUnit.h"
#include "HttpTestServer.h"
#include "PagePointer.h"
#include "PageExtractor.h"
#include "PageScripts.h"
#include "PelMemoryDataSet.h"
#include "PlainMemo.h"
#include "QtPrinters.h"
#include "ResultColumns.h"
#include "RuleContent.h"
#include "TempHome.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray PickFixture(const QString &name)
{
    // EXPECT rather than ASSERT, because the helper returns a value. A file that fails to open
    // gives an empty body.
    QFile file(FixturePath(u"pick/"_s + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The cut dialog on a page of the test site, shown, with the page loaded.
struct TPickDialog
{
    // Server is declared before Form, so members are destroyed in reverse order: the form goes
    // first while the server still answers.
    THttpTestServer Server;
    std::unique_ptr<TEditor_QHSubFrm> Form;

    TPickDialog(int callType, const QString &page, TPickStart start = TPickStart::None)
    {
        Server.Serve(u"/list"_s, PickFixture(page));
        // This item page is served so that a followed link is recorded in the server's requests;
        // the tests check whether such a request arrived.
        Server.Serve(u"/item/3.html"_s, "<html><body>item</body></html>");
        Form = CreateForm<TEditor_QHSubFrm>();
        Form->SetRuleContext(QString(), QString(), 0);
        // The pick start is set before SetParam2 gives the page address to load.
        Form->SetPickStart(start);
        Form->SetParam2(callType, QString(), Server.Url(u"/list"_s).toString(), QString(), QString(), QString(), true);
        Form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // Returns only once the address ends in /list and the document reports readyState
        // complete.
        EXPECT_TRUE(PagePointer::WaitForPage(Form->crm, u"/list"_s));
    }

    bool WaitForCut()
    {
        // A non-empty end box is taken as the sign that a cut has been proposed.
        return QTest::qWaitFor([&] { return !MemoText(Form->edtEnd).isEmpty(); }, 15000);
    }
};

TEST(PickDialog, ClickingATitleProposesMarkerAndCutWithoutFollowingTheLink)
{
    TTempHome home;
    TPickDialog dialog(QHCut, u"products.html"_s);
    TEditor_QHSubFrm *form = dialog.Form.get();
    QTest::mouseClick(form->btnPick, Qt::LeftButton);
    ASSERT_TRUE(PagePointer::WaitForPickMode(form->crm));
    // Index 2 chooses the third matching title link.
    ASSERT_TRUE(PagePointer::Click(form->crm, u"h3.title a"_s, 2));
    // On failure, the status bar message explains what the dialog made of the click.
    ASSERT_TRUE(dialog.WaitForCut()) << form->StatusBar->currentMessage().toStdString();

    EXPECT_EQ(form->edtMarker->text(), u"<li class=\"product\""_s);
    EXPECT_FALSE(MemoText(form->edtStart).isEmpty());
    // A link offers its text and its address.
    EXPECT_EQ(form->cbbValueKind->count(), 2);
    EXPECT_TRUE(form->cbbValueKind->isEnabled());
    // The link was not followed, and the page carries nothing of the pick mode any more.
    EXPECT_TRUE(dialog.Server.Requests().filter(u"/item/"_s).isEmpty());
    EXPECT_TRUE(form->crm->url().toString().endsWith(u"/list"_s));
    EXPECT_FALSE(PagePointer::Eval(form->crm, u"!!window.__garnerPick"_s).toBool());
    EXPECT_FALSE(PagePointer::Eval(form->crm, u"document.documentElement.outerHTML.indexOf('data-garner-pick') >= 0"_s).toBool());

    // Choosing the address proposes a cut of the href.
    form->cbbValueKind->setCurrentIndex(1);
    emit form->cbbValueKind->activated(1);
    EXPECT_EQ(MemoText(form->edtEnd), u"\""_s);
    EXPECT_TRUE(MemoText(form->edtStart).endsWith(u"href=\""_s));
}

TEST(PickDialog, EscLeavesPickModeAndTheNextClickFollowsTheLink)
{
    TTempHome home;
    TPickDialog dialog(QHCut, u"products.html"_s);
    TEditor_QHSubFrm *form = dialog.Form.get();
    QTest::mouseClick(form->btnPick, Qt::LeftButton);
    ASSERT_TRUE(PagePointer::WaitForPickMode(form->crm));
    // The browser takes focus so that the key press reaches the page.
    form->crm->setFocus();
    PagePointer::PressKey(form->crm, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !PagePointer::Eval(form->crm, u"!!window.__garnerPick"_s).toBool(); }, 10000));
    EXPECT_EQ(form->StatusBar->currentMessage(), u"已退出点选"_s);
    // The same link clicked after leaving pick mode now navigates, so the server sees the item
    // request.
    ASSERT_TRUE(PagePointer::Click(form->crm, u"h3.title a"_s, 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Server.Requests().filter(u"/item/3.html"_s).isEmpty(); }, 10000));
}

TEST(PickDialog, NextPagePickGivesAnIdentifierTheNextPageScriptFinds)
{
    TTempHome home;
    // With TPickStart::NextPage, pick mode starts on load without pressing the pick button.
    TPickDialog dialog(QHExpression, u"products.html"_s, TPickStart::NextPage);
    dialog.Server.Serve(u"/list2"_s, "<html><body>page 2</body></html>");
    TEditor_QHSubFrm *form = dialog.Form.get();
    // The editor asked for the next-page pick: the page is in pick mode once loaded.
    ASSERT_TRUE(PagePointer::WaitForPickMode(form->crm));
    ASSERT_TRUE(PagePointer::Click(form->crm, u"a.next"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !MemoText(form->edtOneElement).isEmpty(); }, 15000))
        << form->StatusBar->currentMessage().toStdString();
    const QString identifier = MemoText(form->edtOneElement);

    // The run's own next-page script clicks the element the identifier names: the "next" link.
    PagePointer::Eval(form->crm, u"document.querySelector('a.next').setAttribute('onclick', \"location.href='/list2'; return false;\")"_s);
    PagePointer::Eval(form->crm, u"document.querySelectorAll('.pages a')[1].setAttribute('onclick', \"location.href='/wrong'; return false;\")"_s);
    form->crm->ExecuteJavaScript(NextPageScript(identifier));
    EXPECT_TRUE(PagePointer::WaitForPage(form->crm, u"/list2"_s)) << identifier.toStdString();
}

TEST(PickDialog, DetectFillsTheMarkerAndGivesTheFieldsOnOk)
{
    TTempHome home;
    TPickDialog dialog(QHCut, u"navfooter.html"_s);
    TEditor_QHSubFrm *form = dialog.Form.get();
    QTest::mouseClick(form->btnDetect, Qt::LeftButton);
    // Detection is finished once RetFields holds fields.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->RetFields.isEmpty(); }, 15000))
        << form->StatusBar->currentMessage().toStdString();
    EXPECT_EQ(form->edtMarker->text(), u"<div class=\"entry\">"_s);
    EXPECT_EQ(form->RetFields.size(), 3);
    EXPECT_EQ(form->RetNextPage, u"»"_s);
    // The start button accepts the dialog and leaves the detected marker in RetMarker.
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->RetMarker, u"<div class=\"entry\">"_s);
}


TEST(PickDialog, PreviewShowsWhatExtractCollectsAndFollowsTheBoxes)
{
    TTempHome home;
    // A rule of two fields, the second (optional in the page) being edited in the dialog.
    TPelMemoryDataSet rule;
    rule.Fields()->SetFieldList(RuleContent::ColumnNames().join(u','));
    const QList<std::pair<QString, QString>> fields = {
        {u"名称"_s, JoinCutExpression(u"<span class=\"name\">"_s, u"</span>"_s)},
        {u"折扣"_s, QString()}};
    for (const auto &[name, value] : fields) {
        rule.Append();
        // Append has already counted the new row, so the first row gets NO "01" and ID "F1", and
        // the second gets "02" and "F2".
        rule.S(u"NO"_s, u"0%1"_s.arg(rule.RecordCount()));
        rule.S(u"NAME"_s, name);
        rule.S(u"TYPE"_s, u"1-字符"_s);
        rule.S(u"LYSTYLE"_s, u"1-网页"_s);
        rule.S(u"TCSTYLE"_s, u"1-前后字符截取"_s);
        rule.S(u"VALUE"_s, value);
        rule.S(u"ID"_s, u"F%1"_s.arg(rule.RecordCount()));
    }
    const QString marker = u"<div class=\"item\">"_s;
    THttpTestServer server;
    server.Serve(u"/list"_s, PickFixture(u"optional.html"_s));
    auto form = CreateForm<TEditor_QHSubFrm>();
    // The second field's VALUE is left empty here; its cut reaches the dialog through SetParam2,
    // and the preview combines the two.
    form->SetRuleContext(marker, rule.CommaText(), 2);
    form->SetParam2(QHCut, JoinCutExpression(u"<em class=\"discount\">"_s, u"</em>"_s),
                    server.Url(u"/list"_s).toString(), QString(), QString(), QString(), true);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Waits up to 20 seconds for the five records; on failure it prints the preview label.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->tblPreview->rowCount() == 5; }, 20000))
        << form->lblPreview->text().toStdString();
    ASSERT_EQ(form->tblPreview->columnCount(), 2);
    EXPECT_TRUE(form->lblPreview->text().contains(u"5"_s));

    // The same page and rule through the extraction garner-tool extract runs.
    QString page;
    // GetSource answers through a callback, so the page text is awaited before use.
    form->crm->GetSource(form->crm->MainFrame(), form.get(), [&](const QString &source) { page = source; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isEmpty(); }, 10000));
    // Field 2 gets the dialog's cut, so the extractor runs the same rule the preview showed.
    rule.Go(1);
    rule.S(u"VALUE"_s, JoinCutExpression(u"<em class=\"discount\">"_s, u"</em>"_s));
    TDataTable table;
    // The table's columns must exist before CreateDataSet builds the data set.
    for (const TDataColumn &column : BuildResultLayout(rule).Columns)
        table.AddColumn(column);
    table.CreateDataSet();
    TPageExtractor extractor(table);
    extractor.Extract(page, marker, rule, TRecordStamps{});
    ASSERT_EQ(table.RecordCount(), 5);
    int empties = 0;
    for (int row = 0; row < 5; ++row) {
        for (int field = 0; field < 2; ++field) {
            // Each field's result column is found by FieldColName from its ID, F1 or F2.
            const QString collected = table.CellText(row, table.FindColumn(FieldColName(u"F%1"_s.arg(field + 1), QString())));
            const QString shown = form->tblPreview->item(row, field)->text();
            if (collected.isEmpty()) {
                ++empties;
                // A field that collected nothing is shown as a placeholder rather than as an empty
                // cell.
                EXPECT_EQ(shown, u"（空）"_s) << row << "," << field;
            } else {
                EXPECT_EQ(shown, collected) << row << "," << field;
            }
        }
    }
    // Three of the ten cells are empty: records whose optional discount the cut does not reach.
    EXPECT_EQ(empties, 3);

    // A change of a box is in the table soon after, without any other step.
    form->edtEnd->setPlainText(u"折</em>"_s);
    // The preview refreshes on its own after the box edit; row 1 now shows 9 in the discount
    // column.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->tblPreview->item(1, 1)->text() == u"9"_s; }, 5000));
}

} // namespace
