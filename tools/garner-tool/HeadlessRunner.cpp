/*
 * Lets garner-tool hear a run window's log and message boxes. WriteLog writes to the window's own
 * log and then passes the line on to OnLog. TToolMessageSeam becomes the current message seam from
 * construction; on destruction it logs any pending repeat count and puts back the seam it
 * replaced.
 */
#include "HeadlessRunner.h"

#include <QLocale>

using namespace Qt::StringLiterals;

void THeadlessRunnerFrm::WriteLog(const QString &Text)
{
    TRunnerFrm::WriteLog(Text);
    if (OnLog)
        OnLog(Text);
}

TToolMessageSeam::TToolMessageSeam(std::function<void(const QString &)> log)
    : FLog(std::move(log)), FPrevious(CurrentMessageSeam())
{
    InstallMessageSeam(this);
}

TToolMessageSeam::~TToolMessageSeam()
{
    LogRepeats();
    InstallMessageSeam(FPrevious);
}

void TToolMessageSeam::LogRepeats()
{
    if (FRepeats > 0)
        FLog(FLastLine + u" (重复 %1 次)"_s.arg(QLocale(QLocale::English).toString(FRepeats)));
    FRepeats = 0;
}

TMsgAnswer TToolMessageSeam::Show(TMsgKind kind, const QString &caption, const QString &text)
{
    const bool question = kind == TMsgKind::YesNo || kind == TMsgKind::YesNoCancel;
    TMsgAnswer answer = TMsgAnswer::Ok;
    // Only the first question after AnswerYesOnce gets Yes, because any question clears FYesOnce,
    // even one answered No or Cancel.
    if (question && FYesOnce)
        answer = TMsgAnswer::Yes;
    else if (kind == TMsgKind::YesNo)
        answer = TMsgAnswer::No;
    else if (kind == TMsgKind::YesNoCancel)
        answer = TMsgAnswer::Cancel;
    if (question)
        FYesOnce = false;
    const QString line = u"[message] "_s + text + (question ? (answer == TMsgAnswer::Yes ? u" → Yes"_s : u" → No"_s) : QString());
    // The line includes the answer, so an identical message with the same answer only adds to
    // FRepeats. The count is logged when a different line arrives, or on destruction.
    if (line == FLastLine) {
        ++FRepeats;
        return answer;
    }
    LogRepeats();
    FLog(line);
    FLastLine = line;
    return answer;
}
