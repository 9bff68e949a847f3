#pragma once

#include "monitor/link/monitorlink.h"

#include <QSerialPort>
#include <chrono>
#include <deque>

// The monitor link on a serial device.
//
// The link takes bytes from the system as soon as it looks and finds them
// there, and keeps each with what it knows of when it came (ByteTiming): a
// byte it was waiting for came when the wait ended; one it found already
// there came at some moment since it last looked and found nothing. The
// port object's own reading (it reads while the window processes its
// events) is taken over the same way. That is all a host can know of when
// a byte came, and it is what the exchange judges its requests' timing by.
class SerialMonitorLink final : public MonitorLink {
public:
    SerialMonitorLink();

    // Obtains the device exclusively; false when it is absent or held.
    bool Open(const QString& device);
    // Why the last Open failed, in the serial-port library's words.
    QSerialPort::SerialPortError OpenError() const { return m_port.error(); }
    // The open port's system handle (a file descriptor on Linux); -1 while closed.
    qintptr Handle() const { return m_port.handle(); }

    void Configure(std::int32_t baudRate) override;
    void ClosePort() override;
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override;
    std::optional<std::uint8_t> ReadAnswerWithin(std::chrono::microseconds wait) override;
    std::optional<ByteTiming> PeekByteWithin(std::chrono::microseconds wait) override;
    ByteTiming LastByteTiming() const override { return m_lastTiming; }
    int BytesWaiting() override;
    void DiscardWaitingInput() override;
    void WriteLinkByte(std::uint8_t byte) override;
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override;
    std::chrono::microseconds ByteTime() const override;
    void SetRts(bool high) override;
    void SetDtr(bool high) override;

private:
    struct SeenByte {
        std::uint8_t byte;
        ByteTiming timing;
    };
    enum class Input { Ready, None, Failed };

    std::optional<std::uint8_t> Read(std::chrono::microseconds wait, bool onlyIfCameInTime);
    bool AwaitFirstByte(Clock::time_point deadline);
    Input WaitForInput(Clock::time_point deadline);
    // `waitEnded`: the link was waiting for input until now.
    void TakeInWhatWaits(bool waitEnded = false);
    void TakeInPortBuffer();
    int SystemBytesWaiting() const;

    QSerialPort m_port;
    std::deque<SeenByte> m_input;
    ByteTiming m_lastTiming;
    Clock::time_point m_lookedAndFoundNothingAt{};
    Clock::time_point m_waitEndedAt{}; // the last wait for input ended (the input came) then
};
