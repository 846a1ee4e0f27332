#pragma once

#include <QString>

// Every message box of Garner goes through this seam, so that tests and command-line
// programs can answer a question without a person at the screen. The window libraries
// install a seam that shows a real dialog; tests install one that answers from a script.
enum class TMsgKind { Info, Warning, Error, YesNo, YesNoCancel };
enum class TMsgAnswer { Ok, Yes, No, Cancel };

class TMessageSeam
{
public:
    virtual ~TMessageSeam() = default;
    virtual TMsgAnswer Show(TMsgKind kind, const QString &caption, const QString &text) = 0;
};

// The process-wide seam, installed and used on the main thread only (MainThread.h); without one installed, messages go to standard error and every
// question is answered "No" (or "Cancel"), the answer that changes nothing.
void InstallMessageSeam(TMessageSeam *seam);
TMessageSeam *CurrentMessageSeam();

TMsgAnswer ShowMessageThroughSeam(TMsgKind kind, const QString &caption, const QString &text);
