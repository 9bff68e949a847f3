#include "monitor/cli/clireport.h"

#include "common/hextext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
QString MemoryName(bool eeprom)
{
    return eeprom ? QStringLiteral("EEPROM") : QStringLiteral("RAM");
}

QString AddressText(int address)
{
    return QString::number(address, 16).toUpper().rightJustified(3, QLatin1Char('0'));
}

// Positions `first` to `first + count - 1` of a frame.
QString BytesText(const MonitorFrame& frame, int first, int count)
{
    QStringList bytes;
    for (int k = first; k < first + count; ++k) {
        const auto byte = frame.bytes[static_cast<std::size_t>(k)];
        bytes << (byte ? ByteToHex(*byte) : QStringLiteral("??"));
    }
    return bytes.join(QLatin1Char(' '));
}

QJsonArray BytesJson(const MonitorFrame& frame, int first, int count)
{
    QJsonArray bytes;
    for (int k = first; k < first + count; ++k) {
        const auto byte = frame.bytes[static_cast<std::size_t>(k)];
        bytes.append(byte ? QJsonValue(int(*byte)) : QJsonValue());
    }
    return bytes;
}

double Rounded(double seconds)
{
    return std::round(seconds * 10000.0) / 10000.0;
}

QString SecondsText(double seconds)
{
    return QString::number(seconds, 'f', 4);
}

QString StateText(const MonitorFrame& frame)
{
    return frame.Halted() ? QStringLiteral("halted") : QStringLiteral("running");
}

// The whole frame as a line: its state, memory, start and bytes.
QString FrameText(const MonitorFrame& frame, double seconds)
{
    return QStringLiteral("%1 %2 %3 %4: %5")
        .arg(SecondsText(seconds), StateText(frame), MemoryName(frame.Eeprom()), AddressText(frame.startAddress),
             BytesText(frame, 0, frame.Count()));
}

QJsonObject FrameJson(const MonitorFrame& frame, double seconds)
{
    return QJsonObject{
        {QStringLiteral("time_s"), Rounded(seconds)},
        {QStringLiteral("state"), StateText(frame)},
        {QStringLiteral("memory"), MemoryName(frame.Eeprom())},
        {QStringLiteral("address"), frame.startAddress},
        {QStringLiteral("bytes"), BytesJson(frame, 0, frame.Count())},
    };
}

QByteArray JsonLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
} // namespace

QString PlaceText(MonitorMemory memory, int address)
{
    return MemoryName(memory == MonitorMemory::Eeprom) + QLatin1Char(' ') + AddressText(address);
}

QByteArray ReadLine(const MemoryWindow& window, const MonitorFrame& frame, CliFormat format)
{
    const int first = window.address - frame.startAddress;
    if (format == CliFormat::Json) {
        return JsonLine(QJsonObject{
            {QStringLiteral("command"), QStringLiteral("read")},
            {QStringLiteral("memory"), MemoryName(window.memory == MonitorMemory::Eeprom)},
            {QStringLiteral("address"), window.address},
            {QStringLiteral("bytes"), BytesJson(frame, first, window.count)},
        });
    }
    return (PlaceText(window.memory, window.address) + QStringLiteral(": ") + BytesText(frame, first, window.count))
               .toUtf8()
        + '\n';
}

QByteArray WatchLine(const MonitorFrame& frame, double seconds, CliFormat format)
{
    if (format == CliFormat::Json) {
        QJsonObject object = FrameJson(frame, seconds);
        object.insert(QStringLiteral("command"), QStringLiteral("watch"));
        return JsonLine(object);
    }
    return FrameText(frame, seconds).toUtf8() + '\n';
}

QByteArray WaitMetLine(const QString& condition, const MonitorFrame& frame, double seconds, CliFormat format)
{
    if (format == CliFormat::Json) {
        QJsonObject object = FrameJson(frame, seconds);
        object.insert(QStringLiteral("command"), QStringLiteral("wait"));
        object.insert(QStringLiteral("condition"), condition);
        object.insert(QStringLiteral("met"), true);
        return JsonLine(object);
    }
    return (condition + QStringLiteral(": ") + FrameText(frame, seconds)).toUtf8() + '\n';
}

QByteArray WaitNotMetLine(const QString& condition, double seconds, CliFormat format)
{
    if (format != CliFormat::Json)
        return {};
    return JsonLine(QJsonObject{
        {QStringLiteral("command"), QStringLiteral("wait")},
        {QStringLiteral("condition"), condition},
        {QStringLiteral("met"), false},
        {QStringLiteral("time_s"), Rounded(seconds)},
    });
}
