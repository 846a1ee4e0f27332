/*
 * Builds the checkable database group of the export dialog and turns its boxes into an export
 * target. The group starts unchecked, so exports go to a file until it is ticked. Target merges
 * the table box into the address before parsing it. Both the connection test and a finished export
 * call KeepPassword, which stores the typed password only when asked.
 */
#include "ExportDatabaseBox.h"

#include "DatabaseLogins.h"
#include "SafeFile.h"
#include "TalPubFuncUnit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

TExportDatabaseBox::TExportDatabaseBox(QWidget *parent) : QGroupBox(u"数据库"_s, parent)
{
    setObjectName(u"grpDatabase"_s);
    setCheckable(true);
    setChecked(false);
    auto *form = new QFormLayout(this);
    edtDbAddress = new QLineEdit(this);
    edtDbAddress->setObjectName(u"edtDbAddress"_s);
    edtDbAddress->setPlaceholderText(u"postgresql://用户@主机:端口/数据库 或 mysql://用户@主机:端口/数据库"_s);
    form->addRow(u"地址："_s, edtDbAddress);
    edtDbTable = new QLineEdit(this);
    edtDbTable->setObjectName(u"edtDbTable"_s);
    form->addRow(u"表名："_s, edtDbTable);
    edtDbPassword = new QLineEdit(this);
    edtDbPassword->setObjectName(u"edtDbPassword"_s);
    edtDbPassword->setEchoMode(QLineEdit::Password);
    edtDbPassword->setPlaceholderText(u"不填时用 ~/.pgpass、PGPASSWORD、~/.my.cnf、MYSQL_PWD 或已保存的密码"_s);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(edtDbPassword, 1);
    chkSavePassword = new QCheckBox(u"保存密码"_s, this);
    chkSavePassword->setObjectName(u"chkSavePassword"_s);
    passwordRow->addWidget(chkSavePassword);
    btnTestConnection = new QPushButton(u"测试连接"_s, this);
    btnTestConnection->setObjectName(u"btnTestConnection"_s);
    passwordRow->addWidget(btnTestConnection);
    form->addRow(u"密码："_s, passwordRow);
    connect(btnTestConnection, &QPushButton::clicked, this, &TExportDatabaseBox::btnTestConnectionClick);
}

TDatabaseTarget TExportDatabaseBox::Target(const QString &ruleId, const QStringList &keyColumns) const
{
    // The table box names the table; an address that already has one keeps it when the box is empty.
    QUrl url(edtDbAddress->text().trimmed());
    // Example: address "…/db?table=a" with "b" in the box gives a query with only table=b. The
    // name is percent-encoded first, so an & or = in it cannot split the query.
    if (const QString table = edtDbTable->text().trimmed(); !table.isEmpty()) {
        QUrlQuery query(url);
        query.removeAllQueryItems(u"table"_s);
        query.addQueryItem(u"table"_s, QString::fromUtf8(QUrl::toPercentEncoding(table)));
        url.setQuery(query);
    }
    // The password box goes along as typed, also when empty.
    return TDatabaseTarget{ParseDatabaseAddress(url.toString(QUrl::FullyEncoded)), ruleId, keyColumns, edtDbPassword->text()};
}

void TExportDatabaseBox::KeepPassword(const TDatabaseAddress &address) const
{
    // Unticked: nothing is stored and nothing kept earlier is removed.
    if (!chkSavePassword->isChecked())
        return;
    try {
        StoreDatabasePassword(address, edtDbPassword->text());
    } catch (const TFileError &error) {
        TPub::MsgErrBox(u"密码没有保存：%1：%2"_s.arg(error.Path(), error.Reason()));
    }
}

void TExportDatabaseBox::btnTestConnectionClick()
{
    try {
        // Only the address and password matter for a test, so the rule id and key columns are
        // empty.
        const TDatabaseTarget target = Target(QString(), {});
        const QString result = TestDatabaseConnection(target.Address, target.Password);
        // Reached only when the test returned without throwing, so a password is never kept for a
        // failed connection.
        KeepPassword(target.Address);
        TPub::MsgBox(result);
    } catch (const TExportError &error) {
        TPub::MsgErrBox(error.Message());
    }
}
