// "定时采集" from the rule library: unit files go to a folder of the test's own
// (XDG_CONFIG_HOME), no user manager answers (an empty XDG_RUNTIME_DIR), and crontab is a
// stand-in keeping its text in a file, so the user's own timers and crontab stay untouched.

#include "CrontabStandIn.h"
#include "MainUnit.h"
#include "RuleTreeView.h"
#include "ScheduleUnit.h"
#include "ScriptedMessages.h"
#include "TempHome.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own temporary home; SetUp points XDG_CONFIG_HOME and XDG_RUNTIME_DIR at
// folders inside it and GARNER_CRONTAB at the file from WriteCrontabStandIn, saving every old
// value for TearDown.
class ScheduleFrmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialog checks calendar expressions with systemd-analyze, so without it the whole
        // suite is skipped instead of failing.
        if (QStandardPaths::findExecutable(u"systemd-analyze"_s).isEmpty())
            GTEST_SKIP() << "systemd-analyze (package systemd) is not installed";
        QDir(Home.Path()).mkpath(u"config"_s);
        QDir(Home.Path()).mkpath(u"runtime"_s);
        Set("XDG_CONFIG_HOME", Home.File(u"config"_s));
        Set("XDG_RUNTIME_DIR", Home.File(u"runtime"_s));
        Set("GARNER_CRONTAB", WriteCrontabStandIn(Home.Path()));
    }
    void TearDown() override
    {
        // qgetenv gives a null array for a variable that was unset, so such a variable is unset
        // again rather than left set to an empty value.
        for (const auto &[name, value] : FSaved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    void Set(const char *name, const QString &value)
    {
        FSaved.emplace_back(name, qgetenv(name));
        qputenv(name, value.toLocal8Bit());
    }
    // Unit files the dialog wrote under the test's XDG_CONFIG_HOME, sorted by name.
    QStringList Units() const { return QDir(Home.File(u"config/systemd/user"_s)).entryList(QDir::Files, QDir::Name); }
    QString Crontab() const { return CrontabStandInText(Home.Path()); }

    TTempHome Home;
    TScriptedMessages Messages;
    std::vector<std::pair<const char *, QByteArray>> FSaved;
};

TEST_F(ScheduleFrmTest, ABadExpressionIsRefusedWithSystemdsMessageAndNothingWritten)
{
    auto form = CreateForm<TScheduleFrm>(u"20261215040000000001"_s, u"新闻"_s, true);
    form->show();
    form->cbKind->setCurrentIndex(TScheduleFrm::Calendar);
    EXPECT_TRUE(form->edtCalendar->isEnabled());
    EXPECT_FALSE(form->edtTime->isEnabled());
    // Fry is not a weekday name, so the calendar check fails and the dialog shows systemd's own
    // parse message.
    QTest::keyClicks(form->edtCalendar, u"Mon..Fry 02:30"_s);
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    ASSERT_EQ(Messages.Shown().size(), 1);
    EXPECT_EQ(Messages.Shown().at(0).Kind, TMsgKind::Error);
    EXPECT_TRUE(Messages.Shown().at(0).Text.contains(u"Failed to parse calendar specification 'Mon..Fry 02:30'"_s))
        << Messages.Shown().at(0).Text.toStdString();
    // A refused expression writes no unit file and adds no grid row.
    EXPECT_TRUE(Units().isEmpty());
    EXPECT_EQ(form->Grid->rowCount(), 0);
}

TEST_F(ScheduleFrmTest, WithoutAUserManagerTheCrontabLineIsWrittenOnlyWhenTheUserAgrees)
{
    auto form = CreateForm<TScheduleFrm>(u"20261215040000000002"_s, u"列表"_s, false);
    form->FToolPath = u"/opt/garner/garner-tool"_s;
    form->show();
    form->cbKind->setCurrentIndex(TScheduleFrm::Weekdays);
    form->edtTime->setTime(QTime(3, 15));
    // Weekdays at 03:15 become Mon..Fri *-*-* 03:15:00 for systemd; the crontab form of the same
    // time is 15 3 * * 1-5, meaning minute 15, hour 3, any day, any month, Monday to Friday.
    EXPECT_EQ(form->CalendarExpression(), u"Mon..Fri *-*-* 03:15:00"_s);

    // XDG_RUNTIME_DIR is an empty folder, so no user manager answers and the dialog asks before
    // falling back to crontab; answering No must leave both the units and crontab empty.
    Messages.Answer(TMsgAnswer::No);
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    ASSERT_EQ(Messages.Shown().size(), 1);
    EXPECT_EQ(Messages.Shown().at(0).Kind, TMsgKind::YesNo);
    EXPECT_TRUE(Messages.Shown().at(0).Text.contains(u"没有运行中的用户 systemd"_s)) << Messages.Shown().at(0).Text.toStdString();
    EXPECT_TRUE(Messages.Shown().at(0).Text.contains(u"15 3 * * 1-5 '/opt/garner/garner-tool'"_s));
    EXPECT_TRUE(Units().isEmpty());
    EXPECT_TRUE(Crontab().isEmpty());

    Messages.Answer(TMsgAnswer::Yes);
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    // On Yes, two unit files are written as well as the crontab line; the shown messages are
    // printed if the count is off.
    ASSERT_EQ(Units().size(), 2) << Messages.Texts().join(u'|').toStdString();
    ASSERT_EQ(form->Grid->rowCount(), 1);
    // The new schedule's id names its log file and is looked for in crontab after removal.
    const QString id = form->Grid->item(0, TScheduleFrm::ColId)->text();
    EXPECT_TRUE(Crontab().startsWith(u"15 3 * * 1-5 "_s)) << Crontab().toStdString();
    EXPECT_TRUE(Crontab().contains(u"'run' '20261215040000000002'"_s));
    EXPECT_FALSE(form->Grid->item(0, TScheduleFrm::ColNext)->text().isEmpty());
    EXPECT_EQ(form->Grid->item(0, TScheduleFrm::ColLastRun)->text(), u"还没有运行过"_s);

    // Last night's run, as the scheduled run appended it: the window shows its JSON line.
    const QByteArray line = "{\"rule\": \"20261215040000000002\", \"records\": 0, \"ended\": \"load-failed\"}";
    Home.Write(u"schedules/garner-"_s + id + u".jsonl"_s, line + '\n');
    form->LoadSchedules();
    // After LoadSchedules rereads the log, the last-run column shows the line exactly as written
    // instead of 还没有运行过.
    EXPECT_EQ(form->Grid->item(0, TScheduleFrm::ColLastRun)->text(), QString::fromUtf8(line));

    form->Grid->selectRow(0);
    QTest::mouseClick(form->btnRemove, Qt::LeftButton);
    EXPECT_EQ(form->Grid->rowCount(), 0);
    EXPECT_TRUE(Units().isEmpty());
    // Removing the selected row deletes both unit files and the crontab line that carries the id.
    EXPECT_FALSE(Crontab().contains(id));
}

TEST_F(ScheduleFrmTest, TheLibrarysItemOpensTheDialogForTheSelectedCategory)
{
    Home.Write(u"MainData.ini"_s, QByteArray("\xEF\xBB\xBFmaintree=0#@@!#1#@@!#站点#@@!#C1,1#@@!#2#@@!#列表#@@!#R1\r\n"));
    auto frm = CreateForm<TMainFrm>();
    frm->show();
    // Selects category C1, not a rule, so the dialog is opened for the category and its label
    // names it.
    for (QTreeWidgetItemIterator it(frm->TV); *it; ++it)
        if (TRuleTreeView::NodeID(*it) == u"C1"_s)
            frm->TV->setCurrentItem(*it);
    QString shown;
    // Runs inside the modal loop that N17 starts; reject() ends that loop so trigger() can return.
    QTimer::singleShot(0, frm.get(), [&] {
        if (auto *dialog = qobject_cast<TScheduleFrm *>(QApplication::activeModalWidget())) {
            shown = dialog->lblTarget->text();
            dialog->reject();
        }
    });
    frm->N17->trigger();
    EXPECT_EQ(shown, u"分类：站点"_s);
}

} // namespace
