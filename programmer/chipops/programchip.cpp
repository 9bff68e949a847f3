#include "programmer/chipops/chipgroups.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"

namespace {
const QString kWriteFlash = QString::fromUtf8("Запись Flash");
const QString kErasing = QString::fromUtf8("Стирание PIC");
const QString kNotErased = QString::fromUtf8("PIC не стирается");
constexpr quint16 kBlankWord = 0x3FFF;

// Flash, EEPROM, then the configuration area; a failure, Esc or a lost link ends it.
void ProgramAllParts(OperationSteps& steps)
{
    if (steps.programFlash() == OperationSteps::Outcome::Stopped)
        return;
    if (steps.programEeprom() == OperationSteps::Outcome::Stopped)
        return;
    steps.programConfigArea();
}
} // namespace

void ProgramChip(OperationHost& host, ProgrammingLink& link)
{
    // A chip-type box without a list position names no programming cycle.
    if (!EraseGroupFor(host.chipTypePosition()))
        return;
    ChipBusyClaim claim(link);
    if (!claim)
        return;
    if (!link.OpenProgrammer())
        return;
    OperationSteps steps(host, link);
    host.setStatus(kWriteFlash);
    steps.showProgressDisplays();
    ProgramAllParts(steps);
    link.CloseProgrammer();
    steps.hideProgressDisplays();
}

void EraseAndProgramChip(OperationHost& host, ProgrammingLink& link)
{
    if (!EraseGroupFor(host.chipTypePosition()))
        return;
    ChipBusyClaim claim(link);
    if (!claim)
        return;
    if (!link.OpenProgrammer())
        return;
    OperationSteps steps(host, link);
    host.setStatus(kErasing);
    host.ProcessMessages();  // so that the text is painted
    steps.loadConfiguration();
    // No Esc during the erase: AbortRequested is cleared when programming starts.
    if (const std::optional<EraseGroup> group = EraseGroupFor(host.chipTypePosition()))
        steps.eraseSequence(*group);
    const std::optional<quint16> word0 = steps.wordZeroAfterRestart();
    if (word0 == kBlankWord) {
        host.setStatus(kWriteFlash);
        steps.showProgressDisplays();
        // Word 0 was read without moving the address: programming starts at 0.
        ProgramAllParts(steps);
    } else if (word0) {
        host.setStatus(kNotErased);
    }
    link.CloseProgrammer();
    steps.hideProgressDisplays();
}
