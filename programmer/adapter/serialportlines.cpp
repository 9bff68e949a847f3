#include "programmer/adapter/serialportlines.h"

#include "common/portname.h"

bool SerialPortLines::open(const QString& portName)
{
    if (m_port.isOpen())
        return false;
    const QString device = SerialDeviceForPortName(portName);
    if (device.isEmpty() || IsVirtualPortName(portName))
        return false;
    m_port.setPortName(device);
    // On Linux the open raises DTR and RTS; the open sequence of the
    // programming link clears them straight away.
    return m_port.open(QIODevice::ReadWrite);
}

void SerialPortLines::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool SerialPortLines::isOpen() const
{
    return m_port.isOpen();
}

bool SerialPortLines::setRts(bool on)
{
    return m_port.isOpen() && m_port.setRequestToSend(on);
}

bool SerialPortLines::setDtr(bool on)
{
    return m_port.isOpen() && m_port.setDataTerminalReady(on);
}

bool SerialPortLines::setBreak(bool on)
{
    return m_port.isOpen() && m_port.setBreakEnabled(on);
}

std::optional<bool> SerialPortLines::readDsr()
{
    if (!m_port.isOpen())
        return std::nullopt;
    m_port.clearError();
    const QSerialPort::PinoutSignals lines = m_port.pinoutSignals();
    if (m_port.error() != QSerialPort::NoError)
        return std::nullopt;
    return lines.testFlag(QSerialPort::DataSetReadySignal);
}
