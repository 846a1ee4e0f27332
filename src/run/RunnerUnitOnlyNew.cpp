// Collecting only new records: the duplicate key of a record (the fields marked for
// duplicate filtering, every page field when none is) is looked up among the saved results,
// which the window loaded from data.dat, so a record collected by an earlier run, before a
// restart too, is dropped. Lists come newest first: a page without a new record ends paging.
#include "RunnerUnit.h"

#include "DataTable.h"

#include <QToolButton>

using namespace Qt::StringLiterals;

bool TRunnerFrm::OnlyNewPagePass(int count, int filtered)
{
    if (!FOnlyNew)
        return false;
    const int added = count - filtered;
    FNewRecords += added;
    WriteLog(u"本页新记录[%1]条，本次共新记录[%2]条。"_s.arg(added).arg(FNewRecords));
    if (added > 0 || !FPAGE_NEEDGOPAGE || !FStartDoing)
        return false;
    FStartDoing = false;
    Timer1_CheckEnd->stop();
    Timer1_GetMemo2->stop();
    WriteLog(u"本页没有新记录，停止翻页！NoNew!"_s);
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    btnExeGl->setEnabled(true);
    if (cdsMemo->Active())
        cdsMemo->First();
    RunEndedNormally();
    return true;
}
