#include "programmer/chipops/cyclewaits.h"

#include <algorithm>

CycleWaits CycleWaitsFor(int position)
{
    if (position >= 0 && position < static_cast<int>(kCycleWaits.size()))
        return kCycleWaits[static_cast<std::size_t>(position)];
    CycleWaits longest{"", 0, 0, 0};
    for (const CycleWaits& row : kCycleWaits) {
        longest.eraseProgramMs = std::max(longest.eraseProgramMs, row.eraseProgramMs);
        longest.programOnlyMs = std::max(longest.programOnlyMs, row.programOnlyMs);
        longest.eraseMs = std::max(longest.eraseMs, row.eraseMs);
    }
    return longest;
}
