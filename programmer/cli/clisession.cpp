#include "programmer/cli/clisession.h"

#include "common/hextext.h"
#include "common/portname.h"
#include "common/wholefile.h"
#include "programmer/adapter/virtualadapterstate.h"
#include "programmer/catalogue/cataloguetexts.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"
#include "programmer/cli/clioperationhost.h"
#include "programmer/cli/imagecomparison.h"
#include "programmer/cli/portlines.h"
#include "programmer/image/hexreader.h"
#include "programmer/image/hexwriter.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {
const QString kNoLink = QStringLiteral("Нет связи");
const QString kChipIdentified = QString::fromUtf8("Тип PIC считан");
const QString kChipRead = QString::fromUtf8("PIC считан");
const QString kChipErased = QString::fromUtf8("PIC чистый");
const QString kChipProgrammed = QString::fromUtf8("Программа - в PIC`e");
constexpr int kDefaultSimChip = 5;  // the window's chip at start-up, pic12f675
constexpr int kDeviceIdCell = 6;
constexpr int kConfigWordCell = 7;
constexpr int kDeviceNumberMask = 0x3FE0;
constexpr int kRevisionMask = 0x001F;

// How an operation ended, from the last text it showed.
int ExitStatusForOutcome(const QString& last, const QString& success)
{
    if (last == success)
        return kExitSuccess;
    if (last == kNoLink || last.endsWith(QStringLiteral(" занят")))
        return kExitNoLink;
    if (last.endsWith(QString::fromUtf8("прервано")) || last.endsWith(QString::fromUtf8("прервана")))
        return kExitInterrupted;
    // A verify message, "PIC не стирается", or no result at all.
    return kExitMismatch;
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

// Why a port name reaches no device, or an empty text.
QString UnknownPortReason(const QString& portName)
{
    if (IsVirtualPortName(portName))
        return {};
    const QString device = SerialDeviceForPortName(portName);
    if (device.isEmpty())
        return QStringLiteral("unknown port \"%1\"").arg(portName);
#ifdef Q_OS_UNIX
    const QString path = device.startsWith(QLatin1Char('/')) ? device : QStringLiteral("/dev/") + device;
    if (!QFileInfo::exists(path))
        return QStringLiteral("unknown port \"%1\": %2 does not exist").arg(portName, path);
#endif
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
    bool checkBeforeConnecting();
    bool checkFileToLoad();
    bool checkFileToWrite(const QString& path);
    bool saveFile(const QString& path, const QByteArray& contents);
    bool loadSimState();
    int saveSimState(int status);
    int chooseChip();
    void applySwitches();
    bool checkRangesFitChip();
    bool loadFileIntoImage();
    int runCommand();
    int identify();
    int readToFile();
    int erase();
    int program(void (*operation)(OperationHost&, ProgrammingLink&));
    int verify();
    void printIdentification();

    const CliRequest& m_request;
    CliEnvironment& m_env;
    CliOperationHost m_host;
    VirtualAdapter m_adapter;
    InterruptibleSerialLines m_serial;
    std::unique_ptr<ProgrammingLink> m_link;
    EraseAnswer m_lastAnswer = EraseAnswer::None;
};

CliSession::CliSession(const CliRequest& request, CliEnvironment& environment)
    : m_request(request), m_env(environment), m_host(environment.output)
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
        const int position = m_host.chipTypePosition();
        return position >= 0 ? position : kDefaultSimChip;
    });
    m_host.port = m_request.port;
    m_host.delay = m_request.delay;
    m_host.interrupted = [this] { return m_env.interrupted(); };
    m_host.answerEraseQuestion = [this] {
        m_lastAnswer = m_request.yes ? EraseAnswer::Proceed : m_env.askErase();
        return m_lastAnswer;
    };
}

int CliSession::run()
{
    if (!checkBeforeConnecting())
        return kExitBadArguments;
    int status = chooseChip();
    if (status == kExitSuccess && CommandUsesImageFile(m_request.command) && !loadFileIntoImage())
        status = kExitBadArguments;
    if (status == kExitSuccess) {
        applySwitches();
        status = checkRangesFitChip() ? runCommand() : kExitBadArguments;
    }
    status = saveSimState(status);
    if (status != kExitSuccess)
        m_env.output.showHeldFailure();
    return status;
}

// --- before any line moves ------------------------------------------------------------

bool CliSession::checkBeforeConnecting()
{
    if (const QString reason = UnknownPortReason(m_request.port); !reason.isEmpty())
        return fail(reason);
    if (m_request.command == CliCommand::Erase && !m_request.yes && !m_env.stdinIsTerminal)
        return fail(QStringLiteral("erase asks first, and standard input is not a terminal: give --yes to erase"));
    if (CommandUsesImageFile(m_request.command) && !checkFileToLoad())
        return false;
    if (m_request.command == CliCommand::Read && !checkFileToWrite(m_request.file))
        return false;
    if (!m_request.simState.isEmpty() && !checkFileToWrite(m_request.simState))
        return false;
    return loadSimState();
}

