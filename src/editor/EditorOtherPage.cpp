// The rule editor's settings for everyday runs: what to wait for on the content page, and on
// page "5.其他设置" collecting only new records, the proxy and the user agent.
#include "EditorUnit.h"

#include "ProxySetting.h"
#include "RuleStore.h"
#include "RunLimit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLineEdit *NamedEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// Adds the wait-for text and its maximum seconds to the given row after 12 pixels of space;
// LoadOtherSettings and CollectOtherSettings need this to have run.
void TEditorFrm::AddWaitForEdit(QWidget *page, QHBoxLayout *waitRow)
{
    auto *label = new QLabel(u"等待出现"_s, page);
    label->setObjectName(u"lblWaitFor"_s);
    edtWaitFor = NamedEdit(page, u"edtWaitFor"_s);
    edtWaitFor->setToolTip(u"页面中出现这段文字或元素标识后立即提取，不再等待前面的秒数"_s);
    auto *maxLabel = new QLabel(u"最多等待"_s, page);
    maxLabel->setObjectName(u"lblWaitForMax"_s);
    edtWaitForMax = NamedEdit(page, u"edtWaitForMax"_s);
    // An empty field shows DefaultWaitForMaxSeconds as its placeholder.
    edtWaitForMax->setPlaceholderText(QString::number(DefaultWaitForMaxSeconds));
    edtWaitForMax->setMaximumWidth(60);
    edtWaitForMax->setToolTip(u"等待出现的最长秒数，超过后照常提取"_s);
    // Accepts 1 to 6 digits with no leading zero, so "30" passes and "030" or "0" does not; the
    // field can still be left empty.
    edtWaitForMax->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[1-9][0-9]{0,5}"_s), edtWaitForMax));
    waitRow->addSpacing(12);
    waitRow->addWidget(label);
    waitRow->addWidget(edtWaitFor, 1);
    waitRow->addWidget(maxLabel);
    waitRow->addWidget(edtWaitForMax);
    waitRow->addWidget(new QLabel(u"秒"_s, page));
}

void TEditorFrm::AddRecordSelectorRow(QWidget *page, QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(u"记录选择器"_s, page);
    label->setObjectName(u"lblRecordSel"_s);
    // With AddWaitForEdit and BuildPage4, this sets the widget pointers that LoadOtherSettings and
    // CollectOtherSettings use.
    edtRecordSel = NamedEdit(page, u"edtRecordSel"_s);
    edtRecordSel->setPlaceholderText(u"CSS 选择器，例如 table.list tr.item（元素规则）"_s);
    edtRecordSel->setToolTip(u"页面中每个匹配的元素是一条记录，\"4-元素选择\"字段在其中按选择器取值；填写后不再使用首记录起始标识"_s);
    chkRecordSpan = new QCheckBox(u"记录包括其后的兄弟元素（到下一个匹配为止）"_s, page);
    chkRecordSpan->setObjectName(u"chkRecordSpan"_s);
    row->addWidget(label);
    row->addWidget(edtRecordSel, 1);
    row->addWidget(chkRecordSpan);
    layout->addLayout(row);
}

void TEditorFrm::BuildPage4(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    chkOnlyNew = new QCheckBox(u"只采集新记录"_s, page);
    chkOnlyNew->setObjectName(u"chkOnlyNew"_s);
    chkOnlyNew->setToolTip(u"已保存的结果中已有的记录不再采集；某一页没有新记录时停止翻页"_s);
    layout->addWidget(chkOnlyNew);
    auto *form = new QFormLayout;
    edtProxy = NamedEdit(page, u"edtProxy"_s);
    edtProxy->setPlaceholderText(u"http://host:port 或 socks5://host:port"_s);
    edtProxyUser = NamedEdit(page, u"edtProxyUser"_s);
    edtProxyPwd = NamedEdit(page, u"edtProxyPwd"_s);
    // The password is masked on screen but stored in the rule as typed.
    edtProxyPwd->setEchoMode(QLineEdit::Password);
    edtUserAgent = NamedEdit(page, u"edtUserAgent"_s);
    form->addRow(u"代理服务器"_s, edtProxy);
    form->addRow(u"代理用户名"_s, edtProxyUser);
    form->addRow(u"代理密码"_s, edtProxyPwd);
    form->addRow(u"浏览器标识(User-Agent)"_s, edtUserAgent);
    layout->addLayout(form);
    layout->addStretch();
}

void TEditorFrm::LoadOtherSettings(const TRuleRecord &rule)
{
    edtWaitFor->setText(rule.MemoWaitFor);
    // A stored maximum is shown trimmed only when ReadRunLimit reports it valid; otherwise the
    // field stays empty and shows the default as its placeholder.
    edtWaitForMax->setText(ReadRunLimit(rule.MemoWaitForMax).Valid ? rule.MemoWaitForMax.trimmed() : QString());
    edtRecordSel->setText(rule.MemoRecordSel);
    chkRecordSpan->setChecked(rule.MemoRecordSpan);
    chkOnlyNew->setChecked(rule.PageOnlyNew);
    edtProxy->setText(rule.UrlProxy);
    edtProxyUser->setText(rule.UrlProxyUser);
    edtProxyPwd->setText(rule.UrlProxyPwd);
    edtUserAgent->setText(rule.UrlUserAgent);
}

void TEditorFrm::CollectOtherSettings(TRuleRecord &rule) const
{
    rule.MemoWaitFor = edtWaitFor->text();
    // The maximum, the record selector and the proxy address are trimmed; the wait-for text, the
    // proxy user and password and the user agent keep their spaces as typed.
    rule.MemoWaitForMax = edtWaitForMax->text().trimmed();
    rule.MemoRecordSel = edtRecordSel->text().trimmed();
    rule.MemoRecordSpan = chkRecordSpan->isChecked();
    rule.PageOnlyNew = chkOnlyNew->isChecked();
    rule.UrlProxy = edtProxy->text().trimmed();
    rule.UrlProxyUser = edtProxyUser->text();
    rule.UrlProxyPwd = edtProxyPwd->text();
    rule.UrlUserAgent = edtUserAgent->text();
}

QString TEditorFrm::OtherSettingsProblem() const
{
    // Returns the first problem found, proxy before user agent, each with its own prefix; an empty
    // string means both are acceptable.
    QString error;
    if (!ParseProxyAddress(edtProxy->text(), error))
        return u"代理服务器地址无效："_s + error;
    const QString agent = UserAgentProblem(edtUserAgent->text());
    return agent.isEmpty() ? QString() : u"浏览器标识无效："_s + agent;
}
