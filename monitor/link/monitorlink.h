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

class MonitorLink {
public:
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

    // Bytes received and not yet read: those the link holds and those the
    // system holds behind it.
    virtual int BytesWaiting() = 0;

    // Drops every byte received and not yet read, the link's and the system's.
    virtual void DiscardWaitingInput() = 0;

    // Hands one byte to the line; its outcome is not examined.
    virtual void WriteLinkByte(std::uint8_t byte) = 0;

    // Hands one byte to the line only while the quiet after the last byte
    // read is fresh: nothing further waits, and no more than `window` has
    // passed since that byte arrived, as far as the link can tell (a host
    // that was not running for a while cannot know and does not send).
    // Yields whether the byte went out.
    virtual bool WriteLinkByteWithin(std::uint8_t byte, std::chrono::microseconds window) = 0;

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
    int BytesWaiting() override { return 0; }
    void DiscardWaitingInput() override {}
    void WriteLinkByte(std::uint8_t) override {}
    bool WriteLinkByteWithin(std::uint8_t, std::chrono::microseconds) override { return false; }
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
