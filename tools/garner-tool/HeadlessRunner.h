#pragma once

#include "MessageSeam.h"
#include "RunnerUnit.h"

#include <functional>

// The run window as garner-tool drives it: the same window, which also hands every log
// line to OnLog as it is written, so the tool hears the run without a second run chain.
class THeadlessRunnerFrm : public TRunnerFrm
{
    Q_OBJECT
public:
    using TRunnerFrm::TRunnerFrm;

    std::function<void(const QString &)> OnLog;

    void WriteLog(const QString &Text) override;
};

// Message boxes without a person: the text goes to the run log and every question gets the
// answer that changes nothing ("No", "Cancel"), except one the tool asked for itself (the
// clear command's question, answered "Yes" once). A message repeated one after another (a
// page's alert loop) is logged once, and then how often it came again.
class TToolMessageSeam final : public TMessageSeam
{
public:
    explicit TToolMessageSeam(std::function<void(const QString &)> log);
    ~TToolMessageSeam() override;

    void AnswerYesOnce() { FYesOnce = true; }
    TMsgAnswer Show(TMsgKind kind, const QString &caption, const QString &text) override;
    // Logs how often the last message came again, when it did (at the end of a run).
    void LogRepeats();

private:
    std::function<void(const QString &)> FLog;
    TMessageSeam *FPrevious;
    bool FYesOnce = false;
    QString FLastLine;
    qint64 FRepeats = 0;
};
