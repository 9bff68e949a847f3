#include "programmer/chipops/chipgroups.h"

#include <array>

std::optional<EraseGroup> EraseGroupFor(int position)
{
    switch (position) {
    case 0: case 2: case 8: case 9: return EraseGroup::SetupPair;
    case 3: case 4: case 5: case 6: case 7: return EraseGroup::BulkErase;
    case 1: return EraseGroup::ChipErase;
    default: return std::nullopt;
    }
}

ProgrammingCycle ProgrammingCycleFor(int position, const QString& modeCaption)
{
    // Only these chips offer the programming-only cycle, and only under "Pgm".
    const bool programOnly = modeCaption == QStringLiteral("Pgm");
    switch (position) {
    case 0: case 2: case 8:
        return programOnly ? ProgrammingCycle::ProgramOnly : ProgrammingCycle::EraseProgram;
    case 1:
        return programOnly ? ProgrammingCycle::ProgramOnlyThenEnd : ProgrammingCycle::EraseProgram;
    default:
        return ProgrammingCycle::EraseProgram;
    }
}

bool IsCalibrationWordChip(int position)
{
    return position >= 4 && position <= 7;
}

namespace {
struct Identification {
    int deviceNumber;
    int position;
    const char* boxText;  // null: the text the chip selection put there stays
};

constexpr std::array<Identification, 11> kIdentificationTable{{
    {0x0560, 8, nullptr},        // PIC16F84A
    {0x07C0, 2, nullptr},        // PIC16F628
    {0x09A0, 0, "pic16f877"},    // PIC16F877
    {0x09E0, 0, nullptr},        // PIC16F876
    {0x0E00, 1, nullptr},        // PIC16F876A
    {0x0E20, 1, "pic16f877a"},   // PIC16F877A
    {0x0F80, 4, nullptr},        // PIC12F629
    {0x0FC0, 5, "pic12f675"},    // PIC12F675
    {0x1060, 3, nullptr},        // PIC16F628A
    {0x10C0, 6, "pic16f630"},    // PIC16F630
    {0x10E0, 7, "pic16f676"},    // PIC16F676
}};

const Identification* Find(int deviceNumber)
{
    for (const Identification& entry : kIdentificationTable) {
        if (entry.deviceNumber == deviceNumber)
            return &entry;
    }
    return nullptr;
}
} // namespace

std::optional<int> PositionForDeviceNumber(int deviceNumber)
{
    if (const Identification* entry = Find(deviceNumber))
        return entry->position;
    return std::nullopt;
}

std::optional<QString> ChipBoxTextForDeviceNumber(int deviceNumber)
{
    const Identification* entry = Find(deviceNumber);
    if (entry == nullptr || entry->boxText == nullptr)
        return std::nullopt;
    return QString::fromLatin1(entry->boxText);
}

bool HasDeviceId(int position)
{
    for (const Identification& entry : kIdentificationTable) {
        if (entry.position == position)
            return true;
    }
    return false;
}
