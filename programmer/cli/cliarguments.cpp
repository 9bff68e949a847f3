#include "programmer/cli/cliarguments.h"


#include <QHash>

#include <functional>

namespace {
constexpr int kImageFlashLast = 0x1FFF;
constexpr int kImageEepromLast = 0xFF;

const QHash<QString, CliCommand>& Commands()
{
    static const QHash<QString, CliCommand> commands{
        {QStringLiteral("identify"), CliCommand::Identify},
        {QStringLiteral("read"), CliCommand::Read},
        {QStringLiteral("erase"), CliCommand::Erase},
        {QStringLiteral("program"), CliCommand::Program},
        {QStringLiteral("erase-program"), CliCommand::EraseProgram},
        {QStringLiteral("verify"), CliCommand::Verify},
    };
    return commands;
}

bool CommandTakesFile(CliCommand command)
{
    return command != CliCommand::Identify && command != CliCommand::Erase;
}

// "0000:03FF": two hex addresses of at most `digits` digits, first <= last <= limit.
std::optional<AddressRange> ParseRange(const QString& text, int digits, int limit)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    int values[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const QString& part = parts[k];
        bool ok = part.size() >= 1 && part.size() <= digits;
        for (const QChar c : part)
            ok = ok && QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!ok)
            return std::nullopt;
        values[k] = part.toInt(nullptr, 16);
    }
    if (values[0] > values[1] || values[1] > limit)
        return std::nullopt;
    return AddressRange{values[0], values[1]};
}


bool AllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The short options and the long ones they stand for; a short option that
// takes a value takes the rest of its argument or the next one.
struct ShortOption {
    QChar letter;
    const char* name;
};
constexpr ShortOption kShortOptions[] = {
    {u'p', "--port"}, {u'c', "--chip"}, {u'q', "--quiet"}, {u'y', "--yes"},
    {u'F', "--force"}, {u'h', "--help"}, {u'V', "--version"},
};

const QStringList& ValuedOptions()
{
    static const QStringList valued{QStringLiteral("--port"), QStringLiteral("--chip"), QStringLiteral("--delay"),
                                    QStringLiteral("--mode"), QStringLiteral("--flash-range"),
                                    QStringLiteral("--eeprom-range"), QStringLiteral("--sim-state"),
                                    QStringLiteral("--sim-chip"), QStringLiteral("--format")};
    return valued;
}

class Parser
{
public:
    CliParse run(const QStringList& arguments);

private:
    // An option's value, from "--name=value", "-pvalue" or the next argument.
    std::optional<QString> valueOf(const QString& name);
    bool option(const QString& name);
    // A cluster of short options such as "-qy" or "-qp sim".
    bool shortOptions(const QString& argument);
    bool checkRequest();
    bool fail(const QString& text)
    {
        m_parse.error = text;
        return false;
    }

    QStringList m_arguments;
    int m_index = 0;
    QString m_inlineValue;
    bool m_hasInlineValue = false;
    CliRequest m_request;
    CliParse m_parse;
};

std::optional<QString> Parser::valueOf(const QString& name)
{
    if (m_hasInlineValue)
        return m_inlineValue;
    if (m_index + 1 >= m_arguments.size()) {
        fail(name + QStringLiteral(" needs a value"));
        return std::nullopt;
    }
    return m_arguments[++m_index];
}

bool Parser::shortOptions(const QString& argument)
{
    for (qsizetype k = 1; k < argument.size(); ++k) {
        const QChar letter = argument[k];
        const ShortOption* found = nullptr;
        for (const ShortOption& candidate : kShortOptions) {
            if (candidate.letter == letter)
                found = &candidate;
        }
        if (found == nullptr)
            return fail(QStringLiteral("unknown option -%1").arg(letter));
        const QString name = QString::fromLatin1(found->name);
        const bool valued = ValuedOptions().contains(name);
        m_hasInlineValue = valued && k + 1 < argument.size();
        m_inlineValue = m_hasInlineValue ? argument.mid(k + 1) : QString();
        if (!option(name))
            return false;
        if (valued || m_parse.help || m_parse.version)
            return true;
    }
    return true;
}

