#include "HeadlessRunner.h"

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
    InstallMessageSeam(FPrevious);
}

TMsgAnswer TToolMessageSeam::Show(TMsgKind kind, const QString &caption, const QString &text)
{
    const bool question = kind == TMsgKind::YesNo || kind == TMsgKind::YesNoCancel;
    TMsgAnswer answer = TMsgAnswer::Ok;
    if (question && FYesOnce)
        answer = TMsgAnswer::Yes;
    else if (kind == TMsgKind::YesNo)
        answer = TMsgAnswer::No;
    else if (kind == TMsgKind::YesNoCancel)
        answer = TMsgAnswer::Cancel;
    if (question)
        FYesOnce = false;
    FLog(u"[message] "_s + text + (question ? (answer == TMsgAnswer::Yes ? u" → Yes"_s : u" → No"_s) : QString()));
    return answer;
}
