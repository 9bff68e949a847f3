#include "programmer/chipops/erasestep.h"

#include "common/hextext.h"
#include "programmer/catalogue/calibration.h"

namespace {
constexpr int kIncrementsToConfigWord = 7;           // from 0x2000
constexpr quint16 kErasedBelowBandGap = 0x01FF;      // bits 0..8 set, 9..11 clear
using Location = ChipDifference::Location;

// The calibration word to program back after the erase. A word read from the
// chip that is no RETLW is not a calibration word: code protection reads
// program memory as 0x0000, or the word was lost before. Then the image's
// word is kept if it is a RETLW (read earlier, loaded from a file or set in
// the calibration field), and the factory middle value otherwise.
struct WordToKeep {
    quint16 word;
    bool fromChip;
};

WordToKeep CalibrationToKeep(quint16 readFromChip, const QString& imageCell)
{
    if (IsRetlwWord(readFromChip))
        return {readFromChip, true};
    if (IsRetlwWord(HexToWord(imageCell)))
        return {quint16(HexToWord(imageCell)), false};
    return {kFactoryCalibrationWord, false};
}

// The configuration word the erase writes back: the kept band-gap bits.
quint16 ConfigWordWithBandGap(int bandGap)
{
    return quint16((bandGap << kBandGapShift) | kErasedBelowBandGap);
}
} // namespace

OperationSteps::Outcome SaveCalibration(OperationHost& host, OperationSteps& steps, KeptCalibrationShown shown)
{
    steps.showProgressDisplays();
    host.clearAbortRequested();
    if (steps.walk(kCalibrationWordAddress, kCalibrationWordAddress, ChipOutcome::Stage::ReadingFlash)
        == OperationSteps::Outcome::Stopped)
        return OperationSteps::Outcome::Stopped;
    const std::optional<quint16> word = steps.readProgramWord();
    if (!word)
        return steps.stopForLostConnection();
    steps.loadConfiguration();
    steps.increment(kIncrementsToConfigWord);
    const std::optional<quint16> config = steps.readProgramWord();
    if (!config)
        return steps.stopForLostConnection();
    const WordToKeep kept = CalibrationToKeep(*word, host.image().FlashCell(kCalibrationWordAddress));
    const int bandGap = (*config & kBandGapBits) >> kBandGapShift;
    steps.keepCalibration(KeptCalibration{kept.word, bandGap, true});

    if (shown == KeptCalibrationShown::InTheImage) {
        const OriginColour origin = kept.fromChip ? OriginColour::Blue : OriginColour::Black;
        if (kept.fromChip)
            host.image().SetOrigin(ImagePart::Flash, OriginColour::Blue);
        host.image().SetFlashCell(kCalibrationWordAddress, WordToHex(kept.word, 4));
        host.setCalibrationOrigin(origin);
        host.setCalibrationText(CalibrationByteText(WordToHex(kept.word, 4)));
        host.image().SetOrigin(ImagePart::Config, OriginColour::Blue);
        host.selectBandGap(bandGap);
        // The band-gap bits kept, bits 0..8 set, bits 9..11 clear.
        host.image().SetConfigCell(MemoryImage::kConfigWordCell, WordToHex(ConfigWordWithBandGap(bandGap), 4));
    }
    return OperationSteps::Outcome::Completed;
}

OperationSteps::Outcome EraseAndCheckBlank(OperationSteps& steps)
{
    steps.loadConfiguration();
    if (steps.keptCalibration()) {
        // From the first erase command on the chip lacks its calibration
        // until it is written back.
        KeptCalibration kept = *steps.keptCalibration();
        kept.onChip = false;
        steps.keepCalibration(kept);
    }
    steps.eraseSequence();
    return steps.checkWordZeroBlank();
}

OperationSteps::Outcome RestoreCalibration(OperationHost& host, OperationSteps& steps)
{
    const KeptCalibration kept = *steps.keptCalibration();
    host.setProgress(0);
    steps.workingOn(ChipPart::Calibration, kCalibrationWordAddress);
    for (int i = 0; i < kCalibrationWordAddress; ++i) {
        steps.increment();
        if (steps.connectionLost())
            return steps.stopForLostConnection();
        steps.showUnit(i, kCalibrationWordAddress);
    }
    steps.loadProgramWord(kept.word);
    steps.eraseProgramCycle();
    const std::optional<quint16> calibrationRead = steps.readProgramWord();
    if (!calibrationRead)
        return steps.stopForLostConnection();
    if (*calibrationRead != kept.word)
        return steps.stopVerifyFailed(
            {Location::RestoredCalibrationWord, kCalibrationWordAddress, kept.word, *calibrationRead, {}});

    steps.workingOn(ChipPart::Calibration, MemoryImage::kConfigWordAddress);
    steps.loadConfiguration();
    steps.increment(kIncrementsToConfigWord);
    const quint16 config = ConfigWordWithBandGap(kept.bandGap);
    steps.loadProgramWord(config);
    steps.eraseProgramCycle();
    const std::optional<quint16> configRead = steps.readProgramWord();
    if (!configRead)
        return steps.stopForLostConnection();
    if (!ConfigWordMatches(steps.chip(), config, *configRead))
        return steps.stopVerifyFailed({Location::RestoredConfigWord, MemoryImage::kConfigWordAddress, config, *configRead, {}});
    steps.calibrationBackOnChip();
    return OperationSteps::Outcome::Completed;
}
