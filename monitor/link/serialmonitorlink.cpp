#include "monitor/link/serialmonitorlink.h"

#include <QElapsedTimer>
#include <thread>

namespace {
constexpr qint64 kInputQueueBytes = 256;
constexpr std::chrono::milliseconds kWriteWait{1000};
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

std::optional<std::uint8_t> SerialMonitorLink::ReadLinkByte()
{
    QElapsedTimer waited;
    waited.start();
    // Two bytes that arrive together are both taken into the port's buffer
    // by one wait, so the buffer is looked at before waiting again.
    if (!m_port.isOpen() || (m_port.bytesAvailable() == 0 && !m_port.waitForReadyRead(kLinkReadTimeout.count()))) {
        // A port that has gone away makes the wait fail at once; waiting out
        // the time-out keeps the exchange at its pace instead of spinning.
        const auto rest = kLinkReadTimeout - std::chrono::milliseconds(waited.elapsed());
        if (rest.count() > 0)
            std::this_thread::sleep_for(rest);
        return std::nullopt;
    }
    char byte = 0;
    if (m_port.read(&byte, 1) != 1)
        return std::nullopt;
    return static_cast<std::uint8_t>(byte);
}

void SerialMonitorLink::WriteLinkByte(std::uint8_t byte)
{
    if (!m_port.isOpen())
        return;
    const char c = static_cast<char>(byte);
    m_port.write(&c, 1);
    m_port.waitForBytesWritten(kWriteWait.count());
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
