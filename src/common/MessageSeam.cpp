#include "MessageSeam.h"

#include <QAtomicPointer>
#include <cstdio>

namespace {

class TStandardErrorSeam final : public TMessageSeam
{
public:
    TMsgAnswer Show(TMsgKind kind, const QString &caption, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        switch (kind) {
        case TMsgKind::YesNo: return TMsgAnswer::No;
        case TMsgKind::YesNoCancel: return TMsgAnswer::Cancel;
        default: return TMsgAnswer::Ok;
        }
    }
};

TStandardErrorSeam standardErrorSeam;
QAtomicPointer<TMessageSeam> installedSeam;

} // namespace

void InstallMessageSeam(TMessageSeam *seam)
{
    installedSeam.storeRelease(seam);
}

TMessageSeam *CurrentMessageSeam()
{
    TMessageSeam *seam = installedSeam.loadAcquire();
    return seam ? seam : &standardErrorSeam;
}

TMsgAnswer ShowMessageThroughSeam(TMsgKind kind, const QString &caption, const QString &text)
{
    return CurrentMessageSeam()->Show(kind, caption, text);
}