CliParse Parser::run(const QStringList& arguments)
{
    m_arguments = arguments;
    QStringList positional;
    bool optionsEnded = false;
    for (m_index = 0; m_index < m_arguments.size(); ++m_index) {
        const QString& argument = m_arguments[m_index];
        if (optionsEnded || argument == kStandardStreamFile || !argument.startsWith(QLatin1Char('-'))) {
            positional << argument;
            continue;
        }
        if (argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        bool good = true;
        if (!argument.startsWith(QStringLiteral("--"))) {
            good = shortOptions(argument);
        } else {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            m_hasInlineValue = equals >= 0;
            m_inlineValue = m_hasInlineValue ? argument.mid(equals + 1) : QString();
            good = option(equals < 0 ? argument : argument.left(equals));
        }
        if (!good || m_parse.help || m_parse.version)
            return m_parse;
    }
    if (positional.isEmpty()) {
        m_parse.error = QStringLiteral("no command given");
        return m_parse;
    }
    if (positional.first() == QStringLiteral("help")) {
        m_parse.help = true;
        return m_parse;
    }
    const auto command = Commands().constFind(positional.first());
    if (command == Commands().cend()) {
        m_parse.error = QStringLiteral("unknown command \"%1\"").arg(positional.first());
        return m_parse;
    }
    m_request.command = *command;
    const int files = CommandTakesFile(m_request.command) ? 1 : 0;
    if (positional.size() - 1 != files) {
        m_parse.error = files == 1 ? QStringLiteral("%1 needs exactly one FILE").arg(positional.first())
                                   : QStringLiteral("%1 takes no FILE").arg(positional.first());
        return m_parse;
    }
    if (files == 1)
        m_request.file = positional[1];
    if (checkRequest())
        m_parse.request = m_request;
    return m_parse;
}

// Options that make sense only with some commands, or only together.
bool Parser::checkRequest()
{
    const CliCommand command = m_request.command;
    const bool simPort = m_request.port.compare(QStringLiteral("sim"), Qt::CaseInsensitive) == 0;
    if ((!m_request.simState.isEmpty() || m_request.simChip) && !simPort)
        return fail(QStringLiteral("--sim-state and --sim-chip need --port sim"));
    if (m_request.simState == kStandardStreamFile)
        return fail(QStringLiteral("--sim-state needs a file name, not -"));
    if (command == CliCommand::Read && !m_request.flash && !m_request.eeprom)
        return fail(QStringLiteral("read needs the Flash or the EEPROM (--no-flash and --no-eeprom together)"));
    if ((m_request.calibration || m_request.bandGap) && !CommandUsesImageFile(command))
        return fail(QStringLiteral("--calibration and --band-gap go with program, erase-program and verify"));
    if (m_request.format == CliFormat::Json && command != CliCommand::Identify && command != CliCommand::Verify)
        return fail(QStringLiteral("--format json goes with identify and verify"));
    if (m_request.force && m_request.chip == nullptr)
        return fail(QStringLiteral("--force needs --chip NAME: with auto there is no chip to go on with"));
    return true;
}

bool Parser::option(const QString& name)
{
    const QHash<QString, std::function<void()>> switches{
        {QStringLiteral("--no-flash"), [this] { m_request.flash = false; }},
        {QStringLiteral("--no-eeprom"), [this] { m_request.eeprom = false; }},
        {QStringLiteral("--no-id"), [this] { m_request.id = false; }},
        {QStringLiteral("--no-config"), [this] { m_request.config = false; }},
        {QStringLiteral("--calibration"), [this] { m_request.calibration = true; }},
        {QStringLiteral("--no-calibration"), [this] { m_request.calibration = false; }},
        {QStringLiteral("--band-gap"), [this] { m_request.bandGap = true; }},
        {QStringLiteral("--force"), [this] { m_request.force = true; }},
        {QStringLiteral("--yes"), [this] { m_request.yes = true; }},
        {QStringLiteral("--quiet"), [this] { m_request.quiet = true; }},
        {QStringLiteral("--help"), [this] { m_parse.help = true; }},
        {QStringLiteral("--version"), [this] { m_parse.version = true; }},
    };
    if (const auto toggle = switches.constFind(name); toggle != switches.cend()) {
        if (m_hasInlineValue)
            return fail(name + QStringLiteral(" takes no value"));
        (*toggle)();
        return true;
    }
    if (!ValuedOptions().contains(name))
        return fail(QStringLiteral("unknown option %1").arg(name));
    const std::optional<QString> value = valueOf(name);
    if (!value)
        return false;
    if (name == QStringLiteral("--port")) {
        if (value->isEmpty())
            return fail(QStringLiteral("--port needs a port name"));
        m_request.port = *value;
    } else if (name == QStringLiteral("--chip")) {
        if (value->compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0) {
            m_request.chip = nullptr;
        } else {
            m_request.chip = FindChip(*value);
            if (m_request.chip == nullptr)
                return fail(QStringLiteral("unknown chip \"%1\" (one of: %2, auto)")
                                .arg(*value, ChipNames().join(QStringLiteral(", "))));
        }
    } else if (name == QStringLiteral("--sim-chip")) {
        // "empty": an adapter with nothing in its socket.
        if (*value == QStringLiteral("empty"))
            m_request.simChip = QString();
        else if (const ChipType* chip = FindChip(*value))
            m_request.simChip = QString::fromLatin1(chip->name);
        else
            return fail(QStringLiteral("unknown chip \"%1\" for --sim-chip").arg(*value));
    } else if (name == QStringLiteral("--delay")) {
        // The delay field takes digits only, up to four of them.
        if (!AllDigits(*value) || value->size() > 4)
            return fail(QStringLiteral("--delay takes milliseconds, 1 to 4 digits (20..1000 are used)"));
        m_request.delay = *value;
    } else if (name == QStringLiteral("--mode")) {
        if (*value == QStringLiteral("Pgm"))
            m_request.mode = ProgrammingMode::Pgm;
        else if (*value == QStringLiteral("ErsPgm"))
            m_request.mode = ProgrammingMode::ErsPgm;
        else
            return fail(QStringLiteral("--mode is Pgm or ErsPgm"));
    } else if (name == QStringLiteral("--flash-range")) {
        m_request.flashRange = ParseRange(*value, 4, kImageFlashLast);
        if (!m_request.flashRange)
            return fail(QStringLiteral("--flash-range is FIRST:LAST, hex word addresses 0..1FFF, FIRST <= LAST"));
    } else if (name == QStringLiteral("--eeprom-range")) {
        m_request.eepromRange = ParseRange(*value, 2, kImageEepromLast);
        if (!m_request.eepromRange)
            return fail(QStringLiteral("--eeprom-range is FIRST:LAST, hex byte addresses 0..FF, FIRST <= LAST"));
    } else if (name == QStringLiteral("--sim-state")) {
        if (value->isEmpty())
            return fail(QStringLiteral("--sim-state needs a file name"));
        m_request.simState = *value;
    } else if (name == QStringLiteral("--format")) {
        if (*value == QStringLiteral("text"))
            m_request.format = CliFormat::Text;
        else if (*value == QStringLiteral("json"))
            m_request.format = CliFormat::Json;
        else
            return fail(QStringLiteral("--format is text or json"));
    }
    return true;
}
} // namespace

