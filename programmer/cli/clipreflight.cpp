#include "programmer/cli/clipreflight.h"

#include "common/hextext.h"
#include "common/wholefile.h"
#include "programmer/catalogue/calibration.h"
#include "programmer/cli/cliresults.h"
#include "programmer/cli/clisimstate.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The whole file is read and checked here, once: standard input can be read
// only once, and nothing of a bad file may reach the chip.
bool ReadFile(CliContext& context)
{
    const CliRequest& request = context.request;
    std::unique_ptr<QIODevice> device;
    if (request.file == kStandardStreamFile) {
        if (context.env.openStandardInput)
            device = context.env.openStandardInput();
        if (!device)
            return context.fail(QStringLiteral("standard input cannot be read"));
    } else {
        auto file = std::make_unique<QFile>(request.file);
        if (QFileInfo(request.file).isDir())
            return context.fail(QStringLiteral("%1: is a folder").arg(request.file));
        if (!file->open(QIODevice::ReadOnly))
            return context.fail(QStringLiteral("%1: %2").arg(request.file, file->errorString()));
        device = std::move(file);
    }
    StrictHexRead read = ReadHexStrictly(*device);
    if (!read.words)
        return context.fail(QStringLiteral("%1: %2").arg(context.fileName(), read.message()));
    context.file = std::move(read.words);
    return true;
}

// What the calibration options need of the file, whatever the chip.
bool CheckFileOptions(CliContext& context)
{
    const CliRequest& request = context.request;
    const HexFileWords& file = *context.file;
    if (request.calibration) {
        const std::optional<quint16> word = file.flash[kCalibrationWordAddress];
        if (!word)
            return context.fail(
                QStringLiteral("%1: --calibration: the file holds no calibration word at 03FF").arg(context.fileName()));
        if (!IsRetlwWord(*word))
            return context.fail(
                QStringLiteral("%1: --calibration: the file's word at 03FF is %2, not a RETLW calibration word")
                    .arg(context.fileName(), WordToHex(*word)));
    }
    if (request.bandGap && !file.config[MemoryImage::kConfigWordCell])
        return context.fail(QStringLiteral("%1: --band-gap: the file holds no configuration word").arg(context.fileName()));
    return true;
}

bool CheckFileFitsChip(CliContext& context)
{
    const ChipType& chip = *context.chip;
    const QString name = ChipName(&chip);
    if (const std::optional<QString> beyond = HexFileBeyondChip(*context.file, name, chip.flashWords, chip.eepromBytes))
        return context.fail(QStringLiteral("%1: %2").arg(context.fileName(), *beyond));
    if ((context.request.calibration || context.request.bandGap) && !chip.hasCalibration)
        return context.fail(QStringLiteral("--calibration and --band-gap: %1 has no calibration word").arg(name));
    return true;
}

// A range that reaches past the chip's memory would wrap round in the chip:
// refused instead.
bool CheckRangesFitChip(CliContext& context)
{
    const CliRequest& request = context.request;
    const ChipType& chip = *context.chip;
    const QString name = ChipName(&chip);
    if (request.flashRange && request.flashRange->last >= chip.flashWords)
        return context.fail(QStringLiteral("--flash-range: Flash words up to %1 do not fit %2 (0000..%3)")
                                .arg(WordToHex(request.flashRange->last), name, WordToHex(chip.flashWords - 1)));
    if (request.eepromRange && request.eepromRange->last >= chip.eepromBytes)
        return context.fail(QStringLiteral("--eeprom-range: EEPROM bytes up to %1 do not fit %2 (00..%3)")
                                .arg(ByteToHex(std::uint8_t(request.eepromRange->last)), name,
                                     ByteToHex(std::uint8_t(chip.eepromBytes - 1))));
    return true;
}
} // namespace

namespace {
// The file a path names, as far as it can be told before it exists.
QString FileOf(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// read would overwrite the state file (or its lock) with the chip's contents,
// and the run's end would overwrite the read again.
bool CheckReadTargetIsNotTheState(CliContext& context)
{
    const CliRequest& request = context.request;
    if (request.simState.isEmpty())
        return true;
    const QString target = FileOf(request.file);
    if (target != FileOf(request.simState) && target != FileOf(SimStateFile::LockPathFor(request.simState)))
        return true;
    return context.fail(QStringLiteral("%1: is the --sim-state file: the read would overwrite the virtual chips")
                            .arg(request.file));
}
} // namespace

bool CheckBeforeConnecting(CliContext& context)
{
    const CliRequest& request = context.request;
    const CliCommand command = request.command;
    if (command == CliCommand::Erase && !request.yes && !context.env.stdinIsTerminal)
        return context.fail(
            QStringLiteral("erase asks first, and standard input is not a terminal: give --yes to erase"));
    if (CommandUsesImageFile(command) && (!ReadFile(context) || !CheckFileOptions(context)))
        return false;
    if (context.chip != nullptr && !CheckAgainstChip(context))
        return false;
    if (command == CliCommand::Read && request.file != kStandardStreamFile
        && (!CheckReadTargetIsNotTheState(context) || !CheckFileToWrite(context, request.file)))
        return false;
    return true;
}

bool CheckAgainstChip(CliContext& context)
{
    if (!CheckRangesFitChip(context))
        return false;
    return !CommandUsesImageFile(context.request.command) || CheckFileFitsChip(context);
}

bool CheckFileToWrite(CliContext& context, const QString& path)
{
    const FileSaveResult check = CheckSaveTarget(path);
    return check.saved() || context.fail(QStringLiteral("%1: %2").arg(path, SaveFailureText(check)));
}

bool SaveFile(CliContext& context, const QString& path, const QByteArray& contents)
{
    const FileSaveResult saved = SaveWholeFile(path, contents);
    return saved.saved() || context.fail(QStringLiteral("%1: %2").arg(path, SaveFailureText(saved)));
}
