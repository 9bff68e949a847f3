#include "programmer/cli/clisession.h"

#include "common/hextext.h"
#include "common/portname.h"
#include "common/wholefile.h"
#include "programmer/adapter/virtualadapterstate.h"
#include "programmer/catalogue/chiptable.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"
#include "programmer/cli/clifileplan.h"
#include "programmer/cli/clioperationhost.h"
#include "programmer/cli/portlines.h"
#include "programmer/image/hexreader.h"
#include "programmer/image/hexwriter.h"
#include "programmer/image/stricthexreader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
constexpr int kConfigWordCell = 7;
constexpr int kCalibrationAddress = 0x3FF;

const QString kStandardInputName = QStringLiteral("standard input");

QString Hex4(int value)
{
    return WordToHex(std::uint32_t(value), 4);
}

bool IsRetlw(quint16 word)
{
    return (word & 0x3F00) == 0x3400;
}

QString ChipName(const ChipType* chip)
{
    return chip != nullptr ? QString::fromLatin1(chip->name) : QString();
}

// The one line that says why a file was not saved, after the path.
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

// What a port fault means to the user, after the device's name.
QString PortFaultText(const PortOpenFailure& failure)
{
    switch (failure.fault) {
    case PortFault::Busy:
        return QStringLiteral("port busy: another program holds it");
    case PortFault::PermissionDenied:
        return QStringLiteral("permission denied: join the dialout group "
                              "(sudo usermod -aG dialout $USER, then log in again)");
    case PortFault::NoSuchDevice:
        return QStringLiteral("no such device");
    case PortFault::NotSerialPort:
        return QStringLiteral("not a serial port");
    }
    return {};
}

class CliSession
{
public:
    CliSession(const CliRequest& request, CliEnvironment& environment);
    int run();

private:
    bool fail(const QString& line)
    {
        m_env.output.error(QStringLiteral("orsenk-cli: ") + line);
        return false;
    }
    void note(const QString& line) { m_env.output.status(QStringLiteral("orsenk-cli: ") + line); }
    QString fileName() const
    {
        return m_request.file == kStandardStreamFile ? kStandardInputName : m_request.file;
    }

    // --- before any line moves
    bool checkBeforeConnecting();
    bool readFile();
    bool checkFileOptions();
    bool checkFileFitsChip();
    bool checkRangesFitChip();
    bool checkFileToWrite(const QString& path);
    bool saveFile(const QString& path, const QByteArray& contents);
    bool loadSimState();
    int saveSimState(int status);

    // --- the chip in the socket
    int runWithChip();
    int checkChip();
    bool chipIsEmpty() const;

    // --- the commands
    int identify();
    int readToFile();
    int erase();
    int program(ChipOutcome (*operation)(OperationHost&, ProgrammingLink&, const ProgramRequest&));
    int verify();
    void applyChosenSettings();

    // --- results
    int finish(const ChipOutcome& outcome);
    int print(const QByteArray& bytes);
    static QJsonObject IdentityJson(const QString& chip, quint16 deviceId, quint16 configWord);
    bool interruptedBeforeStart();

    const CliRequest& m_request;
    CliEnvironment& m_env;
    CliOperationHost m_host;
    VirtualAdapter m_adapter;
    InterruptibleSerialLines m_serial;
    std::unique_ptr<ProgrammingLink> m_link;
    std::optional<HexFileWords> m_file;
    std::optional<ChipIdentity> m_identity;
    const ChipType* m_chip = nullptr;  // the chip the command works on: --chip, or the one found
    ProgramRequest m_program;          // what program, erase-program and verify write
    bool m_simStateUsable = false;  // its file checked (and loaded when it was there)
};

CliSession::CliSession(const CliRequest& request, CliEnvironment& environment)
    : m_request(request), m_env(environment), m_host(environment.output), m_chip(request.chip)
{
    ProgrammingLink::LinesForPort lines = m_env.linesForPort;
    if (!lines) {
        lines = [this](const QString& name) -> ProgrammerLines& {
            if (IsVirtualPortName(name))
                return m_adapter;
            return m_serial;
        };
    }
    m_link = std::make_unique<ProgrammingLink>(m_host, lines);
    // The virtual socket holds the chip asked for, as the window's holds
    // the chip of its chip-type box.
    m_adapter.setSocketChooser([this] {
        if (m_request.simChip)
            return *m_request.simChip;
        // With --chip auto the socket holds the window's chip at start-up.
        return ChipName(m_request.chip != nullptr ? m_request.chip : &DefaultChip());
    });
    m_host.port = m_request.port;
    m_host.delay = m_request.delay;
    m_host.interrupted = [this] { return m_env.interrupted(); };
    m_host.answerEraseQuestion = [this] { return m_request.yes ? EraseAnswer::Proceed : m_env.askErase(); };
}

