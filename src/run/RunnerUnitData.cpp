// The run window's results that last: data.dat follows the result table from the moment the
// window opens, index.dat is written at the end of every page pass and when the window closes,
// and "导出" writes the table out through the export dialog.
#include "RunnerUnit.h"

#include "BrowserControl.h"
#include "DataTable.h"
#include "ExportKeys.h"
#include "ExportUnit.h"
#include "PageIndexFile.h"
#include "ResultStore.h"
#include "SafeFile.h"
#include "StoreError.h"

#include <memory>

using namespace Qt::StringLiterals;

void TRunnerFrm::LoadData()
{
    if (!FIsMainForm)
        return;
    const QString indexName = cdsMemo->IndexName();
    FResultStore = std::make_unique<TResultStore>(ResultFolder(FID));
    connect(FResultStore.get(), &TResultStore::Message, this, [this](const QString &text) { WriteLog(text); });
    // Records that can no longer reach data.dat end the run rather than pile up unsaved.
    connect(FResultStore.get(), &TResultStore::SavingStopped, this, [this] {
        if (FStartDoing)
            EndRunBy(TRunStop::NotSaved);
    });
    FResultsOpened = FResultStore->Open(*cdsMemo, FResultsOpenOptions);
    if (!FResultsOpened.Message.isEmpty())
        WriteLog(FResultsOpened.Message);
    // Columns the saved file added to the table's own take away its index; the order the
    // rule loader chose comes back.
    if (!indexName.isEmpty() && cdsMemo->IndexName().isEmpty()) {
        cdsMemo->AddIndex(indexName, u"NO"_s);
        cdsMemo->SetIndexName(indexName);
    }
    for (auto signal : {&TDataTable::StoredRowAdded, &TDataTable::StoredRowRemoved})
        connect(cdsMemo, signal, this, &TRunnerFrm::UpdateExportButton, Qt::UniqueConnection);
    connect(cdsMemo, &TDataTable::StoredRowsReset, this, &TRunnerFrm::UpdateExportButton, Qt::UniqueConnection);
    UpdateExportButton();
    try {
        if (const std::optional<TPageIndex> index = ReadPageIndex(ResultFolder(FID)))
            FPage_Index = index->PageIndex;
    } catch (const TStoreError &error) {
        WriteLog(u"index.dat 无法读取（%1），页码保持为 %2。"_s.arg(error.Message()).arg(FPage_Index));
    } catch (const TFileError &error) {
        WriteLog(u"index.dat 无法读取（%1），页码保持为 %2。"_s.arg(error.Reason()).arg(FPage_Index));
    }
    LoadResumePlace();
    cdsMemo->First();
}

void TRunnerFrm::UpdateExportButton()
{
    btnExp->setEnabled(cdsMemo->Active() && cdsMemo->RecordCount() > 0);
}

void TRunnerFrm::SaveData()
{
    // index.dat belongs to the rule's results, which another run may hold.
    if (!FResultStore || !FResultStore->IsWriting())
        return;
    // The page the window shows last goes into index.dat with the page number; its source
    // comes back through a callback, given a moment.
    auto source = std::make_shared<std::optional<QString>>();
    if (crm) {
        const TBrowserFrame frame = crm->MainFrame();
        if (!frame.Id.isEmpty()) {
            crm->GetSource(frame, this, [source](const QString &text) { *source = text; });
            WaitSeconds(0.1);
            if (!source->has_value())
                WaitSeconds(1);
        }
    }
    WritePageIndexFile(source->value_or(GetmmSource()->toPlainText()));
    // The store stays until the window goes, so that a record the stopping worker still
    // hands over reaches the file too; it closes (and commits) with the window. A write that
    // failed gets its last try here, whatever its pause.
    FResultStore->Flush(true);
}

void TRunnerFrm::SaveStep()
{
    // Rows reach data.dat as the table changes; here the run log hears of a write that failed.
    if (FResultStore)
        FResultStore->ReportProblems();
}

void TRunnerFrm::SavePagePass()
{
    if (!FResultStore || !FResultStore->IsWriting())
        return;
    FResultStore->Flush();
    WritePageIndexFile(GetmmSource()->toPlainText());
}

void TRunnerFrm::WritePageIndexFile(const QString &source)
{
    try {
        WritePageIndex(ResultFolder(FID), TPageIndex{FPage_Index, source});
    } catch (const TFileError &error) {
        WriteLog(u"index.dat 无法写入（%1）。"_s.arg(error.Reason()));
    } catch (const TStoreError &error) {
        WriteLog(u"index.dat 无法写入（%1）。"_s.arg(error.Message()));
    }
}

void TRunnerFrm::btnExpClick()
{
    if (!cdsMemo->Active() || cdsMemo->IsEmpty())
        return;
    std::unique_ptr<TExportFrm> form = CreateForm<TExportFrm>(*cdsMemo);
    form->FOnNote = [this](const QString &note) { WriteLog(note); };
    form->FRuleId = FID;
    form->FKeyColumns = ExportKeyColumns(*mdsMemo, *cdsMemo, FOnlyNew);
    form->exec();
}
