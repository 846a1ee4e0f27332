/*
 * Builds rules in the main editor TEditorFrm through the same clicks a user makes. The pick,
 * next-page pick and detect buttons open the cut dialog modally. AnswerCutDialog registers in
 * advance what to do in that dialog, waits for its answer and presses OK; the tests then read the
 * editor's grid, its boxes and the saved store. The RulesToolDetect cases run the rules tool's
 * detect command in-process through Tool. They check its JSON output, storage with --put, a live
 * page read in the browser, and exit codes and messages for bad input.
 */
#include "ButtonEdit.h"
#include "ContentGrid.h"
#include "EditorDialogsTest.h"
#include "EditorUnit.h"
#include "Editor_QHSubUnit.h"
#include "HttpTestServer.h"
#include "InstallEditorDialogs.h"
#include "PagePointer.h"
#include "PlainMemo.h"
#include "QtPrinters.h"
#include "RenderedSource.h"
#include "RuleStore.h"
#include "RulesTool.h"
#include "ScriptedMessages.h"
#include "TempHome.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTextStream>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A fixed rule id, so that the saved rule can be read back from the store.
const QString RuleId = u"26121315300000017001"_s;

QByteArray PickFixture(const QString &name)
{
    // A file that fails to open yields an empty body after a non-fatal failure.
    QFile file(FixturePath(u"pick/"_s + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

std::unique_ptr<TEditorFrm> OpenEditor(const QString &url)
{
    auto editor = CreateForm<TEditorFrm>();
    editor->SetParam(RuleId, u"商品"_s);
    TEditorDialogs dialogs;
    // The dialogs are installed so that the editor's buttons open the real dialog forms.
    InstallEditorDialogs(dialogs);
    editor->SetDialogs(dialogs);
    editor->edtURLS->setText(url);
    editor->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    return editor;
}

// In the cut dialog the editor opens next: act as the user (false: the user could not),
// wait until the dialog holds its answer, and press OK; done tells that it got that far.
void AnswerCutDialog(std::function<bool(TEditor_QHSubFrm *)> act, std::function<bool(TEditor_QHSubFrm *)> answered,
                     bool &done)
{
    // act and answered are captured by value because the callback runs later, once the dialog
    // opens. done is captured by reference so that the caller sees the result.
    WhenModal<TEditor_QHSubFrm>([act, answered, &done](TEditor_QHSubFrm *form) {
        // If the act fails or no answer appears within 20 seconds, OK is never pressed and done
        // stays false, which the caller's ASSERT reports.
        if (!act(form) || !QTest::qWaitFor([&] { return answered(form); }, 20000))
            return;
        // done is set before the click, because the click closes the modal dialog and returns
        // control to the editor.
        done = true;
        QTest::mouseClick(form->btnStart, Qt::LeftButton);
    }, 60000);
}

// Points at an element once the page is in pick mode.
std::function<bool(TEditor_QHSubFrm *)> ClickInPickMode(const QString &selector, int nth = 0)
{
    return [selector, nth](TEditor_QHSubFrm *form) {
        // Short-circuits: no click is attempted if pick mode never starts.
        return PagePointer::WaitForPickMode(form->crm) && PagePointer::Click(form->crm, selector, nth);
    };
}

bool HasCut(TEditor_QHSubFrm *form)
{
    // A filled end box means the dialog has proposed a cut.
    return !MemoText(form->edtEnd).isEmpty();
}

struct TToolRun
{
    int Status;
    QString Out;
    QString Err;
};

TToolRun Tool(const QStringList &args)
{
    // Output and errors are collected in strings, and stdin is an empty read-only buffer.
    // ReadRenderedSource is the page reader, so addresses are loaded in the browser.
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QBuffer in;
    in.open(QIODevice::ReadOnly);
    const int status = RunRulesTool(args, outStream, errStream, in, ReadRenderedSource);
    // QTextStream buffers its writes, so both streams are flushed before the strings are read.
    outStream.flush();
    errStream.flush();
    return {status, out, err};
}

} // namespace

TEST(PickEditor, ATwoFieldRuleMadeByClicksOnly)
{
    TTempHome home;
    TScriptedMessages messages;
    THttpTestServer server;
    server.Serve(u"/list"_s, PickFixture(u"products.html"_s));
    auto editor = OpenEditor(server.Url(u"/list"_s).toString());

    bool title = false;
    QString caption;
    // Index 1 is the second title link.
    const auto clickTitle = ClickInPickMode(u"h3.title a"_s, 1);
    AnswerCutDialog([&caption, clickTitle](TEditor_QHSubFrm *form) {
        caption = form->windowTitle();
        return clickTitle(form);
    }, HasCut, title);
    // The first pick on an empty grid creates row 1 and sets the record marker.
    QTest::mouseClick(editor->btnPick, Qt::LeftButton);
    ASSERT_TRUE(title);
    EXPECT_EQ(caption, u"前后字符串截取"_s) << "a field without a name puts none before the title";
    // "增加" then "点选": the pick fills the row just added.
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    bool price = false;
    // Index 4 is the fifth price number, picked into the row just added.
    AnswerCutDialog(ClickInPickMode(u"span.num"_s, 4), HasCut, price);
    QTest::mouseClick(editor->btnPick, Qt::LeftButton);
    ASSERT_TRUE(price);

    TContentGrid *grid = editor->sgMemo;
    ASSERT_EQ(grid->DataRowCount(), 2);
    // Fields picked without a name get default names numbered by row.
    EXPECT_EQ(grid->Cell(u"NAME"_s, 1), u"字段1"_s);
    EXPECT_EQ(grid->Cell(u"NAME"_s, 2), u"字段2"_s);
    EXPECT_TRUE(grid->Cell(u"VALUE"_s, 1).startsWith(u"{#start#}"_s));
    EXPECT_TRUE(grid->Cell(u"TCSTYLE"_s, 2).contains(u"1-"_s));
    EXPECT_EQ(editor->edtFirstRecBS->text(), u"<li class=\"product\""_s);

    // A row added and left empty is told before saving.
    QTest::mouseClick(editor->btnAdd, Qt::LeftButton);
    // Answering No to the warning about the empty third row stops the save. Exactly one message is
    // expected.
    messages.Answer(TMsgAnswer::No);
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(messages.Texts().first(), u"这条规则运行时会出问题：第3行字段是空的（没有名称，也没有截取设置）。仍要保存吗？"_s);
    // After the empty row is deleted, the save goes through without a question.
    QTest::mouseClick(editor->btnDelete, Qt::LeftButton);
    QTest::mouseClick(editor->btnSave, Qt::LeftButton);
    // A fresh store reads the rule from disk, which proves the save was written.
    TRuleStore store;
    store.Load();
    const std::optional<TRuleRecord> rule = store.Read(RuleId);
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->MemoFirstRecBS, u"<li class=\"product\""_s);
}

TEST(PickEditor, NextPagePickOnThePagingPage)
{
    TTempHome home;
    THttpTestServer server;
    server.Serve(u"/list"_s, PickFixture(u"table.html"_s));
    auto editor = OpenEditor(server.Url(u"/list"_s).toString());
    bool done = false;
    AnswerCutDialog(ClickInPickMode(u"input"_s),
                    [](TEditor_QHSubFrm *form) { return !MemoText(form->edtOneElement).isEmpty(); }, done);
    QTest::mouseClick(editor->btnPickNext, Qt::LeftButton);
    ASSERT_TRUE(done);
    // The next-page pick turns on paging and uses the clicked button's markup as the page marker.
    EXPECT_TRUE(editor->chkNeedPage->isChecked());
    EXPECT_EQ(editor->edtPageBS->text(), u"<input type=\"button\""_s);
}

TEST(PickEditor, DetectAddsTheListsFieldsAndPaging)
{
    TTempHome home;
    THttpTestServer server;
    server.Serve(u"/list"_s, PickFixture(u"optional.html"_s));
    auto editor = OpenEditor(server.Url(u"/list"_s).toString());
    bool done = false;
    // Detection needs no user action in the dialog, so act succeeds at once.
    AnswerCutDialog([](TEditor_QHSubFrm *) { return true; },
                    [](TEditor_QHSubFrm *form) { return !form->RetFields.isEmpty(); }, done);
    QTest::mouseClick(editor->btnDetect, Qt::LeftButton);
    ASSERT_TRUE(done);
    EXPECT_EQ(editor->sgMemo->DataRowCount(), 3);
    EXPECT_EQ(editor->edtFirstRecBS->text(), u"<div class=\"item\">"_s);
    EXPECT_EQ(editor->edtPageBS->text(), u"next ›"_s);
    EXPECT_TRUE(editor->chkNeedPage->isChecked());
}

TEST(RulesToolDetect, PrintsTheRuleOfASavedPageAndStoresItWithPut)
{
    TTempHome home;
    const TToolRun shown = Tool({u"detect"_s, FixturePath(u"pick/navfooter.html"_s)});
    ASSERT_EQ(shown.Status, 0) << shown.Err.toStdString();
    const QJsonObject rule = QJsonDocument::fromJson(shown.Out.toUtf8()).object();
    // The JSON groups keys by section: MEMO2 holds the list marker, MEMO is the array of fields,
    // and PAGE holds the paging keys.
    EXPECT_EQ(rule.value(u"MEMO2"_s).toObject().value(u"MEMO_FIRSTRECBS"_s).toString(), u"<div class=\"entry\">"_s);
    EXPECT_EQ(rule.value(u"MEMO"_s).toArray().size(), 3);
    EXPECT_EQ(rule.value(u"PAGE"_s).toObject().value(u"PAGE_NEEDGOPAGE"_s).toString(), u"1"_s);

    // mkdir prints the new category's id, which is passed trimmed as --parent.
    const TToolRun category = Tool({u"mkdir"_s, u"站点"_s});
    ASSERT_EQ(category.Status, 0);
    const TToolRun put = Tool({u"detect"_s, FixturePath(u"pick/navfooter.html"_s), u"--put"_s, u"--parent"_s,
                               category.Out.trimmed()});
    ASSERT_EQ(put.Status, 0) << put.Err.toStdString();
    // With --put, the command prints the stored rule's id, which show then reads back.
    const TToolRun stored = Tool({u"show"_s, put.Out.trimmed()});
    ASSERT_EQ(stored.Status, 0);
    const QJsonObject back = QJsonDocument::fromJson(stored.Out.toUtf8()).object();
    EXPECT_EQ(back.value(u"ANAME"_s).toString(), u"新闻"_s);
    EXPECT_EQ(back.value(u"MEMO"_s).toArray().size(), 3);
    EXPECT_EQ(back.value(u"MEMO2"_s), rule.value(u"MEMO2"_s));
}

TEST(RulesToolDetect, ReadsALiveAddressInTheBrowser)
{
    TTempHome home;
    THttpTestServer server;
    // The list exists only once the page's script has run.
    server.Serve(u"/live"_s, R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>live</title></head><body>
<ul id="list"></ul><script>
var names = ["甲", "乙", "丙", "丁"];
for (var i = 0; i < names.length; ++i) {
  var li = document.createElement("li"); li.className = "row";
  li.innerHTML = '<b class="n">' + names[i] + '</b><i class="p">' + (i * 10 + 5) + '</i>';
  document.getElementById("list").appendChild(li);
}
</script></body></html>)");
    const TToolRun run = Tool({u"detect"_s, server.Url(u"/live"_s).toString()});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QJsonObject rule = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    EXPECT_EQ(rule.value(u"MEMO2"_s).toObject().value(u"MEMO_FIRSTRECBS"_s).toString(), u"<li class=\"row\">"_s);
    // Two fields per row: the name and the number.
    EXPECT_EQ(rule.value(u"MEMO"_s).toArray().size(), 2);
    EXPECT_EQ(rule.value(u"URL"_s).toObject().value(u"URL_URL"_s).toString(), server.Url(u"/live"_s).toString());
}

TEST(RulesToolDetect, BadInputIsAClearError)
{
    TTempHome home;
    const TToolRun missing = Tool({u"detect"_s, home.File(u"nothing.html"_s)});
    // An unreadable file, a page with no list, a list of identical items under --raw and an empty
    // file each exit with status 1 and an explaining message.
    EXPECT_EQ(missing.Status, 1);
    EXPECT_FALSE(missing.Err.isEmpty());
    home.Write(u"plain.html"_s, "<html><body><p>no list here</p></body></html>");
    const TToolRun plain = Tool({u"detect"_s, home.File(u"plain.html"_s)});
    EXPECT_EQ(plain.Status, 1);
    EXPECT_TRUE(plain.Err.contains(u"没有找到重复的列表"_s)) << plain.Err.toStdString();
    home.Write(u"same.html"_s, "<html><body><ul><li>x</li><li>x</li><li>x</li></ul></body></html>");
    const TToolRun same = Tool({u"detect"_s, home.File(u"same.html"_s), u"--raw"_s});
    EXPECT_EQ(same.Status, 1);
    EXPECT_TRUE(same.Err.contains(u"页面中有重复的列表"_s)) << same.Err.toStdString();
    home.Write(u"empty.html"_s, " \n");
    const TToolRun empty = Tool({u"detect"_s, home.File(u"empty.html"_s)});
    EXPECT_EQ(empty.Status, 1);
    EXPECT_TRUE(empty.Err.contains(u"文件是空的"_s)) << empty.Err.toStdString();
    EXPECT_TRUE(missing.Err.contains(u"无法读取文件"_s)) << missing.Err.toStdString();
    const TToolRun noParent = Tool({u"detect"_s, FixturePath(u"pick/table.html"_s), u"--put"_s});
    // --put without --parent exits with status 2.
    EXPECT_EQ(noParent.Status, 2);
    // Port 1 on loopback has no server, so the address fails to load.
    const TToolRun dead = Tool({u"detect"_s, u"http://127.0.0.1:1/none"_s});
    EXPECT_EQ(dead.Status, 1);
    EXPECT_FALSE(dead.Err.isEmpty());
}

// The preview cuts the text a run reads: a list that only the element around it tells apart
// is read from that element, and the rule takes the element source mode with the marker.
TEST(PickEditor, DetectReadsTheElementWhereNoMarkerHoldsInTheWholePage)
{
    TTempHome home;
    THttpTestServer server;
    QFile page(FixturePath(u"detect/navlist.html"_s));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    server.Serve(u"/list"_s, page.readAll());
    auto editor = OpenEditor(server.Url(u"/list"_s).toString());
    bool done = false;
    QString preview;
    AnswerCutDialog([](TEditor_QHSubFrm *) { return true; },
                    [&preview](TEditor_QHSubFrm *form) {
                        preview = form->lblPreview->text();
                        // The wait lasts until the fields are back and the preview reports six
                        // records.
                        return !form->RetFields.isEmpty() && preview.startsWith(u"本页可提取 6 条记录"_s);
                    },
                    done);
    QTest::mouseClick(editor->btnDetect, Qt::LeftButton);
    ASSERT_TRUE(done) << preview.toStdString();
    EXPECT_FALSE(preview.contains(u"只截取到"_s)) << preview.toStdString();
    EXPECT_EQ(editor->edtFirstRecBS->text(), u"<li>"_s);
    // Detection switched the source to element mode ("2-") and stored a marker ending at the
    // list's ul as the element.
    EXPECT_TRUE(editor->cbbSource->currentText().startsWith(u"2-"_s)) << editor->cbbSource->currentText().toStdString();
    EXPECT_TRUE(editor->edtElementBS->text().endsWith(u"<ul>"_s)) << editor->edtElementBS->text().toStdString();
    EXPECT_EQ(editor->sgMemo->DataRowCount(), 3);
}

// A marker that splits off fewer records than the picked list has entries is said so, and a
// rule's element that the page does not hold is named instead of showing records.
TEST(PickEditor, ThePreviewSaysWhatTheRuleFallsShortOf)
{
    TTempHome home;
    TScriptedMessages messages;
    THttpTestServer server;
    server.Serve(u"/list"_s, PickFixture(u"products.html"_s));
    auto editor = OpenEditor(server.Url(u"/list"_s).toString());
    QString preview, status;
    bool done = false;
    AnswerCutDialog(ClickInPickMode(u"h3.title a"_s, 1),
                    [&](TEditor_QHSubFrm *form) {
                        if (!HasCut(form))
                            return false;
                        status = form->StatusBar->currentMessage();
                        // The marker is changed to one carrying a single item's attribute, so it
                        // splits off fewer records than the list holds. The wait then lasts until
                        // the preview says so.
                        form->edtMarker->setText(u"<li class=\"product\" data-sku=\"A202\""_s);
                        return QTest::qWaitFor([&] {
                            preview = form->lblPreview->text();
                            return preview.contains(u"只截取到"_s);
                        }, 5000);
                    },
                    done);
    QTest::mouseClick(editor->btnPick, Qt::LeftButton);
    ASSERT_TRUE(done) << preview.toStdString();
    EXPECT_TRUE(preview.endsWith(u"页面中有 6 项，规则只截取到 1 项"_s)) << preview.toStdString();
    // The status was read before the marker change, while the pick's own cut still held for all
    // six records.
    EXPECT_EQ(status, u"点选：6 条记录中 6 条有这个字段，其中 6 条截取正确"_s);

    // Element mode with an element the page does not contain; the preview names that element
    // instead of showing records.
    editor->cbbSource->setEditText(u"2-网页中的某个元素"_s);
    editor->edtElementBS->setText(u"<div id=\"nowhere\">"_s);
    bool named = false;
    AnswerCutDialog(ClickInPickMode(u"span.num"_s, 1),
                    [&](TEditor_QHSubFrm *form) {
                        return QTest::qWaitFor([&] {
                            preview = form->lblPreview->text();
                            return preview.contains(u"<div id=\"nowhere\">"_s) && HasCut(form);
                        }, 10000);
                    },
                    named);
    QTest::mouseClick(editor->btnPick, Qt::LeftButton);
    EXPECT_TRUE(named) << preview.toStdString();
}
