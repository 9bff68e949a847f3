#include "common/serialportfault.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

SerialDeviceFacts SerialDeviceFactsOf(const QString& path)
{
    SerialDeviceFacts facts;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return facts;
    facts.exists = true;
    facts.characterDevice = S_ISCHR(status.st_mode);
    facts.readWritable = ::access(name.constData(), R_OK | W_OK) == 0;
#else
    facts.exists = QFile::exists(path) || !path.startsWith(QLatin1Char('/'));
    facts.characterDevice = true;
    facts.readWritable = true;
#endif
    return facts;
}

SerialPortFault SerialPortFaultOf(const SerialDeviceFacts& facts, QSerialPort::SerialPortError error)
{
    if (!facts.exists || error == QSerialPort::DeviceNotFoundError)
        return SerialPortFault::NoSuchDevice;
    if (!facts.characterDevice)
        return SerialPortFault::NotSerialPort;
    if (!facts.readWritable)
        return SerialPortFault::PermissionDenied;
    switch (error) {
    case QSerialPort::PermissionError: // the device is in use (its lock, or an exclusive open)
    case QSerialPort::OpenError:
        return SerialPortFault::Busy;
    case QSerialPort::ResourceError: // the device did not answer: unplugged
        return SerialPortFault::NoSuchDevice;
    default: // opened, but refused the terminal settings
        return SerialPortFault::NotSerialPort;
    }
}

QString SerialPortFaultText(SerialPortFault fault)
{
    switch (fault) {
    case SerialPortFault::Busy: return QStringLiteral("port busy: another program holds it");
    case SerialPortFault::PermissionDenied:
        return QStringLiteral("permission denied: join the dialout group "
                              "(sudo usermod -aG dialout $USER, then log in again)");
    case SerialPortFault::NoSuchDevice: return QStringLiteral("no such device");
    case SerialPortFault::NotSerialPort: return QStringLiteral("not a serial port");
    }
    return {};
}

QString SerialDevicePath(const QString& device)
{
    return device.startsWith(QLatin1Char('/')) ? device : QStringLiteral("/dev/") + device;
}
