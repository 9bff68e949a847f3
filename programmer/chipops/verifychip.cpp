#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"

namespace {
const QString kReadFlash = QString::fromUtf8("Чтение Flash");
} // namespace

ChipOutcome VerifyChip(OperationHost& host, ProgrammingLink& link, const ProgramRequest& request)
{
    if (request.chip == nullptr)
        return ChipOutcome::Of(ChipOperation::Verify, ChipOutcome::Kind::NotStarted);
    ChipBusyClaim claim(link);
    if (!claim)
        return ChipOutcome::Of(ChipOperation::Verify, ChipOutcome::Kind::NotStarted);
    OperationSteps steps(host, link, ChipOperation::Verify, request.chip);
    if (!link.OpenProgrammer()) {
        steps.stop(FailedOpenOutcome(ChipOperation::Verify, link, host.portName()));
        return steps.stoppedWith();
    }
    QList<ChipDifference> differences;
    steps.compareInto(differences);
    host.setStatus(kReadFlash);
    steps.showProgressDisplays();
    const ChipOutcome outcome = [&] {
        if (steps.programFlash(request) == OperationSteps::Outcome::Stopped
            || steps.programEeprom(request) == OperationSteps::Outcome::Stopped
            || steps.programConfigArea(request) == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        if (differences.isEmpty())
            return steps.complete();
        ChipOutcome differs = ChipOutcome::Of(ChipOperation::Verify, ChipOutcome::Kind::Differs);
        differs.differences = differences;
        steps.stop(differs);
        return steps.stoppedWith();
    }();
    link.CloseProgrammer();
    steps.hideProgressDisplays();
    return outcome;
}
