#pragma once

#include "monitor/link/monitorlink.h"

#include <QSerialPort>
#include <chrono>

// The monitor link on a serial device.
//
// Reads take the bytes the port object already holds first, then the
// system's; the link notes the last moment it saw no input at all, since a
// byte read after that moment arrived after it, and the line brings them no
// faster than its rate. That is all a host can know of when a byte came,
// and it is what the timed write and the answer read go by.
class SerialMonitorLink final : public MonitorLink {
public:
    SerialMonitorLink() = default;

    // Obtains the device exclusively; false when it is absent or held.
    bool Open(const QString& device);

    void Configure(std::int32_t baudRate) override;
    void ClosePort() override;
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override;
    std::optional<std::uint8_t> ReadAnswerWithin(std::chrono::microseconds wait) override;
    int BytesWaiting() override;
    void DiscardWaitingInput() override;
    void WriteLinkByte(std::uint8_t byte) override;
    bool WriteLinkByteWithin(std::uint8_t byte, std::chrono::microseconds window) override;
    std::chrono::microseconds ByteTime() const override;
    void SetRts(bool high) override;
    void SetDtr(bool high) override;

private:
    using Clock = std::chrono::steady_clock;
    enum class Input { Ready, None, Failed };

    std::optional<std::uint8_t> Read(std::chrono::microseconds wait, bool onlyIfSeenInTime);
    Input WaitForInput(Clock::time_point deadline);
    int SystemBytesWaiting() const;
    void NoteByteRead();

    QSerialPort m_port;
    Clock::time_point m_inputSeenEmptyAt{};
    int m_bytesSinceSeenEmpty = 0;
    Clock::time_point m_lastByteNotBefore{};
};
