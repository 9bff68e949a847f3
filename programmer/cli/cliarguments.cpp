#include "programmer/cli/cliarguments.h"

#include <QHash>

#include <functional>

// The command line has one table of commands and one of options; the parser
// reads them, and --help is written from them, so that the two cannot part.

namespace {
constexpr int kImageFlashLast = 0x1FFF;
constexpr int kImageEepromLast = 0xFF;
constexpr int kHelpWidth = 78;
constexpr int kHelpColumn = 23;  // where an option's or a command's text starts

struct CommandEntry {
    const char* name;
    CliCommand command;
    bool takesFile;
    const char* help;
};

const CommandEntry kCommands[] = {
    {"identify", CliCommand::Identify, false, "print the chip's name, device ID, revision and configuration word"},
    {"read", CliCommand::Read, true,
     "read the whole chip (Flash with the calibration word, configuration area, EEPROM) into an Intel HEX file"},
    {"erase", CliCommand::Erase, false, "erase and blank-check the chip; asks first, see --yes"},
    {"program", CliCommand::Program, true, "program what the HEX file holds and verify it"},
    {"erase-program", CliCommand::EraseProgram, true, "erase, blank-check, then program and verify"},
    {"verify", CliCommand::Verify, true,
     "compare the chip with what the file holds, writing nothing; every difference is reported as "
     "\"Ош. a<address> w<file> r<chip>\""},
};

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

// What an option does with the request (and, for --help and --version, the
// parse): an error text when its value is refused, empty when it is taken.
using ApplyOption = std::function<QString(CliRequest& request, CliParse& parse, const QString& value)>;

struct OptionEntry {
    const char* name;       // "--port"
    char letter;            // 'p', or 0 for none
    const char* valueName;  // "NAME"; null for a switch
    QString help;
    ApplyOption apply;
};

QString SetChip(CliRequest& request, const QString& value)
{
    if (value.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0) {
        request.chip = nullptr;
        return {};
    }
    request.chip = FindChip(value);
    if (request.chip == nullptr)
        return QStringLiteral("unknown chip \"%1\" (one of: %2, auto)").arg(value, ChipNames().join(QStringLiteral(", ")));
    return {};
}

QString SetSimChip(CliRequest& request, const QString& value)
{
    // "empty": an adapter with nothing in its socket.
    if (value == QStringLiteral("empty")) {
        request.simChip = QString();
        return {};
    }
    const ChipType* chip = FindChip(value);
    if (chip == nullptr)
        return QStringLiteral("unknown chip \"%1\" for --sim-chip").arg(value);
    request.simChip = QString::fromLatin1(chip->name);
    return {};
}

// The names of the chips that have something, for the help.
QString ChipNamesWhere(const std::function<bool(const ChipType&)>& has)
{
    QStringList names;
    for (const ChipType& chip : Chips()) {
        if (has(chip))
            names << QString::fromLatin1(chip.name);
    }
    return names.join(QStringLiteral(", "));
}

// A switch: sets a flag and takes no value.
ApplyOption Switch(bool CliRequest::*flag, bool value)
{
    return [flag, value](CliRequest& request, CliParse&, const QString&) {
        request.*flag = value;
        return QString();
    };
}

const std::vector<OptionEntry>& Options()
{
    static const std::vector<OptionEntry> options{
        {"--port", 'p', "NAME",
         QStringLiteral("com1..com19, sim for the built-in virtual adapter, or any serial port the window's port box "
                        "lists or that can be typed there, such as /dev/ttyUSB0 (default com1)"),
         [](CliRequest& request, CliParse&, const QString& value) {
             if (value.isEmpty())
                 return QStringLiteral("--port needs a port name");
             request.port = value;
             return QString();
         }},
        {"--chip", 'c', "NAME",
         QStringLiteral("%1, or auto to identify it first (default %2)")
             .arg(ChipNames().join(QStringLiteral(", ")), QString::fromLatin1(DefaultChip().name)),
         [](CliRequest& request, CliParse&, const QString& value) { return SetChip(request, value); }},
        {"--force", 'F', nullptr, QStringLiteral("go on when the chip in the socket is not --chip"),
         Switch(&CliRequest::force, true)},
        {"--delay", 0, "MS", QStringLiteral("programming delay \"Тз\", 20..1000 ms (default 20)"),
         [](CliRequest& request, CliParse&, const QString& value) {
             // The delay field takes digits only, up to four of them.
             if (!AllDigits(value) || value.size() > 4)
                 return QStringLiteral("--delay takes milliseconds, 1 to 4 digits (20..1000 are used)");
             request.delay = value;
             return QString();
         }},
        {"--mode", 0, "Pgm|ErsPgm",
         QStringLiteral("programming cycle on the chips that offer the choice (%1; default Pgm)")
             .arg(ChipNamesWhere([](const ChipType& chip) { return chip.modeButton == ModeButton::Choice; })),
         [](CliRequest& request, CliParse&, const QString& value) {
             if (value == QStringLiteral("Pgm"))
                 request.mode = ProgrammingMode::Pgm;
             else if (value == QStringLiteral("ErsPgm"))
                 request.mode = ProgrammingMode::ErsPgm;
             else
                 return QStringLiteral("--mode is Pgm or ErsPgm");
             return QString();
         }},
        {"--flash-range", 0, "F:L",
         QStringLiteral("Flash word addresses, hex, both ends included (program and verify: what the file holds in "
                        "it; read: default the whole chip)"),
         [](CliRequest& request, CliParse&, const QString& value) {
             request.flashRange = ParseRange(value, 4, kImageFlashLast);
             if (!request.flashRange)
                 return QStringLiteral("--flash-range is FIRST:LAST, hex word addresses 0..1FFF, FIRST <= LAST");
             return QString();
         }},
        {"--eeprom-range", 0, "F:L", QStringLiteral("EEPROM byte addresses, hex, likewise"),
         [](CliRequest& request, CliParse&, const QString& value) {
             request.eepromRange = ParseRange(value, 2, kImageEepromLast);
             if (!request.eepromRange)
                 return QStringLiteral("--eeprom-range is FIRST:LAST, hex byte addresses 0..FF, FIRST <= LAST");
             return QString();
         }},
        {"--no-flash", 0, nullptr, QStringLiteral("leave the Flash out"), Switch(&CliRequest::flash, false)},
        {"--no-eeprom", 0, nullptr, QStringLiteral("leave the EEPROM out"), Switch(&CliRequest::eeprom, false)},
        {"--no-id", 0, nullptr, QStringLiteral("do not program or compare the ID words"), Switch(&CliRequest::id, false)},
        {"--no-config", 0, nullptr, QStringLiteral("do not program or compare the configuration word"),
         Switch(&CliRequest::config, false)},
        {"--calibration", 0, nullptr,
         QStringLiteral("write and compare the file's calibration word (refused when the file holds no RETLW at 03FF)"),
         Switch(&CliRequest::calibration, true)},
        {"--no-calibration", 0, nullptr, QStringLiteral("keep the chip's calibration word (the default)"),
         Switch(&CliRequest::calibration, false)},
        {"--band-gap", 0, nullptr, QStringLiteral("write and compare the file's band-gap bits"),
         Switch(&CliRequest::bandGap, true)},
        {"--format", 0, "text|json",
         QStringLiteral("identify and verify: the result as one JSON object on standard output"),
         [](CliRequest& request, CliParse&, const QString& value) {
             if (value == QStringLiteral("text"))
                 request.format = CliFormat::Text;
             else if (value == QStringLiteral("json"))
                 request.format = CliFormat::Json;
             else
                 return QStringLiteral("--format is text or json");
             return QString();
         }},
        {"--yes", 'y', nullptr, QStringLiteral("erase without asking (needed when standard input is not a terminal)"),
         Switch(&CliRequest::yes, true)},
        {"--quiet", 'q', nullptr, QStringLiteral("print nothing but errors and a failing result"),
         Switch(&CliRequest::quiet, true)},
        {"--sim-state", 0, "FILE",
         QStringLiteral("with --port sim: keep the virtual chips' memories in FILE between runs (created when "
                        "missing; locked while a run uses it)"),
         [](CliRequest& request, CliParse&, const QString& value) {
             if (value.isEmpty())
                 return QStringLiteral("--sim-state needs a file name");
             request.simState = value;
             return QString();
         }},
        {"--sim-chip", 0, "NAME",
         QStringLiteral("with --port sim: the chip in the virtual socket (default the --chip one, %1 with auto), or "
                        "empty for an empty socket")
             .arg(QString::fromLatin1(DefaultChip().name)),
         [](CliRequest& request, CliParse&, const QString& value) { return SetSimChip(request, value); }},
        {"--help", 'h', nullptr, QStringLiteral("this text"),
         [](CliRequest&, CliParse& parse, const QString&) {
             parse.help = true;
             return QString();
         }},
        {"--version", 'V', nullptr, QStringLiteral("the program's version"),
         [](CliRequest&, CliParse& parse, const QString&) {
             parse.version = true;
             return QString();
         }},
    };
    return options;
}

const OptionEntry* FindOption(const QString& name)
{
    for (const OptionEntry& option : Options()) {
        if (name == QLatin1StringView(option.name))
            return &option;
    }
    return nullptr;
}

const OptionEntry* FindShortOption(QChar letter)
{
    for (const OptionEntry& option : Options()) {
        if (option.letter != 0 && letter == QLatin1Char(option.letter))
            return &option;
    }
    return nullptr;
}

class Parser
{
public:
    CliParse run(const QStringList& arguments);

private:
    // An option met, with the value given inline ("--name=value", "-pvalue")
    // or none yet.
    bool option(const OptionEntry& entry, const std::optional<QString>& inlineValue);
    // A cluster of short options such as "-qy" or "-qp sim".
    bool shortOptions(const QString& argument);
    bool checkRequest();
    bool fail(const QString& text)
    {
        m_parse.error = text;
        return false;
    }
    bool finished() const { return m_parse.help || m_parse.version; }

