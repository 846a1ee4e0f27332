// The run window's script names: the record's own column, the associated value, HTTP
// requests, the page's and an element's source, and the columns of the current record.

#include "RunnerUnit.h"

#include "AutomationWindow.h"
#include "BrowserControl.h"
#include "ChekThread.h"
#include "DataTable.h"
#include "HostHttp.h"
#include "RecordHostNames.h"
#include "ScriptAux.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Waits up to ten seconds in steps of 100 ms, letting window messages run, until done().
void WaitUpToTenSeconds(const std::function<bool()> &done)
{
    // Each step runs a fresh local event loop that a single-shot timer quits after
    // RunInterval(100). done() is checked before every step, so the wait returns at once if the
    // answer is already there. It gives up after 100 steps either way.
    for (int step = 0; step < 100 && !done(); ++step) {
        QEventLoop loop;
        QTimer::singleShot(RunInterval(100), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace

// Returns true when the name is one this window or its base class handles, with Value set. Returns
// false otherwise, so the caller can look the name up elsewhere.
bool TRunnerFrm::JvInterpreterProgram1GetValue(const QString &Identifier, QList<TValue> &Args, TValue &Value)
{
    // Set before the base class sees the name, so it holds for every identifier, the base class's
    // own included.
    SetCurrentAutomationWindow(this);
    if (TEditor_SubBaseFrm::JvInterpreterProgram1GetValue(Identifier, Args, Value))
        return true;
    if (SameName(Identifier, u"SetOneValue")) {
        SetOneValue(*cdsMemo, FieldColName(QString()), HostArg(Args, 0, Identifier));
        Value = TValue();
    } else if (SameName(Identifier, u"PostData")) {
        Value = TValue(HostHttp::PostData(HostArg(Args, 0, Identifier), HostArg(Args, 1, Identifier)));
    } else if (SameName(Identifier, u"GetGLValue")) {
        Value = TValue(FGLValue);
    } else if (SameName(Identifier, u"GetOneURLSource")) {
        Value = TValue(HostHttp::GetOneURLSource(HostArg(Args, 0, Identifier)));
    } else if (SameName(Identifier, u"GetAllHTML")) {
        const QMutexLocker lock(&SourceLock());
        // Shared with the callback, which may still arrive after the wait has given up.
        const auto slot = std::make_shared<QString>();
        if (crm) {
            // The wait ends only once the callback writes a non-empty string. An empty page source
            // therefore counts as no answer and uses the whole wait.
            crm->GetSource(crm->MainFrame(), this, [slot](const QString &html) { *slot = html; });
            WaitUpToTenSeconds([slot] { return !slot->isEmpty(); });
        }
        // No answer gives an empty string rather than an empty wrapper, so the script can test the
        // result for emptiness.
        Value = TValue(slot->isEmpty() ? QString()
                                       : u"<html><body>Source:<pre>"_s + *slot + u"</pre></body></html>\r\n\r\n"_s);
    } else if (SameName(Identifier, u"GetOneElementHTML")) {
        const QString key = HostArg(Args, 0, Identifier);
        const QString savedSource = mmSource->toPlainText();
        const QString savedElement = FGetElememntSource;
        // Cleared so the wait below sees only the answer to this request. The GetElememntSource
        // marker handler fills this field and also overwrites mmSource, which is why both are
        // restored afterwards.
        FGetElememntSource.clear();
        GetOneElementSource(key);
        WaitUpToTenSeconds([this] { return !FGetElememntSource.isEmpty(); });
        const QString element = FGetElememntSource;
        if (element.isEmpty())
            WriteLog(u"按关键词【"_s + key + u"】没有找到指定的元素！"_s);
        mmSource->setPlainText(savedSource);
        FGetElememntSource = savedElement;
        Value = TValue(element);
    } else if (SameName(Identifier, u"CoyOneCol")) {
        Value = TValue(CoyOneCol(*cdsMemo, FHadFilterRep, HostArg(Args, 0, Identifier)));
    } else {
        // An unknown name leaves Value untouched.
        return false;
    }
    return true;
}

// No setter of its own: every assignment goes to the base class.
bool TRunnerFrm::JvInterpreterProgram1SetValue(const QString &Identifier, const TValue &Value)
{
    return TEditor_SubBaseFrm::JvInterpreterProgram1SetValue(Identifier, Value);
}
