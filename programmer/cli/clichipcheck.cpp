#include "programmer/cli/clichipcheck.h"

#include "common/hextext.h"
#include "programmer/cli/cliresults.h"

int CheckChipInSocket(CliContext& context)
{
    const ChipType* named = context.request.chip;
    const bool checked = named == nullptr || named->hasDeviceId();
    if (!checked)
        context.note(QStringLiteral("%1 has no device ID: the chip in the socket is not checked").arg(ChipName(named)));
    // verify's JSON reports the chip's configuration area even where it is not checked.
    if (!checked && context.request.format != CliFormat::Json)
        return kExitSuccess;
    ChipIdentity identity;
    const ChipOutcome outcome = ReadChipIdentity(context.host, *context.link, identity);
    if (!outcome.completed())
        return FinishWithOutcome(context, outcome);
    context.identity = identity;
    if (!checked)
        return kExitSuccess;

    const std::optional<IdentifiedChip> identified = ChipForDeviceId(identity.deviceId());
    const ChipType* found = identified ? identified->chip : nullptr;
    const QString deviceId = WordToHex(identity.deviceId(), 4);
    QString what;
    if (identity.readsBlank())
        what = QStringLiteral("no chip in the socket (every word reads 3FFF)");
    else if (found == nullptr)
        what = QStringLiteral("device ID %1 names no chip orsenk knows").arg(deviceId);
    else
        what = QStringLiteral("the socket holds %1 (device ID %2)").arg(identified->deviceName, deviceId);
    if (named == nullptr) {
        if (found == nullptr) {
            context.fail(what);
            return kExitWrongChip;
        }
        context.chip = found;
        return kExitSuccess;
    }
    if (found == named)
        return kExitSuccess;
    if (context.request.force) {
        context.note(QStringLiteral("%1; going on as %2 (--force)").arg(what, ChipName(named)));
        return kExitSuccess;
    }
    context.fail(QStringLiteral("%1, not %2: nothing written (--force goes on)").arg(what, ChipName(named)));
    return kExitWrongChip;
}