    QStringList m_arguments;
    int m_index = 0;
    CliRequest m_request;
    CliParse m_parse;
};

bool Parser::option(const OptionEntry& entry, const std::optional<QString>& inlineValue)
{
    const QString name = QString::fromLatin1(entry.name);
    QString value;
    if (entry.valueName == nullptr) {
        if (inlineValue)
            return fail(name + QStringLiteral(" takes no value"));
    } else if (inlineValue) {
        value = *inlineValue;
    } else if (m_index + 1 < m_arguments.size()) {
        value = m_arguments[++m_index];
    } else {
        return fail(name + QStringLiteral(" needs a value"));
    }
    const QString error = entry.apply(m_request, m_parse, value);
    return error.isEmpty() || fail(error);
}

bool Parser::shortOptions(const QString& argument)
{
    for (qsizetype k = 1; k < argument.size(); ++k) {
        const OptionEntry* entry = FindShortOption(argument[k]);
        if (entry == nullptr)
            return fail(QStringLiteral("unknown option -%1").arg(argument[k]));
        // A valued option takes the rest of its argument, or the next one.
        const bool valued = entry->valueName != nullptr;
        const std::optional<QString> inlineValue =
            valued && k + 1 < argument.size() ? std::optional(argument.mid(k + 1)) : std::nullopt;
        if (!option(*entry, inlineValue))
            return false;
        if (valued || finished())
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
            const QString name = equals < 0 ? argument : argument.left(equals);
            const OptionEntry* entry = FindOption(name);
            good = entry != nullptr ? option(*entry, equals < 0 ? std::nullopt : std::optional(argument.mid(equals + 1)))
                                   : fail(QStringLiteral("unknown option %1").arg(name));
        }
        if (!good || finished())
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
    const CommandEntry* command = nullptr;
    for (const CommandEntry& entry : kCommands) {
        if (positional.first() == QLatin1StringView(entry.name))
            command = &entry;
    }
    if (command == nullptr) {
        m_parse.error = QStringLiteral("unknown command \"%1\"").arg(positional.first());
        return m_parse;
    }
    m_request.command = command->command;
    const int files = command->takesFile ? 1 : 0;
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

// `text` wrapped at word boundaries into lines of the help's width, the
// first after `head` padded to the text column, the others indented to it.
QString HelpEntry(const QString& head, const QString& text)
{
    const QString indent(kHelpColumn, QLatin1Char(' '));
    QString out = head;
    if (out.size() + 2 > kHelpColumn)
        out += QLatin1Char('\n') + indent;
    else
        out = out.leftJustified(kHelpColumn);
    int column = kHelpColumn;
    bool first = true;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!first && column + 1 + word.size() > kHelpWidth) {
            out += QLatin1Char('\n') + indent;
            column = kHelpColumn;
            first = true;
        }
        if (!first) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += int(word.size());
        first = false;
    }
    return out + QLatin1Char('\n');
}

