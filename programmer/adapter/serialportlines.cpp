#include "programmer/adapter/serialportlines.h"

#include "common/portname.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <sys/ioctl.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// Sets or clears modem-control lines (TIOCM_ bits) with one call.
bool SetModemLines(int handle, int bits, bool on)
{
    return ::ioctl(handle, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}
#endif

} // namespace

SerialPortLines::SerialPortLines()
{
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port,
                     [this](QSerialPort::SerialPortError error) { onPortError(error); });
}

void SerialPortLines::onPortError(QSerialPort::SerialPortError error)
{
    // Errors of a failed open are the open's answer; once open, any error
    // means the port can no longer be trusted with the lines.
    if (error != QSerialPort::NoError && m_port.isOpen())
        m_portFailed = true;
}

bool SerialPortLines::open(const QString& portName)
{
    if (m_port.isOpen())
        return false;
    const QString device = SerialDeviceForPortName(portName);
    m_openFailure = PortOpenFailure{PortFault::NoSuchDevice, device, {}};
    if (device.isEmpty() || IsVirtualPortName(portName))
        return false;
    m_port.setPortName(device);
    m_portFailed = false;
    // On Linux the open raises DTR and RTS; the open sequence of the
    // programming link clears them straight away.
    if (m_port.open(QIODevice::ReadWrite))
        return true;
    const QString path = SerialDevicePath(device);
    m_openFailure =
        PortOpenFailure{SerialPortFaultOf(SerialDeviceFactsOf(path), m_port.error()), path, m_port.errorString()};
    return false;
}

void SerialPortLines::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_portFailed = false;
}

bool SerialPortLines::isOpen() const
{
    return m_port.isOpen();
}

#ifdef Q_OS_LINUX

bool SerialPortLines::setRts(bool on)
{
    return usable() && SetModemLines(int(m_port.handle()), TIOCM_RTS, on);
}

bool SerialPortLines::setDtr(bool on)
{
    return usable() && SetModemLines(int(m_port.handle()), TIOCM_DTR, on);
}

bool SerialPortLines::setBreak(bool on)
{
    return usable() && ::ioctl(int(m_port.handle()), on ? TIOCSBRK : TIOCCBRK) == 0;
}

std::optional<bool> SerialPortLines::readDsr()
{
    int lines = 0;
    if (!usable() || ::ioctl(int(m_port.handle()), TIOCMGET, &lines) != 0)
        return std::nullopt;
    return (lines & TIOCM_DSR) != 0;
}

#else // other platforms: QSerialPort's own calls

bool SerialPortLines::setRts(bool on)
{
    return usable() && m_port.setRequestToSend(on);
}

bool SerialPortLines::setDtr(bool on)
{
    return usable() && m_port.setDataTerminalReady(on);
}

bool SerialPortLines::setBreak(bool on)
{
    return usable() && m_port.setBreakEnabled(on);
}

std::optional<bool> SerialPortLines::readDsr()
{
    if (!usable())
        return std::nullopt;
    const QSerialPort::PinoutSignals lines = m_port.pinoutSignals();
    if (m_portFailed)
        return std::nullopt;
    return lines.testFlag(QSerialPort::DataSetReadySignal);
}

#endif

qintptr SerialPortLines::handle() const
{
    return m_port.isOpen() ? m_port.handle() : -1;
}
