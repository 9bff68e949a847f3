#include "monitor/link/serialmonitorlink.h"

#include "monitor/link/runqueuedelay.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
timespec TimespecOf(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}
} // namespace

SerialMonitorLink::SerialMonitorLink()
{
    // The port object reads what comes while the window processes its
    // events; the link takes it over at once, so the bytes keep the moment
    // the host had them.
    QObject::connect(&m_port, &QSerialPort::readyRead, [this] { TakeInPortBuffer(); });
}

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
    DiscardWaitingInput();
    m_port.clear(QSerialPort::Output);
}

void SerialMonitorLink::ClosePort()
{
    if (m_port.isOpen())
        m_port.close();
    m_input.clear();
}

std::optional<std::uint8_t> SerialMonitorLink::ReadLinkByteWithin(std::chrono::microseconds wait)
{
    return Read(wait, false);
}

std::optional<std::uint8_t> SerialMonitorLink::ReadAnswerWithin(std::chrono::microseconds wait)
{
    return Read(wait, true);
}

std::optional<std::uint8_t> SerialMonitorLink::Read(std::chrono::microseconds wait, bool onlyIfCameInTime)
{
    const auto deadline = Clock::now() + wait;
    if (!m_port.isOpen()) {
        std::this_thread::sleep_until(deadline);
        return std::nullopt;
    }
    TakeInWhatWaits();
    if (m_input.empty()) {
        switch (WaitForInput(deadline)) {
        case Input::None:
            return std::nullopt;
        case Input::Failed:
            // A port that has gone away fails at once; waiting out the time
            // keeps the exchange at its pace instead of spinning.
            std::this_thread::sleep_until(deadline);
            return std::nullopt;
        case Input::Ready:
            TakeInWhatWaits(true);
            break;
        }
        if (m_input.empty()) {
            std::this_thread::sleep_until(deadline);
            return std::nullopt;
        }
    }
    const SeenByte first = m_input.front();
    const auto cameBy = first.timing.waitedFor ? first.timing.cameAfter : first.timing.seenAt;
    if (onlyIfCameInTime && cameBy > deadline)
        return std::nullopt;
    m_input.pop_front();
    m_lastTiming = first.timing;
    return first.byte;
}

SerialMonitorLink::Input SerialMonitorLink::WaitForInput(Clock::time_point deadline)
{
    const auto start = Clock::now();
    const auto rest = deadline - start;
    if (rest <= Clock::duration::zero())
        return Input::None;
    pollfd fd{static_cast<int>(m_port.handle()), POLLIN, 0};
    const timespec timeout = TimespecOf(rest);
    const auto delayBefore = RunQueueDelaySoFar();
    const int ready = ::ppoll(&fd, 1, &timeout, nullptr);
    m_waitEndedAt = std::max(start, Clock::now() - (RunQueueDelaySoFar() - delayBefore));
    if (ready == 0) {
        m_lookedAndFoundNothingAt = m_waitEndedAt;
        return Input::None;
    }
    if (ready < 0 || (fd.revents & POLLIN) == 0)
        return Input::Failed;
    return Input::Ready;
}

// Everything the system holds now is seen at this moment. It came when the
// wait for it ended, if the link was waiting; else at some moment since the
// link last looked and found nothing. A wait ends when the input comes, not
// when the thread gets to run again: on a busy machine that can be
// milliseconds later, and the system's account of the delay
// (RunQueueDelaySoFar) tells how many.
void SerialMonitorLink::TakeInWhatWaits(bool waitEnded)
{
    TakeInPortBuffer();
    const int count = SystemBytesWaiting();
    const auto now = Clock::now();
    if (count <= 0) {
        m_lookedAndFoundNothingAt = now;
        return;
    }
    std::vector<char> bytes(static_cast<std::size_t>(count));
    const ssize_t got = ::read(static_cast<int>(m_port.handle()), bytes.data(), bytes.size());
    const ByteTiming timing{waitEnded ? m_waitEndedAt : m_lookedAndFoundNothingAt, now, waitEnded};
    for (ssize_t i = 0; i < got; ++i)
        m_input.push_back(SeenByte{static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]), timing});
}

// The port object read these while the window processed its events; they
// came at some moment since the link last looked.
void SerialMonitorLink::TakeInPortBuffer()
{
    if (!m_port.isOpen() || m_port.bytesAvailable() <= 0)
        return;
    const QByteArray bytes = m_port.readAll();
    const ByteTiming timing{m_lookedAndFoundNothingAt, Clock::now(), false};
    for (const char byte : bytes)
        m_input.push_back(SeenByte{static_cast<std::uint8_t>(byte), timing});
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
    return static_cast<int>(m_input.size() + m_port.bytesAvailable()) + SystemBytesWaiting();
}

void SerialMonitorLink::DiscardWaitingInput()
{
    m_input.clear();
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

std::optional<MonitorLink::Clock::time_point> SerialMonitorLink::WriteLinkByteBefore(
    std::uint8_t byte, std::optional<Clock::time_point> deadline)
{
    if (!m_port.isOpen())
        return std::nullopt;
    TakeInWhatWaits();
    const auto now = Clock::now();
    if (!m_input.empty() || (deadline && now > *deadline))
        return std::nullopt;
    if (::write(static_cast<int>(m_port.handle()), &byte, 1) != 1)
        return std::nullopt;
    return now;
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
