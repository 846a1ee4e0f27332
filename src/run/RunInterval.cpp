#include "RunnerUnit.h"

#include <QtGlobal>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Read once from the environment; a test may replace it. A value that is not a positive
// number keeps the product's pacing.
double ScaleFromEnvironment()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("GARNER_RUN_INTERVAL_SCALE").toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

std::atomic<double> &Scale()
{
    static std::atomic<double> scale{ScaleFromEnvironment()};
    return scale;
}

} // namespace

int RunInterval(int milliseconds)
{
    const double scaled = std::round(double(milliseconds) * Scale().load());
    return int(qBound(0.0, scaled, double(std::numeric_limits<int>::max())));
}

void SetRunIntervalScale(double scale)
{
    Scale().store(scale > 0 ? scale : 1.0);
}

double RunIntervalScale()
{
    return Scale().load();
}
