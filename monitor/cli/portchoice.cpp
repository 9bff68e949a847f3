#include "monitor/cli/portchoice.h"

#include "common/portname.h"

#include <QRegularExpression>

#include <cmath>

namespace {
const QString kGpsimPrefix = QStringLiteral("gpsim:");
// The fastest clock the chips of the table run from (their data sheets).
constexpr qint64 kFastestClock = 20000000;
constexpr qint64 kSlowestClock = 1000;
} // namespace

std::optional<qint64> ParseClock(const QString& text)
{
    static const QRegularExpression clock(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)(hz|khz|mhz|k|m)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = clock.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString unit = match.captured(2).toLower();
    double hertz = match.captured(1).toDouble();
    if (unit.startsWith(QLatin1Char('k')))
        hertz *= 1e3;
    else if (unit.startsWith(QLatin1Char('m')))
        hertz *= 1e6;
    if (hertz != std::floor(hertz) || hertz < kSlowestClock || hertz > kFastestClock)
        return std::nullopt;
    return static_cast<qint64>(hertz);
}

std::optional<PortChoice> ParsePortName(const QString& name, QString& why)
{
    if (IsVirtualPortName(name))
        return SimPort{};
    if (!name.startsWith(kGpsimPrefix, Qt::CaseInsensitive))
        return SerialPortChoice{name};
    const QString rest = name.mid(kGpsimPrefix.size());
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    const QString form = QStringLiteral("gpsim:CHIP:FILE.hex[:CLOCK], e.g. gpsim:pic16f628a:blink.hex:4MHz");
    if (colon <= 0 || colon + 1 >= rest.size()) {
        why = QStringLiteral("--port %1: write %2").arg(name, form);
        return std::nullopt;
    }
    const std::optional<GpsimChip> chip = FindGpsimChip(rest.left(colon));
    if (!chip) {
        why = QStringLiteral("--port %1: unknown chip \"%2\" (one of: %3)")
                  .arg(name, rest.left(colon), GpsimChipNames().join(QStringLiteral(", ")));
        return std::nullopt;
    }
    GpsimPort port{*chip, rest.mid(colon + 1), chip->clockHz};
    // A clock after the file's name: its last ":" part, when that reads as
    // one (a file's name may hold a ":" of its own).
    const qsizetype last = port.hexFile.lastIndexOf(QLatin1Char(':'));
    if (last >= 0) {
        const QString clockText = port.hexFile.mid(last + 1);
        if (const std::optional<qint64> clock = ParseClock(clockText)) {
            port.clockHz = *clock;
            port.hexFile = port.hexFile.left(last);
        } else if (!clockText.isEmpty() && clockText[0].isDigit()) {
            why = QStringLiteral("--port %1: clock \"%2\": from 1kHz to 20MHz, in Hz or with kHz or MHz")
                      .arg(name, clockText);
            return std::nullopt;
        }
    }
    if (port.hexFile.isEmpty()) {
        why = QStringLiteral("--port %1: write %2").arg(name, form);
        return std::nullopt;
    }
    return port;
}

TargetMemories MemoriesOf(const PortChoice& port)
{
    TargetMemories memories;
    if (const auto* gpsim = std::get_if<GpsimPort>(&port))
        memories.eepromBytes = gpsim->chip.eepromBytes;
    return memories;
}
