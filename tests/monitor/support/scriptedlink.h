#pragma once

// A monitor link that plays a script: the bytes the target sends, in
// order, with a gap (a read that times out) where the script says so, and a
// log of everything the monitor did to the link.
//
// The link keeps a clock of its own, so that the moments it says it had
// each byte follow the script: a byte comes one byte time after the one
// before unless the script says otherwise, a read that times out takes its
// wait, and a byte the host reads after its moment was seen when the host
// came to look.

#include "monitor/link/monitorlink.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ScriptedLink : public MonitorLink {
public:
    struct Incoming {
        std::optional<std::uint8_t> byte; // nothing: a read that times out
        Clock::time_point seenAt;
    };

    // Bytes the target will send, each one byte time after the one before;
    // nothing after them (every further read times out).
    // Bytes queued come after the link's present moment.
    void Queue(const std::vector<int>& bytes) { QueueAfter(ByteTime(), bytes); }
    // The same, the first of them `quiet` after the byte before.
    void QueueAfter(Clock::duration quiet, const std::vector<int>& bytes)
    {
        m_scriptClock = std::max(m_scriptClock, now);
        Clock::duration step = quiet;
        for (int byte : bytes) {
            m_scriptClock += step;
            incoming.push_back({static_cast<std::uint8_t>(byte), m_scriptClock});
            step = ByteTime();
        }
    }
    // Bytes handed over in one piece, `quiet` after the byte before.
    void QueueInOnePiece(Clock::duration quiet, const std::vector<int>& bytes)
    {
        m_scriptClock = std::max(m_scriptClock, now) + quiet;
        for (int byte : bytes)
            incoming.push_back({static_cast<std::uint8_t>(byte), m_scriptClock});
    }
    // Bytes the target sent before now, waiting to be read (a frame sent
    // while nobody listened).
    void QueueStale(const std::vector<int>& bytes)
    {
        for (int byte : bytes)
            incoming.push_back({static_cast<std::uint8_t>(byte), now});
        m_scriptClock = std::max(m_scriptClock, now);
    }
    // One read that times out.
    void QueueSilence()
    {
        m_scriptClock = std::max(m_scriptClock, now) + kLinkReadTimeout;
        incoming.push_back({std::nullopt, m_scriptClock});
    }

    void Configure(std::int32_t baudRate) override { log.push_back("configure " + std::to_string(baudRate)); }
    void ClosePort() override { log.push_back("close"); }
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override
    {
        ++reads;
        if (incoming.empty()) {
            now += wait;
            m_lastLookedAt = now;
            return std::nullopt;
        }
        const Incoming next = incoming.front();
        if (next.byte && next.seenAt > now + wait) { // it comes after this wait
            now += wait;
            m_lastLookedAt = now;
            return std::nullopt;
        }
        incoming.pop_front();
        if (!next.byte) { // the scripted quiet lasts until its moment
            now = std::max(now + wait, next.seenAt);
            m_lastLookedAt = now;
            return std::nullopt;
        }
        // One the host reads late was there when it came to look, unless it
        // came with the byte a wait ended on (in one piece): then the host
        // knows when it came.
        const bool waitedFor = next.seenAt > now || (m_lastWaitEnded && next.seenAt == *m_lastWaitEnded);
        if (next.seenAt > now)
            m_lastWaitEnded = next.seenAt;
        m_lastTiming = {waitedFor ? next.seenAt : m_lastLookedAt, std::max(now, next.seenAt), waitedFor};
        now = m_lastTiming.seenAt;
        return next.byte;
    }
    ByteTiming LastByteTiming() const override { return m_lastTiming; }
    Clock::time_point Now() const override { return now; }
    // The next byte's timing as a read would give it, the byte left in place.
    std::optional<ByteTiming> PeekByteWithin(std::chrono::microseconds wait) override
    {
        while (!incoming.empty() && !incoming.front().byte && incoming.front().seenAt <= now + wait)
            incoming.pop_front(); // a scripted quiet over within the wait
        if (incoming.empty() || !incoming.front().byte || incoming.front().seenAt > now + wait) {
            now += wait;
            m_lastLookedAt = now;
            return std::nullopt;
        }
        const Incoming next = incoming.front();
        const bool waitedFor = next.seenAt > now || (m_lastWaitEnded && next.seenAt == *m_lastWaitEnded);
        if (next.seenAt > now)
            m_lastWaitEnded = next.seenAt;
        const ByteTiming timing{waitedFor ? next.seenAt : m_lastLookedAt, std::max(now, next.seenAt), waitedFor};
        now = timing.seenAt;
        return timing;
    }
    // The bytes whose moment has come, up to the next scripted quiet.
    int BytesWaiting() override
    {
        int waiting = 0;
        for (const Incoming& next : incoming) {
            if (!next.byte || next.seenAt > now)
                break;
            ++waiting;
        }
        return waiting;
    }
    void DiscardWaitingInput() override
    {
        discarded += BytesWaiting();
        incoming.erase(incoming.begin(), incoming.begin() + BytesWaiting());
    }
    void WriteLinkByte(std::uint8_t byte) override
    {
        if (onWrite)
            onWrite();
        written.push_back(byte);
        // The target answers at once, ahead of whatever it sends next.
        if (answerWrites && (answeredBytes < 0 || static_cast<int>(written.size()) <= answeredBytes))
            incoming.push_front({byte, now + 2 * ByteTime() + answerLatency});
    }
    // A host that comes too late for the gap after a frame, or finds the
    // next frame coming, sends nothing.
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override
    {
        now += busyBeforeWrite + std::exchange(busyBeforeNextWrite, {});
        deadlines.push_back(deadline);
        if (tooLateForTheGap || BytesWaiting() > 0 || (deadline && now > *deadline))
            return std::nullopt;
        WriteLinkByte(byte);
        return now;
    }
    std::chrono::microseconds ByteTime() const override { return std::chrono::microseconds(1042); }
    void SetRts(bool high) override { log.push_back(high ? "RTS on" : "RTS off"); }
    void SetDtr(bool high) override { log.push_back(high ? "DTR on" : "DTR off"); }

    bool answerWrites = true;
    int answeredBytes = -1; // only the first this many bytes written are answered (-1: all)
    Clock::duration answerLatency{}; // an answer comes this much after the line brings it
    std::function<void()> onWrite; // runs as each byte is written, before it is
    bool tooLateForTheGap = false;
    // How long the host is held up before each byte it writes, and before
    // the next one only.
    Clock::duration busyBeforeWrite{};
    Clock::duration busyBeforeNextWrite{};
    int discarded = 0;
    std::deque<Incoming> incoming;
    std::vector<std::uint8_t> written;
    std::vector<std::optional<Clock::time_point>> deadlines; // of every timed write, in order
    std::vector<std::string> log;
    int reads = 0;
    Clock::time_point now = Clock::time_point{} + std::chrono::seconds(1);

private:
    Clock::time_point m_scriptClock = now;
    ByteTiming m_lastTiming;
    Clock::time_point m_lastLookedAt = now;
    std::optional<Clock::time_point> m_lastWaitEnded; // the moment the last wait for a byte ended
};
