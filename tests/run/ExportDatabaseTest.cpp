// The export dialog's "数据库" choice, against a real PostgreSQL server.

#include "DataTable.h"
#include "DatabaseServers.h"
#include "ExportDatabaseBox.h"
#include "ExportUnit.h"
#include "ScriptedMessages.h"
#include "TempHome.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Three columns go in before Open: NO and F1 with the last TDataColumn argument true, and F2 with
// it false, the one the export dialog starts unticked. Each code then becomes one posted row,
// numbered from 1 in NO, with the same text in F2.
void BuildTable(TDataTable &table, const QStringList &codes)
{
    table.AddColumn(TDataColumn{u"NO"_s, TColumnType::String, 20, u"序号"_s, 50, true});
    table.AddColumn(TDataColumn{u"F1"_s, TColumnType::String, 10000, u"代码"_s, 150, true});
    table.AddColumn(TDataColumn{u"F2"_s, TColumnType::String, 10000, u"内部"_s, 150, false});
    table.Open();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        table.Append();
        table.SetText(0, QString::number(i + 1));
        table.SetText(1, codes[i]);
        table.SetText(2, u"hidden"_s);
        table.Post();
    }
}

class ExportDatabaseFrm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each case starts with no window_export table, so the first export has to create it and
        // the connection test can report it missing; with PGPASSWORD unset, no password from the
        // environment can log in in place of the typed or kept one.
        REQUIRE_TEST_SERVER(TestPostgres());
        TestPostgres().Sql(u"DROP TABLE IF EXISTS window_export;"_s);
        qunsetenv("PGPASSWORD");
    }
    // The address without its table, as a user types it into the address box.
    static QString Server(const QString &user)
    {
        // section(u'?', 0, 0) keeps the text before the first '?', dropping what Address adds
        // after it for the table "x"; an address with no '?' comes back whole.
        return TestPostgres().Address(u"x"_s, user).section(u'?', 0, 0);
    }
    static void Fill(TExportFrm &form, const QString &user, const QString &password, bool save)
    {
        form.grpDatabase->setChecked(true);
        QTest::keyClicks(form.grpDatabase->edtDbAddress, Server(user));
        QTest::keyClicks(form.grpDatabase->edtDbTable, u"window_export"_s);
        // Typed key by key, the password's Chinese characters as an input method hands them on.
        for (const QChar c : password)
            QTest::sendKeyEvent(QTest::Click, form.grpDatabase->edtDbPassword, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // A click toggles the box, so it is clicked only when its state differs from save; calling
        // with the state it already has leaves it as it is.
        if (save != form.grpDatabase->chkSavePassword->isChecked())
            QTest::mouseClick(form.grpDatabase->chkSavePassword, Qt::LeftButton, {}, QPoint(5, 5));
    }
};

