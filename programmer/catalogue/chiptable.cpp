#include "programmer/catalogue/chiptable.h"

#include <QtGlobal>

namespace {

// Waits, with the source of each figure:
//   seq      the wait our sequences use: 5 ms erase/program, 1 ms programming
//            only, 10 ms erase; no larger data-sheet figure is at hand for the chip.
//   DS39025  Microchip, PIC16F87X Flash memory programming, Table 6-1: an erase
//            up to 4 ms and programming up to 4 ms; Begin Erase/Programming
//            Cycle erases and then programs (4 + 4 ms).
//   --       the chip has no such cycle; the row keeps seq's figure.
constexpr CycleWaits kSequenceWaits{5 /* seq */, 1 /* seq or -- */, 10 /* seq */};
constexpr CycleWaits kPic16f87xWaits{8 /* DS39025 */, 4 /* DS39025 */, 10 /* seq; above DS39025 4 + 4 */};

constexpr std::array<DeviceName, 2> Devices(quint16 number, const char* name)
{
    return {DeviceName{number, name}, DeviceName{}};
}

constexpr std::array<DeviceName, 2> Devices(quint16 number, const char* name, quint16 second, const char* secondName)
{
    return {DeviceName{number, name}, DeviceName{second, secondName}};
}

// Configuration bits: the union of the family text's field masks, which
// the catalogue check holds the row to.
const ChipType kChips[] = {
    {"pic16f876", "mm876", 8192, 256, 0x3BFF, Devices(0x09E0, "pic16f876", 0x09A0, "pic16f877"),
     EraseMethod::SetupPair, ModeButton::Choice, ProgramOnlyCycle::Plain, kPic16f87xWaits, false},
    {"pic16f876a", "mm876a", 8192, 256, 0x2FCF, Devices(0x0E00, "pic16f876a", 0x0E20, "pic16f877a"),
     EraseMethod::ChipErase, ModeButton::Choice, ProgramOnlyCycle::ThenEndProgramming, kSequenceWaits, false},
    {"pic16f628", "mm628", 2048, 128, 0x3DFF, Devices(0x07C0, "pic16f628"),
     EraseMethod::SetupPair, ModeButton::Choice, ProgramOnlyCycle::Plain, kSequenceWaits, false},
    {"pic16f628a", "mm628a", 2048, 128, 0x21FF, Devices(0x1060, "pic16f628a"),
     EraseMethod::BulkErase, ModeButton::FixedPgm, ProgramOnlyCycle::None, kSequenceWaits, false},
    {"pic12f629", "mm629", 1024, 128, 0x31FF, Devices(0x0F80, "pic12f629"),
     EraseMethod::BulkErase, ModeButton::FixedPgm, ProgramOnlyCycle::None, kSequenceWaits, true},
    {"pic12f675", "mm629", 1024, 128, 0x31FF, Devices(0x0FC0, "pic12f675"),
     EraseMethod::BulkErase, ModeButton::FixedPgm, ProgramOnlyCycle::None, kSequenceWaits, true},
    {"pic16f630", "mm629", 1024, 128, 0x31FF, Devices(0x10C0, "pic16f630"),
     EraseMethod::BulkErase, ModeButton::FixedPgm, ProgramOnlyCycle::None, kSequenceWaits, true},
    {"pic16f676", "mm629", 1024, 128, 0x31FF, Devices(0x10E0, "pic16f676"),
     EraseMethod::BulkErase, ModeButton::FixedPgm, ProgramOnlyCycle::None, kSequenceWaits, true},
    {"pic16f84a", "mm84", 1024, 64, 0x3FFF, Devices(0x0560, "pic16f84a"),
     EraseMethod::SetupPair, ModeButton::Choice, ProgramOnlyCycle::Plain, kSequenceWaits, false},
    // No device ID: identification never finds it.
    {"pic16f84", "mm84", 1024, 64, 0x3FFF, {},
     EraseMethod::SetupPair, ModeButton::FixedErsPgm, ProgramOnlyCycle::None, kSequenceWaits, false},
    // Programmed as the pic16f628a (DS41196), with its waits; sizes from
    // Microchip's device headers and memory maps (the DS40044 data sheet
    // itself was not at hand), device numbers as Microchip publishes them.
    {"pic16f627a", "mm627a", 1024, 128, 0x21FF, Devices(0x1040, "pic16f627a"),
     EraseMethod::BulkErase, ModeButton::FixedPgm, ProgramOnlyCycle::None, kSequenceWaits, false},
    {"pic16f648a", "mm648a", 4096, 256, 0x21FF, Devices(0x1100, "pic16f648a"),
     EraseMethod::BulkErase, ModeButton::FixedPgm, ProgramOnlyCycle::None, kSequenceWaits, false},
    // Programmed as the pic16f876a/877a (DS39589), with their waits; sizes
    // likewise (DS39582 not at hand).
    {"pic16f873a", "mm873a", 4096, 128, 0x2FCF, Devices(0x0E40, "pic16f873a"),
     EraseMethod::ChipErase, ModeButton::Choice, ProgramOnlyCycle::ThenEndProgramming, kSequenceWaits, false},
    {"pic16f874a", "mm873a", 4096, 128, 0x2FCF, Devices(0x0E60, "pic16f874a"),
     EraseMethod::ChipErase, ModeButton::Choice, ProgramOnlyCycle::ThenEndProgramming, kSequenceWaits, false},
};

} // namespace

std::span<const ChipType> Chips()
{
    return kChips;
}

const ChipType* FindChip(const QString& name)
{
    for (const ChipType& chip : kChips) {
        if (name.compare(QString::fromLatin1(chip.name), Qt::CaseInsensitive) == 0)
            return &chip;
    }
    return nullptr;
}

const ChipType& ChipNamed(const QString& name)
{
    const ChipType* chip = FindChip(name);
    if (chip == nullptr)
        qFatal("no chip named %s in the chip table", qPrintable(name));
    return *chip;
}

const ChipType& DefaultChip()
{
    return ChipNamed(QStringLiteral("pic12f675"));
}

QStringList ChipNames()
{
    QStringList names;
    for (const ChipType& chip : kChips)
        names << QString::fromLatin1(chip.name);
    return names;
}

std::optional<IdentifiedChip> ChipForDeviceId(quint16 deviceId)
{
    const auto number = quint16(deviceId & kDeviceNumberMask);
    for (const ChipType& chip : kChips) {
        for (const DeviceName& device : chip.devices) {
            if (device.number != 0 && device.number == number)
                return IdentifiedChip{&chip, QString::fromLatin1(device.name)};
        }
    }
    return std::nullopt;
}

ProgrammingCycle CycleFor(const ChipType& chip, ProgrammingMode mode)
{
    if (mode == ProgrammingMode::Pgm) {
        switch (chip.programOnly) {
        case ProgramOnlyCycle::None:
            break;
        case ProgramOnlyCycle::Plain:
            return ProgrammingCycle::ProgramOnly;
        case ProgramOnlyCycle::ThenEndProgramming:
            return ProgrammingCycle::ProgramOnlyThenEnd;
        }
    }
    return ProgrammingCycle::EraseProgram;
}

ProgrammingMode ModeFor(const ChipType& chip, ProgrammingMode chosen)
{
    switch (chip.modeButton) {
    case ModeButton::Choice:
        return chosen;
    case ModeButton::FixedPgm:
        return ProgrammingMode::Pgm;
    case ModeButton::FixedErsPgm:
        return ProgrammingMode::ErsPgm;
    }
    return chosen;
}
