#include "common/hextext.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"

namespace {

quint16 DeviceIdInImage(OperationHost& host)
{
    return quint16(HexToWord(host.image().ConfigCell(MemoryImage::kDeviceIdCell)));
}
} // namespace

ChipOutcome IdentifyChip(OperationHost& host, ProgrammingLink& link)
{
    ChipBusyClaim claim(link);
    if (!claim)
        return ChipOutcome::Of(ChipOperation::Identify, ChipOutcome::Kind::NotStarted);
    host.setStatus(QString());
    OperationSteps steps(host, link, ChipOperation::Identify, nullptr);
    if (!link.OpenProgrammer()) {
        steps.stop(FailedOpenOutcome(ChipOperation::Identify, link, host.portName()));
        return steps.stoppedWith();
    }

    host.image().SetOrigin(ImagePart::Config, OriginColour::Blue);
    host.setIdOrigin(OriginColour::Blue);
    steps.loadConfiguration();
    for (int n = 0; n < MemoryImage::kConfigWords; ++n) {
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

    const std::optional<IdentifiedChip> identified = ChipForDeviceId(DeviceIdInImage(host));
    if (!identified) {
        // Empty socket, pic16f84 or a chip not in the table: the current chip stays.
        host.setChipBoxText(QStringLiteral("pic XXX"));
        steps.stop(ChipOutcome::Kind::ChipNotRecognised);
        return steps.stoppedWith();
    }
    host.selectChip(*identified->chip);
    const ChipOutcome outcome = steps.complete();
    // The device's own name, also where it shares a row with another chip.
    host.setChipBoxText(identified->deviceName);
    return outcome;
}

ChipOutcome ReadChipIdentity(OperationHost& host, ProgrammingLink& link, ChipIdentity& identity)
{
    ChipBusyClaim claim(link);
    if (!claim)
        return ChipOutcome::Of(ChipOperation::Identify, ChipOutcome::Kind::NotStarted);
    OperationSteps steps(host, link, ChipOperation::Identify, nullptr);
    if (!link.OpenProgrammer()) {
        steps.stop(FailedOpenOutcome(ChipOperation::Identify, link, host.portName()));
        return steps.stoppedWith();
    }
    const ChipOutcome outcome = [&] {
        steps.loadConfiguration();
        for (int n = 0; n < MemoryImage::kConfigWords; ++n) {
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
