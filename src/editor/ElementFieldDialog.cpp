/*
 * Edits one element field of a rule and previews it against the rule's test page. The constructor
 * fills the controls from the probe's current value, and every edit writes a new field back into
 * the probe. Once the page has loaded, each edit restarts a 300 ms single-shot timer whose timeout
 * sends the probe's preview query to the page and lists the values it answers. OK checks the
 * probe's memo and records, and the dialog stays open while any problem is reported.
 */
#include "ElementFieldDialog.h"
#include "BrowserControl.h"
#include "ElementReader.h"
#include "RuleCheck.h"
#include "TalPubFuncUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The take keys, in the order of cbTake's items: index 0 is text, 1 is attribute and 2 is inner
// markup. The code below maps takes to and from these indexes.
const QStringList TakeNames{u"text"_s, u"attr"_s, u"html"_s};

} // namespace

TElementFieldDialog::TElementFieldDialog(QWidget *parent, const QString &fieldName, const QString &url,
                                         const TElementFieldProbe &probe)
    : QDialog(parent), FFieldName(fieldName), FProbe(probe), FDelay(new QTimer(this))
{
    setWindowTitle(u"元素选择 - "_s + fieldName);
    resize(900, 640);
    edtSelector = new QLineEdit(this);
    edtSelector->setObjectName(u"edtSelector"_s);
    cbTake = new QComboBox(this);
    cbTake->setObjectName(u"cbTake"_s);
    cbTake->addItem(u"文本"_s, TakeNames[0]);
    cbTake->addItem(u"属性"_s, TakeNames[1]);
    cbTake->addItem(u"内部HTML"_s, TakeNames[2]);
    edtAttr = new QLineEdit(this);
    edtAttr->setObjectName(u"edtAttr"_s);
    chkAbsolute = new QCheckBox(u"绝对地址"_s, this);
    chkAbsolute->setObjectName(u"chkAbsolute"_s);
    lstPreview = new QListWidget(this);
    lstPreview->setObjectName(u"lstPreview"_s);
    lblState = new QLabel(this);
    lblState->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(u"选择器（相对于记录）"_s, edtSelector);
    form->addRow(u"取值"_s, cbTake);
    form->addRow(u"属性名"_s, edtAttr);
    form->addRow(QString(), chkAbsolute);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    auto *page = new QWidget(splitter);
    Browser = new TBrowserControl(page);
    splitter->addWidget(page);
    splitter->addWidget(lstPreview);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TElementFieldDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TElementFieldDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(splitter, 1);
    layout->addWidget(lblState);
    layout->addWidget(buttons);

    // The controls are loaded before their change signals are connected, so filling them does not
    // write back into the probe.
    const TElementField field = ReadElementField(FProbe.Value());
    edtSelector->setText(field.Selector);
    // Attribute maps to index 1, Markup to 2, and any other take to 0 (text).
    cbTake->setCurrentIndex(int(field.Take == TElementTake::Attribute ? 1 : field.Take == TElementTake::Markup ? 2 : 0));
    edtAttr->setText(field.Attribute);
    chkAbsolute->setChecked(field.Absolute);

    // Typing reads the page again once it pauses, not at every key.
    FDelay->setSingleShot(true);
    FDelay->setInterval(300);
    connect(FDelay, &QTimer::timeout, this, &TElementFieldDialog::ReadPage);
    for (QLineEdit *edit : {edtSelector, edtAttr})
        connect(edit, &QLineEdit::textEdited, this, &TElementFieldDialog::FieldEdited);
    connect(cbTake, &QComboBox::currentIndexChanged, this, &TElementFieldDialog::FieldEdited);
    connect(chkAbsolute, &QCheckBox::toggled, this, &TElementFieldDialog::FieldEdited);
    connect(Browser, &QWebEngineView::loadFinished, this, [this] {
        FLoaded = true;
        ReadPage();
    });
    // Writes the loaded settings back once through the same path as an edit, which also enables or
    // disables the attribute controls. FLoaded is still false here, so no reading starts.
    FieldEdited();
    // Without a test address nothing loads, so loadFinished never sets FLoaded and edits never
    // read the page.
    if (url.trimmed().isEmpty())
        lblState->setText(u"规则没有测试网址，无法预览"_s);
    else
        Browser->Load(url);
}

void TElementFieldDialog::FieldEdited()
{
    // The attribute name and the absolute-address box only matter for the attribute take, so
    // otherwise they are disabled and left out of the field.
    const bool attribute = cbTake->currentIndex() == 1;
    edtAttr->setEnabled(attribute);
    chkAbsolute->setEnabled(attribute);
    TElementField field;
    field.Selector = edtSelector->text().trimmed();
    field.Take = attribute ? TElementTake::Attribute : cbTake->currentIndex() == 2 ? TElementTake::Markup : TElementTake::Text;
    field.Attribute = attribute ? edtAttr->text().trimmed() : QString();
    field.Absolute = attribute && chkAbsolute->isChecked();
    FProbe.SetField(field);
    // Before the first load there is no page to read. After it, each edit restarts the timer, so a
    // burst of typing reads the page once, 300 ms after the last change.
    if (FLoaded)
        FDelay->start();
}

void TElementFieldDialog::ReadPage()
{
    ReadPageElements(OwnWorldCall(Browser->page()), this, FProbe.PreviewQuery(), [this](const QString &answer) {
        const TElementFieldProbe::TPreview preview = FProbe.ReadPreview(answer);
        lstPreview->clear();
        lstPreview->addItems(preview.Values);
        // A reported error wins; otherwise the label shows the count of values when the page
        // answered, or a no-answer note.
        lblState->setText(!preview.Error.isEmpty() ? preview.Error
                          : preview.Read           ? u"%1条记录"_s.arg(preview.Values.size())
                                                   : u"网页没有回答"_s);
        emit PreviewShown();
    });
}

void TElementFieldDialog::accept()
{
    FDelay->stop();
    const QStringList problems = ElementRuleProblems(FProbe.Memo(), FProbe.Records(),
                                                     [](const QString &query) { return TryElementQuery(query); });
    // Problems are shown one per line, and the dialog stays open with its settings.
    if (!problems.isEmpty()) {
        TPub::MsgErrBox(problems.join(u'\n'));
        return;
    }
    QDialog::accept();
}