int CliSession::run()
{
    int status = checkBeforeConnecting() ? kExitSuccess : kExitBadArguments;
    if (status == kExitSuccess)
        status = interruptedBeforeStart() ? kExitInterrupted : runWithChip();
    status = saveSimState(status);
    if (status != kExitSuccess)
        m_env.output.showHeldFailure();
    return status;
}

bool CliSession::interruptedBeforeStart()
{
    if (!m_env.interrupted())
        return false;
    fail(QStringLiteral("interrupted before the chip was changed"));
    return true;
}

// --- before any line moves ------------------------------------------------------------

bool CliSession::checkBeforeConnecting()
{
    const CliCommand command = m_request.command;
    if (command == CliCommand::Erase && !m_request.yes && !m_env.stdinIsTerminal)
        return fail(QStringLiteral("erase asks first, and standard input is not a terminal: give --yes to erase"));
    if (CommandUsesImageFile(command) && (!readFile() || !checkFileOptions()))
        return false;
    if (m_request.chip != nullptr && !checkRangesFitChip())
        return false;
    if (CommandUsesImageFile(command) && m_request.chip != nullptr && !checkFileFitsChip())
        return false;
    if (command == CliCommand::Read && m_request.file != kStandardStreamFile && !checkFileToWrite(m_request.file))
        return false;
    if (!m_request.simState.isEmpty() && !checkFileToWrite(m_request.simState))
        return false;
    m_simStateUsable = loadSimState();
    return m_simStateUsable;
}

// The whole file is read and checked here, once: standard input can be read
// only once, and nothing of a bad file may reach the chip.
bool CliSession::readFile()
{
    std::unique_ptr<QIODevice> device;
    if (m_request.file == kStandardStreamFile) {
        if (m_env.openStandardInput)
            device = m_env.openStandardInput();
        if (!device)
            return fail(QStringLiteral("standard input cannot be read"));
    } else {
        auto file = std::make_unique<QFile>(m_request.file);
        if (QFileInfo(m_request.file).isDir())
            return fail(QStringLiteral("%1: is a folder").arg(m_request.file));
        if (!file->open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1: %2").arg(m_request.file, file->errorString()));
        device = std::move(file);
    }
    StrictHexRead read = ReadHexStrictly(*device);
    if (!read.words)
        return fail(QStringLiteral("%1: %2").arg(fileName(), read.message()));
    m_file = std::move(read.words);
    return true;
}

// What the calibration options need of the file, whatever the chip.
bool CliSession::checkFileOptions()
{
    if (m_request.calibration) {
        const std::optional<quint16> word = m_file->flash[kCalibrationAddress];
        if (!word)
            return fail(QStringLiteral("%1: --calibration: the file holds no calibration word at 03FF").arg(fileName()));
        if (!IsRetlw(*word))
            return fail(QStringLiteral("%1: --calibration: the file's word at 03FF is %2, not a RETLW calibration word")
                            .arg(fileName(), Hex4(*word)));
    }
    if (m_request.bandGap && !m_file->config[kConfigWordCell])
        return fail(QStringLiteral("%1: --band-gap: the file holds no configuration word").arg(fileName()));
    return true;
}

bool CliSession::checkFileFitsChip()
{
    const ChipType& chip = *m_chip;
    const QString name = ChipName(m_chip);
    if (const std::optional<QString> beyond = HexFileBeyondChip(*m_file, name, chip.flashWords, chip.eepromBytes))
        return fail(QStringLiteral("%1: %2").arg(fileName(), *beyond));
    if ((m_request.calibration || m_request.bandGap) && !chip.hasCalibration)
        return fail(QStringLiteral("--calibration and --band-gap: %1 has no calibration word").arg(name));
    return true;
}

// A range that reaches past the chip's memory would wrap round in the chip:
// refused instead.
bool CliSession::checkRangesFitChip()
{
    const ChipType& chip = *m_chip;
    const QString name = ChipName(m_chip);
    if (m_request.flashRange && m_request.flashRange->last >= chip.flashWords)
        return fail(QStringLiteral("--flash-range: Flash words up to %1 do not fit %2 (0000..%3)")
                        .arg(Hex4(m_request.flashRange->last), name, Hex4(chip.flashWords - 1)));
    if (m_request.eepromRange && m_request.eepromRange->last >= chip.eepromBytes)
        return fail(QStringLiteral("--eeprom-range: EEPROM bytes up to %1 do not fit %2 (00..%3)")
                        .arg(ByteToHex(std::uint8_t(m_request.eepromRange->last)), name,
                             ByteToHex(std::uint8_t(chip.eepromBytes - 1))));
    return true;
}

// Refused before the chip is touched, so that its contents are not read
// for a file that could not hold them.
bool CliSession::checkFileToWrite(const QString& path)
{
    const FileSaveResult check = CheckSaveTarget(path);
    return check.saved() || fail(QStringLiteral("%1: %2").arg(path, SaveFailureText(check)));
}

bool CliSession::saveFile(const QString& path, const QByteArray& contents)
{
    const FileSaveResult saved = SaveWholeFile(path, contents);
    return saved.saved() || fail(QStringLiteral("%1: %2").arg(path, SaveFailureText(saved)));
}

bool CliSession::loadSimState()
{
    if (m_request.simState.isEmpty())
        return true;
    QFile file(m_request.simState);
    if (!file.exists())
        return true;  // created at the end
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(m_request.simState, file.errorString()));
    QString error;
    if (!LoadVirtualAdapterState(m_adapter, file.readAll(), &error))
        return fail(QStringLiteral("%1: %2").arg(m_request.simState, error));
    return true;
}

