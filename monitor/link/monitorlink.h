#pragma once

// The byte link between the monitor and the monitor routine in its target.
//
// One seam, two sides: the serial port and the built-in virtual target.
// Nothing above this interface knows which one it talks to.

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

// How long a read waits for one byte before it reports that none came.
inline constexpr std::chrono::milliseconds kLinkReadTimeout{20};

// The input queue the link is set up with: more than this waiting is stale.
inline constexpr int kInputQueueBytes = 256;

class MonitorLink {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~MonitorLink() = default;

    // Applies the line settings: the baud rate, 8 data bits, no parity,
    // one stop bit, DTR and RTS under program control (both low), the
    // 20 ms read time-out, the input queue; then empties both directions.
    virtual void Configure(std::int32_t baudRate) = 0;

    // RTS carries the target's 5 V supply.
    void SetTargetPower(bool on) { SetRts(on); }

    // The orderly close: the supply goes first, then DTR, then the port.
    void CloseLink()
    {
        SetRts(false);
        SetDtr(false);
        ClosePort();
    }

    // Releases the port as it stands, lines untouched.
    virtual void ClosePort() = 0;

    // One byte, or nothing when none arrived within kLinkReadTimeout.
    std::optional<std::uint8_t> ReadLinkByte() { return ReadLinkByteWithin(kLinkReadTimeout); }

    // One byte, or nothing when none arrived within `wait`.
    virtual std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) = 0;

    // An answer to a byte sent: it counts only when the link saw it arrive
    // within `wait`. One that was there only when the host came to look
    // after the wait had ended (it was not running then) may have come late,
    // and is left waiting.
    virtual std::optional<std::uint8_t> ReadAnswerWithin(std::chrono::microseconds wait)
    {
        return ReadLinkByteWithin(wait);
    }

    // What the link knows of when a byte came: a line brings bytes one by
    // one, a USB adapter in packets up to 16 ms late, a pseudo-terminal in
    // one piece, and the host is not always looking.
    struct ByteTiming {
        // It came after this moment: the link had looked and found nothing
        // then. For a byte the link was waiting for, the moment the wait
        // ended: then it came at this moment.
        Clock::time_point cameAfter{};
        // The link had it: the moment a wait for it ended, or the moment the
        // link looked and found it already there. Bytes handed over together
        // are seen together.
        Clock::time_point seenAt{};
        // It ended a wait for input: the link knows when it came.
        bool waitedFor = false;
    };
    // Of the byte the last read yielded.
    virtual ByteTiming LastByteTiming() const = 0;

    // Bytes received and not yet read: those the link holds and those the
    // system holds behind it.
    virtual int BytesWaiting() = 0;

    // Drops every byte received and not yet read, the link's and the system's.
    virtual void DiscardWaitingInput() = 0;

    // Hands one byte to the line; its outcome is not examined.
    virtual void WriteLinkByte(std::uint8_t byte) = 0;

    // Hands one byte to the line unless a byte from the target waits (the
    // next frame has begun) or the link's clock has passed `deadline`; with
    // no deadline only the first holds it back. The look at the input and
    // at the clock are the last things done before the byte goes. Yields
    // when the byte went out, on the link's clock, or nothing when it did not.
    virtual std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                                 std::optional<Clock::time_point> deadline) = 0;

    // How long one byte (start bit, 8 data bits, stop bit) takes on the line.
    virtual std::chrono::microseconds ByteTime() const = 0;

    virtual void SetRts(bool high) = 0;
    virtual void SetDtr(bool high) = 0;
};

// The link while no port is held (never opened, closed, or the open failed):
// line changes and writes go nowhere, and every read waits its full time-out
// and yields nothing, so an exchange on no port still runs at the pace of
// its read time-out instead of spinning.
class NoPortLink final : public MonitorLink {
public:
    void Configure(std::int32_t) override {}
    void ClosePort() override {}
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override;
    ByteTiming LastByteTiming() const override { return {}; }
    int BytesWaiting() override { return 0; }
    void DiscardWaitingInput() override {}
    void WriteLinkByte(std::uint8_t) override {}
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t, std::optional<Clock::time_point>) override
    {
        return std::nullopt;
    }
    std::chrono::microseconds ByteTime() const override;
    void SetRts(bool) override {}
    void SetDtr(bool) override {}
};

// Ten bit times at `baudRate` (a rate that is not positive counts as 9600).
std::chrono::microseconds ByteTimeAt(std::int32_t baudRate);

// Obtains the port a name from the port box stands for: "sim" is the
// program's own virtual target, anything else a serial device. Yields null
// when the port cannot be had (absent, or held by another program).
std::unique_ptr<MonitorLink> OpenMonitorLink(const QString& portName);
