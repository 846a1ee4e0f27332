#include "ChekThread.h"

#include "AssociatedPlan.h"
#include "DataTable.h"
#include "ResultColumns.h"
#include "RunError.h"
#include "RunnerUnit.h"

#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

// How often the pass looks whether the associated run has ended: often enough that a row
// costs little more than the associated run itself.
constexpr int AssociatedPollMs = 5;

// Main thread: the answer of the finished associated run into the field's own column of the
// main table's row, saved at once so that a pass stopped later keeps it.
void TakeGLAnswer(TRunnerFrm &form, int row, const TAssociatedStep &step)
{
    if (!form.FGL_RunnerFrm)
        return;
    TDataTable *answers = form.FGL_RunnerFrm->cdsMemo;
    if (answers->State() == TDataTableState::Edit || answers->State() == TDataTableState::Insert)
        answers->Post();
    const TAssociatedAnswer answer = AssociatedAnswer(*answers, step.AnswerColumn);
    if (answer.ColumnMissing)
        form.WriteLog(u"该关联规则的结果没有第["_s + QString::number(step.AnswerColumn + 1) + u"]列，返回值为空！"_s);
    TDataTable *table = form.cdsMemo;
    table->MoveTo(row);
    table->Edit();
    table->FieldByName(FieldColName(step.FieldId, QString())).SetAsString(answer.Text);
    table->Post();
    form.SaveStep();
    form.WriteLog(u"该关联规则返回值为："_s + answer.Text);
    form.DBGrid1->viewport()->update();
}

} // namespace

void TChekThread::RunAssociatedPass()
{
    const auto mainRunGoesOn = [this] {
        bool on = false;
        OnMain([&] { on = FForm->FStartDoing; });
        return on;
    };

    QList<TAssociatedField> fields;
    int rows = 0;
    OnMain([&] {
        FTmpFlAG = false;
        FForm->DBGrid1->setEnabled(FTmpFlAG);
        fields = AssociatedFields(*FForm->mdsMemo, *FForm->cdsMemo);
        rows = FForm->cdsMemo->Active() ? FForm->cdsMemo->RecordCount() : 0;
    });
    try {
        for (int row = 0; row < rows && !Stopping(); ++row) {
            QList<TAssociatedStep> steps;
            OnMain([&] {
                TDataTable *table = FForm->cdsMemo;
                if (row >= table->RecordCount())
                    return;
                table->MoveTo(row);
                steps = PlanAssociatedRow(fields, [table](const QString &column) {
                    return table->FieldByName(column).AsString();
                });
            });
            for (const TAssociatedStep &step : steps) {
                if (step.StartsRun) {
                    Log(u"第 "_s + QString::number(row + 1) + u" / "_s + QString::number(rows) + u" 行"_s);
                    RunGLRule(step.Value, step.RuleId);
                }
                // A stopped run leaves the field empty, so the next pass asks again.
                if (Stopping() || !mainRunGoesOn())
                    break;
                OnMain([&] { TakeGLAnswer(*FForm, row, step); });
            }
            if (!FForm->FNeedGL)
                break;
        }
        if (!Stopping()) {
            OnMain([&] {
                FForm->WriteLog(u"获取关联值已执行完成！"_s);
                FForm->FNeedGL = false;
                FForm->btnStopClick();
                if (FForm->cdsMemo->Active())
                    FForm->cdsMemo->First();
            });
        }
    } catch (const std::exception &error) {
        const QString message = ErrorText(error);
        OnMain([&] {
            FForm->WriteLog(u"获取关联值: "_s + message);
            // The pass ends here: left requested, the loop would start it again at once and
            // fail the same way.
            FForm->FNeedGL = false;
            FForm->StopRun();
            FForm->CreateBrowser();
        });
    }
    OnMain([&] {
        FTmpFlAG = true;
        FForm->DBGrid1->setEnabled(FTmpFlAG);
        FForm->DBGrid1->viewport()->update();
    });
}

void TChekThread::RunGLRule(const QString &Value, const QString &RuleId)
{
    bool started = false;
    OnMain([&] {
        if (!FForm->FStartDoing)
            return;
        FForm->WriteLog(u"正在处理关联值为["_s + Value + u"]的规则！"_s);
        FForm->StartGLRunner(RuleId, Value);
        started = true;
    });
    while (started && !Stopping()) {
        bool bothRunning = false;
        OnMain([&] {
            bothRunning = FForm->FStartDoing && FForm->FGL_RunnerFrm && FForm->FGL_RunnerFrm->FStartDoing;
        });
        if (!bothRunning)
            return;
        QThread::msleep(AssociatedPollMs);
    }
}
