#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/erasestep.h"

namespace {
const QString kWriteFlash = QString::fromUtf8("Запись Flash");
const QString kErasing = QString::fromUtf8("Стирание PIC");

// Flash, EEPROM, then the configuration area; a failure, Esc or a lost link ends it.
ChipOutcome ProgramAllParts(OperationSteps& steps, const ProgramRequest& request)
{
    if (steps.programFlash(request) == OperationSteps::Outcome::Stopped)
        return steps.stoppedWith();
    if (steps.programEeprom(request) == OperationSteps::Outcome::Stopped)
        return steps.stoppedWith();
    if (steps.programConfigArea(request) == OperationSteps::Outcome::Stopped)
        return steps.stoppedWith();
    return steps.complete();
}
} // namespace

// Nothing runs without a chip: no erase sequence, no programming cycle.
ChipOutcome ProgramChip(OperationHost& host, ProgrammingLink& link, const ProgramRequest& request)
{
    return RunWithProgrammer(host, link, ChipOperation::Program, request.chip, CloseOrder::Plain,
                             [&](OperationSteps& steps) -> ChipOutcome {
        host.setStatus(kWriteFlash);
        steps.showProgressDisplays();
        if (steps.checkBeforeChange() == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        return ProgramAllParts(steps, request);
    });
}

ChipOutcome EraseAndProgramChip(OperationHost& host, ProgrammingLink& link, const ProgramRequest& request)
{
    return RunWithProgrammer(host, link, ChipOperation::Program, request.chip, CloseOrder::Plain,
                             [&](OperationSteps& steps) -> ChipOutcome {
        host.setStatus(kErasing);
        host.ProcessMessages();  // so that the text is painted
        const ChipType& chip = steps.chip();
        // The calibration is read before anything is erased; Esc there
        // stops the operation with the chip untouched.
        if (chip.hasCalibration && SaveCalibration(host, steps, KeptCalibrationShown::NotShown)
                                       == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        if (steps.checkBeforeChange() == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        // No Esc during the erase: AbortRequested is cleared when programming starts.
        if (EraseAndCheckBlank(steps) == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        if (chip.hasCalibration) {
            // The calibration goes back first of all; programming then
            // starts again from address 0.
            if (RestoreCalibration(host, steps) == OperationSteps::Outcome::Stopped)
                return steps.stoppedWith();
            link.RestartProgramMode(ClearOrder::DtrFirst);
            if (steps.connectionLost()) {
                steps.stopForLostConnection();
                return steps.stoppedWith();
            }
        }
        host.setStatus(kWriteFlash);
        steps.showProgressDisplays();
        // Word 0 was read without moving the address: programming starts at 0.
        return ProgramAllParts(steps, request);
    });
}
