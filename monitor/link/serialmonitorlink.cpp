#include "monitor/link/serialmonitorlink.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr qint64 kInputQueueBytes = 256;

timespec TimespecOf(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}
} // namespace

bool SerialMonitorLink::Open(const QString& device)
{
    m_port.setPortName(device);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    // Opening a device on Linux raises DTR and RTS by itself; the monitor
    // never raises DTR and RTS is the target's supply, so both go low at once.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    return true;
}

void SerialMonitorLink::Configure(std::int32_t baudRate)
{
    if (!m_port.isOpen())
        return;
    m_port.setParity(QSerialPort::NoParity);
    m_port.setBaudRate(baudRate);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    m_port.setReadBufferSize(kInputQueueBytes);
    m_port.clear(QSerialPort::AllDirections);
}

void SerialMonitorLink::ClosePort()
{
    if (m_port.isOpen())
        m_port.close();
}

std::optional<std::uint8_t> SerialMonitorLink::ReadLinkByteWithin(std::chrono::microseconds wait)
{
    return Read(wait, false);
}

std::optional<std::uint8_t> SerialMonitorLink::ReadAnswerWithin(std::chrono::microseconds wait)
{
    return Read(wait, true);
}

std::optional<std::uint8_t> SerialMonitorLink::Read(std::chrono::microseconds wait, bool onlyIfSeenInTime)
{
    const auto deadline = Clock::now() + wait;
    if (!m_port.isOpen()) {
        std::this_thread::sleep_until(deadline);
        return std::nullopt;
    }
    char byte = 0;
    if (m_port.bytesAvailable() > 0 && m_port.getChar(&byte)) {
        NoteByteRead();
        return static_cast<std::uint8_t>(byte);
    }
    switch (WaitForInput(deadline)) {
    case Input::None:
        return std::nullopt;
    case Input::Failed:
        // A port that has gone away fails at once; waiting out the time
        // keeps the exchange at its pace instead of spinning.
        std::this_thread::sleep_until(deadline);
        return std::nullopt;
    case Input::Ready:
        break;
    }
    if (onlyIfSeenInTime && Clock::now() > deadline)
        return std::nullopt;
    if (::read(static_cast<int>(m_port.handle()), &byte, 1) != 1) {
        std::this_thread::sleep_until(deadline);
        return std::nullopt;
    }
    NoteByteRead();
    return static_cast<std::uint8_t>(byte);
}

// The bytes read since the input was last seen empty arrived after that
// moment, and no faster than the line carries them.
void SerialMonitorLink::NoteByteRead()
{
    m_lastByteNotBefore = m_inputSeenEmptyAt + m_bytesSinceSeenEmpty * ByteTime();
    ++m_bytesSinceSeenEmpty;
}

// The port object holds nothing here. A first look without waiting tells
// whether the system holds anything; when it does not, that moment is the
// last one the input was seen empty.
SerialMonitorLink::Input SerialMonitorLink::WaitForInput(Clock::time_point deadline)
{
    pollfd fd{static_cast<int>(m_port.handle()), POLLIN, 0};
    const auto before = Clock::now();
    int ready = ::poll(&fd, 1, 0);
    if (ready == 0) {
        m_inputSeenEmptyAt = before;
        m_bytesSinceSeenEmpty = 0;
        const auto rest = deadline - Clock::now();
        if (rest <= Clock::duration::zero())
            return Input::None;
        const timespec timeout = TimespecOf(rest);
        ready = ::ppoll(&fd, 1, &timeout, nullptr);
        if (ready == 0)
            return Input::None;
    }
    if (ready < 0 || (fd.revents & POLLIN) == 0)
        return Input::Failed;
    return Input::Ready;
}

int SerialMonitorLink::SystemBytesWaiting() const
{
    int count = 0;
    if (::ioctl(static_cast<int>(m_port.handle()), FIONREAD, &count) != 0)
        return 0;
    return count;
}

int SerialMonitorLink::BytesWaiting()
{
    if (!m_port.isOpen())
        return 0;
    return static_cast<int>(m_port.bytesAvailable()) + SystemBytesWaiting();
}

void SerialMonitorLink::DiscardWaitingInput()
{
    if (!m_port.isOpen())
        return;
    m_port.clear(QSerialPort::Input);
    ::tcflush(static_cast<int>(m_port.handle()), TCIFLUSH);
}

// Bytes go to the system at once: the port object's own write queue would
// add a wait of its own between the decision to send and the sending.
void SerialMonitorLink::WriteLinkByte(std::uint8_t byte)
{
    if (m_port.isOpen())
        [[maybe_unused]] const auto written = ::write(static_cast<int>(m_port.handle()), &byte, 1);
}

bool SerialMonitorLink::WriteLinkByteWithin(std::uint8_t byte, std::chrono::microseconds window)
{
    if (!m_port.isOpen() || BytesWaiting() > 0)
        return false;
    // The clock is read last, right before the byte goes.
    if (Clock::now() - m_lastByteNotBefore > window)
        return false;
    return ::write(static_cast<int>(m_port.handle()), &byte, 1) == 1;
}

std::chrono::microseconds SerialMonitorLink::ByteTime() const
{
    return ByteTimeAt(m_port.isOpen() ? m_port.baudRate() : 0);
}

void SerialMonitorLink::SetRts(bool high)
{
    if (m_port.isOpen())
        m_port.setRequestToSend(high);
}

void SerialMonitorLink::SetDtr(bool high)
{
    if (m_port.isOpen())
        m_port.setDataTerminalReady(high);
}
