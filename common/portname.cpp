#include "common/portname.h"

#include <QCollator>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>
#include <algorithm>

namespace {
// Device paths longer than this are not serial ports on any platform we run
// on; refusing them keeps an absurd name from reaching the system.
constexpr int kMaxPortNameLength = 255;
constexpr int kComPorts = 19;

// Windows does not tell COM3 from com3; Linux device paths are exact.
QString DeviceKey(const QString& portName)
{
    const QString device = SerialDeviceForPortName(portName);
#ifdef Q_OS_WIN
    return device.toLower();
#else
    return device;
#endif
}
} // namespace

bool IsVirtualPortName(const QString& portName)
{
    return portName.compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0;
}

QString SerialDeviceForPortName(const QString& portName)
{
    if (portName.isEmpty() || portName.size() > kMaxPortNameLength || portName.contains(QChar(u'\0')))
        return {};
    static const QRegularExpression comN(QStringLiteral("^[cC][oO][mM]([1-9][0-9]{0,2})$"));
    if (const auto match = comN.match(portName); match.hasMatch()) {
        const int n = match.captured(1).toInt();
#ifdef Q_OS_WIN
        return QStringLiteral("\\\\.\\COM%1").arg(n);
#else
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
    }
    return portName;
}

QStringList PortBoxNames(const QStringList& systemPorts)
{
    QStringList names;
    for (int n = 1; n <= kComPorts; ++n)
        names << QStringLiteral("com%1").arg(n);
    names << QStringLiteral("sim");
    QSet<QString> reached;
    for (const QString& name : names)
        reached.insert(DeviceKey(name));
    for (const QString& port : systemPorts) {
        const QString device = DeviceKey(port);
        if (device.isEmpty() || reached.contains(device))
            continue;
        reached.insert(device);
        names << port;
    }
    return names;
}

QStringList PortBoxNames()
{
    QStringList systemPorts;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        systemPorts << port.portName();
#else
        systemPorts << port.systemLocation();
#endif
    }
    QCollator collator;
    collator.setNumericMode(true); // ttyUSB2 before ttyUSB10
    std::sort(systemPorts.begin(), systemPorts.end(), collator);
    return PortBoxNames(systemPorts);
}