int CliSession::saveSimState(int status)
{
    if (m_request.simState.isEmpty() || !m_simStateUsable)
        return status;
    if (!saveFile(m_request.simState, SaveVirtualAdapterState(m_adapter)))
        return status == kExitSuccess ? kExitBadArguments : status;
    return status;
}

// --- the chip in the socket ------------------------------------------------------------

int CliSession::runWithChip()
{
    if (m_request.command == CliCommand::Identify)
        return identify();
    if (const int status = checkChip(); status != kExitSuccess)
        return status;
    if (m_request.chip == nullptr && !checkRangesFitChip())
        return kExitBadArguments;
    if (CommandUsesImageFile(m_request.command) && m_request.chip == nullptr && !checkFileFitsChip())
        return kExitBadArguments;
    if (interruptedBeforeStart())
        return kExitInterrupted;
    applyChosenSettings();
    switch (m_request.command) {
    case CliCommand::Identify:
        break;
    case CliCommand::Read:
        return readToFile();
    case CliCommand::Erase:
        return erase();
    case CliCommand::Program:
        return program(ProgramChip);
    case CliCommand::EraseProgram:
        return program(EraseAndProgramChip);
    case CliCommand::Verify:
        return verify();
    }
    return kExitBadArguments;
}

bool CliSession::chipIsEmpty() const
{
    return std::all_of(m_identity->configArea.begin(), m_identity->configArea.end(),
                       [](quint16 word) { return word == 0x3FFF; });
}

// The chip's device ID read before anything is written: a chip other than
// the one named, or none, is refused (--force goes on with a note). With
// --chip auto the chip found is the chip used. The identity also gives the
// chip's configuration word (its band-gap bits) and, for erase-program on
// the pic12f629 family, its calibration word, which the command keeps.
int CliSession::checkChip()
{
    const ChipType* named = m_request.chip;
    const bool checked = named == nullptr || named->hasDeviceId();
    if (!checked)
        note(QStringLiteral("%1 has no device ID: the chip in the socket is not checked").arg(ChipName(named)));
    // verify's JSON reports the chip's configuration area even where it is not checked.
    if (!checked && m_request.format != CliFormat::Json)
        return kExitSuccess;
    ChipIdentity identity;
    const ChipOutcome outcome = ReadChipIdentity(m_host, *m_link, identity);
    if (!outcome.completed())
        return finish(outcome);
    m_identity = identity;
    if (!checked)
        return kExitSuccess;

    const std::optional<IdentifiedChip> identified = ChipForDeviceId(identity.deviceId());
    const ChipType* found = identified ? identified->chip : nullptr;
    QString what;
    if (chipIsEmpty())
        what = QStringLiteral("no chip in the socket (every word reads 3FFF)");
    else if (found == nullptr)
        what = QStringLiteral("device ID %1 names no chip orsenk knows").arg(Hex4(identity.deviceId()));
    else
        what = QStringLiteral("the socket holds %1 (device ID %2)")
                   .arg(identified->deviceName, Hex4(identity.deviceId()));
    if (named == nullptr) {
        if (found == nullptr) {
            fail(what);
            return kExitWrongChip;
        }
        m_chip = found;
        return kExitSuccess;
    }
    if (found == named)
        return kExitSuccess;
    if (m_request.force) {
        note(QStringLiteral("%1; going on as %2 (--force)").arg(what, ChipName(named)));
        return kExitSuccess;
    }
    fail(QStringLiteral("%1, not %2: nothing written (--force goes on)").arg(what, ChipName(named)));
    return kExitWrongChip;
}

