#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"

namespace {
const QString kReadFlash = QString::fromUtf8("Чтение Flash");
} // namespace

ChipOutcome VerifyChip(OperationHost& host, ProgrammingLink& link, const ProgramRequest& request)
{
    return RunWithProgrammer(host, link, ChipOperation::Verify, request.chip, CloseOrder::Plain, [&](OperationSteps& steps) -> ChipOutcome {
        QList<ChipDifference> differences;
        steps.compareInto(differences);
        host.setStatus(kReadFlash);
        steps.showProgressDisplays();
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
    });
}
