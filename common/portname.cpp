#include "common/portname.h"

#include <QRegularExpression>

namespace {
// Device paths longer than this are not serial ports on any platform we run
// on; refusing them keeps an absurd name from reaching the system.
constexpr int kMaxPortNameLength = 255;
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
