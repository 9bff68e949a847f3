#pragma once

// A monitor link that plays a script: the bytes the target sends, in
// order, with a gap (a read that times out) where the script says so, and a
// log of everything the monitor did to the link.

#include "monitor/link/monitorlink.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

class ScriptedLink : public MonitorLink {
public:
    // Bytes the target will send; nothing after them (every further read
    // times out).
    void Queue(std::initializer_list<int> bytes)
    {
        for (int byte : bytes)
            incoming.emplace_back(static_cast<std::uint8_t>(byte));
    }
    // One read that times out.
    void QueueSilence() { incoming.emplace_back(std::nullopt); }

    void Configure(std::int32_t baudRate) override { log.push_back("configure " + std::to_string(baudRate)); }
    void ClosePort() override { log.push_back("close"); }
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds) override
    {
        ++reads;
        if (incoming.empty())
            return std::nullopt;
        const auto byte = incoming.front();
        incoming.pop_front();
        m_inGap = !byte;
        return byte;
    }
    // The bytes up to the next gap have come; the rest are still to come,
    // and none has come right after a read that timed out.
    int BytesWaiting() override
    {
        if (m_inGap)
            return 0;
        int waiting = 0;
        while (waiting < static_cast<int>(incoming.size()) && incoming[static_cast<std::size_t>(waiting)])
            ++waiting;
        return waiting;
    }
    void DiscardWaitingInput() override
    {
        discarded += BytesWaiting();
        incoming.erase(incoming.begin(), incoming.begin() + BytesWaiting());
    }
    void WriteLinkByte(std::uint8_t byte) override
    {
        written.push_back(byte);
        // The target answers at once, ahead of whatever it sends next.
        if (answerWrites)
            incoming.emplace_front(byte);
    }
    // A host that comes too late for the gap after a frame sends nothing.
    bool WriteLinkByteWithin(std::uint8_t byte, std::chrono::microseconds) override
    {
        if (tooLateForTheGap)
            return false;
        WriteLinkByte(byte);
        return true;
    }
    std::chrono::microseconds ByteTime() const override { return std::chrono::microseconds(1042); }
    void SetRts(bool high) override { log.push_back(high ? "RTS on" : "RTS off"); }
    void SetDtr(bool high) override { log.push_back(high ? "DTR on" : "DTR off"); }

    bool answerWrites = true;
    bool tooLateForTheGap = false;
    int discarded = 0;
    std::deque<std::optional<std::uint8_t>> incoming;
    std::vector<std::uint8_t> written;
    std::vector<std::string> log;
    int reads = 0;

private:
    bool m_inGap = false;
};
