#pragma once

#include "monitor/link/monitorlink.h"
#include "monitor/link/virtualtarget.h"

#include <memory>

// The monitor link to a virtual target inside the program (port "sim").
// Reads sleep until the target's next byte has crossed the line, or until
// the read time-out; writes take the byte's line time before the target
// has it. RTS powers the target; closing the port takes the power away.
// The target moves on only as far as the host has read, so the time the
// host spends between a read and its next write (showing a frame, testing
// breaks) is its own and never makes a write miss the target's gap.
class VirtualTargetLink final : public MonitorLink {
public:
    explicit VirtualTargetLink(std::shared_ptr<VirtualTarget> target);
    ~VirtualTargetLink() override;

    void Configure(std::int32_t baudRate) override;
    void ClosePort() override;
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override;
    ByteTiming LastByteTiming() const override { return {m_lastByteAt, m_lastByteAt, true}; }
    std::optional<ByteTiming> PeekByteWithin(std::chrono::microseconds wait) override;
    int BytesWaiting() override;
    void DiscardWaitingInput() override;
    void WriteLinkByte(std::uint8_t byte) override;
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override;
    std::chrono::microseconds ByteTime() const override;
    void SetRts(bool high) override;
    void SetDtr(bool) override {}

    VirtualTarget& Target() { return *m_target; }

private:
    // The moment a byte written now leaves the host (see WriteLinkByte).
    VirtualTarget::TimePoint SendingTime() const;
    // The next byte from the target, moving it on as far as the byte.
    std::optional<std::uint8_t> TakeByteWithin(std::chrono::microseconds wait);

    // A byte looked at and not yet read, with the moment it came.
    struct HeldByte {
        std::uint8_t byte;
        VirtualTarget::TimePoint at;
    };

    std::shared_ptr<VirtualTarget> m_target;
    bool m_open = true;
    VirtualTarget::TimePoint m_lineFreeAt{};
    VirtualTarget::TimePoint m_lastReadAt = VirtualTarget::Clock::now(); // the target has been moved on to here
    VirtualTarget::TimePoint m_lastByteAt{};                             // the last byte read came then
    std::optional<HeldByte> m_held;
};

// The one virtual target of the program: it keeps its EEPROM for the life
// of the program, as a chip on the bench does between connections.
std::shared_ptr<VirtualTarget> SharedVirtualTarget();