// --- the commands -----------------------------------------------------------------------

void CliSession::applyChosenSettings()
{
    if (!CommandUsesImageFile(m_request.command))
        return;
    const FilePlan plan = PlanFileWrites(*m_chip, m_host.image(), m_request, *m_file);
    m_program = plan.request;
    for (const QString& line : plan.notes)
        note(line);
}

QJsonObject CliSession::IdentityJson(const QString& chip, quint16 deviceId, quint16 configWord)
{
    QJsonObject object;
    object.insert(QStringLiteral("chip"), chip);
    object.insert(QStringLiteral("device_id"), Hex4(deviceId & kDeviceNumberMask));
    object.insert(QStringLiteral("revision"), WordToHex(std::uint32_t(deviceId & kRevisionMask), 2));
    object.insert(QStringLiteral("config"), Hex4(configWord));
    return object;
}

int CliSession::identify()
{
    const ChipOutcome outcome = IdentifyChip(m_host, *m_link);
    if (outcome.kind == ChipOutcome::Kind::ChipNotRecognised) {
        const QString deviceId = m_host.image().ConfigCell(6);
        bool empty = true;
        for (int n = 0; n < MemoryImage::kConfigWords; ++n)
            empty = empty && m_host.image().ConfigCell(n) == MemoryImage::kBlankWord;
        fail(empty ? QStringLiteral("no chip in the socket, or one without a device ID (every word reads 3FFF)")
                   : QStringLiteral("device ID %1 names no chip orsenk knows").arg(deviceId));
        return kExitWrongChip;
    }
    if (!outcome.completed())
        return finish(outcome);
    const quint16 deviceId = quint16(HexToWord(m_host.image().ConfigCell(6)));
    const quint16 configWord = quint16(HexToWord(m_host.image().ConfigCell(kConfigWordCell)));
    finish(outcome);
    if (m_request.format == CliFormat::Json)
        return print(QJsonDocument(IdentityJson(m_host.identifiedName, deviceId, configWord)).toJson(QJsonDocument::Compact)
                     + '\n');
    return print(QStringLiteral("%1 id=%2 rev=%3 cfg=%4\n")
                     .arg(m_host.identifiedName, Hex4(deviceId & kDeviceNumberMask),
                          WordToHex(std::uint32_t(deviceId & kRevisionMask), 2), Hex4(configWord))
                     .toUtf8());
}

// The whole chip, calibration word included, unless a range says otherwise;
// a part left out is left out of the file too.
int CliSession::readToFile()
{
    const ChipType& chip = *m_chip;
    const AddressRange flash = m_request.flashRange.value_or(AddressRange{0, chip.flashWords - 1});
    const AddressRange eeprom = m_request.eepromRange.value_or(AddressRange{0, chip.eepromBytes - 1});
    ReadRequest read;
    read.chip = m_chip;
    if (m_request.flash)
        read.flashLast = flash.last;
    if (m_request.eeprom)
        read.eepromLast = eeprom.last;
    const ChipOutcome outcome = ReadChip(m_host, *m_link, read);
    if (!outcome.completed())
        return finish(outcome);
    // The writer writes nothing of a part whose end lies below its start.
    const HexRangeTexts ranges{
        m_request.flash ? Hex4(flash.first) : QStringLiteral("0001"),
        m_request.flash ? Hex4(flash.last) : QStringLiteral("0000"),
        m_request.eeprom ? ByteToHex(std::uint8_t(eeprom.first)) : QStringLiteral("01"),
        m_request.eeprom ? ByteToHex(std::uint8_t(eeprom.last)) : QStringLiteral("00"),
    };
    // Standard output is the one target that is not a regular file.
    const QByteArray bytes = HexFileBytes(WriteHexLines(m_host.image(), ranges));
    if (m_request.file == kStandardStreamFile) {
        if (const int status = print(bytes); status != kExitSuccess)
            return status;
    } else if (!saveFile(m_request.file, bytes)) {
        return kExitBadArguments;
    }
    finish(outcome);
    m_host.setStatus(kHexFileSavedText);
    return kExitSuccess;
}

int CliSession::erase()
{
    return finish(EraseChip(m_host, *m_link, *m_chip));
}

int CliSession::program(ChipOutcome (*operation)(OperationHost&, ProgrammingLink&, const ProgramRequest&))
{
    m_host.setStatus(kHexFileLoadedText);
    return finish(operation(m_host, *m_link, m_program));
}

