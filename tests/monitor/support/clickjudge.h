#pragma once

// What a virtual target carried out of a row of clicks, each made once the
// one before it had settled: the commands it carried out after a click and
// before the next are that click's, so each click is matched with the
// commands of its own stretch of the target's log. A command in a click's
// stretch that is not that click's is one nobody sent.

#include "monitor/link/virtualtarget.h"

#include <deque>
#include <vector>

struct JudgedClick {
    std::vector<std::uint8_t> command;  // as the target should carry it out
    VirtualTarget::TimePoint madeAt{};  // on the target's clock
};

struct ClickVerdict {
    std::vector<int> timesCarriedOut; // for each click
    int carriedOutUnsent = 0;         // commands carried out that no click sent
};

inline ClickVerdict JudgeClicks(const std::vector<JudgedClick>& clicks, const std::deque<ExecutedCommand>& executed)
{
    ClickVerdict verdict;
    verdict.timesCarriedOut.assign(clicks.size(), 0);
    for (const ExecutedCommand& command : executed) {
        std::size_t click = clicks.size();
        while (click > 0 && clicks[click - 1].madeAt > command.arrival)
            --click;
        if (click == 0)
            continue; // before the first click
        if (clicks[click - 1].command == command.bytes)
            ++verdict.timesCarriedOut[click - 1];
        else
            ++verdict.carriedOutUnsent;
    }
    return verdict;
}
