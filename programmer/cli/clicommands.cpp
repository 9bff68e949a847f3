#include "programmer/cli/clicommands.h"

#include "common/hextext.h"
#include "programmer/cli/clifileplan.h"
#include "programmer/cli/clipreflight.h"
#include "programmer/cli/cliresults.h"
#include "programmer/image/hexreader.h"
#include "programmer/image/hexwriter.h"

namespace {
// The file's words into the image and the request that writes just those,
// with the notes the user is to read.
ProgramRequest PlanTheFile(CliContext& context)
{
    const FilePlan plan = PlanFileWrites(*context.chip, context.host.image(), context.request, *context.file);
    for (const QString& line : plan.notes)
        context.note(line);
    return plan.request;
}
} // namespace

// The chip's identity read as the check before the other commands reads it,
// and named from the chip table.
int RunIdentify(CliContext& context)
{
    ChipIdentity identity;
    const ChipOutcome outcome = ReadChipIdentity(context.host, *context.link, identity);
    if (!outcome.completed())
        return FinishWithOutcome(context, outcome);
    const std::optional<IdentifiedChip> identified = ChipForDeviceId(identity.deviceId());
    if (!identified) {
        context.fail(identity.readsBlank()
                         ? QStringLiteral("no chip in the socket, or one without a device ID (every word reads 3FFF)")
                         : QStringLiteral("device ID %1 names no chip orsenk knows").arg(WordToHex(identity.deviceId())));
        return kExitWrongChip;
    }
    FinishWithOutcome(context, outcome);
    return context.print(
        IdentityResult(context.request.format, identified->deviceName, identity.deviceId(), identity.configWord()));
}

// The whole chip, calibration word included, unless a range says otherwise;
// a part left out is left out of the file too.
int RunRead(CliContext& context)
{
    const CliRequest& request = context.request;
    const ChipType& chip = *context.chip;
    const AddressRange flash = request.flashRange.value_or(AddressRange{0, chip.flashWords - 1});
    const AddressRange eeprom = request.eepromRange.value_or(AddressRange{0, chip.eepromBytes - 1});
    ReadRequest read;
    read.chip = &chip;
    if (request.flash)
        read.flashLast = flash.last;
    if (request.eeprom)
        read.eepromLast = eeprom.last;
    const ChipOutcome outcome = ReadChip(context.host, *context.link, read);
    if (!outcome.completed())
        return FinishWithOutcome(context, outcome);
    HexSections sections;
    if (request.flash)
        sections.flash = flash;
    if (request.eeprom)
        sections.eeprom = eeprom;
    const QByteArray bytes = HexFileBytes(WriteHexLines(context.host.image(), sections));
    // Standard output is the one target that is not a regular file.
    if (request.file == kStandardStreamFile) {
        if (const int status = context.print(bytes); status != kExitSuccess)
            return status;
    } else if (!SaveFile(context, request.file, bytes)) {
        return kExitBadArguments;
    }
    FinishWithOutcome(context, outcome);
    context.host.setStatus(kHexFileSavedText);
    return kExitSuccess;
}

int RunErase(CliContext& context)
{
    return FinishWithOutcome(context, EraseChip(context.host, *context.link, *context.chip));
}

int RunProgram(CliContext& context, bool eraseFirst)
{
    const ProgramRequest request = PlanTheFile(context);
    context.host.setStatus(kHexFileLoadedText);
    const ChipOutcome outcome = eraseFirst ? EraseAndProgramChip(context.host, *context.link, request)
                                           : ProgramChip(context.host, *context.link, request);
    return FinishWithOutcome(context, outcome);
}

// The chip compared with what programming would write, by programming's own
// rules; nothing is written to the chip.
int RunVerify(CliContext& context)
{
    const ProgramRequest request = PlanTheFile(context);
    context.host.setStatus(kHexFileLoadedText);
    const ChipOutcome outcome = VerifyChip(context.host, *context.link, request);
    for (const ChipDifference& difference : outcome.differences)
        context.env.output.error(DifferenceText(difference));
    const int status = FinishWithOutcome(context, outcome);
    const bool compared = outcome.completed() || outcome.kind == ChipOutcome::Kind::Differs;
    if (context.request.format != CliFormat::Json || !compared)
        return status;
    const ChipIdentity identity = context.identity.value_or(ChipIdentity{});
    const int printed = context.print(VerifyJsonResult(ChipName(context.chip), identity, outcome));
    return printed == kExitSuccess ? status : printed;
}