// The chip compared with what programming would write, by programming's own
// rules; nothing is written to the chip.
int CliSession::verify()
{
    m_host.setStatus(kHexFileLoadedText);
    const ChipOutcome outcome = VerifyChip(m_host, *m_link, m_program);
    for (const ChipDifference& difference : outcome.differences)
        m_env.output.error(DifferenceText(difference));
    const int status = finish(outcome);
    if (m_request.format != CliFormat::Json || (!outcome.completed() && outcome.kind != ChipOutcome::Kind::Differs))
        return status;
    QJsonObject object = IdentityJson(ChipName(m_chip), m_identity ? m_identity->deviceId() : quint16(0x3FFF),
                                      m_identity ? m_identity->configWord() : quint16(0x3FFF));
    object.insert(QStringLiteral("match"), outcome.completed());
    QJsonArray list;
    for (const ChipDifference& difference : outcome.differences) {
        list.append(QJsonObject{{QStringLiteral("address"), difference.addressText()},
                                {QStringLiteral("file"), difference.wantedText()},
                                {QStringLiteral("chip"), difference.readText()}});
    }
    object.insert(QStringLiteral("differences"), list);
    const int printed = print(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    return printed == kExitSuccess ? status : printed;
}

// --- results --------------------------------------------------------------------------------

// Shows how an operation ended, last of all its lines, and gives its status.
int CliSession::finish(const ChipOutcome& outcome)
{
    using Kind = ChipOutcome::Kind;
    if (outcome.kind == Kind::PortNotOpened) {
        const QString device = outcome.port.device.isEmpty() || outcome.port.device == outcome.portName
            ? outcome.portName
            : QStringLiteral("%1 (%2)").arg(outcome.portName, outcome.port.device);
        fail(QStringLiteral("%1: %2").arg(device, PortFaultText(outcome.port)));
    } else if (outcome.kind == Kind::Interrupted && outcome.stage == ChipOutcome::Stage::BeforeChange) {
        fail(QStringLiteral("interrupted before the chip was changed"));
    } else if (const std::optional<QString> text = OutcomeStatusText(outcome)) {
        m_host.setStatus(*text);
    }
    for (const QString& line : OutcomeNotes(outcome))
        fail(line);
    return ExitStatusForOutcome(outcome);
}

int CliSession::print(const QByteArray& bytes)
{
    const std::optional<OutputFailure> failure = m_env.printResult(bytes);
    if (!failure)
        return kExitSuccess;
    if (failure->closedPipe) {
        m_env.requestInterrupt();
        return kExitInterrupted;
    }
    fail(QStringLiteral("standard output: %1").arg(failure->reason));
    return kExitBadArguments;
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

QStringList OutcomeNotes(const ChipOutcome& outcome)
{
    QStringList notes;
    if (outcome.leftIncomplete() && outcome.kind != ChipOutcome::Kind::VerifyFailed
        && outcome.kind != ChipOutcome::Kind::NotBlank) {
        notes << QStringLiteral("the chip was changed and not finished: stopped %1; program it again")
                     .arg(StopPointText(outcome.stoppedAt));
    }
    if (outcome.calibration && !outcome.completed() && outcome.change != ChipChange::Untouched) {
        const KeptCalibration& kept = *outcome.calibration;
        const QString values = QStringLiteral("calibration word %1 and band-gap bits %2%3")
                                   .arg(Hex4(kept.word)).arg(kept.bandGap >> 1).arg(kept.bandGap & 1);
        notes << (kept.onChip ? QStringLiteral("the chip holds its %1, kept through the erase").arg(values)
                              : QStringLiteral("the chip may lack its %1: keep these values (a file with %2 at 03FF "
                                               "written with --calibration --band-gap puts them back)")
                                    .arg(values, Hex4(kept.word)));
    }
    return notes;
}

QString StopPointText(const StopPoint& point)
{
    switch (point.part) {
    case ChipPart::Erase:
        return QStringLiteral("in the erase");
    case ChipPart::Calibration:
        return QStringLiteral("writing the calibration back at %1").arg(Hex4(point.address));
    case ChipPart::Flash:
        return QStringLiteral("at Flash word %1").arg(Hex4(point.address));
    case ChipPart::Eeprom:
        return QStringLiteral("at EEPROM byte %1").arg(ByteToHex(std::uint8_t(point.address)));
    case ChipPart::IdWords:
        return QStringLiteral("at ID word %1").arg(Hex4(point.address));
    case ChipPart::ConfigWord:
        return QStringLiteral("at the configuration word");
    }
    return {};
}

int RunCliCommand(const CliRequest& request, CliEnvironment& environment)
{
    return CliSession(request, environment).run();
}
