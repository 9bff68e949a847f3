#include "common/hextext.h"
#include "programmer/catalogue/calibration.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"

namespace {
constexpr int kConfigWordIndex = 7;
constexpr int kWalkToCalibrationWord = kCalibrationWordAddress;  // increments from 0 to 0x3FF
constexpr quint16 kFactoryCalibrationWord = 0x3480;  // RETLW 0x80, the middle of the range

const QString kErasing = QString::fromUtf8("Стирание PIC");
using Location = ChipOutcome::Location;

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

// The calibration word to program back after the erase. A word read from the
// chip that is no RETLW is not a calibration word: code protection reads
// program memory as 0x0000, or the word was lost before. Then the image's
// word is kept if it is a RETLW (read earlier, loaded from a file or set in
// the calibration field), and the factory middle value otherwise.
struct KeptCalibration {
    QString cell;
    bool fromChip;
};

KeptCalibration CalibrationToKeep(quint16 readFromChip, const QString& imageCell)
{
    if (IsRetlwWord(readFromChip))
        return {WordToHex(readFromChip, 4), true};
    if (IsRetlwWord(HexToWord(imageCell)))
        return {WordToHex(std::uint32_t(HexToWord(imageCell)), 4), false};
    return {WordToHex(kFactoryCalibrationWord, 4), false};
}

// The calibration word and the band-gap bits into the image before the erase.
OperationSteps::Outcome SaveCalibration(OperationHost& host, OperationSteps& steps)
{
    steps.showProgressDisplays();
    host.clearAbortRequested();
    if (steps.walk(kWalkToCalibrationWord, kWalkToCalibrationWord, ChipOutcome::Stage::ReadingFlash)
        == OperationSteps::Outcome::Stopped)
        return OperationSteps::Outcome::Stopped;
    const std::optional<quint16> word = steps.readProgramWord();
    if (!word)
        return steps.stopForLostConnection();
    const int cellAddress = kCalibrationWordAddress;
    const KeptCalibration kept = CalibrationToKeep(*word, host.image().FlashCell(cellAddress));
    const OriginColour origin = kept.fromChip ? OriginColour::Blue : OriginColour::Black;
    if (kept.fromChip)
        host.image().SetOrigin(ImagePart::Flash, OriginColour::Blue);
    host.image().SetFlashCell(cellAddress, kept.cell);
    host.setCalibrationOrigin(origin);
    host.setCalibrationText(CalibrationByteText(kept.cell));

    host.image().SetOrigin(ImagePart::Config, OriginColour::Blue);
    steps.loadConfiguration();
    steps.increment(7);  // 0x2007
    const std::optional<quint16> config = steps.readProgramWord();
    if (!config)
        return steps.stopForLostConnection();
    const int bandGap = *config >> kBandGapShift;
    host.selectBandGap(bandGap);
    // The band-gap bits kept, bits 0..8 set, bits 9..11 clear.
    host.image().SetConfigCell(kConfigWordIndex, WordToHex(std::uint32_t(bandGap), 1) + QStringLiteral("1FF"));
    return OperationSteps::Outcome::Completed;
}

// The calibration word and then the configuration word programmed back.
OperationSteps::Outcome RestoreCalibration(OperationHost& host, OperationSteps& steps)
{
    host.setProgress(0);
    // No messages and no Esc here: the chip is already erased.
    for (int i = 0; i < kWalkToCalibrationWord; ++i) {
        steps.increment();
        if (steps.connectionLost())
            return steps.stopForLostConnection();
        steps.showUnit(i, kWalkToCalibrationWord);
    }
    const auto calibration = static_cast<quint16>(HexToWord(host.image().FlashCell(kCalibrationWordAddress)));
    steps.loadProgramWord(calibration);
    steps.eraseProgramCycle();
    const std::optional<quint16> calibrationRead = steps.readProgramWord();
    if (!calibrationRead)
        return steps.stopForLostConnection();
    if (*calibrationRead != calibration)
        return steps.stopVerifyFailed(Location::RestoredCalibrationWord, kCalibrationWordAddress, calibration,
                                      *calibrationRead);
    steps.loadConfiguration();
    steps.increment(7);  // 0x2007
    const auto config = static_cast<quint16>(HexToWord(host.image().ConfigCell(kConfigWordIndex)));
    steps.loadProgramWord(config);
    steps.eraseProgramCycle();
    const std::optional<quint16> configRead = steps.readProgramWord();
    if (!configRead)
        return steps.stopForLostConnection();
    if (!ConfigWordMatches(steps.chip(), config, *configRead))
        return steps.stopVerifyFailed(Location::RestoredConfigWord, 0x2007, config, *configRead);
    return OperationSteps::Outcome::Completed;
}
} // namespace

ChipOutcome EraseChip(OperationHost& host, ProgrammingLink& link, const ChipType& chip)
{
    ChipBusyClaim claim(link);
    if (!claim)
        return ChipOutcome::Of(ChipOperation::Erase, ChipOutcome::Kind::NotStarted);
    OperationSteps steps(host, link, ChipOperation::Erase, &chip);
    if (!link.OpenProgrammer()) {
        steps.stop(FailedOpenOutcome(ChipOperation::Erase, link, host.portName()));
        return steps.stoppedWith();
    }
    const ChipOutcome outcome = [&] {
        if (AskEraseQuestion(host) == EraseAnswer::Cancel) {
            steps.stop(ChipOutcome::Kind::Cancelled);  // the status line cleared
            return steps.stoppedWith();
        }
        const bool calibrationChip = chip.hasCalibration;
        if (calibrationChip && SaveCalibration(host, steps) == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        if (steps.checkBeforeChange() == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        steps.loadConfiguration();
        steps.eraseSequence();
        if (steps.checkWordZeroBlank() == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        // "PIC чистый" stands while the calibration word goes back; a failure
        // there replaces it.
        const ChipOutcome erased = steps.complete();
        if (calibrationChip && RestoreCalibration(host, steps) == OperationSteps::Outcome::Stopped)
            return steps.stoppedWith();
        return erased;
    }();
    link.CloseProgrammerDtrFirst();
    steps.hideProgressDisplays();
    return outcome;
}