// A paragraph of the help, wrapped to its width, and an empty line after it.
QString Paragraph(const QString& text)
{
    QString out;
    int column = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (column > 0 && column + 1 + word.size() > kHelpWidth - 4) {
            out += QLatin1Char('\n');
            column = 0;
        }
        if (column > 0) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += int(word.size());
    }
    return out + QStringLiteral("\n\n");
}

QString OptionHead(const OptionEntry& option)
{
    QString head = QStringLiteral("  ");
    head += option.letter != 0 ? QStringLiteral("-%1, ").arg(QLatin1Char(option.letter)) : QStringLiteral("    ");
    head += QLatin1StringView(option.name);
    if (option.valueName != nullptr)
        head += QLatin1Char(' ') + QLatin1StringView(option.valueName);
    return head;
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
    QString help = QString::fromUtf8(R"(Usage: orsenk-cli COMMAND [FILE] [OPTIONS]

Programs PIC12/PIC16 chips through the serial-port adapter, as the orsenk
window does, for scripts and Makefiles. Each command is one connection
(two, with the check of the chip in the socket).

Commands:
)");
    for (const CommandEntry& command : kCommands) {
        QString head = QStringLiteral("  ") + QLatin1StringView(command.name);
        if (command.takesFile)
            head += QStringLiteral(" FILE");
        help += HelpEntry(head, QString::fromUtf8(command.help));
    }
    help += HelpEntry(QStringLiteral("  help"), QStringLiteral("this text"));
    help += QString::fromUtf8(R"(
FILE "-" is standard input (program, erase-program, verify) or standard
output (read); the status texts stay on standard error.

The file is checked whole before the port opens: record syntax, checksums,
record types, an end record, at least one data record, 14-bit words, and
addresses inside the chip. A fault ends with status 2 and the file's line.
Only what the file holds is written and compared: an ID word or a
configuration word the file does not hold keeps the chip's value.

)");
    help += Paragraph(QStringLiteral("The chip in the socket: every command but identify reads the chip's device ID "
                                     "first and refuses, before anything is written, a chip that is not the --chip "
                                     "named, or an empty socket (status 5). Chips without a device ID (%1) are not "
                                     "checked.")
                          .arg(ChipNamesWhere([](const ChipType& chip) { return !chip.hasDeviceId(); })));
    help += Paragraph(QStringLiteral("Calibration (%1): the chip's own calibration word (RETLW at 0x3FF) and "
                                     "band-gap bits (bits 13-12 of the configuration word) survive every command and "
                                     "verify does not compare them, unless --calibration and --band-gap ask for the "
                                     "file's. The erase of erase and erase-program reads them first and writes them "
                                     "back right after the erase, before any other word; wherever a command stops, a "
                                     "line says what the chip holds and the values kept.")
                          .arg(ChipNamesWhere([](const ChipType& chip) { return chip.hasCalibration; })));
    help += QStringLiteral("Options (defaults are the window's):\n");
    for (const OptionEntry& option : Options())
        help += HelpEntry(OptionHead(option), option.help);
    help += HelpEntry(QStringLiteral("  --"), QStringLiteral("the end of the options: what follows is COMMAND and FILE"));
    help += QString::fromUtf8(R"(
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
     serial port) or no link to the adapter ("Нет связи"); the chip is
     untouched
  4  interrupted (Ctrl+C, SIGTERM, SIGHUP, closed pipe) before the chip was
     changed, or the erase question answered no
  5  wrong chip in the socket, or none
  6  the chip was changed but the command did not finish (interrupted, or
     the link lost part way): its contents are incomplete, program it again
)");
    return help;
}