bool CliSession::checkFileToLoad()
{
    MemoryImage scratch;
    const HexFileLoad load = ReadHexFile(scratch, m_request.file);
    if (!load.opened)
        return fail(QStringLiteral("%1: %2").arg(m_request.file, load.errorText));
    if (load.result.fileError)
        return fail(QStringLiteral("%1: %2").arg(m_request.file, kHexFileErrorText));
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
    if (m_request.simState.isEmpty())
        return status;
    if (!saveFile(m_request.simState, SaveVirtualAdapterState(m_adapter)))
        return status == kExitSuccess ? kExitBadArguments : status;
    return status;
}

// --- the chip and the settings ----------------------------------------------------------

int CliSession::chooseChip()
{
    if (m_request.chipPosition) {
        m_host.applyChip(*m_request.chipPosition);
        return kExitSuccess;
    }
    // --chip auto: identification first, in a connection of its own.
    IdentifyChip(m_host, *m_link);
    if (m_host.chipIdentified())
        return kExitSuccess;
    if (m_request.command == CliCommand::Identify)
        printIdentification();
    const int status = ExitStatusForOutcome(m_host.lastStatus(), kChipIdentified);
    if (status == kExitMismatch)
        fail(QStringLiteral("chip not recognised (device ID %1)").arg(m_host.image().ConfigCell(kDeviceIdCell)));
    return status;
}

void CliSession::applySwitches()
{
    if (m_request.mode)
        m_host.chooseMode(*m_request.mode);
    if (m_request.command == CliCommand::Read) {
        m_host.begFL = QStringLiteral("0000");
        m_host.begEE = QStringLiteral("00");
    }
    if (m_host.chip().HasOscCal && m_request.calibration)
        m_host.setCalibrationChecked(*m_request.calibration);
    if (m_request.flashRange) {
        m_host.begFL = WordToHex(std::uint32_t(m_request.flashRange->first), 4);
        m_host.endFL = WordToHex(std::uint32_t(m_request.flashRange->last), 4);
    }
    if (m_request.eepromRange) {
        m_host.begEE = ByteToHex(std::uint8_t(m_request.eepromRange->first));
        m_host.endEE = ByteToHex(std::uint8_t(m_request.eepromRange->last));
    }
    m_host.pgmFL = m_request.flash;
    m_host.pgmEE = m_request.eeprom;
    m_host.pgmID = m_request.id;
    m_host.pgmCfg = m_request.config;
}

// A range that reaches past the chip's memory would wrap round in the chip
// and be cut short by the operation without a word said: refused instead.
bool CliSession::checkRangesFitChip()
{
    if (m_request.command == CliCommand::Identify || m_request.command == CliCommand::Erase)
        return true;
    const ChipDescription& chip = m_host.chip();
    const QString name = ChipTypeNames().value(m_host.chipTypePosition());
    const bool reading = m_request.command == CliCommand::Read;
    const int flashFirst = HexToWord(m_host.begFL);
    const int flashLast = HexToWord(m_host.endFL);
    const bool flashUsed = reading ? m_request.flash : (m_host.pgmFL && flashFirst <= flashLast);
    if (flashUsed && flashLast >= chip.FlashWords) {
        const QString source = m_request.flashRange ? QStringLiteral("--flash-range") : m_request.file;
        return fail(QStringLiteral("%1: Flash words up to %2 do not fit %3 (0000..%4)")
                        .arg(source, m_host.endFL, name, WordToHex(std::uint32_t(chip.FlashWords - 1), 4)));
    }
    const int eepromFirst = HexToWord(m_host.begEE);
    const int eepromLast = HexToWord(m_host.endEE);
    const bool eepromUsed = reading ? m_request.eeprom : (m_host.pgmEE && eepromFirst <= eepromLast);
    if (eepromUsed && eepromLast >= chip.EepromBytes) {
        const QString source = m_request.eepromRange ? QStringLiteral("--eeprom-range") : m_request.file;
        return fail(QStringLiteral("%1: EEPROM bytes up to %2 do not fit %3 (00..%4)")
                        .arg(source, m_host.endEE, name, ByteToHex(std::uint8_t(chip.EepromBytes - 1))));
    }
    return true;
}

// --- the commands -----------------------------------------------------------------------

