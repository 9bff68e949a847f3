#pragma once

// The chips a simulated target can be: each chip the monitor routine
// serves, as gpsim names it, with the pins its hardware serial port uses,
// the clock its demo runs at, and the size of its data EEPROM. A new chip
// is one row.

#include <QString>
#include <QStringList>

#include <optional>

struct GpsimChip {
    const char* name;      // as the README's table names it: "pic16f628a"
    const char* processor; // gpsim's name: "p16f628a"
    const char* txPin;     // the chip's transmit pin
    const char* rxPin;     // the chip's receive pin
    int clockHz;           // the clock when none is given (the demo's)
    int eepromBytes;
};

// The row for a chip name (any case; "16f628a" and "p16f628a" name it too).
std::optional<GpsimChip> FindGpsimChip(const QString& name);

// Every chip's name, in table order.
QStringList GpsimChipNames();
