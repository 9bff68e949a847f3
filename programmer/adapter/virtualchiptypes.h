#pragma once

// Hardware facts of the chips the virtual adapter can hold, by chip name.
// Taken from the chips' data sheets and programming specifications, and kept
// apart from the programmer's own chip table on purpose: the virtual chips
// judge the programmer's sequences and waits, so they must not be derived
// from them. Nothing here is a user setting.

#include "programmer/adapter/progcmd.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <initializer_list>

// One code-protection level of the program memory: the protection bits'
// pattern and the first word it protects (to the top of memory).
struct ProtectionLevel {
    quint16 pattern;
    int firstProtectedWord;
};

// The longest a chip's timed cycles take (worst case over voltage and
// temperature). A cycle given less time is cut short and changes nothing.
struct CycleTimes {
    std::chrono::milliseconds eraseProgram;  // Begin Erase/Programming Cycle on one location
    std::chrono::milliseconds programOnly;   // Begin Programming Only Cycle
    std::chrono::milliseconds erase;         // any erase of a whole memory, Chip Erase included
};

struct VirtualChipType {
    // How the chip is erased as a whole.
    enum class Erase {
        SetupPair,  // at 0x2007: Bulk Erase Setup 1, Setup 2, Begin Erase/Programming Cycle
        BulkErase,  // Bulk Erase Program Memory, Bulk Erase Data Memory
        ChipErase,  // Chip Erase, Begin Erase/Programming Cycle, End Programming
    };

    const char* name;
    int flashWords;
    int eepromBytes;
    quint64 commands;               // bit n set: command code n is known
    Erase erase;
    bool programOnlyWaitsForEnd;    // a programming-only cycle completes at End Programming
    quint16 implementedConfigBits;  // configuration bits the chip stores
    quint16 fixedConfigOnes;        // unimplemented bits that read 1 (the others read 0)
    quint16 deviceId;               // device number and revision; 0x3FFF: no device ID
    bool hasCalibrationWord;        // factory calibration word at 0x3FF, band-gap bits 10
    quint16 programProtectionMask;  // all ones: program memory not protected
    // Protection levels by pattern; a pattern not listed protects the whole memory.
    std::array<ProtectionLevel, 3> programProtectionLevels;
    quint16 dataProtectionMask;     // all ones: data memory not protected
    CycleTimes cycles;
};

