#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/erasestep.h"

namespace {
const QString kErasing = QString::fromUtf8("Стирание PIC");

// Shows the question and waits, processing events, for the answer.
EraseAnswer AskEraseQuestion(OperationHost& host)
{
    host.setStatus(kErasing);
    host.beginEraseQuestion();
    while (host.eraseAnswer() == EraseAnswer::None)
        host.AwaitMessages();
    host.endEraseQuestion();
    const EraseAnswer answer = host.eraseAnswer();
    host.resetEraseAnswer();
    return answer;
}
} // namespace

ChipOutcome EraseChip(OperationHost& host, ProgrammingLink& link, const ChipType& chip)
{
    return RunWithProgrammer(host, link, ChipOperation::Erase, &chip, CloseOrder::DtrFirst,
                             [&](OperationSteps& steps) -> ChipOutcome {
        if (AskEraseQuestion(host) == EraseAnswer::Cancel) {
            steps.stop(ChipOutcome::Kind::Cancelled);  // the status line cleared
            return steps.stoppedWith();
        }
        if (chip.hasCalibration && SaveCalibration(host, steps, KeptCalibrationShown::InTheImage)
                                       == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        if (steps.checkBeforeChange() == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        if (EraseAndCheckBlank(steps) == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        if (!chip.hasCalibration)
            return steps.complete();
        // "PIC чистый" stands while the calibration goes back; a failure
        // there replaces it.
        steps.complete();
        if (RestoreCalibration(host, steps) == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        return steps.completedOutcome();
    });
}
