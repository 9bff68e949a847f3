#pragma once

// What tulvar-cli is asked to do, in numbers: one typed command each, as
// the command line or a script line gives it, checked against the target's
// memories before any port opens.

#include "monitor/exchange/breakconditions.h"
#include "monitor/exchange/monitorrequest.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

// A window of 1 to 8 bytes in one memory.
struct MemoryWindow {
    MonitorMemory memory = MonitorMemory::Ram;
    int address = 0;
    int count = 1;

    bool Covers(const MemoryWindow& other) const
    {
        return memory == other.memory && other.address >= address && other.address + other.count <= address + count;
    }
    bool operator==(const MemoryWindow&) const = default;
};

struct ReadCommand {
    MemoryWindow window;
};
struct WriteCommand {
    MonitorMemory memory = MonitorMemory::Ram;
    int address = 0;
    std::uint8_t value = 0;
};
struct HaltCommand {};
struct RunCommand {};
struct StepCommand {
    int steps = 1;
};
struct WatchCommand {
    MemoryWindow window;
    // Both empty: until interrupted.
    std::optional<double> seconds;
    std::optional<int> frames;
    QString csvFile; // empty: none
};
// One of the three break conditions; the target halts where it holds.
struct WaitCommand {
    BreakSettings settings;
    int address = 0;     // the RAM byte the condition watches
    QString condition;   // as written: "checkpoint 3", "value 0x22 >= 0x80"
    std::optional<double> timeout; // seconds; empty: as long as it takes
};
struct ExpectCommand {
    MonitorMemory memory = MonitorMemory::Ram;
    int address = 0;
    std::uint8_t value = 0;
};

using CliCommand = std::variant<ReadCommand, WriteCommand, HaltCommand, RunCommand, StepCommand, WatchCommand,
                                WaitCommand, ExpectCommand>;

// A command with where it came from, for what is said about it.
struct PlacedCommand {
    CliCommand command;
    QString text;  // its words as given: "expect 0x30 0x55"
    QString where; // "test.tulvar:12" for a script line; empty on the command line
};

// What the target's memories hold: RAM addresses are 9 bits; the EEPROM
// is 256 bytes at most, fewer on some chips.
struct TargetMemories {
    int ramBytes = 0x200;
    int eepromBytes = 256;
};
