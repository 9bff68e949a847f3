#pragma once

// The description of the chip currently applied: memory sizes, programming
// algorithm, the fields of the configuration word, the bits always set, and
// the oscillator calibration word. One instance lives in the window; choosing
// a chip overwrites it.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

inline constexpr int kMaxConfigFields = 9;
inline constexpr int kMaxFieldOptions = 8;
inline constexpr int kMaxHintLength = 256;

struct ConfigField {
    QString Caption;                                 // label caption
    QString Hint;                                    // label hint, at most 256 characters
    std::array<QString, kMaxFieldOptions> OptionNames{};
    std::array<std::int32_t, kMaxFieldOptions> OptionValues{}; // entry 0 is always 0
    std::int32_t LastOption = 0;                     // option count minus 1
    std::int32_t FieldMask = 0;                      // value of the last option
};

struct ChipDescription {
    std::int32_t FlashWords = 1024;
    std::int32_t EepromBytes = 128;
    std::uint8_t ProgAlgorithm = 2;
    std::uint8_t FieldCount = 0;
    std::array<ConfigField, kMaxConfigFields> Fields{};
    std::int32_t OrMask = 0;
    bool HasOscCal = false;
    std::int32_t OscCalAddress = 1023;

    // The union of the masks of the fields in use: the configuration bits the
    // chip implements and the editor covers.
    std::int32_t ImplementedConfigBits() const;
};
