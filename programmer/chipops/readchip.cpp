#include "common/hextext.h"
#include "programmer/catalogue/calibration.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"

namespace {
constexpr int kConfigAreaWords = 8;

const QString kReadFlash = QString::fromUtf8("Чтение Flash");
const QString kReadEeprom = QString::fromUtf8("Чтение EEprom");

// A part of the read; the user can stop it with Esc, or the link can be lost.
using PartOutcome = OperationSteps::Outcome;
using Stage = ChipOutcome::Stage;

PartOutcome ReadFlash(OperationHost& host, OperationSteps& steps)
{
    host.setStatus(kReadFlash);
    const int last = ReadLastAddress(host.readFlashEndText(), MemoryImage::kFlashWords);
    host.image().SetOrigin(ImagePart::Flash, OriginColour::Blue);
    for (int i = 0; i <= last; ++i) {
        const std::optional<quint16> word = steps.readProgramWord();
        if (!word)
            return steps.stopForLostConnection();
        host.image().SetFlashCell(i, WordToHex(*word, 4));
        steps.increment();
        if (steps.connectionLost())
            return steps.stopForLostConnection();
        steps.showUnit(i, last);
        host.ProcessMessages();
        if (host.abortRequested())
            return steps.stopInterrupted(Stage::ReadingFlash);
    }
    return PartOutcome::Completed;
}

// The configuration editor and the calibration field follow the words read,
// also when the link was lost part way.
PartOutcome ReadConfigArea(OperationHost& host, OperationSteps& steps)
{
    host.image().SetOrigin(ImagePart::Config, OriginColour::Blue);
    steps.loadConfiguration();
    for (int n = 0; n < kConfigAreaWords; ++n) {
        const std::optional<quint16> word = steps.readProgramWord();
        if (!word)
            break;
        host.image().SetConfigCell(n, WordToHex(*word, 4));
        steps.increment();
    }
    host.setIdOrigin(OriginColour::Blue);
    host.ShowConfigWord();
    const ChipDescription& chip = host.chip();
    if (chip.HasOscCal) {
        // The low byte of the calibration word, as read now or as the image held it.
        host.setCalibrationOrigin(OriginColour::Blue);
        host.setCalibrationText(CalibrationByteText(host.image().FlashCell(chip.OscCalAddress)));
    }
    return steps.connectionLost() ? steps.stopForLostConnection() : PartOutcome::Completed;
}

PartOutcome ReadEeprom(OperationHost& host, ProgrammingLink& link, OperationSteps& steps)
{
    host.image().SetOrigin(ImagePart::Eeprom, OriginColour::Blue);
    link.RestartProgramMode(ClearOrder::RtsFirst);
    if (steps.connectionLost())
        return steps.stopForLostConnection();
    host.setStatus(kReadEeprom);
    host.setProgress(0);  // a new part
    const int last = ReadLastAddress(host.readEepromEndText(), MemoryImage::kEepromBytes);
    for (int i = 0; i <= last; ++i) {
        const std::optional<quint8> byte = steps.readDataByte();
        if (!byte)
            return steps.stopForLostConnection();
        host.image().SetEepromCell(i, ByteToHex(*byte));
        steps.increment();
        if (steps.connectionLost())
            return steps.stopForLostConnection();
        steps.showUnit(i, last);
        host.ProcessMessages();
        if (host.abortRequested())
            return steps.stopInterrupted(Stage::ReadingEeprom);
    }
    return PartOutcome::Completed;
}
} // namespace

ChipOutcome ReadChip(OperationHost& host, ProgrammingLink& link)
{
    ChipBusyClaim claim(link);
    if (!claim)
        return ChipOutcome::Of(ChipOperation::Read, ChipOutcome::Kind::NotStarted);
    OperationSteps steps(host, link, ChipOperation::Read);
    if (!link.OpenProgrammer()) {
        steps.stop(FailedOpenOutcome(ChipOperation::Read, link, host.portName()));
        return steps.stoppedWith();
    }
    // The views catch up at a bounded rate instead of repainting per word.
    ImageBulkUpdate bulk(host.image());

    host.showChipFileName();
    steps.showProgressDisplays();
    host.clearAbortRequested();
    const bool completed = [&] {
        if (host.readFlashChecked() && ReadFlash(host, steps) == PartOutcome::Stopped)
            return false;
        if (ReadConfigArea(host, steps) == PartOutcome::Stopped)
            return false;
        if (host.readEepromChecked() && ReadEeprom(host, link, steps) == PartOutcome::Stopped)
            return false;
        return true;
    }();
    const ChipOutcome outcome = completed ? steps.complete() : steps.stoppedWith();

    link.CloseProgrammer();
    steps.hideProgressDisplays();
    return outcome;
}
