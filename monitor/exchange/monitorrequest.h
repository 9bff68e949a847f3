#pragma once

// A request to the monitor routine in numbers: what each host (the window's
// fields, the command line's arguments) asks for, mapped there once. The
// exchange turns it into the bytes of the protocol.

#include <cstdint>

enum class MonitorMemory { Ram, Eeprom };

struct MonitorRequest {
    enum class Kind { Run, Halt, Step, Read, Write };

    Kind kind = Kind::Run;
    MonitorMemory memory = MonitorMemory::Ram; // reads and writes
    int address = 0;                           // reads and writes: 0x000..0x1FF
    int count = 1;                             // reads: 1..8
    std::uint8_t value = 0;                    // writes
    int ramWindow = 1;                         // RAM reads: the window (1 or 2) that shows the frames

    static MonitorRequest Run() { return {Kind::Run}; }
    static MonitorRequest Halt() { return {Kind::Halt}; }
    static MonitorRequest Step() { return {Kind::Step}; }
    // The address is held to 0x000..0x1FF and the count to 1..8, so that no
    // other command can result.
    static MonitorRequest Read(MonitorMemory memory, int address, int count, int ramWindow = 1);
    static MonitorRequest Write(MonitorMemory memory, int address, std::uint8_t value);

    bool operator==(const MonitorRequest&) const = default;
};

// The bytes the request goes out as: the command byte, then for reads and
// writes the address byte, then for writes the data byte.
std::uint8_t CommandByteOf(const MonitorRequest& request);
std::uint8_t AddressByteOf(const MonitorRequest& request);
