#pragma once

#include "BaseUnit.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimeEdit;

// "定时采集": the schedules of a rule or a category of this program folder, each run by the
// system's scheduler (a systemd user timer, or a crontab line where no user manager runs),
// with its next run and the JSON line of its last run; a new one every day at a time, every
// N hours, on weekdays at a time, or on a calendar expression typed by hand.
class TScheduleFrm : public QDialog, public TBaseFrm
{
    Q_OBJECT
public:
    TScheduleFrm(const QString &targetId, const QString &targetName, bool category, QWidget *parent = nullptr);
    ~TScheduleFrm() override;

    enum TKind { Daily, EveryHours, Weekdays, Calendar };
    enum TGridColumn { ColId, ColCalendar, ColNext, ColExport, ColLastRun };

    QLabel *lblTarget;
    QComboBox *cbKind;
    QTimeEdit *edtTime;
    QSpinBox *spnHours;
    QLineEdit *edtCalendar;
    QLineEdit *edtExport;
    QPushButton *btnAdd;
    QPushButton *btnRemove;
    QTableWidget *Grid;

    // The garner-tool the schedules run: the one beside this program.
    QString FToolPath;

    // The calendar expression the boxes make.
    QString CalendarExpression() const;
    void LoadSchedules();
    void btnAddClick();
    void btnRemoveClick();

private:
    void cbKindChange();

    QString FTargetId;
    QString FTargetName;
    bool FCategory;
};
