#include "common/hextext.h"
#include "programmer/chipops/chipgroups.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"

namespace {
constexpr int kConfigAreaWords = 8;
constexpr int kDeviceIdCell = 6;
constexpr int kDeviceNumberMask = 0x3FE0;  // the revision in bits 0..4 dropped

int DeviceNumberInImage(OperationHost& host)
{
    return HexToWord(host.image().ConfigCell(kDeviceIdCell)) & kDeviceNumberMask;
}
} // namespace

ChipOutcome IdentifyChip(OperationHost& host, ProgrammingLink& link)
{
    ChipBusyClaim claim(link);
    if (!claim)
        return ChipOutcome::Of(ChipOperation::Identify, ChipOutcome::Kind::NotStarted);
    host.setStatus(QString());
    OperationSteps steps(host, link, ChipOperation::Identify);
    if (!link.OpenProgrammer()) {
        steps.stop(FailedOpenOutcome(ChipOperation::Identify, link, host.portName()));
        return steps.stoppedWith();
    }

    host.image().SetOrigin(ImagePart::Config, OriginColour::Blue);
    host.setIdOrigin(OriginColour::Blue);
    steps.loadConfiguration();
    for (int n = 0; n < kConfigAreaWords; ++n) {
        const std::optional<quint16> word = steps.readProgramWord();
        if (!word) {
            steps.stopForLostConnection();  // the words read so far stay in the image
            return steps.stoppedWith();
        }
        host.image().SetConfigCell(n, WordToHex(*word, 4));
        steps.increment();
    }
    if (steps.connectionLost()) {
        steps.stopForLostConnection();
        return steps.stoppedWith();
    }
    link.CloseProgrammer();

    const std::optional<int> position = PositionForDeviceNumber(DeviceNumberInImage(host));
    if (!position) {
        // Empty socket, pic16f84 or a chip not in the table: the current chip stays.
        host.setChipBoxText(QStringLiteral("pic XXX"));
        steps.stop(ChipOutcome::Kind::ChipNotRecognised);
        return steps.stoppedWith();
    }
    host.selectChip(*position);
    const ChipOutcome outcome = steps.complete();
    if (const std::optional<QString> text = ChipBoxTextForDeviceNumber(DeviceNumberInImage(host)))
        host.setChipBoxText(*text);
    return outcome;
}

ChipOutcome ReadChipIdentity(OperationHost& host, ProgrammingLink& link, bool withCalibrationWord,
                             ChipIdentity& identity)
{
    ChipBusyClaim claim(link);
    if (!claim)
        return ChipOutcome::Of(ChipOperation::Identify, ChipOutcome::Kind::NotStarted);
    OperationSteps steps(host, link, ChipOperation::Identify);
    if (!link.OpenProgrammer()) {
        steps.stop(FailedOpenOutcome(ChipOperation::Identify, link, host.portName()));
        return steps.stoppedWith();
    }
    const ChipOutcome outcome = [&] {
        if (withCalibrationWord) {
            if (steps.walk(kCalibrationWordChipAddress, kCalibrationWordChipAddress, ChipOutcome::Stage::ReadingFlash)
                == OperationSteps::Outcome::Stopped)
                return steps.stoppedWith();
            identity.calibrationWord = steps.readProgramWord();
            if (!identity.calibrationWord) {
                steps.stopForLostConnection();
                return steps.stoppedWith();
            }
        }
        steps.loadConfiguration();
        for (int n = 0; n < kConfigAreaWords; ++n) {
            const std::optional<quint16> word = steps.readProgramWord();
            if (!word) {
                steps.stopForLostConnection();
                return steps.stoppedWith();
            }
            identity.configArea[std::size_t(n)] = *word;
            steps.increment();
        }
        if (steps.connectionLost()) {
            steps.stopForLostConnection();
            return steps.stoppedWith();
        }
        return ChipOutcome::Of(ChipOperation::Identify, ChipOutcome::Kind::Completed);
    }();
    link.CloseProgrammer();
    return outcome;
}
