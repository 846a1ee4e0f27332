// The cut dialog's point and click: pick mode in its page, the proposals made from the
// picked element, and detecting the page's list.

#include "Editor_QHSubUnit.h"

#include "AlertProtocol.h"
#include "CommaList.h"
#include "ListDetect.h"
#include "NextPageKey.h"
#include "PageScripts.h"
#include "PageTree.h"
#include "PickProposal.h"
#include "PlainMemo.h"
#include "TalPubFuncUnit.h"

#include <QComboBox>
#include <QBoxLayout>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Gives the combo caption for each kind of picked value; a value outside the three cases gets an
// empty caption.
QString KindCaption(TPickValue kind)
{
    switch (kind) {
    case TPickValue::Text: return u"文字"_s;
    case TPickValue::Link: return u"链接地址"_s;
    case TPickValue::Image: return u"图片地址"_s;
    }
    return {};
}

} // namespace

// Adds the pick and preview controls to the cut page. The marker and value-kind form goes at index
// 0, above the start and end boxes. The preview column goes beside the edits with stretch 3. The
// kind combo starts with only Text and stays disabled until a pick offers more than one kind.
void TEditor_QHSubFrm::BuildPickControls(QWidget *cutPage, QBoxLayout *edits, QBoxLayout *row)
{
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    lblMarker = new QLabel(u"首记录起始标识"_s, cutPage);
    lblMarker->setObjectName(u"lblMarker"_s);
    edtMarker = new QLineEdit(cutPage);
    edtMarker->setObjectName(u"edtMarker"_s);
    form->addRow(lblMarker, edtMarker);
    cbbValueKind = new QComboBox(cutPage);
    cbbValueKind->setObjectName(u"cbbValueKind"_s);
    cbbValueKind->addItem(KindCaption(TPickValue::Text), int(TPickValue::Text));
    cbbValueKind->setEnabled(false);
    form->addRow(new QLabel(u"取值"_s, cutPage), cbbValueKind);
    lblPreview = new QLabel(cutPage);
    lblPreview->setObjectName(u"lblPreview"_s);
    tblPreview = new QTableWidget(cutPage);
    tblPreview->setObjectName(u"tblPreview"_s);
    tblPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPreview->horizontalHeader()->setStretchLastSection(true);
    lblPreview->setWordWrap(true);

    edits->insertLayout(0, form);
    auto *preview = new QVBoxLayout;
    preview->addWidget(lblPreview);
    preview->addWidget(tblPreview, 1);
    row->addLayout(preview, 3);

    // textEdited fires only for the user's own typing, not for setText. A marker the user types
    // therefore clears FMarkerProposed, while one placed by TakeProposedMarker keeps it set.
    connect(edtMarker, &QLineEdit::textEdited, this, [this] { FMarkerProposed = false; });
    // Needs edtMarker, edtStart and edtEnd to exist already, since BuildPreview connects all three
    // to the preview timer. SchedulePreview relies on the timer it creates.
    BuildPreview();
    // A new choice of kind re-runs the proposal for the same picked element.
    connect(cbbValueKind, &QComboBox::activated, this, [this] { ProposeField(); });
}

// FRuleMarker keeps the trimmed marker so btnStartClick can return a marker only when the user
// changed it. FFieldRow is the edited field's 1-based row: PreviewFields compares it with i + 1,
// and btnDetectClick fills the boxes only when it is above 0.
void TEditor_QHSubFrm::SetRuleContext(const QString &Marker, const QString &Fields, int FieldRow)
{
    edtMarker->setText(TrimText(Marker));
    FRuleMarker = edtMarker->text();
    FFields = Fields;
    FFieldRow = FieldRow;
}

void TEditor_QHSubFrm::SetRuleSource(const QString &MemoSource, const QString &ElementKey)
{
    FMemoSource = TrimText(MemoSource);
    FElementKey = TrimText(ElementKey);
}

// An empty element key means the whole page is the source; otherwise that element is. Setting both
// proposed flags makes btnStartClick return this source and key. The marker text is set before the
// flag, and setText does not fire textEdited, so the flag stays true.
void TEditor_QHSubFrm::TakeProposedMarker(const QString &marker, const QString &elementKey, int members)
{
    FElementKey = elementKey;
    FMemoSource = elementKey.isEmpty() ? u"1-网页"_s : u"2-网页中的某个元素"_s;
    FSourceProposed = true;
    FListMembers = members;
    edtMarker->setText(marker);
    FMarkerProposed = true;
}

void TEditor_QHSubFrm::SetPickStart(TPickStart Start)
{
    FPickStart = Start;
}

