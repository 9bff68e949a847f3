#pragma once

// Every chip the programmer knows, one row each: what the chip box lists,
// what identification matches, what the command line's --chip names, how the
// chip is erased and programmed and how long each cycle is given, and where
// its factory calibration lives. Every part of the programmer reads the chip
// from here; a new chip is a new row (and, for its configuration fields, a
// family text in cataloguetexts.cpp). The rows stand in the chip box's order.
//
// The fields of the configuration word are not here: they come from the
// row's family text (catalogueparser.h), which the catalogue check holds
// against the row (sizes, erase method, configuration bits, calibration).

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <span>

// How a chip is erased as a whole.
enum class EraseMethod {
    SetupPair,  // at 0x2007: Bulk Erase Setup 1, Setup 2, Begin Erase/Programming Cycle; Setup 1, Setup 2
    BulkErase,  // Bulk Erase Program Memory, Bulk Erase Data Memory
    ChipErase,  // Chip Erase, Begin Erase/Programming Cycle, End Programming
};

// The mode button (Pgm / ErsPgm) for the chip.
enum class ModeButton {
    Choice,       // enabled: the user picks the cycle
    FixedPgm,     // disabled, released, "Pgm": the erase/program cycle is the only one
    FixedErsPgm,  // disabled, pressed, "ErsPgm": likewise
};

// The programming-only cycle the chip offers under "Pgm".
enum class ProgramOnlyCycle {
    None,
    Plain,               // Begin Programming Only Cycle
    ThenEndProgramming,  // Begin Programming Only Cycle, then End Programming
};

// How long the programmer waits after starting each timed cycle. A chip left
// less time than its cycle needs keeps the old contents of the location, so
// each wait is the longest the chip may take.
struct CycleWaits {
    int eraseProgramMs;  // after Begin Erase/Programming Cycle of one location
    int programOnlyMs;   // after Begin Programming Only Cycle
    int eraseMs;         // after each step of a whole-chip erase
};

// One device identification names: the device number (the device ID with
// its revision bits 4..0 clear) and the chip's own name. A row has up to two
// (pic16f876 also stands for pic16f877); number 0 is an unused slot.
struct DeviceName {
    quint16 number = 0;
    const char* name = nullptr;
};

struct ChipType {
    const char* name;        // the chip box's item, the command line's --chip
    const char* familyText;  // the catalogue text of its configuration fields
    int flashWords;
    int eepromBytes;
    quint16 configBits;      // the bits of the configuration word the chip stores
    std::array<DeviceName, 2> devices;
    EraseMethod erase;
    ModeButton modeButton;
    ProgramOnlyCycle programOnly;
    CycleWaits waits;
    bool hasCalibration;     // a factory RETLW at kCalibrationWordAddress and band-gap bits kBandGapBits

    bool hasDeviceId() const { return devices[0].number != 0; }
};

inline constexpr quint16 kDeviceNumberMask = 0x3FE0;   // the revision in bits 4..0 dropped
inline constexpr quint16 kRevisionMask = 0x001F;
// The calibration of the chips that have one (the pic12f629 family).
inline constexpr int kCalibrationWordAddress = 0x3FF;
inline constexpr quint16 kBandGapBits = 0x3000;       // bits 13..12 of the configuration word
inline constexpr int kBandGapShift = 12;

// Every row, in the chip box's order.
std::span<const ChipType> Chips();

// The row of a chip name (any case); none for a name that is no row.
const ChipType* FindChip(const QString& name);
// The row a name must name (tests, the start-up chip); fatal for a wrong one.
const ChipType& ChipNamed(const QString& name);
// The chip the window starts with: pic12f675.
const ChipType& DefaultChip();
// The names of every row, in order.
QStringList ChipNames();

// What a device ID read from a chip names: the row and the device's name.
struct IdentifiedChip {
    const ChipType* chip;
    QString deviceName;
};
std::optional<IdentifiedChip> ChipForDeviceId(quint16 deviceId);

// The cycle that writes a loaded word.
enum class ProgrammingCycle {
    EraseProgram,        // Begin Erase/Programming Cycle
    ProgramOnly,         // Begin Programming Only Cycle
    ProgramOnlyThenEnd,  // Begin Programming Only Cycle, End Programming
};
// The mode button's two states.
enum class ProgrammingMode { Pgm, ErsPgm };
ProgrammingCycle CycleFor(const ChipType& chip, ProgrammingMode mode);
// The mode a chip works in when the user's choice is `chosen`: the chip's
// fixed mode, or the choice where it offers one.
ProgrammingMode ModeFor(const ChipType& chip, ProgrammingMode chosen);
