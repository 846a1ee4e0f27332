// The rule editor's point and click: a content field, the next-page link or the whole list
// taken from the test page through the cut dialog.

#include "EditorUnit.h"

#include "ButtonEdit.h"
#include "CommaList.h"
#include "ContentGrid.h"
#include "TalPubFuncUnit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

void TEditorFrm::BuildPickButtons(QToolBar *contentBar, QFormLayout *paging)
{
    auto button = [](QWidget *parent, const QString &name, const QString &text) {
        auto *b = new QToolButton(parent);
        b->setObjectName(name);
        b->setText(text);
        return b;
    };
    if (contentBar) {
        btnPick = button(contentBar, u"btnPick"_s, u"点选"_s);
        btnDetect = button(contentBar, u"btnDetect"_s, u"自动识别"_s);
        contentBar->addWidget(btnPick);
        contentBar->addWidget(btnDetect);
        connect(btnPick, &QToolButton::clicked, this, &TEditorFrm::btnPickClick);
        connect(btnDetect, &QToolButton::clicked, this, &TEditorFrm::btnDetectClick);
    }
    if (paging) {
        btnPickNext = button(paging->parentWidget(), u"btnPickNext"_s, u"点选下一页"_s);
        paging->addRow(QString(), btnPickNext);
        connect(btnPickNext, &QToolButton::clicked, this, &TEditorFrm::btnPickNextClick);
    }
}

void TEditorFrm::OpenCutForRow(int row, TCutMode mode, TPickStart pick)
{
    if (!FDialogs.CutBounds)
        return;
    // A field without a name yet gives the dialog no name to put before its title.
    const QString name = TrimText(sgMemo->Cell(u"NAME"_s, row));
    TCutRequest request = CutRequest(mode, sgMemo->Cell(u"VALUE"_s, row), name.isEmpty() ? QString() : name + u"--"_s, true);
    request.Marker = edtFirstRecBS->text();
    request.Fields = sgMemo->CommandText();
    request.FieldRow = row;
    request.MemoSource = cbbSource->currentText();
    request.ElementKey = edtElementBS->text();
    request.Pick = pick;
    TCutAnswer answer;
    if (!FDialogs.CutBounds(this, request, answer))
        return;
    sgMemo->SetCell(u"VALUE"_s, row, answer.Result);
    if (TrimText(sgMemo->Cell(u"NAME"_s, row)).isEmpty())
        sgMemo->SetCell(u"NAME"_s, row, u"字段"_s + QString::number(row));
    ApplyCutAnswer(answer);
}

void TEditorFrm::ApplyCutAnswer(const TCutAnswer &answer)
{
    if (!answer.Marker.isEmpty())
        edtFirstRecBS->setText(answer.Marker);
    if (!answer.MemoSource.isEmpty()) {
        cbbSource->setEditText(answer.MemoSource);
        edtElementBS->setText(answer.ElementKey);
    }
    for (const TProposedField &field : answer.Fields) {
        sgMemo->AddRow();
        const int row = sgMemo->SelectedRow();
        sgMemo->SetCell(u"NAME"_s, row, field.Name);
        sgMemo->SetCell(u"VALUE"_s, row, field.Value);
    }
    if (!answer.NextPage.isEmpty()) {
        edtPageBS->setText(answer.NextPage);
        chkNeedPage->setChecked(true);
    }
}

void TEditorFrm::btnPickClick()
{
    // The pick fills the selected row while it has no cut yet (a row just added with "增加",
    // perhaps named already); otherwise it is a new cut field (the empty starting row is used
    // first). An existing field is picked again from its cell's cut dialog.
    sgMemo->CommitPendingEdit();
    const int selected = sgMemo->SelectedRow();
    if (selected < 1 || sgMemo->Cell(u"NO"_s, selected).isEmpty() || !TrimText(sgMemo->Cell(u"VALUE"_s, selected)).isEmpty())
        sgMemo->AddRow();
    OpenCutForRow(sgMemo->SelectedRow(), TCutMode::Cut, TPickStart::Field);
}

void TEditorFrm::btnDetectClick()
{
    sgMemo->CommitPendingEdit();
    if (!FDialogs.CutBounds)
        return;
    TCutRequest request = CutRequest(TCutMode::Cut, QString(), QString(), true);
    request.Marker = edtFirstRecBS->text();
    request.Fields = sgMemo->CommandText();
    request.MemoSource = cbbSource->currentText();
    request.ElementKey = edtElementBS->text();
    request.Pick = TPickStart::Detect;
    TCutAnswer answer;
    if (FDialogs.CutBounds(this, request, answer))
        ApplyCutAnswer(answer);
}

void TEditorFrm::btnPickNextClick()
{
    if (!FDialogs.CutBounds)
        return;
    TCutRequest request = CutRequest(TCutMode::Expression, edtPageBS->text(), QString(), true);
    request.Pick = TPickStart::NextPage;
    request.Caption = btnPickNext->text();
    request.IdentifierName = u"下一页标识"_s;
    TCutAnswer answer;
    if (!FDialogs.CutBounds(this, request, answer))
        return;
    edtPageBS->setText(answer.Result);
    chkNeedPage->setChecked(true);
}
