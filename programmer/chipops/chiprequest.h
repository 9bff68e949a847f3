#pragma once

// What a chip operation is asked to do, in numbers and flags. Each host maps
// its own inputs to a request in one place (the window its fields, the
// command line its options and its file) and the operation reads nothing
// else of the host's settings. The data to write lives in the host's image.

#include "programmer/catalogue/chiptable.h"
#include "programmer/image/addressrange.h"

#include <array>
#include <optional>
#include <vector>


// The ID words programming writes: 0x2000..0x2005 (0x2006 is the device ID).
inline constexpr int kIdWords = 6;

// Reading the chip into the image: Flash words 0..flashLast, the
// configuration area always, EEPROM bytes 0..eepromLast. A part without
// its last address is not read.
struct ReadRequest {
    const ChipType* chip = nullptr;
    std::optional<int> flashLast;
    std::optional<int> eepromLast;
};

// The locations of the ranges that programming writes, when not all of them
// are to be written (the command line writes only what its file holds).
struct HeldLocations {
    std::vector<bool> flash;  // by word address
    std::vector<bool> eeprom; // by byte address
    std::array<bool, kIdWords> ids{};

    static bool Holds(const std::vector<bool>& held, int address)
    {
        return address >= 0 && address < int(held.size()) && held[std::size_t(address)];
    }
};

// What becomes of the factory calibration of a chip of the pic12f629 family
// (the RETLW at 0x3FF and the band-gap bits 13..12 of the configuration
// word). An erase always keeps both: it reads them first and writes them
// back right after the erase, before any other word.
enum class CalibrationPolicy {
    FromImage,  // the image's word at 0x3FF is programmed like any other word of the range
    KeepChips,  // 0x3FF is never written: the chip keeps its own word
};
enum class BandGapPolicy {
    FromImage,  // the configuration word is written as the image holds it
    KeepChips,  // the chip's own band-gap bits go into the configuration word written
};

// Programming the image into the chip (and the erase-and-program, which
// programs the same after its erase), and the verify, which compares what
// programming would write.
struct ProgramRequest {
    const ChipType* chip = nullptr;
    std::optional<AddressRange> flash;   // none: no Flash programmed
    std::optional<AddressRange> eeprom;  // none: no EEPROM programmed
    bool ids = true;                     // the ID words 0x2000..0x2005
    bool config = true;                  // the configuration word
    ProgrammingMode mode = ProgrammingMode::Pgm;  // the user's choice; the chip may fix it
    std::optional<HeldLocations> only;   // none: every location of the ranges
    CalibrationPolicy calibration = CalibrationPolicy::FromImage;
    BandGapPolicy bandGap = BandGapPolicy::FromImage;

    bool keepsCalibrationWord() const { return chip->hasCalibration && calibration == CalibrationPolicy::KeepChips; }
    bool keepsBandGap() const { return chip->hasCalibration && bandGap == BandGapPolicy::KeepChips; }
    bool writesFlashWord(int address) const
    {
        if (address == kCalibrationWordAddress && keepsCalibrationWord())
            return false;
        return !only || HeldLocations::Holds(only->flash, address);
    }
    bool writesEepromByte(int address) const { return !only || HeldLocations::Holds(only->eeprom, address); }
    bool writesIdWord(int n) const { return !only || only->ids[std::size_t(n)]; }
};