void TEditor_QHSubFrm::ShowStatus(const QString &text)
{
    StatusBar->showMessage(text);
}

// In cut mode the pick fills a field; in the other modes it picks the next-page element. The
// injected script reports the pick back through a JavaScript dialog message, which Jsdialog
// intercepts.
void TEditor_QHSubFrm::btnPickClick()
{
    if (!crm)
        return;
    FPicking = FCallType == QHCut ? TPickStart::Field : TPickStart::NextPage;
    crm->ExecuteJavaScript(PickModeScript());
    ShowStatus(u"点选：单击网页中的元素选取它，按 Esc 退出点选"_s);
}

// Fetches the current source first, then detects on the rebuilt tree. Earlier results are cleared
// even when detection fails.
void TEditor_QHSubFrm::btnDetectClick()
{
    WithSource([this] {
        const TDetectedList list = DetectList(*FTree);
        RetFields.clear();
        RetNextPage.clear();
        if (!list.Found) {
            ShowStatus(u"自动识别："_s + list.Problem);
            return;
        }
        TakeProposedMarker(list.Marker, list.ElementKey, list.Members);
        QList<TDetectedField> fields = list.Fields;
        QString nextPage = list.NextPage;
        // Opened for one field, the dialog fills that field; the other fields and the
        // next-page link join the rule only when the user says so.
        if (FFieldRow > 0 && !fields.isEmpty()) {
            const TDetectedField first = fields.takeFirst();
            edtStart->setPlainText(first.Start);
            edtEnd->setPlainText(first.End);
            QStringList names;
            for (const TDetectedField &field : std::as_const(fields))
                names.append(field.Name);
            QStringList more;
            if (!fields.isEmpty())
                more.append(u"%1个字段（%2）"_s.arg(fields.size()).arg(names.join(u"、"_s)));
            if (!nextPage.isEmpty())
                more.append(u"下一页标识"_s);
            if (!more.isEmpty()
                && !TPub::MsgYesNoBox(u"自动识别的字段“%1”已填入当前字段。另外还识别出%2，要一起加入规则吗？"_s
                                          .arg(first.Name, more.join(u"和"_s)))) {
                fields.clear();
                nextPage.clear();
            }
        }
        // Opened for no row, every detected field, the first included, goes to RetFields and the
        // boxes are left as they are.
        for (const TDetectedField &field : std::as_const(fields))
            RetFields.append({field.Name, JoinCutExpression(field.Start, field.End)});
        RetNextPage = nextPage;
        SchedulePreview();
        // The counts reported come from the whole detected list, not from the fields kept after
        // the question.
        const QString shortfall = ShortfallText(list.Members, list.Records);
        ShowStatus(u"自动识别：%1 项，%2 个字段%3%4"_s.arg(list.Members).arg(list.Fields.size())
                       .arg(list.NextPage.isEmpty() ? QString() : u"，找到下一页"_s)
                       .arg(shortfall.isEmpty() ? QString() : u"；"_s + shortfall));
    });
}

// The base handler runs first. Only main-browser messages that start with a pick marker are taken
// here; they are suppressed so no dialog appears. All other messages are left to the base
// handling.
void TEditor_QHSubFrm::Jsdialog(TBrowserControl *browser, const QUrl &originUrl, TJsDialogType dialogType,
                                const QString &messageText, const QString &defaultPromptText, bool &suppressMessage,
                                bool &Cancel, bool &CancelDefaultEvent)
{
    TEditor_SubBaseFrm::Jsdialog(browser, originUrl, dialogType, messageText, defaultPromptText, suppressMessage,
                                 Cancel, CancelDefaultEvent);
    if (!IsMain(browser, nullptr))
        return;
    if (messageText.startsWith(QString::fromUtf16(PickElementMarker))) {
        suppressMessage = true;
        Picked(messageText);
    } else if (messageText.startsWith(QString::fromUtf16(PickCancelMarker))) {
        suppressMessage = true;
        FPicking = TPickStart::None;
        ShowStatus(u"已退出点选"_s);
    }
}

// Every main-frame load end refreshes the source, and through SetSource the preview. FPickStart is
// reset after a successful pick, so later loads only refresh.
void TEditor_QHSubFrm::LoadEnd(TBrowserControl *browser, const TBrowserFrame *frame, qint32 httpStatusCode)
{
    TEditor_SubBaseFrm::LoadEnd(browser, frame, httpStatusCode);
    if (!IsMain(browser, frame))
        return;
    // Every page the browser arrives at (the search's result page too) is what the preview
    // cuts; until the user has picked, it also starts what the editor asked for.
    WithSource([this] {
        switch (FPickStart) {
        case TPickStart::Field:
        case TPickStart::NextPage:
            btnPickClick();
            break;
        case TPickStart::Detect:
            btnDetectClick();
            break;
        case TPickStart::None:
            break;
        }
    });
}

