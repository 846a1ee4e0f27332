// The cut dialog's preview: the first records of the page as the rule cuts them now,
// recomputed off the main thread shortly after every change.

#include "Editor_QHSubUnit.h"

#include "CommaList.h"
#include "EditorDialogText.h"
#include "ListDetect.h"
#include "PelMemoryDataSet.h"
#include "PlainMemo.h"
#include "PubStringUnit.h"
#include "RecordMarker.h"
#include "RecordPreview.h"
#include "RunChainText.h"
#include "RuleContent.h"
#include "TalPubFuncUnit.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Typing settles for this long before the records are cut again; the cut itself takes a few
// milliseconds on a large page, so the table follows the last keystroke well within 200 ms.
constexpr int SettleMs = 50;

} // namespace

void TEditor_QHSubFrm::BuildPreview()
{
    FPreviewTimer = new QTimer(this);
    FPreviewTimer->setSingleShot(true);
    FPreviewTimer->setInterval(SettleMs);
    connect(FPreviewTimer, &QTimer::timeout, this, &TEditor_QHSubFrm::RefreshPreview);
    for (QPlainTextEdit *edit : {edtStart, edtEnd})
        connect(edit, &QPlainTextEdit::textChanged, FPreviewTimer, qOverload<>(&QTimer::start));
    connect(edtMarker, &QLineEdit::textChanged, FPreviewTimer, qOverload<>(&QTimer::start));
}

void TEditor_QHSubFrm::SchedulePreview()
{
    FPreviewTimer->start();
}

QString TEditor_QHSubFrm::PreviewFields() const
{
    // The rule's fields as they will be: the edited one with what the boxes hold now, and
    // the fields "自动识别" found after them. The editor's unused starting row is no field.
    TPelMemoryDataSet fields;
    fields.Fields()->SetFieldList(RuleContent::ColumnNames().join(u','));
    if (!FFields.isEmpty()) {
        const std::unique_ptr<TPelMemoryDataSet> rule = RuleContent::FixedColumns(FFields);
        for (int i = 0; i < rule->RecordCount(); ++i) {
            rule->Go(i);
            if (TrimText(rule->V(u"NO"_s)).isEmpty())
                continue;
            fields.Append();
            for (const QString &column : RuleContent::ColumnNames())
                fields.S(column, rule->V(column));
            if (i + 1 == FFieldRow && FCallType == QHCut)
                fields.S(u"VALUE"_s, JoinCutExpression(MemoText(edtStart), MemoText(edtEnd)));
        }
    }
    for (const TProposedField &proposed : RetFields) {
        fields.Append();
        fields.S(u"NAME"_s, proposed.Name);
        fields.S(u"LYSTYLE"_s, u"1-网页"_s);
        fields.S(u"TCSTYLE"_s, u"1-前后字符截取"_s);
        fields.S(u"VALUE"_s, proposed.Value);
    }
    // A dialog opened for a cut without a rule around it previews that cut alone.
    if (fields.RecordCount() == 0 && FCallType == QHCut) {
        fields.Append();
        fields.S(u"NAME"_s, u"当前字段"_s);
        fields.S(u"LYSTYLE"_s, u"1-网页"_s);
        fields.S(u"TCSTYLE"_s, u"1-前后字符截取"_s);
        fields.S(u"VALUE"_s, JoinCutExpression(MemoText(edtStart), MemoText(edtEnd)));
    }
    return fields.CommaText();
}

void TEditor_QHSubFrm::RefreshPreview()
{
    if (FSource.isEmpty() || FCallType != QHCut)
        return;
    const int generation = ++*FPreviewLatest;
    std::shared_ptr<std::atomic<int>> latest = FPreviewLatest;
    QPointer<TEditor_QHSubFrm> self(this);
    // The text a run reads from this page: the whole page, or the rule's element.
    const QString key = ReadsElementSource(FMemoSource) ? FElementKey : QString();
    QThreadPool::globalInstance()->start([self, latest, generation, page = FSource, key,
                                          marker = DelphiTrim(edtMarker->text()), fieldsText = PreviewFields()] {
        if (*latest != generation)
            return; // a newer change has come; its own run will show
        TPelMemoryDataSet fields;
        fields.SetCommaText(fieldsText);
        const QString text = RunTextOf(page, key);
        TRecordPreview preview = PreviewRecords(text, marker, fields);
        preview.ElementMissing = !key.isEmpty() && text.isEmpty();
        QMetaObject::invokeMethod(qApp, [self, latest, generation, preview = std::move(preview)] {
            if (self && *latest == generation)
                self->ShowPreview(preview);
        }, Qt::QueuedConnection);
    });
}

void TEditor_QHSubFrm::ShowPreview(const TRecordPreview &preview)
{
    tblPreview->clear();
    tblPreview->setColumnCount(int(preview.Columns.size()));
    tblPreview->setHorizontalHeaderLabels(preview.Columns);
    tblPreview->setRowCount(int(preview.Rows.size()));
    for (int r = 0; r < preview.Rows.size(); ++r) {
        for (int c = 0; c < preview.Columns.size(); ++c) {
            const bool empty = !preview.Given.at(r).at(c) || preview.Rows.at(r).at(c).isEmpty();
            auto *item = new QTableWidgetItem(empty ? u"（空）"_s : preview.Rows.at(r).at(c));
            if (empty)
                item->setForeground(Qt::gray);
            tblPreview->setItem(r, c, item);
        }
    }
    if (preview.ElementMissing) {
        lblPreview->setText(u"网页中找不到元素标识：%1"_s.arg(FElementKey));
        return;
    }
    QString text = u"本页可提取 %1 条记录，下表是前 %2 条"_s.arg(preview.Records).arg(preview.Rows.size());
    if (const QString shortfall = ShortfallText(FListMembers, preview.Records); !shortfall.isEmpty())
        text += u"；"_s + shortfall;
    lblPreview->setText(text);
}