TEST_F(ExportDatabaseFrm, TestsTheConnectionThenExportsTheTickedColumnsAndKeepsTheTypedPasswordMasked)
{
    TTempHome home;
    TScriptedMessages messages;
    TDataTable table;
    BuildTable(table, {u"A"_s, u"B"_s});
    auto form = CreateForm<TExportFrm>(table);
    // Each exported row carries this rule id in its rule_id column, as the first SELECT below
    // shows; F1 is the key column for the export.
    form->FRuleId = u"20261215030000000001"_s;
    form->FKeyColumns = {u"F1"_s};
    form->show();
    EXPECT_EQ(form->grpDatabase->title(), u"数据库"_s);
    EXPECT_EQ(form->grpDatabase->edtDbPassword->echoMode(), QLineEdit::Password);
    Fill(*form, u"keeper"_s, TTestDatabaseServer::KeeperPassword, true);

    QTest::mouseClick(form->grpDatabase->btnTestConnection, Qt::LeftButton);
    // Shown() keeps every message since messages was made, so each step adds one: one after the
    // connection test, two after the export, three after the second dialog's export.
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_TRUE(messages.Shown().at(0).Text.startsWith(u"连接成功；表 window_export 还不存在"_s)) << messages.Shown().at(0).Text.toStdString();

    QTest::mouseClick(form->btnStartExport, Qt::LeftButton);
    ASSERT_EQ(messages.Shown().size(), 2);
    EXPECT_TRUE(messages.Shown().at(1).Text.startsWith(u"已导出 2 条记录到 postgresql://keeper@127.0.0.1"_s))
        << messages.Shown().at(1).Text.toStdString();
    // Sql answers with tab-separated fields and a newline after each row; the column is named by
    // F1's title 代码 rather than by F1.
    EXPECT_EQ(TestPostgres().Sql(u"SELECT \"代码\", rule_id FROM window_export ORDER BY 1;"_s),
              u"A\t20261215030000000001\nB\t20261215030000000001\n"_s);
    // The save box was ticked, so the logins file in the temporary home must have content, yet the
    // password's UTF-8 bytes must not appear in it as typed.
    const QByteArray kept = home.Read(u"DatabaseLogins.ini"_s);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_FALSE(kept.contains(TTestDatabaseServer::KeeperPassword.toUtf8())) << kept.constData();

    // Another dialog, nothing typed: the kept password logs in; the key makes the rows upserts.
    TDataTable more;
    BuildTable(more, {u"B"_s, u"C"_s});
    auto again = CreateForm<TExportFrm>(more);
    again->FKeyColumns = {u"F1"_s};
    Fill(*again, u"keeper"_s, QString(), false);
    QTest::mouseClick(again->btnStartExport, Qt::LeftButton);
    ASSERT_EQ(messages.Shown().size(), 3);
    EXPECT_EQ(messages.Shown().at(2).Kind, TMsgKind::Info) << messages.Shown().at(2).Text.toStdString();
    // Two rows from the first export plus B and C from the second make three, not four: with F1 as
    // key, the second B lands on the first instead of adding a row.
    EXPECT_EQ(TestPostgres().Sql(u"SELECT \"代码\" FROM window_export ORDER BY 1;"_s), u"A\nB\nC\n"_s);
}

TEST_F(ExportDatabaseFrm, AFailedConnectionOrAMissingTableIsAnErrorMessageAndWritesNothing)
{
    TTempHome home;
    TScriptedMessages messages;
    TDataTable table;
    BuildTable(table, {u"A"_s});
    auto form = CreateForm<TExportFrm>(table);
    // The wrong password, with save ticked, makes the export fail at the connection.
    Fill(*form, u"keeper"_s, u"wrong"_s, true);
    QTest::mouseClick(form->btnStartExport, Qt::LeftButton);
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_EQ(messages.Shown().at(0).Kind, TMsgKind::Error);
    EXPECT_TRUE(messages.Shown().at(0).Text.startsWith(u"导出失败：无法连接数据库"_s)) << messages.Shown().at(0).Text.toStdString();
    // Even with save ticked, a failed connection keeps no login, so the logins file is never
    // written.
    EXPECT_FALSE(QFile::exists(home.File(u"DatabaseLogins.ini"_s)));

    form->grpDatabase->edtDbTable->clear();
    // With the table box emptied, the connection test complains of the missing table name.
    QTest::mouseClick(form->grpDatabase->btnTestConnection, Qt::LeftButton);
    ASSERT_EQ(messages.Shown().size(), 2);
    EXPECT_TRUE(messages.Shown().at(1).Text.contains(u"没有表名"_s)) << messages.Shown().at(1).Text.toStdString();
    // Neither the failed export nor the connection test may have created window_export, so
    // information_schema counts zero tables of that name.
    EXPECT_EQ(TestPostgres().Sql(u"SELECT count(*) FROM information_schema.tables WHERE table_name = 'window_export';"_s), u"0\n"_s);
}

} // namespace