// The source arrives asynchronously, and then runs only after SetSource inside the callback, so
// FTree is set whenever then runs. Without a browser, then never runs.
void TEditor_QHSubFrm::WithSource(std::function<void()> then)
{
    if (!crm)
        return;
    crm->GetSource(crm->MainFrame(), this, [this, then = std::move(then)](const QString &source) {
        SetSource(source);
        then();
    });
}

void TEditor_QHSubFrm::SetSource(const QString &source)
{
    // An unchanged source keeps the tree, the proposer and the picked node, and schedules no
    // preview.
    if (FTree && source == FSource)
        return;
    FSource = source;
    // The proposer is built over the tree, so it is dropped before the old tree is replaced and
    // rebuilt afterwards over the new one.
    FProposer.reset();
    FTree = std::make_unique<TPageTree>(FSource);
    FProposer = std::make_unique<TPickProposer>(*FTree);
    // A node index from the old tree means nothing in the new one.
    FPickedNode = -1;
    SchedulePreview();
}

// The purpose is copied before FPicking is cleared. The source fetch that follows is asynchronous,
// and Escape or a new pick may change FPicking meanwhile.
void TEditor_QHSubFrm::Picked(const QString &message)
{
    const TPickReport report = ParsePickReport(message);
    const TPickStart purpose = FPicking;
    FPicking = TPickStart::None;
    if (!report.Valid) {
        ShowStatus(u"点选的结果无法识别"_s);
        return;
    }
    WithSource([this, report, purpose] {
        // Maps the reported offset and tag to a node of the tree; a negative result means no
        // match.
        const int node = LocatePickedElement(*FTree, report.Offset, report.Tag);
        if (node < 0) {
            ShowStatus(u"网页源码中找不到所选的元素"_s);
            return;
        }
        // Clearing the start stops later page loads from restarting the pick or detection.
        FPickStart = TPickStart::None;
        if (purpose == TPickStart::NextPage) {
            ProposeNextPage(node);
            return;
        }
        FPickedNode = node;
        const QList<TPickValue> offers = FProposer->Offers(node);
        cbbValueKind->clear();
        for (TPickValue kind : offers)
            cbbValueKind->addItem(KindCaption(kind), int(kind));
        // With a single offer the kind is fixed, so the combo is enabled only when there is a
        // choice.
        cbbValueKind->setEnabled(offers.size() > 1);
        ProposeField();
    });
}

void TEditor_QHSubFrm::ProposeField()
{
    if (!FProposer || FPickedNode < 0 || cbbValueKind->count() == 0)
        return;
    const auto kind = TPickValue(cbbValueKind->currentData().toInt());
    const TRecordGroup group = FProposer->GroupOf(FPickedNode);
    // The marker is replaced only when it is empty or still the last proposal; a marker the user
    // typed is kept and the cut is proposed under it.
    if (TrimText(edtMarker->text()).isEmpty() || FMarkerProposed)
        TakeProposedMarker(group.Marker, group.ElementKey, int(group.Members.size()));
    const TCutProposal cut = FProposer->ProposeCut(group, TrimText(edtMarker->text()), FPickedNode, kind);
    if (!cut.Found) {
        ShowStatus(u"点选："_s + cut.Problem);
        return;
    }
    edtStart->setPlainText(cut.Start);
    edtEnd->setPlainText(cut.End);
    // Records without the field count as right only when the cut finds nothing there.
    const int wrongExtra = (cut.Records - cut.WithField) - (cut.Right - cut.RightWithField);
    ShowStatus(u"点选：%1 条记录中 %2 条有这个字段，其中 %3 条截取正确%4"_s.arg(cut.Records).arg(cut.WithField)
                   .arg(cut.RightWithField)
                   .arg(wrongExtra > 0 ? u"；另有 %1 条没有这个字段的记录也截取到了内容"_s.arg(wrongExtra) : QString()));
}

// Writes the identifier into the element box; the status line prefixes it with FIdentifierName.
void TEditor_QHSubFrm::ProposeNextPage(int node)
{
    const TNextPageProposal next = ProposeNextPageKey(*FTree, node);
    if (!next.Found) {
        ShowStatus(u"找不到能唯一找到这个元素的标识"_s);
        return;
    }
    edtOneElement->setPlainText(next.Identifier);
    ShowStatus(FIdentifierName % u"：" % next.Identifier);
}
