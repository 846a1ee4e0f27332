/*
 * Manages the timed collections of one rule or category, identified by its target id. The form
 * turns the chosen kind and time into a calendar expression. btnAddClick checks the export target,
 * fills a TSchedule and hands it to AddSchedule, falling back to a crontab line when the user
 * agrees. btnRemoveClick removes the selected row's schedule by id. After each add or remove,
 * LoadSchedules reads every schedule from the program folder again and shows only those of this
 * target.
 */
#include "ScheduleUnit.h"

#include "ProgramFolder.h"
#include "ScheduleSetup.h"
#include "SystemScheduler.h"
#include "TalPubFuncUnit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TScheduleFrm::TScheduleFrm(const QString &targetId, const QString &targetName, bool category, QWidget *parent)
    : QDialog(parent), TBaseFrm(this), FTargetId(targetId), FTargetName(targetName), FCategory(category)
{
    setObjectName(u"ScheduleFrm"_s);
    setWindowTitle(u"定时采集"_s);
    resize(760, 420);
    // Each new schedule stores this command: garner-tool beside the running executable.
    FToolPath = QDir(QCoreApplication::applicationDirPath()).filePath(u"garner-tool"_s);
    auto *layout = new QVBoxLayout(this);
    lblTarget = new QLabel(u"%1：%2"_s.arg(category ? u"分类"_s : u"规则"_s, targetName), this);
    lblTarget->setObjectName(u"lblTarget"_s);
    layout->addWidget(lblTarget);

    auto *form = new QFormLayout;
    cbKind = new QComboBox(this);
    cbKind->setObjectName(u"cbKind"_s);
    // The item order must match Daily, EveryHours, Weekdays and Calendar, which currentIndex is
    // compared with in cbKindChange and CalendarExpression.
    cbKind->addItems({u"每天"_s, u"每隔N小时"_s, u"工作日"_s, u"日历表达式"_s});
    form->addRow(u"时间："_s, cbKind);
    edtTime = new QTimeEdit(QTime(2, 30), this);
    edtTime->setObjectName(u"edtTime"_s);
    edtTime->setDisplayFormat(u"HH:mm"_s);
    form->addRow(u"时刻："_s, edtTime);
    spnHours = new QSpinBox(this);
    spnHours->setObjectName(u"spnHours"_s);
    // Every N hours allows 1 to 23, starting at 6.
    spnHours->setRange(1, 23);
    spnHours->setValue(6);
    form->addRow(u"间隔小时："_s, spnHours);
    edtCalendar = new QLineEdit(this);
    edtCalendar->setObjectName(u"edtCalendar"_s);
    edtCalendar->setPlaceholderText(u"systemd 的日历表达式，如 Mon..Fri 02:30、*-*-* 00/6:00"_s);
    form->addRow(u"表达式："_s, edtCalendar);
    edtExport = new QLineEdit(this);
    edtExport->setObjectName(u"edtExport"_s);
    edtExport->setPlaceholderText(u"导出到文件（.xlsx .csv …）或数据库地址 postgresql://…?table=…，可不填"_s);
    form->addRow(u"导出："_s, edtExport);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    btnAdd = new QPushButton(u"添加"_s, this);
    btnAdd->setObjectName(u"btnAdd"_s);
    btnRemove = new QPushButton(u"删除"_s, this);
    btnRemove->setObjectName(u"btnRemove"_s);
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnRemove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    Grid = new QTableWidget(0, 5, this);
    Grid->setObjectName(u"Grid"_s);
    Grid->setHorizontalHeaderLabels({u"编号"_s, u"时间表达式"_s, u"下次运行"_s, u"导出"_s, u"上次运行"_s});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Grid, 1);

    connect(cbKind, &QComboBox::currentIndexChanged, this, &TScheduleFrm::cbKindChange);
    connect(btnAdd, &QPushButton::clicked, this, &TScheduleFrm::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &TScheduleFrm::btnRemoveClick);
    // Called once so the enabled fields match the first kind before any change signal arrives.
    cbKindChange();
    LoadSchedules();
}

TScheduleFrm::~TScheduleFrm()
{
    DestroyForm();
}