int CliSession::runCommand()
{
    switch (m_request.command) {
    case CliCommand::Identify:
        return identify();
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

void CliSession::printIdentification()
{
    const int deviceId = HexToWord(m_host.image().ConfigCell(kDeviceIdCell));
    m_env.printResult(QStringLiteral("%1 id=%2 rev=%3 cfg=%4\n")
                          .arg(m_host.chipBoxText, WordToHex(std::uint32_t(deviceId & kDeviceNumberMask), 4),
                               WordToHex(std::uint32_t(deviceId & kRevisionMask), 2),
                               m_host.image().ConfigCell(kConfigWordCell))
                          .toUtf8());
}

int CliSession::identify()
{
    // With --chip auto the chip has just been identified.
    if (m_request.chipPosition)
        IdentifyChip(m_host, *m_link);
    if (m_host.chipIdentified()) {
        printIdentification();
        return kExitSuccess;
    }
    const int status = ExitStatusForOutcome(m_host.lastStatus(), kChipIdentified);
    if (status == kExitMismatch) {
        printIdentification();
        fail(QStringLiteral("chip not recognised (device ID %1)").arg(m_host.image().ConfigCell(kDeviceIdCell)));
    }
    return status;
}

int CliSession::readToFile()
{
    // What is read is what goes into the file: the read limits are the ends
    // of the ranges, and a part left out is left out of the file too.
    m_host.rdFL = m_request.flash;
    m_host.rdEE = m_request.eeprom;
    m_host.endRdFL = m_host.endFL;
    m_host.endRdEE = m_host.endEE;
    ReadChip(m_host, *m_link);
    const int status = ExitStatusForOutcome(m_host.lastStatus(), kChipRead);
    if (status != kExitSuccess)
        return status;
    // A part not read is left out of the file: its range is made empty
    // (the writer writes nothing when the end lies below the start).
    HexRangeTexts ranges{m_host.begFL, m_host.endFL, m_host.begEE, m_host.endEE};
    if (!m_request.flash) {
        ranges.begFL = QStringLiteral("0001");
        ranges.endFL = QStringLiteral("0000");
    }
    if (!m_request.eeprom) {
        ranges.begEE = QStringLiteral("01");
        ranges.endEE = QStringLiteral("00");
    }
    if (!saveFile(m_request.file, HexFileBytes(WriteHexLines(m_host.image(), ranges))))
        return kExitBadArguments;
    m_host.setStatus(kHexFileSavedText);
    return kExitSuccess;
}

int CliSession::erase()
{
    EraseChip(m_host, *m_link);
    if (m_lastAnswer == EraseAnswer::Cancel)
        return kExitInterrupted;
    return ExitStatusForOutcome(m_host.lastStatus(), kChipErased);
}

bool CliSession::loadFileIntoImage()
{
    const HexFileLoad load = ReadHexFile(m_host.image(), m_request.file);
    if (!load.opened || load.result.fileError)
        return fail(QStringLiteral("%1: %2").arg(m_request.file, load.opened ? kHexFileErrorText : load.errorText));
    m_host.applyFileLoad(load.result);
    return true;
}

int CliSession::program(void (*operation)(OperationHost&, ProgrammingLink&))
{
    m_host.setStatus(kHexFileLoadedText);
    operation(m_host, *m_link);
    return ExitStatusForOutcome(m_host.lastStatus(), kChipProgrammed);
}

// The chip read as far as programming would write it, then compared by the
// programming's own rules; nothing is written to the chip.
int CliSession::verify()
{
    m_host.setStatus(kHexFileLoadedText);
    const ImageCells wanted = ImageCells::Of(m_host.image());
    const VerifyScope scope = VerifyScopeOf(m_host);
    m_host.rdFL = scope.flash.has_value();
    m_host.rdEE = scope.eeprom.has_value();
    if (scope.flash)
        m_host.endRdFL = WordToHex(std::uint32_t(scope.flash->end), 4);
    if (scope.eeprom)
        m_host.endRdEE = ByteToHex(std::uint8_t(scope.eeprom->end));
    ReadChip(m_host, *m_link);
    const int status = ExitStatusForOutcome(m_host.lastStatus(), kChipRead);
    if (status != kExitSuccess)
        return status;
    const OperationSteps rules(m_host, *m_link);
    const QStringList differences =
        VerifyDifferences(wanted, m_host.image(), scope, [&rules](quint16 written, quint16 read) {
            return rules.configWordMatches(written, read);
        });
    for (const QString& difference : differences)
        m_env.output.error(difference);
    if (!differences.isEmpty()) {
        m_host.setStatus(QString::fromUtf8("Расхождений: %1").arg(differences.size()));
        return kExitMismatch;
    }
    m_host.setStatus(QString::fromUtf8("Проверено: PIC совпадает с файлом"));
    return kExitSuccess;
}
} // namespace

int RunCliCommand(const CliRequest& request, CliEnvironment& environment)
{
    return CliSession(request, environment).run();
}
