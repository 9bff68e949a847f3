#include "monitor/exchange/listeninggap.h"

#include <algorithm>
#include <vector>

namespace {
using Duration = ListeningGap::Clock::duration;

void Learn(std::deque<Duration>& learned, Duration value)
{
    learned.push_back(value);
    if (learned.size() > ListeningGap::kQuietsLearned)
        learned.pop_front();
}

// The value a quarter (or a half) of the way up the learned ones.
Duration Quantile(const std::deque<Duration>& learned, std::size_t divisor)
{
    std::vector<Duration> sorted(learned.begin(), learned.end());
    const auto place = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / divisor);
    std::nth_element(sorted.begin(), place, sorted.end());
    return *place;
}
} // namespace

void ListeningGap::FrameRead(const ReceivedFrame& frame)
{
    if (m_lastEndCame && frame.headerCrossed) {
        // Not positive: the frame was already there when the one before it
        // ended (several came at once), which tells nothing of the gap.
        const auto quiet = *frame.headerCrossed - *m_lastEndCame;
        if (quiet > Clock::duration::zero())
            Learn(m_quiets, quiet);
    }
    m_lastEnd = frame.whole ? std::optional(frame.endCameAfter) : std::nullopt;
    m_lastEndCame = frame.whole ? frame.endCame : std::nullopt;
}

void ListeningGap::AnswerLate(Clock::duration latency)
{
    Learn(m_latencies, latency);
}

void ListeningGap::RequestHeldBack()
{
    if (!m_latencies.empty())
        m_latencies.pop_front();
}

std::optional<ListeningGap::Clock::duration> ListeningGap::Quiet() const
{
    if (m_quiets.empty())
        return std::nullopt;
    return Quantile(m_quiets, 4);
}

ListeningGap::Clock::duration ListeningGap::Latency() const
{
    return m_latencies.empty() ? Clock::duration::zero() : Quantile(m_latencies, 2);
}

ListeningGap::Clock::duration ListeningGap::LatestAnswer() const
{
    return m_latencies.empty() ? Clock::duration::zero() : *std::max_element(m_latencies.begin(), m_latencies.end());
}

std::optional<ListeningGap::Clock::time_point> ListeningGap::RequestDeadline(std::chrono::microseconds byteTime) const
{
    const auto quiet = Quiet();
    if (!m_lastEnd || !quiet)
        return std::nullopt;
    // Answers that came later than the whole quiet say more of a busy
    // moment than of the adapter: a deadline from them would hold back
    // every later request, and no answer would come to learn better from.
    // They are not counted then.
    auto slack = *quiet - 2 * byteTime - Latency();
    if (slack <= Clock::duration::zero())
        slack = *quiet - 2 * byteTime;
    if (slack <= Clock::duration::zero())
        return std::nullopt;
    return *m_lastEnd + slack;
}
