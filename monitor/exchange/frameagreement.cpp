#include "monitor/exchange/frameagreement.h"

#include <algorithm>

void FrameAgreement::BeginTrial()
{
    *this = FrameAgreement{};
}

FrameAgreement::Quiets FrameAgreement::QuietsOf(const ReceivedFrame& frame, std::chrono::microseconds byteTime) const
{
    Quiets quiets;
    const auto& header = frame.timing[0];
    if (m_trusted || m_trialFrames > 0) {
        if (header) {
            const auto spacing = Spacing(frame.before, *header);
            quiets.beforeHeader = QuietBetween(spacing, byteTime);
            quiets.certainBeforeHeader = CertainlyQuietBetween(spacing, byteTime);
        }
    } else {
        // The first frame of a trial: the search saw the line quiet before
        // it, and the header ended a wait for it.
        quiets.beforeHeader = header && header->waitedFor;
    }
    for (int position = 0; position < frame.header.count; ++position) {
        const auto& before = frame.timing[static_cast<std::size_t>(position)];
        const auto& byte = frame.timing[static_cast<std::size_t>(position + 1)];
        if (!before || !byte)
            continue;
        const auto spacing = Spacing(*before, *byte);
        quiets.certainInside = quiets.certainInside || CertainlyQuietBetween(spacing, byteTime);
        if (!quiets.inside && QuietBetween(spacing, byteTime))
            quiets.inside = position;
    }
    return quiets;
}

FrameAgreement::Verdict FrameAgreement::Judge(const ReceivedFrame& frame, bool requestBefore,
                                              std::chrono::microseconds byteTime)
{
    const Quiets quiets = QuietsOf(frame, byteTime);
    const Verdict verdict = !frame.whole || quiets.certainInside ? Verdict::Contradicts
                            : m_trusted                          ? JudgeInStep(frame, quiets, requestBefore)
                                                                 : JudgeTrial(frame, quiets);
    if (verdict == Verdict::Contradicts)
        *this = FrameAgreement{};
    return verdict;
}

FrameAgreement::Verdict FrameAgreement::JudgeTrial(const ReceivedFrame& frame, const Quiets& quiets)
{
    if (m_trialFrames > 0 && frame.headerByte != m_header)
        return Verdict::Contradicts;
    m_header = frame.headerByte;
    ++m_trialFrames;
    m_forHeaders += quiets.beforeHeader ? 1 : 0;
    m_certainForHeaders += quiets.certainBeforeHeader ? 1 : 0;
    if (quiets.inside)
        ++m_inside[static_cast<std::size_t>(*quiets.inside)];
    const int inside = *std::max_element(m_inside.begin(), m_inside.end());
    // A quiet no adapter can make, before a header, places the frames: a
    // wrong place would have had it inside a frame. Without one, the
    // quiets before headers must outweigh those at any place inside.
    const bool placed = m_certainForHeaders > 0;
    if (!placed && inside >= 2 && inside > m_forHeaders)
        return Verdict::Contradicts;
    const bool weighed = m_trialFrames >= kFramesToTrust && m_forHeaders >= 2 && m_forHeaders > inside;
    if ((placed && m_trialFrames >= kFramesPlaced) || weighed) {
        m_trusted = true;
        m_recent.clear();
        return Verdict::Confirmed;
    }
    return m_trialFrames >= kLongestTrial ? Verdict::Contradicts : Verdict::Undecided;
}

FrameAgreement::Verdict FrameAgreement::JudgeInStep(const ReceivedFrame& frame, const Quiets& quiets,
                                                    bool requestBefore)
{
    if (!requestBefore && frame.headerByte != m_header)
        return Verdict::Contradicts;
    // Over the last few frames, quiets at one place inside them that
    // outnumber those before their headers: the gap between frames lies
    // there.
    m_recent.push_back(quiets);
    if (m_recent.size() > kRecentFrames)
        m_recent.pop_front();
    std::array<int, kLargestWindow> inside{};
    int forHeaders = 0;
    for (const Quiets& recent : m_recent) {
        forHeaders += recent.beforeHeader ? 1 : 0;
        if (recent.inside)
            ++inside[static_cast<std::size_t>(*recent.inside)];
    }
    const int mostInside = *std::max_element(inside.begin(), inside.end());
    if (mostInside >= 3 && mostInside > forHeaders)
        return Verdict::Contradicts;
    if (StrayQuietsAfterCleanFrames())
        return Verdict::Contradicts;
    m_header = frame.headerByte;
    return requestBefore ? Verdict::Agrees : Verdict::Confirmed;
}

// A link that has shown quiets only before headers, and then the same place
// inside two frames in a row with none before their headers: the frames
// now start elsewhere (a byte lost or repeated on the way), and the gap
// lies there.
bool FrameAgreement::StrayQuietsAfterCleanFrames() const
{
    constexpr std::size_t kCleanBefore = 2;
    if (m_recent.size() < kCleanBefore + 2)
        return false;
    const auto last = m_recent.end() - 2;
    const bool stray = !last[0].beforeHeader && !last[1].beforeHeader && last[0].inside
                       && last[0].inside == last[1].inside;
    const bool clean = std::all_of(m_recent.begin(), last,
                                   [](const Quiets& quiets) { return quiets.beforeHeader && !quiets.inside; });
    return stray && clean;
}
