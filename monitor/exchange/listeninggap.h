#pragma once

// How long the target listens for a command after a frame, learned from
// what the host has seen, and the latest moment a request may go.
//
// The host sees the target's quiet after a frame as the time from the end
// of the frame (the moment its last byte came, ReceivedFrame::endCame) to
// the moment the next header had crossed the line
// (ReceivedFrame::headerCrossed), where it was waiting for both and so
// knows them. That is the listening gap and one byte
// time, whatever the adapter's pace: bytes one by one, a frame in one piece,
// or packets up to 16 ms late (then give or take the difference of two
// latencies). A quiet that held a request is not learned from, nor one the
// host saw no end of.
//
// What the host sees of each moment is late by however long the system took
// to hand the bytes over, which varies from frame to frame: a quiet seen
// after a frame handed over late looks shorter than it was, one before a
// header handed over late longer. The lower quartile of the last few
// counts: short by about as much as a frame's end is usually seen late, so
// that such lateness does not carry a request past the gap, and not held
// down for long by one frame handed over very late.
//
// A USB adapter hands every frame over late by its latency (up to 16 ms),
// which the quiet cannot show: frame and header are late alike. The answers
// to requests show it, as the time they take beyond what the line needs;
// the host counts the typical such latency against the gap as well.

#include "monitor/exchange/monitorprotocol.h"

#include <chrono>
#include <deque>
#include <optional>

class ListeningGap {
public:
    using Clock = MonitorLink::Clock;
    static constexpr std::size_t kQuietsLearned = 16;

    // A frame read where frames start on the line.
    void FrameRead(const ReceivedFrame& frame);
    // A request's command byte went out after the frame last read.
    void RequestSent() { LostPlace(); }
    // Its answer came this much later than the line allows.
    void AnswerLate(Clock::duration latency);
    // A request was held back: the host came too late for the deadline.
    // The oldest latency learned is forgotten. Latencies are learned only
    // from answers, and none comes while nothing is sent: without this, a
    // few answers made late by a busy moment would keep the deadline too
    // early for a host that is still busy, and no request would go again.
    void RequestHeldBack();
    // The host no longer knows where frames start.
    void LostPlace()
    {
        m_lastEnd.reset();
        m_lastEndCame.reset();
    }

    // The quiet after a frame as learned (the lower quartile of the last
    // few), if any was seen.
    std::optional<Clock::duration> Quiet() const;

    // How late answers come, as learned (the median of the last few);
    // zero before any came.
    Clock::duration Latency() const;
    // The latest of the last few answers; zero before any came.
    Clock::duration LatestAnswer() const;

    // The latest moment the command byte of a request may go after the
    // frame last read: its end (the earliest it may have been), plus the
    // quiet, less two byte times (the command byte's own time on the line,
    // and the header's share of the quiet), less the latency. Nothing when
    // the host cannot tell: no quiet learned yet, or no end of that frame
    // seen. A latency that leaves nothing of the quiet is not counted.
    std::optional<Clock::time_point> RequestDeadline(std::chrono::microseconds byteTime) const;

private:
    std::optional<Clock::time_point> m_lastEnd;     // the earliest the frame last read ended
    std::optional<Clock::time_point> m_lastEndCame; // when it ended, where the host knows
    std::deque<Clock::duration> m_quiets;
    std::deque<Clock::duration> m_latencies;
};
