#include "monitor/cli/commandgrammar.h"

#include "monitor/exchange/monitorprotocol.h"

#include <cmath>
#include <functional>

namespace {
constexpr qint64 kMostSteps = 65535;
constexpr double kLongestSeconds = 1e6;

QString Hex(int value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// An option of a command: "--name", "--name VALUE" or "--name=VALUE".
struct Option {
    QString name;
    std::optional<QString> value;
};

class CommandReader {
public:
    CommandReader(const QStringList& words, const TargetMemories& memories)
        : m_words(words)
        , m_memories(memories)
    {
    }

    bool AtEnd() const { return m_index >= m_words.size(); }
    // The words not read yet.
    QStringList Rest() const { return m_words.mid(m_index); }
    // The next command; empty, with Error() set, when it does not parse.
    std::optional<PlacedCommand> Read();
    QString Error() const { return m_error; }

    using Parser = std::optional<CliCommand> (CommandReader::*)();

    std::optional<CliCommand> ReadRead();
    std::optional<CliCommand> ReadWrite();
    std::optional<CliCommand> ReadHalt() { return NoOptions() ? std::optional<CliCommand>(HaltCommand{}) : std::nullopt; }
    std::optional<CliCommand> ReadRun() { return NoOptions() ? std::optional<CliCommand>(RunCommand{}) : std::nullopt; }
    std::optional<CliCommand> ReadStep();
    std::optional<CliCommand> ReadWatch();
    std::optional<CliCommand> ReadWait();
    std::optional<CliCommand> ReadExpect();

private:
    bool Fail(const QString& text)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1: %2").arg(m_command, text);
        return false;
    }
    std::optional<QString> Word(const char* what);
    std::optional<qint64> Number(const char* what, qint64 lowest, qint64 highest, const QString& range);
    std::optional<double> Seconds(const QString& option, const QString& text);
    // The options after the arguments, each one of `allowed`.
    std::optional<std::vector<Option>> Options(const QStringList& allowed, const QStringList& valued);
    bool NoOptions() { return Options({}, {}).has_value(); }
    bool CheckWindow(const MemoryWindow& window);
    // "ADDR COUNT" and the options after them, --eeprom and `valued`: the
    // window they name, held to its memory; the options in `options`.
    std::optional<MemoryWindow> WindowAndOptions(const QStringList& valued, std::vector<Option>& options);
    bool CheckAddress(MonitorMemory memory, int address);

    QStringList m_words;
    TargetMemories m_memories;
    int m_index = 0;
    QString m_command;
    QString m_error;
};

std::optional<QString> CommandReader::Word(const char* what)
{
    if (AtEnd() || m_words[m_index].startsWith(QLatin1String("--"))) {
        Fail(QStringLiteral("needs %1").arg(QLatin1String(what)));
        return std::nullopt;
    }
    return m_words[m_index++];
}

std::optional<qint64> CommandReader::Number(const char* what, qint64 lowest, qint64 highest, const QString& range)
{
    const std::optional<QString> word = Word(what);
    if (!word)
        return std::nullopt;
    QString why;
    const std::optional<qint64> number = ParseCliNumber(*word, why);
    if (!number) {
        Fail(QStringLiteral("%1 %2").arg(QLatin1String(what), why));
        return std::nullopt;
    }
    if (*number < lowest || *number > highest) {
        Fail(QStringLiteral("%1 %2 is out of range (%3)").arg(QLatin1String(what), *word, range));
        return std::nullopt;
    }
    return number;
}

std::optional<double> CommandReader::Seconds(const QString& option, const QString& text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > kLongestSeconds) {
        Fail(QStringLiteral("%1 takes seconds, a number above 0 such as 2.5 (not \"%2\")").arg(option, text));
        return std::nullopt;
    }
    return seconds;
}

std::optional<std::vector<Option>> CommandReader::Options(const QStringList& allowed, const QStringList& valued)
{
    std::vector<Option> options;
    while (!AtEnd() && m_words[m_index].startsWith(QLatin1String("--"))) {
        const QString word = m_words[m_index++];
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        Option option{equals < 0 ? word : word.left(equals), std::nullopt};
        if (equals >= 0)
            option.value = word.mid(equals + 1);
        if (!allowed.contains(option.name) && !valued.contains(option.name)) {
            const QStringList all = allowed + valued;
            Fail(all.isEmpty() ? QStringLiteral("takes no option (%1)").arg(option.name)
                               : QStringLiteral("unknown option %1 (it takes %2)").arg(option.name, all.join(QStringLiteral(", "))));
            return std::nullopt;
        }
        if (valued.contains(option.name) && !option.value) {
            if (AtEnd()) {
                Fail(QStringLiteral("%1 needs a value").arg(option.name));
                return std::nullopt;
            }
            option.value = m_words[m_index++];
        } else if (!valued.contains(option.name) && option.value) {
            Fail(QStringLiteral("%1 takes no value").arg(option.name));
            return std::nullopt;
        }
        for (const Option& earlier : options) {
            if (earlier.name == option.name) {
                Fail(QStringLiteral("%1 given twice").arg(option.name));
                return std::nullopt;
            }
        }
        options.push_back(option);
    }
    return options;
}

