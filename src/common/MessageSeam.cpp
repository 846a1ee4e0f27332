/*
 * Routes each message to one process-wide seam: the one last installed, or a fallback that prints
 * to standard error and answers every question negatively.
 */
#include "MessageSeam.h"

#include "MainThread.h"

#include <QAtomicPointer>
#include <cstdio>

namespace {

class TStandardErrorSeam final : public TMessageSeam
{
public:
    TMsgAnswer Show(TMsgKind kind, const QString &caption, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        // Yes/no questions get No and three-way ones Cancel; Info, Warning and Error get Ok.
        switch (kind) {
        case TMsgKind::YesNo: return TMsgAnswer::No;
        case TMsgKind::YesNoCancel: return TMsgAnswer::Cancel;
        default: return TMsgAnswer::Ok;
        }
    }
};

TStandardErrorSeam standardErrorSeam;
// Null until a seam is installed; installing null brings the fallback back.
QAtomicPointer<TMessageSeam> installedSeam;

} // namespace

void InstallMessageSeam(TMessageSeam *seam)
{
    RequireMainThread("InstallMessageSeam");
    installedSeam.storeRelease(seam);
}

TMessageSeam *CurrentMessageSeam()
{
    // The acquire load pairs with the release store in InstallMessageSeam.
    TMessageSeam *seam = installedSeam.loadAcquire();
    return seam ? seam : &standardErrorSeam;
}

TMsgAnswer ShowMessageThroughSeam(TMsgKind kind, const QString &caption, const QString &text)
{
    // A message box is a window; the seam a test installs is not made for other threads either.
    RequireMainThread("ShowMessageThroughSeam");
    return CurrentMessageSeam()->Show(kind, caption, text);
}
