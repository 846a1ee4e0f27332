/*
 * Ranks exit statuses by their place in a best-to-worst table; ranks are doubled so that an
 * unlisted status falls at an odd rank between 1 and 130.
 */
#include "RunStatus.h"

#include <algorithm>
#include <array>

namespace {

// Higher is worse.
int Severity(int status)
{
    static constexpr std::array<int, 11> fromBest = {0, 3, 4, 6, 7, 9, 5, 2, 8, 1, 130};
    const auto found = std::find(fromBest.begin(), fromBest.end(), status);
    if (found == fromBest.end())
        return 2 * int(fromBest.size() - 2) + 1; // between 1 and 130
    return 2 * int(found - fromBest.begin());
}

} // namespace

int WorseStatus(int a, int b)
{
    return Severity(b) > Severity(a) ? b : a;
}