bool CommandReader::CheckAddress(MonitorMemory memory, int address)
{
    return CheckWindow(MemoryWindow{memory, address, 1});
}

// A window that runs past the end of its memory would wrap round on the
// target: refused instead.
bool CommandReader::CheckWindow(const MemoryWindow& window)
{
    const bool eeprom = window.memory == MonitorMemory::Eeprom;
    const int size = eeprom ? m_memories.eepromBytes : m_memories.ramBytes;
    const QString memory = eeprom ? QStringLiteral("the EEPROM (0x00..%1)").arg(Hex(size - 1, 2))
                                  : QStringLiteral("RAM (0x000..%1)").arg(Hex(size - 1, 3));
    if (window.address >= size)
        return Fail(QStringLiteral("address %1 is beyond %2").arg(Hex(window.address, eeprom ? 2 : 3), memory));
    if (window.address + window.count > size)
        return Fail(QStringLiteral("%1 bytes from %2 run beyond %3")
                        .arg(window.count)
                        .arg(Hex(window.address, eeprom ? 2 : 3), memory));
    return true;
}

bool HasOption(const std::vector<Option>& options, const char* name)
{
    for (const Option& option : options) {
        if (option.name == QLatin1String(name))
            return true;
    }
    return false;
}

std::optional<QString> ValueOf(const std::vector<Option>& options, const char* name)
{
    for (const Option& option : options) {
        if (option.name == QLatin1String(name))
            return option.value;
    }
    return std::nullopt;
}

// Addresses are held to their memory by CheckWindow, which says which.
constexpr qint64 kAnyAddress = 0xFFFF;
const QString kAnyAddressText = QStringLiteral("0x000..0x1FF");
const QString kByteRange = QStringLiteral("0..255");

std::optional<MemoryWindow> CommandReader::WindowAndOptions(const QStringList& valued, std::vector<Option>& options)
{
    const auto address = Number("ADDR", 0, kAnyAddress, kAnyAddressText);
    if (!address)
        return std::nullopt;
    const auto count = Number("COUNT", 1, kLargestWindow, QStringLiteral("1..8"));
    if (!count)
        return std::nullopt;
    std::optional<std::vector<Option>> given = Options({QStringLiteral("--eeprom")}, valued);
    if (!given)
        return std::nullopt;
    options = std::move(*given);
    const MemoryWindow window{HasOption(options, "--eeprom") ? MonitorMemory::Eeprom : MonitorMemory::Ram,
                              int(*address), int(*count)};
    if (!CheckWindow(window))
        return std::nullopt;
    return window;
}

std::optional<CliCommand> CommandReader::ReadRead()
{
    std::vector<Option> options;
    const std::optional<MemoryWindow> window = WindowAndOptions({}, options);
    if (!window)
        return std::nullopt;
    return ReadCommand{*window};
}

std::optional<CliCommand> CommandReader::ReadWrite()
{
    const auto address = Number("ADDR", 0, kAnyAddress, kAnyAddressText);
    if (!address)
        return std::nullopt;
    const auto value = Number("VALUE", 0, 255, kByteRange);
    if (!value)
        return std::nullopt;
    const auto options = Options({QStringLiteral("--eeprom")}, {});
    if (!options)
        return std::nullopt;
    const MonitorMemory memory = HasOption(*options, "--eeprom") ? MonitorMemory::Eeprom : MonitorMemory::Ram;
    if (!CheckAddress(memory, int(*address)))
        return std::nullopt;
    return WriteCommand{memory, int(*address), std::uint8_t(*value)};
}

std::optional<CliCommand> CommandReader::ReadExpect()
{
    const auto write = ReadWrite();
    if (!write)
        return std::nullopt;
    const auto& wanted = std::get<WriteCommand>(*write);
    return ExpectCommand{wanted.memory, wanted.address, wanted.value};
}

std::optional<CliCommand> CommandReader::ReadStep()
{
    StepCommand step;
    // "step 3": a count is a word that begins with a digit.
    if (!AtEnd() && !m_words[m_index].isEmpty() && m_words[m_index][0].isDigit()) {
        const auto steps = Number("N", 1, kMostSteps, QStringLiteral("1..%1").arg(kMostSteps));
        if (!steps)
            return std::nullopt;
        step.steps = int(*steps);
    }
    if (!NoOptions())
        return std::nullopt;
    return step;
}

