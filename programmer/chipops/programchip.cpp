#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"

namespace {
const QString kWriteFlash = QString::fromUtf8("Запись Flash");
const QString kErasing = QString::fromUtf8("Стирание PIC");

// Flash, EEPROM, then the configuration area; a failure, Esc or a lost link ends it.
ChipOutcome ProgramAllParts(OperationSteps& steps)
{
    if (steps.programFlash() == OperationSteps::Outcome::Stopped)
        return steps.stoppedWith();
    if (steps.programEeprom() == OperationSteps::Outcome::Stopped)
        return steps.stoppedWith();
    if (steps.programConfigArea() == OperationSteps::Outcome::Stopped)
        return steps.stoppedWith();
    return steps.complete();
}

// Nothing runs without a chip in the chip-type box: no erase sequence, no
// programming cycle.
bool ChipChosen(const OperationHost& host)
{
    return host.chipType() != nullptr;
}
} // namespace

ChipOutcome ProgramChip(OperationHost& host, ProgrammingLink& link)
{
    if (!ChipChosen(host))
        return ChipOutcome::Of(ChipOperation::Program, ChipOutcome::Kind::NotStarted);
    ChipBusyClaim claim(link);
    if (!claim)
        return ChipOutcome::Of(ChipOperation::Program, ChipOutcome::Kind::NotStarted);
    OperationSteps steps(host, link, ChipOperation::Program);
    if (!link.OpenProgrammer()) {
        steps.stop(FailedOpenOutcome(ChipOperation::Program, link, host.portName()));
        return steps.stoppedWith();
    }
    host.setStatus(kWriteFlash);
    steps.showProgressDisplays();
    const ChipOutcome outcome = steps.checkBeforeChange() == OperationSteps::Outcome::Stopped
        ? steps.stoppedWith()
        : ProgramAllParts(steps);
    link.CloseProgrammer();
    steps.hideProgressDisplays();
    return outcome;
}

ChipOutcome EraseAndProgramChip(OperationHost& host, ProgrammingLink& link)
{
    if (!ChipChosen(host))
        return ChipOutcome::Of(ChipOperation::Program, ChipOutcome::Kind::NotStarted);
    ChipBusyClaim claim(link);
    if (!claim)
        return ChipOutcome::Of(ChipOperation::Program, ChipOutcome::Kind::NotStarted);
    OperationSteps steps(host, link, ChipOperation::Program);
    if (!link.OpenProgrammer()) {
        steps.stop(FailedOpenOutcome(ChipOperation::Program, link, host.portName()));
        return steps.stoppedWith();
    }
    host.setStatus(kErasing);
    host.ProcessMessages();  // so that the text is painted
    const ChipOutcome outcome = [&] {
        if (steps.checkBeforeChange() == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        steps.loadConfiguration();
        // No Esc during the erase: AbortRequested is cleared when programming starts.
        steps.eraseSequence();
        if (steps.checkWordZeroBlank() == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        host.setStatus(kWriteFlash);
        steps.showProgressDisplays();
        // Word 0 was read without moving the address: programming starts at 0.
        return ProgramAllParts(steps);
    }();
    link.CloseProgrammer();
    steps.hideProgressDisplays();
    return outcome;
}