void TScheduleFrm::cbKindChange()
{
    const int kind = cbKind->currentIndex();
    // Only the fields that the current kind reads are enabled.
    edtTime->setEnabled(kind == Daily || kind == Weekdays);
    spnHours->setEnabled(kind == EveryHours);
    edtCalendar->setEnabled(kind == Calendar);
}

QString TScheduleFrm::CalendarExpression() const
{
    const QTime time = edtTime->time();
    switch (cbKind->currentIndex()) {
    case Daily: return DailyCalendar(time.hour(), time.minute());
    case EveryHours: return EveryHoursCalendar(spnHours->value());
    case Weekdays: return WeekdaysCalendar(time.hour(), time.minute());
    // Calendar and any other index take the typed expression as it is after trimming; AddSchedule
    // judges it and may refuse it.
    default: return edtCalendar->text().trimmed();
    }
}

void TScheduleFrm::LoadSchedules()
{
    Grid->setRowCount(0);
    // All schedules under the program folder are read, and those of other targets are skipped.
    for (const TSchedule &schedule : TScheduleStore().List(ProgramFolder())) {
        if (schedule.TargetId != FTargetId)
            continue;
        const int row = Grid->rowCount();
        Grid->insertRow(row);
        const TCalendarCheck check = CheckCalendar(schedule.Calendar);
        const QString last = LastRunLine(schedule);
        // A schedule with no next run shows a dash; one that has never run shows a note.
        const QStringList cells = {schedule.Id, schedule.Calendar, check.NextElapse.isEmpty() ? u"—"_s : check.NextElapse,
                                   schedule.Export, last.isEmpty() ? u"还没有运行过"_s : last};
        for (int column = 0; column < cells.size(); ++column)
            Grid->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    Grid->resizeColumnsToContents();
}

void TScheduleFrm::btnAddClick()
{
    QString error;
    // A rejected export target stops the add and shows its error text.
    const std::optional<QString> exported = ScheduleExport(edtExport->text(), error);
    if (!exported) {
        TPub::MsgErrBox(error);
        return;
    }
    TSchedule schedule;
    // Home is the program folder as an absolute path.
    schedule.Home = QDir(ProgramFolder()).absolutePath();
    schedule.Tool = FToolPath;
    schedule.TargetId = FTargetId;
    schedule.TargetName = FTargetName;
    schedule.Category = FCategory;
    schedule.Calendar = CalendarExpression();
    schedule.Export = *exported;
    // The first try leaves crontab alone. On NeedsCrontab the user sees its message and the
    // crontab line; on yes the add is repeated with the flag set, and on no the command ends
    // quietly.
    TScheduleAdd added = AddSchedule(schedule, false);
    if (added.Outcome == TScheduleAdd::NeedsCrontab) {
        if (!TPub::MsgYesNoBox(u"%1。\n可以改由 cron 运行，在 crontab 中写入这一行：\n\n%2\n\n要写入 crontab 吗？"_s.arg(added.Message, added.CrontabLine)))
            return;
        added = AddSchedule(schedule, true);
    }
    switch (added.Outcome) {
    case TScheduleAdd::Refused:
        TPub::MsgErrBox(u"时间表达式有误：%1"_s.arg(added.Message));
        return;
    case TScheduleAdd::Failed:
    // NeedsCrontab after the second try is reported as a failure.
    case TScheduleAdd::NeedsCrontab:
        TPub::MsgErrBox(u"定时采集没有添加：%1"_s.arg(added.Message));
        return;
    case TScheduleAdd::Added:
        break;
    }
    // The grid is reloaded only after an add succeeds.
    LoadSchedules();
}

void TScheduleFrm::btnRemoveClick()
{
    const int row = Grid->currentRow();
    if (row < 0) {
        TPub::MsgBox(u"请先选择一个定时采集！"_s);
        return;
    }
    QString error;
    // The id is read from the ColId cell of the current row; the grid is reloaded whether or not
    // the removal worked.
    if (!RemoveSchedule(Grid->item(row, ColId)->text(), error))
        TPub::MsgErrBox(error);
    LoadSchedules();
}
