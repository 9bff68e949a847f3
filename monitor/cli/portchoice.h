#pragma once

// What tulvar-cli's --port names: the built-in virtual target ("sim"), a
// chip that gpsim simulates ("gpsim:CHIP:FILE.hex[:CLOCK]"), or a serial
// port by any name the window's port box takes.

#include "monitor/cli/clicommands.h"
#include "monitor/gpsim/gpsimchips.h"

#include <QString>

#include <optional>
#include <variant>

struct SimPort {};
struct GpsimPort {
    GpsimChip chip;
    QString hexFile;
    qint64 clockHz = 0;
};
struct SerialPortChoice {
    QString name;
};
using PortChoice = std::variant<SimPort, GpsimPort, SerialPortChoice>;

// Empty, with the reason, for a "gpsim:" name that does not parse.
std::optional<PortChoice> ParsePortName(const QString& name, QString& why);

// A clock as gpsim: takes it: "4000000", "4MHz", "4M", "32768Hz", "32.768kHz".
std::optional<qint64> ParseClock(const QString& text);

// The memories of the target behind the port: a simulated chip's own
// EEPROM size; any other target as large as the protocol reaches.
TargetMemories MemoriesOf(const PortChoice& port);