std::optional<CliCommand> CommandReader::ReadWatch()
{
    std::vector<Option> options;
    const std::optional<MemoryWindow> window = WindowAndOptions(
        {QStringLiteral("--seconds"), QStringLiteral("--frames"), QStringLiteral("--csv")}, options);
    if (!window)
        return std::nullopt;
    WatchCommand watch;
    watch.window = *window;
    const auto seconds = ValueOf(options, "--seconds");
    const auto frames = ValueOf(options, "--frames");
    if (seconds && frames) {
        Fail(QStringLiteral("--seconds and --frames: one or the other"));
        return std::nullopt;
    }
    if (seconds) {
        watch.seconds = Seconds(QStringLiteral("--seconds"), *seconds);
        if (!watch.seconds)
            return std::nullopt;
    }
    if (frames) {
        QString why;
        const auto number = ParseCliNumber(*frames, why);
        if (!number || *number < 1 || *number > 1000000000) {
            Fail(QStringLiteral("--frames takes a count of frames from 1 (not \"%1\")").arg(*frames));
            return std::nullopt;
        }
        watch.frames = int(*number);
    }
    if (const auto csv = ValueOf(options, "--csv")) {
        if (csv->isEmpty()) {
            Fail(QStringLiteral("--csv needs a file name"));
            return std::nullopt;
        }
        watch.csvFile = *csv;
    }
    return watch;
}

// The comparisons a value condition can make, as the window's four
// buttons can be set: "<", "<" with "=", "=", ">" with "=", ">", "!=".
struct Comparison {
    QStringList spellings;
    bool less, equal, greater, notEqual;
};
const std::vector<Comparison>& Comparisons()
{
    static const std::vector<Comparison> comparisons{
        {{QStringLiteral("<"), QStringLiteral("lt")}, true, false, false, false},
        {{QStringLiteral("<="), QStringLiteral("le")}, true, true, false, false},
        {{QStringLiteral("="), QStringLiteral("=="), QStringLiteral("eq")}, false, true, false, false},
        {{QStringLiteral(">="), QStringLiteral("ge")}, false, true, true, false},
        {{QStringLiteral(">"), QStringLiteral("gt")}, false, false, true, false},
        {{QStringLiteral("!="), QStringLiteral("ne")}, false, false, false, true},
    };
    return comparisons;
}

std::optional<CliCommand> CommandReader::ReadWait()
{
    const auto kind = Word("a condition: checkpoint, bits or value");
    if (!kind)
        return std::nullopt;
    WaitCommand wait;
    const int firstWord = m_index - 1;
    if (*kind == QLatin1String("checkpoint")) {
        const auto point = Number("N", 0, 7, QStringLiteral("0..7"));
        if (!point)
            return std::nullopt;
        // The byte the routine's CHECKPOINT macro writes.
        wait.address = wait.settings.hpAddress;
        wait.settings.HpMask = std::uint8_t(1u << *point);
    } else if (*kind == QLatin1String("bits")) {
        const auto address = Number("ADDR", 0, kAnyAddress, kAnyAddressText);
        if (!address)
            return std::nullopt;
        const auto mask = Number("MASK", 1, 255, QStringLiteral("1..255: the bits watched"));
        if (!mask)
            return std::nullopt;
        const auto value = Number("VALUE", 0, 1, QStringLiteral("0 or 1: the value one of the bits takes"));
        if (!value)
            return std::nullopt;
        if (!CheckAddress(MonitorMemory::Ram, int(*address)))
            return std::nullopt;
        wait.address = int(*address);
        wait.settings.hbAddress = wait.address;
        wait.settings.HbMask = std::uint8_t(*mask);
        wait.settings.haltOnOne = *value == 1;
    } else if (*kind == QLatin1String("value")) {
        const auto address = Number("ADDR", 0, kAnyAddress, kAnyAddressText);
        if (!address)
            return std::nullopt;
        const auto op = Word("OP");
        if (!op)
            return std::nullopt;
        const Comparison* comparison = nullptr;
        for (const Comparison& candidate : Comparisons()) {
            if (candidate.spellings.contains(*op))
                comparison = &candidate;
        }
        if (comparison == nullptr) {
            Fail(QStringLiteral("OP %1 is none of <, <=, =, >=, >, != (or lt, le, eq, ge, gt, ne)").arg(*op));
            return std::nullopt;
        }
        const auto value = Number("VALUE", 0, 255, kByteRange);
        if (!value)
            return std::nullopt;
        if (!CheckAddress(MonitorMemory::Ram, int(*address)))
            return std::nullopt;
        wait.address = int(*address);
        wait.settings.hvAddress = wait.address;
        wait.settings.hvValue = std::uint8_t(*value);
        wait.settings.less = comparison->less;
        wait.settings.equal = comparison->equal;
        wait.settings.greater = comparison->greater;
        wait.settings.notEqual = comparison->notEqual;
    } else {
        Fail(QStringLiteral("unknown condition \"%1\" (checkpoint, bits or value)").arg(*kind));
        return std::nullopt;
    }
    wait.condition = m_words.mid(firstWord, m_index - firstWord).join(QLatin1Char(' '));
    const auto options = Options({}, {QStringLiteral("--timeout")});
    if (!options)
        return std::nullopt;
    if (const auto timeout = ValueOf(*options, "--timeout")) {
        wait.timeout = Seconds(QStringLiteral("--timeout"), *timeout);
        if (!wait.timeout)
            return std::nullopt;
    }
    return wait;
}

