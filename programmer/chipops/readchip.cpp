#include "common/hextext.h"
#include "programmer/catalogue/calibration.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"

#include <algorithm>

namespace {

const QString kReadFlash = QString::fromUtf8("Чтение Flash");
const QString kReadEeprom = QString::fromUtf8("Чтение EEprom");

// A part of the read; the user can stop it with Esc, or the link can be lost.
using PartOutcome = OperationSteps::Outcome;
using Stage = ChipOutcome::Stage;

// Nothing beyond the image's last cell can be stored; below that the read
// goes where it is asked, also beyond the chip's memory (its address wraps).
int ReadLast(int last, int imageCells)
{
    return std::min(last, imageCells - 1);
}

PartOutcome ReadFlash(OperationHost& host, OperationSteps& steps, int flashLast)
{
    host.setStatus(kReadFlash);
    const int last = ReadLast(flashLast, MemoryImage::kFlashWords);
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
    for (int n = 0; n < MemoryImage::kConfigWords; ++n) {
        const std::optional<quint16> word = steps.readProgramWord();
        if (!word)
            break;
        host.image().SetConfigCell(n, WordToHex(*word, 4));
        steps.increment();
    }
    host.setIdOrigin(OriginColour::Blue);
    host.ShowConfigWord();
    if (steps.chip().hasCalibration) {
        // The low byte of the calibration word, as read now or as the image held it.
        host.setCalibrationOrigin(OriginColour::Blue);
        host.setCalibrationText(CalibrationByteText(host.image().FlashCell(kCalibrationWordAddress)));
    }
    return steps.connectionLost() ? steps.stopForLostConnection() : PartOutcome::Completed;
}

PartOutcome ReadEeprom(OperationHost& host, ProgrammingLink& link, OperationSteps& steps, int eepromLast)
{
    host.image().SetOrigin(ImagePart::Eeprom, OriginColour::Blue);
    link.RestartProgramMode(ClearOrder::RtsFirst);
    if (steps.connectionLost())
        return steps.stopForLostConnection();
    host.setStatus(kReadEeprom);
    host.setProgress(0);  // a new part
    const int last = ReadLast(eepromLast, MemoryImage::kEepromBytes);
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

ChipOutcome ReadChip(OperationHost& host, ProgrammingLink& link, const ReadRequest& request)
{
    return RunWithProgrammer(host, link, ChipOperation::Read, request.chip, CloseOrder::Plain,
                             [&](OperationSteps& steps) -> ChipOutcome {
        // The views catch up at a bounded rate instead of repainting per word.
        ImageBulkUpdate bulk(host.image());

        host.showChipFileName();
        steps.showProgressDisplays();
        host.clearAbortRequested();
        if (request.flashLast && ReadFlash(host, steps, *request.flashLast) == PartOutcome::Stopped)
            return steps.stoppedWith();
        if (ReadConfigArea(host, steps) == PartOutcome::Stopped)
            return steps.stoppedWith();
        if (request.eepromLast && ReadEeprom(host, link, steps, *request.eepromLast) == PartOutcome::Stopped)
            return steps.stoppedWith();
        return steps.complete();
    });
}
