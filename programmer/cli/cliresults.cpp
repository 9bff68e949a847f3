#include "programmer/cli/cliresults.h"

#include "common/hextext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QJsonObject IdentityJson(const QString& chip, quint16 deviceId, quint16 configWord)
{
    QJsonObject object;
    object.insert(QStringLiteral("chip"), chip);
    object.insert(QStringLiteral("device_id"), WordToHex(deviceId & kDeviceNumberMask));
    object.insert(QStringLiteral("revision"), WordToHex(std::uint32_t(deviceId & kRevisionMask), 2));
    object.insert(QStringLiteral("config"), WordToHex(configWord));
    return object;
}

QByteArray JsonLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
} // namespace

int ExitStatusForOutcome(const ChipOutcome& outcome)
{
    using Kind = ChipOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Completed:
        return kExitSuccess;
    case Kind::VerifyFailed:
    case Kind::NotBlank:
    case Kind::Differs:
        return kExitMismatch;
    case Kind::NotStarted:  // the port is another operation's
    case Kind::PortNotOpened:
    case Kind::NoLink:
    case Kind::Abandoned:
    case Kind::Interrupted:
        // A chip changed and left part way is not one to retry blindly.
        if (outcome.leftIncomplete())
            return kExitChangedIncomplete;
        return outcome.kind == Kind::Interrupted ? kExitInterrupted : kExitNoLink;
    case Kind::Cancelled:
        return kExitInterrupted;
    case Kind::ChipNotRecognised:
        return kExitWrongChip;
    }
    return kExitNoLink;
}

QString StopPointText(const StopPoint& point)
{
    switch (point.part) {
    case ChipPart::Erase:
        return QStringLiteral("in the erase");
    case ChipPart::Calibration:
        return QStringLiteral("writing the calibration back at %1").arg(WordToHex(point.address));
    case ChipPart::Flash:
        return QStringLiteral("at Flash word %1").arg(WordToHex(point.address));
    case ChipPart::Eeprom:
        return QStringLiteral("at EEPROM byte %1").arg(ByteToHex(std::uint8_t(point.address)));
    case ChipPart::IdWords:
        return QStringLiteral("at ID word %1").arg(WordToHex(point.address));
    case ChipPart::ConfigWord:
        return QStringLiteral("at the configuration word");
    }
    return {};
}

QStringList OutcomeNotes(const ChipOutcome& outcome)
{
    QStringList notes;
    // A verify failure and a chip that will not erase name their place themselves.
    if (outcome.leftIncomplete() && outcome.kind != ChipOutcome::Kind::VerifyFailed
        && outcome.kind != ChipOutcome::Kind::NotBlank) {
        notes << QStringLiteral("the chip was changed and not finished: stopped %1; program it again")
                     .arg(StopPointText(outcome.stoppedAt));
    }
    if (outcome.calibration && !outcome.completed() && outcome.change != ChipChange::Untouched) {
        const KeptCalibration& kept = *outcome.calibration;
        const QString values =
            QStringLiteral("calibration word %1 and band-gap bits %2").arg(WordToHex(kept.word), kept.bandGapText());
        notes << (kept.onChip ? QStringLiteral("the chip holds its %1, kept through the erase").arg(values)
                              : QStringLiteral("the chip may lack its %1: keep these values (a file with %2 at 03FF "
                                               "written with --calibration --band-gap puts them back)")
                                    .arg(values, WordToHex(kept.word)));
    }
    return notes;
}

int FinishWithOutcome(CliContext& context, const ChipOutcome& outcome)
{
    using Kind = ChipOutcome::Kind;
    if (outcome.kind == Kind::PortNotOpened) {
        const QString device = outcome.port.device.isEmpty() || outcome.port.device == outcome.portName
            ? outcome.portName
            : QStringLiteral("%1 (%2)").arg(outcome.portName, outcome.port.device);
        context.fail(QStringLiteral("%1: %2").arg(device, SerialPortFaultText(outcome.port.fault)));
    } else if (outcome.kind == Kind::Interrupted && outcome.stage == ChipOutcome::Stage::BeforeChange) {
        context.fail(QStringLiteral("interrupted before the chip was changed"));
    } else if (const std::optional<QString> text = OutcomeStatusText(outcome)) {
        context.host.setStatus(*text);
    }
    for (const QString& line : OutcomeNotes(outcome))
        context.fail(line);
    return ExitStatusForOutcome(outcome);
}

QString SaveFailureText(const FileSaveResult& result)
{
    switch (result.outcome) {
    case FileSaveOutcome::Saved:
        break;
    case FileSaveOutcome::NotRegularFile:
        return QStringLiteral("not a regular file (a device, FIFO, socket or folder); left untouched");
    case FileSaveOutcome::CannotCreate:
        return QStringLiteral("cannot write: ") + result.reason;
    case FileSaveOutcome::WriteFailed:
        return QStringLiteral("write failed, any old file left as it was: ") + result.reason;
    }
    return {};
}

QByteArray IdentityResult(CliFormat format, const QString& chip, quint16 deviceId, quint16 configWord)
{
    if (format == CliFormat::Json)
        return JsonLine(IdentityJson(chip, deviceId, configWord));
    return QStringLiteral("%1 id=%2 rev=%3 cfg=%4\n")
        .arg(chip, WordToHex(deviceId & kDeviceNumberMask), WordToHex(std::uint32_t(deviceId & kRevisionMask), 2),
             WordToHex(configWord))
        .toUtf8();
}

QByteArray VerifyJsonResult(const QString& chip, const ChipIdentity& identity, const ChipOutcome& outcome)
{
    QJsonObject object = IdentityJson(chip, identity.deviceId(), identity.configWord());
    object.insert(QStringLiteral("match"), outcome.completed());
    QJsonArray list;
    for (const ChipDifference& difference : outcome.differences) {
        list.append(QJsonObject{{QStringLiteral("address"), difference.addressText()},
                                {QStringLiteral("file"), difference.wantedText()},
                                {QStringLiteral("chip"), difference.readText()}});
    }
    object.insert(QStringLiteral("differences"), list);
    return JsonLine(object);
}