CliParse ParseCliArguments(const QStringList& arguments)
{
    return Parser().run(arguments);
}

bool CommandUsesImageFile(CliCommand command)
{
    return command == CliCommand::Program || command == CliCommand::EraseProgram || command == CliCommand::Verify;
}

QString CliVersionText()
{
    return QStringLiteral("orsenk-cli %1\n").arg(QStringLiteral(ORSTUL_VERSION));
}

QString CliHelpText()
{
    return QString::fromUtf8(R"(Usage: orsenk-cli COMMAND [FILE] [OPTIONS]

Programs PIC12/PIC16 chips through the serial-port adapter, as the orsenk
window does, for scripts and Makefiles. Each command is one connection
(two, with the check of the chip in the socket).

Commands:
  identify             print the chip's name, device ID, revision and
                       configuration word
  read FILE            read the whole chip (Flash with the calibration word,
                       configuration area, EEPROM) into an Intel HEX file
  erase                erase and blank-check the chip; asks first, see --yes
  program FILE         program what the HEX file holds and verify it
  erase-program FILE   erase, blank-check, then program and verify
  verify FILE          read the chip and compare it with what the file holds,
                       writing nothing; every difference is reported as
                       "Ош. a<address> w<file> r<chip>"
  help                 this text

FILE "-" is standard input (program, erase-program, verify) or standard
output (read); the status texts stay on standard error.

The file is checked whole before the port opens: record syntax, checksums,
record types, an end record, at least one data record, 14-bit words, and
addresses inside the chip. A fault ends with status 2 and the file's line.
Only what the file holds is written and compared: an ID word or a
configuration word the file does not hold keeps the chip's value.

The chip in the socket: every command but identify reads the chip's device
ID first and refuses, before anything is written, a chip that is not the
--chip named, or an empty socket (status 5). pic16f84 has no device ID and
is not checked.

Calibration (pic12f629, pic12f675, pic16f630, pic16f676): the chip's own
calibration word (RETLW at 0x3FF) and band-gap bits (bits 13-12 of the
configuration word) survive every command, erase-program included, and
verify does not compare them, unless asked:
  --calibration        write and compare the file's calibration word
                       (refused when the file holds no RETLW at 03FF)
  --band-gap           write and compare the file's band-gap bits

Options (defaults are the window's):
  -p, --port NAME      com1..com19, sim for the built-in virtual adapter, or
                       any serial port the window's port box lists or that
                       can be typed there, such as /dev/ttyUSB0 (default com1)
  -c, --chip NAME      pic16f876, pic16f876a, pic16f628, pic16f628a,
                       pic12f629, pic12f675, pic16f630, pic16f676,
                       pic16f84a, pic16f84, or auto to identify it first
                       (default pic12f675)
  -F, --force          go on when the chip in the socket is not --chip
  --delay MS           programming delay "Тз", 20..1000 ms (default 20)
  --mode Pgm|ErsPgm    programming cycle on the chips that offer the choice
                       (pic16f876, pic16f876a, pic16f628, pic16f84a;
                       default Pgm)
  --flash-range F:L    Flash word addresses, hex (program and verify: what
                       the file holds in it; read: default the whole chip)
  --eeprom-range F:L   EEPROM byte addresses, hex, likewise
  --no-flash           leave the Flash out
  --no-eeprom          leave the EEPROM out
  --no-id              do not program or compare the ID words
  --no-config          do not program or compare the configuration word
  --no-calibration     keep the chip's calibration word (the default)
  --format text|json   identify and verify: the result as one JSON object
                       on standard output
  -y, --yes            erase without asking (needed when standard input is
                       not a terminal)
  -q, --quiet          print nothing but errors and a failing result
  --sim-state FILE     with --port sim: keep the virtual chips' memories in
                       FILE between runs (created when missing)
  --sim-chip NAME      with --port sim: the chip in the virtual socket
                       (default the --chip one, pic12f675 with auto), or
                       empty for an empty socket
  -h, --help           this text
  -V, --version        the program's version
  --                   the end of the options: what follows is COMMAND and FILE

Status texts go to standard error, one per line, as the window's status line
shows them; on a terminal a progress bar with percent and address, otherwise
a line at every tenth of the way. Ctrl+C, SIGTERM and SIGHUP stop the
operation where the window's Esc does, and before it changes the chip at
all (lines dropped, port closed, --sim-state saved); a second one ends at
once. A closed pipe on the output counts as Ctrl+C.

Exit status:
  0  success
  1  a verify difference, or the chip not blank
  2  bad arguments, a bad file, or a file that could not be written
  3  the port could not be opened (busy, permission, no such device, not a
     serial port) or no link to the adapter ("Нет связи")
  4  interrupted (Ctrl+C, SIGTERM, SIGHUP, closed pipe), or the erase
     question answered no
  5  wrong chip in the socket, or none
)");
}
