#pragma once

// The three break conditions, tested on every RAM byte a running target
// streams: Hp halts at a check-point number, Hb on watched bits having a
// chosen value, Hv on a value comparison. Each watches one RAM address.

#include <cstdint>

// The settings at the moment of the test, in numbers; each host maps its
// own controls or arguments to them.
struct BreakSettings {
    std::uint8_t HpMask = 0; // check-points 0..7 enabled
    int hpAddress = 0x020;
    std::uint8_t HbMask = 0; // bits 0..7 watched
    int hbAddress = 0x021;
    bool haltOnOne = true;   // the bit value that halts is 1 (else 0)
    bool less = false;       // the four comparisons
    bool equal = false;
    bool greater = false;
    bool notEqual = false;
    int hvAddress = 0x022;
    std::uint8_t hvValue = 0x80;
};

// Which lamps a byte lights and whether it halts the target.
struct BreakHits {
    std::uint8_t hpLamps = 0; // bit i: lbHp i
    std::uint8_t hbLamps = 0; // bit i: lbHb i
    bool lessLamp = false;
    bool equalLamp = false;
    bool greaterLamp = false;
    bool notEqualLamp = false;
    bool halt = false;

    bool operator==(const BreakHits&) const = default;
};

// The three tests in order, each made whatever the others gave.
BreakHits EvaluateBreaks(const BreakSettings& settings, int address, std::uint8_t value);
