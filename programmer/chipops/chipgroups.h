#pragma once

// How the chip operations tell the chips apart: the erase sequence, the
// programming cycle and the calibration word, each decided by the chip-type
// list position (and, for the cycle, the mode button's caption).

#include <QString>

#include <optional>

enum class EraseGroup {
    SetupPair,  // pic16f876, pic16f628, pic16f84a, pic16f84
    BulkErase,  // pic16f628a, pic12f629, pic12f675, pic16f630, pic16f676
    ChipErase,  // pic16f876a
};

// None for a position outside the list.
std::optional<EraseGroup> EraseGroupFor(int position);

enum class ProgrammingCycle {
    EraseProgram,            // 0x08, 5 ms
    ProgramOnly,             // 0x18, 1 ms
    ProgramOnlyThenEnd,      // 0x18, 1 ms, 0x17 (pic16f876a)
};

// The cycle that writes a loaded word, for the chip and the caption of sbModeP.
ProgrammingCycle ProgrammingCycleFor(int position, const QString& modeCaption);

// The chips with a factory calibration word at 0x3FF and band-gap bits in
// the configuration word: pic12f629, pic12f675, pic16f630, pic16f676.
bool IsCalibrationWordChip(int position);
inline constexpr int kCalibrationWordChipAddress = 0x3FF;

// Device identification: the list position for a device number (device ID
// AND 0x3FE0), and the text put into the chip-type box afterwards for the
// chips that share a catalogue entry with another one.
std::optional<int> PositionForDeviceNumber(int deviceNumber);
std::optional<QString> ChipBoxTextForDeviceNumber(int deviceNumber);
// Whether the chip of a list position has a device ID identification knows
// (pic16f84 has none).
bool HasDeviceId(int position);
