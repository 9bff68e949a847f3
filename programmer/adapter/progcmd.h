#pragma once

// The programming command codes of the mid-range serial programming interface.
// Only the six low bits go on the wire. One table, used by every chip operation.

#include <QtGlobal>

namespace ProgCmd {
inline constexpr quint8 LoadConfiguration = 0x00;       // + data word (0x3FFF); address to 0x2000
inline constexpr quint8 BulkEraseSetup1 = 0x01;
inline constexpr quint8 LoadDataProgramMemory = 0x02;   // + data word
inline constexpr quint8 LoadDataDataMemory = 0x03;      // + data word, byte in bits 0..7
inline constexpr quint8 ReadDataProgramMemory = 0x04;   // word read follows
inline constexpr quint8 ReadDataDataMemory = 0x05;      // word read follows, byte in bits 0..7
inline constexpr quint8 IncrementAddress = 0x06;
inline constexpr quint8 BulkEraseSetup2 = 0x07;
inline constexpr quint8 BeginEraseProgrammingCycle = 0x08;
inline constexpr quint8 BulkEraseProgramMemory = 0x09;
inline constexpr quint8 BulkEraseDataMemory = 0x0B;
inline constexpr quint8 EndProgramming = 0x17;
inline constexpr quint8 BeginProgrammingOnlyCycle = 0x18;
inline constexpr quint8 ChipErase = 0x1F;
} // namespace ProgCmd