namespace VirtualChipTypes {

constexpr quint64 Commands(std::initializer_list<quint8> codes)
{
    quint64 set = 0;
    for (const quint8 code : codes)
        set |= quint64{1} << (code & 0x3F);
    return set;
}

using namespace ProgCmd;

inline constexpr quint64 kCommonCommands =
    Commands({LoadConfiguration, LoadDataProgramMemory, LoadDataDataMemory, ReadDataProgramMemory,
              ReadDataDataMemory, IncrementAddress, BeginEraseProgrammingCycle});
inline constexpr quint64 kSetupPairCommands = Commands({BulkEraseSetup1, BulkEraseSetup2});
inline constexpr quint64 kBulkEraseCommands = Commands({BulkEraseProgramMemory, BulkEraseDataMemory});
inline constexpr quint64 kProgramOnlyCommands = Commands({BeginProgrammingOnlyCycle});
inline constexpr quint64 kChipEraseCommands = Commands({ChipErase, EndProgramming});

inline constexpr quint16 kNoDeviceId = 0x3FFF;
// Only "all protected" (pattern 0) and "off" (all ones).
inline constexpr std::array<ProtectionLevel, 3> kWholeMemoryOnly{};

inline constexpr int kCalibrationWordAddress = 0x3FF;
inline constexpr quint16 kFactoryCalibrationWord = 0x3480;  // RETLW 0x80
inline constexpr quint16 kFactoryBandGapBits = 0x2000;      // band-gap bits 13:12 = 10
inline constexpr quint16 kBandGapBits = 0x3000;

// Mid-range Flash parts: an erase/program cycle within 5 ms, a programming-only
// cycle within 1 ms, a bulk or chip erase within 10 ms.
inline constexpr CycleTimes kMidRangeCycles{std::chrono::milliseconds{5}, std::chrono::milliseconds{1},
                                             std::chrono::milliseconds{10}};
// Microchip DS39025 (PIC16F87X Flash memory programming), Table 6-1: an erase takes up
// to 4 ms and programming up to 4 ms; Begin Erase/Programming Cycle erases and
// then programs (8 ms), Begin Programming Only Cycle only programs (4 ms).
// Erasing the whole chip keeps the 10 ms of the other parts.
inline constexpr CycleTimes kPic16f87xCycles{std::chrono::milliseconds{8}, std::chrono::milliseconds{4},
                                              std::chrono::milliseconds{10}};

inline constexpr std::array<VirtualChipType, 14> kTypes{{
    {"pic16f876", 8192, 256, kCommonCommands | kSetupPairCommands | kProgramOnlyCommands,
     VirtualChipType::Erase::SetupPair, false, 0x3BFF, 0x0400, 0x09E7, false,
     0x3030, {{{0x1010, 0x1000}, {0x2020, 0x1F00}, {0x0000, 0}}}, 0x0100, kPic16f87xCycles},
    {"pic16f876a", 8192, 256,
     kCommonCommands | kBulkEraseCommands | kProgramOnlyCommands | kChipEraseCommands,
     VirtualChipType::Erase::ChipErase, true, 0x2FCF, 0x1030, 0x0E07, false,
     0x2000, kWholeMemoryOnly, 0x0100, kMidRangeCycles},
    {"pic16f628", 2048, 128, kCommonCommands | kSetupPairCommands | kProgramOnlyCommands,
     VirtualChipType::Erase::SetupPair, false, 0x3DFF, 0x0200, 0x07C3, false,
     0x3C00, {{{0x1400, 0x0200}, {0x2800, 0x0400}, {0x0000, 0}}}, 0x0100, kMidRangeCycles},
    {"pic16f628a", 2048, 128, kCommonCommands | kBulkEraseCommands,
     VirtualChipType::Erase::BulkErase, false, 0x21FF, 0x1E00, 0x1066, false,
     0x2000, kWholeMemoryOnly, 0x0100, kMidRangeCycles},
    {"pic12f629", 1024, 128, kCommonCommands | kBulkEraseCommands,
     VirtualChipType::Erase::BulkErase, false, 0x31FF, 0x0000, 0x0F82, true,
     0x0080, kWholeMemoryOnly, 0x0100, kMidRangeCycles},
    {"pic12f675", 1024, 128, kCommonCommands | kBulkEraseCommands,
     VirtualChipType::Erase::BulkErase, false, 0x31FF, 0x0000, 0x0FC4, true,
     0x0080, kWholeMemoryOnly, 0x0100, kMidRangeCycles},
    {"pic16f630", 1024, 128, kCommonCommands | kBulkEraseCommands,
     VirtualChipType::Erase::BulkErase, false, 0x31FF, 0x0000, 0x10C3, true,
     0x0080, kWholeMemoryOnly, 0x0100, kMidRangeCycles},
    {"pic16f676", 1024, 128, kCommonCommands | kBulkEraseCommands,
     VirtualChipType::Erase::BulkErase, false, 0x31FF, 0x0000, 0x10E3, true,
     0x0080, kWholeMemoryOnly, 0x0100, kMidRangeCycles},
    {"pic16f84a", 1024, 64, kCommonCommands | kSetupPairCommands | kProgramOnlyCommands,
     VirtualChipType::Erase::SetupPair, false, 0x3FFF, 0x0000, 0x0562, false,
     0x3FF0, kWholeMemoryOnly, 0x3FF0, kMidRangeCycles},
    {"pic16f84", 1024, 64, kCommonCommands | kSetupPairCommands,
     VirtualChipType::Erase::SetupPair, false, 0x3FFF, 0x0000, kNoDeviceId, false,
     0x3FF0, kWholeMemoryOnly, 0x3FF0, kMidRangeCycles},
    // The pic16f628a's programming (DS41196) and configuration word (bit 13
    // protects the whole program memory, bit 8 the EEPROM; bits 12..9 read 1),
    // on each chip's own memories.
    {"pic16f627a", 1024, 128, kCommonCommands | kBulkEraseCommands,
     VirtualChipType::Erase::BulkErase, false, 0x21FF, 0x1E00, 0x1042, false,
     0x2000, kWholeMemoryOnly, 0x0100, kMidRangeCycles},
    {"pic16f648a", 4096, 256, kCommonCommands | kBulkEraseCommands,
     VirtualChipType::Erase::BulkErase, false, 0x21FF, 0x1E00, 0x1103, false,
     0x2000, kWholeMemoryOnly, 0x0100, kMidRangeCycles},
    // The pic16f876a's programming (DS39589) and configuration word, on 4096 words.
    {"pic16f873a", 4096, 128,
     kCommonCommands | kBulkEraseCommands | kProgramOnlyCommands | kChipEraseCommands,
     VirtualChipType::Erase::ChipErase, true, 0x2FCF, 0x1030, 0x0E44, false,
     0x2000, kWholeMemoryOnly, 0x0100, kMidRangeCycles},
    {"pic16f874a", 4096, 128,
     kCommonCommands | kBulkEraseCommands | kProgramOnlyCommands | kChipEraseCommands,
     VirtualChipType::Erase::ChipErase, true, 0x2FCF, 0x1030, 0x0E65, false,
     0x2000, kWholeMemoryOnly, 0x0100, kMidRangeCycles},
}};

} // namespace VirtualChipTypes

// The facts of a chip name (any case); none for a chip the adapter cannot hold.
inline const VirtualChipType* FindVirtualChipType(const QString& name)
{
    for (const VirtualChipType& type : VirtualChipTypes::kTypes) {
        if (name.compare(QString::fromLatin1(type.name), Qt::CaseInsensitive) == 0)
            return &type;
    }
    return nullptr;
}