struct CommandEntry {
    const char* name;
    const char* synopsis;
    CommandReader::Parser parser;
};

// One row per command: parsing and the usage text both come from here.
const std::vector<CommandEntry>& Commands()
{
    static const std::vector<CommandEntry> commands{
        {"read", "read ADDR COUNT [--eeprom]", &CommandReader::ReadRead},
        {"write", "write ADDR VALUE [--eeprom]", &CommandReader::ReadWrite},
        {"halt", "halt", &CommandReader::ReadHalt},
        {"run", "run", &CommandReader::ReadRun},
        {"step", "step [N]", &CommandReader::ReadStep},
        {"watch", "watch ADDR COUNT [--eeprom] [--seconds S | --frames N] [--csv FILE]", &CommandReader::ReadWatch},
        {"wait", "wait checkpoint N | bits ADDR MASK VALUE | value ADDR OP VALUE [--timeout S]",
         &CommandReader::ReadWait},
        {"expect", "expect ADDR VALUE [--eeprom]", &CommandReader::ReadExpect},
    };
    return commands;
}

QString CommandNames()
{
    QStringList names;
    for (const CommandEntry& entry : Commands())
        names << QString::fromLatin1(entry.name);
    return names.join(QStringLiteral(", "));
}

std::optional<PlacedCommand> CommandReader::Read()
{
    const int first = m_index;
    m_command = m_words[m_index++];
    for (const CommandEntry& entry : Commands()) {
        if (m_command != QLatin1String(entry.name))
            continue;
        std::optional<CliCommand> command = (this->*entry.parser)();
        if (!command)
            return std::nullopt;
        return PlacedCommand{std::move(*command), m_words.mid(first, m_index - first).join(QLatin1Char(' ')), {}};
    }
    if (m_command.startsWith(QLatin1Char('-')))
        m_error = QStringLiteral("unknown option %1").arg(m_command);
    else
        m_error = QStringLiteral("unknown command \"%1\" (commands: %2)").arg(m_command, CommandNames());
    return std::nullopt;
}
} // namespace

std::optional<qint64> ParseCliNumber(const QString& word, QString& why)
{
    int base = 10;
    QString digits = word;
    if (word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits = word.mid(2);
    } else if (word.startsWith(QLatin1String("0b"), Qt::CaseInsensitive)) {
        base = 2;
        digits = word.mid(2);
    } else if (word.size() > 1 && word.startsWith(QLatin1Char('0'))) {
        why = QStringLiteral("%1: write hex numbers as 0x%2 and decimal ones without a leading zero").arg(word, word.mid(1));
        return std::nullopt;
    }
    bool ok = !digits.isEmpty() && digits.size() <= 16;
    for (const QChar c : digits)
        ok = ok && c.isLetterOrNumber() && c.unicode() < 128;
    const qint64 value = ok ? digits.toLongLong(&ok, base) : 0;
    if (!ok || value < 0) {
        why = QStringLiteral("\"%1\" is not a number (decimal, 0x hex or 0b binary)").arg(word);
        return std::nullopt;
    }
    return value;
}

CommandParse ParseCommands(const QStringList& words, const TargetMemories& memories)
{
    CommandParse parse;
    CommandReader reader(words, memories);
    while (!reader.AtEnd()) {
        std::optional<PlacedCommand> command = reader.Read();
        if (!command)
            return CommandParse{{}, reader.Error()};
        parse.commands.push_back(std::move(*command));
    }
    return parse;
}

CommandParse ParseScriptLine(const QStringList& words, const TargetMemories& memories)
{
    CommandReader reader(words, memories);
    std::optional<PlacedCommand> command = reader.Read();
    if (!command)
        return CommandParse{{}, reader.Error()};
    if (!reader.AtEnd())
        return CommandParse{{}, QStringLiteral("one command a line: \"%1\" follows \"%2\"")
                                    .arg(reader.Rest().join(QLatin1Char(' ')), command->text)};
    CommandParse parse;
    parse.commands.push_back(std::move(*command));
    return parse;
}

QString CommandSynopsisText()
{
    QString text;
    for (const CommandEntry& entry : Commands())
        text += QStringLiteral("  %1\n").arg(QLatin1String(entry.synopsis));
    return text;
}
