#include "monitor/cli/cliarguments.h"

#include "monitor/cli/commandgrammar.h"
#include "monitor/link/baudtext.h"

#include <variant>

namespace {
struct OptionEntry {
    QChar letter; // 0: no short form
    const char* name;
    bool valued;
};
constexpr OptionEntry kOptions[] = {
    {u'p', "--port", true},    {u'b', "--baud", true},   {QChar(), "--power", false},
    {u's', "--script", true},  {QChar(), "--format", true}, {u'q', "--quiet", false},
    {u'h', "--help", false},   {u'V', "--version", false},
};

const OptionEntry* OptionNamed(const QString& name)
{
    for (const OptionEntry& entry : kOptions) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

const OptionEntry* OptionLettered(QChar letter)
{
    for (const OptionEntry& entry : kOptions) {
        if (!entry.letter.isNull() && entry.letter == letter)
            return &entry;
    }
    return nullptr;
}

class Parser {
public:
    explicit Parser(const QStringList& arguments)
        : m_arguments(arguments)
    {
    }
    TulvarCliParse Run();

private:
    bool Take(const OptionEntry& entry, const std::optional<QString>& inlineValue);
    bool Cluster(const QString& argument);
    bool Fail(const QString& text)
    {
        if (m_parse.error.isEmpty())
            m_parse.error = text;
        return false;
    }

    QStringList m_arguments;
    int m_index = 0;
    TulvarCliParse m_parse;
};

bool Parser::Take(const OptionEntry& entry, const std::optional<QString>& inlineValue)
{
    const QString name = QLatin1String(entry.name);
    if (!entry.valued) {
        if (inlineValue)
            return Fail(QStringLiteral("%1 takes no value").arg(name));
        if (name == QLatin1String("--power"))
            m_parse.options.power = true;
        else if (name == QLatin1String("--quiet"))
            m_parse.options.quiet = true;
        else if (name == QLatin1String("--help"))
            m_parse.help = true;
        else if (name == QLatin1String("--version"))
            m_parse.version = true;
        return true;
    }
    QString value;
    if (inlineValue) {
        value = *inlineValue;
    } else if (m_index + 1 < m_arguments.size()) {
        value = m_arguments[++m_index];
    } else {
        return Fail(QStringLiteral("%1 needs a value").arg(name));
    }
    if (name == QLatin1String("--port")) {
        if (value.isEmpty())
            return Fail(QStringLiteral("--port needs a port name"));
        m_parse.options.port = value;
    } else if (name == QLatin1String("--baud")) {
        const auto baud = BaudRateFromText(value);
        const auto* rate = std::get_if<std::int32_t>(&baud);
        if (rate == nullptr || *rate <= 0)
            return Fail(QStringLiteral("--baud takes the rate in bits per second, such as 9600 or 115200 (not \"%1\")")
                            .arg(value));
        m_parse.options.baud = *rate;
    } else if (name == QLatin1String("--script")) {
        if (value.isEmpty())
            return Fail(QStringLiteral("--script needs a file name, or - for standard input"));
        if (m_parse.options.script)
            return Fail(QStringLiteral("--script given twice"));
        m_parse.options.script = value;
    } else if (name == QLatin1String("--format")) {
        if (value == QLatin1String("text"))
            m_parse.options.format = CliFormat::Text;
        else if (value == QLatin1String("json"))
            m_parse.options.format = CliFormat::Json;
        else
            return Fail(QStringLiteral("--format is text or json"));
    }
    return true;
}

// "-qp sim", "-psim": letters of switches, then at most one that takes a
// value, from the rest of the word or the next one.
bool Parser::Cluster(const QString& argument)
{
    for (qsizetype k = 1; k < argument.size(); ++k) {
        const OptionEntry* entry = OptionLettered(argument[k]);
        if (entry == nullptr)
            return Fail(QStringLiteral("unknown option -%1").arg(argument[k]));
        if (entry->valued) {
            const std::optional<QString> rest = k + 1 < argument.size() ? std::optional(argument.mid(k + 1)) : std::nullopt;
            return Take(*entry, rest);
        }
        if (!Take(*entry, std::nullopt))
            return false;
    }
    return true;
}

TulvarCliParse Parser::Run()
{
    bool optionsEnded = false;
    for (m_index = 0; m_index < m_arguments.size(); ++m_index) {
        const QString& argument = m_arguments[m_index];
        if (optionsEnded) {
            m_parse.commandWords << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        bool good = true;
        if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            const QString name = equals < 0 ? argument : argument.left(equals);
            const OptionEntry* entry = OptionNamed(name);
            if (entry == nullptr) {
                // A command's own option (--eeprom, --timeout ...): the
                // command's words take it.
                m_parse.commandWords << argument;
                continue;
            }
            good = Take(*entry, equals < 0 ? std::nullopt : std::optional(argument.mid(equals + 1)));
        } else if (argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            good = Cluster(argument);
        } else {
            m_parse.commandWords << argument;
        }
        if (!good)
            return m_parse;
    }
    if (!m_parse.commandWords.isEmpty() && m_parse.commandWords.first() == QLatin1String("help"))
        m_parse.help = true;
    return m_parse;
}
} // namespace

TulvarCliParse ParseTulvarCliArguments(const QStringList& arguments)
{
    return Parser(arguments).Run();
}

QString TulvarCliVersionText()
{
    return QStringLiteral("tulvar-cli %1\n").arg(QStringLiteral(ORSTUL_VERSION));
}

QString TulvarCliHelpText()
{
    return QString::fromUtf8(R"(Usage: tulvar-cli [OPTIONS] COMMAND...
       tulvar-cli [OPTIONS] --script FILE

Talks to the monitor routine in a PIC chip over a serial port, as the
tulvar window does, for scripts, benches and firmware tests in CI. The
commands run in order over one open port; the first that fails ends the run.

Commands:
%1
  help                 this text

  read                 print COUNT (1..8) bytes from ADDR, RAM or --eeprom
  write                write VALUE (0..255) to ADDR
  halt, run            halt or run the target program, done once its frames
                       show it halted or running
  step                 single-step the halted program N times (default 1)
  watch                print every frame of the window for --seconds S or
                       --frames N (both absent: until Ctrl+C, status 4);
                       --csv FILE also records them as CSV
  wait                 wait until a break condition holds, as the window's
                       breaks do, and the target halts there:
                         checkpoint N          RAM 0x020 holds N (0..7)
                         bits ADDR MASK VALUE  a bit of MASK at ADDR is VALUE
                                               (0 or 1)
                         value ADDR OP VALUE   the byte at ADDR OP VALUE, OP
                                               one of < <= = >= > != (or lt le
                                               eq ge gt ne)
                       --timeout S: not met within S seconds is status 1
  expect               check that ADDR holds VALUE (status 1 when not)

Numbers are decimal (32), hex with 0x (0x20) or binary with 0b; a leading
zero (020) is refused. Addresses: RAM 0x000..0x1FF, EEPROM 0x00..0xFF (or
the simulated chip's size).

Options:
  -p, --port NAME      com1..com19, a device such as /dev/ttyUSB0, sim for
                       the built-in virtual target, or
                       gpsim:CHIP:FILE.hex[:CLOCK] to run FILE.hex on a chip
                       that gpsim simulates (CHIP such as pic16f628a; CLOCK
                       such as 4MHz, default the chip's demo clock), held to
                       the wall clock and stopped at the end (default com1)
  -b, --baud RATE      bits per second, as the routine's MON_BAUD (default
                       9600)
  --power              switch the target's supply on with RTS for the run, as
                       the window's 5 V button; it goes off when the port
                       closes
  -s, --script FILE    the commands from FILE (- for standard input), one a
                       line, # begins a comment; a failure names the line
  --format text|json   read, watch and wait print JSON objects, one a line
  -q, --quiet          print nothing on standard error but failures
  -h, --help           this text
  -V, --version        the program's version
  --                   the end of the options: what follows are commands

Results (read, watch, wait) go to standard output, one line each; the status
texts and each command's confirmation go to standard error. A target that
sends no frame for a second (a port that is no monitor, a target that
stopped) ends the run with status 3: "no frames from the target".

Ctrl+C, SIGTERM and SIGHUP stop the command at once, close the port the
orderly way and end with status 4; a second one ends at once. A closed
pipe on the output counts as Ctrl+C.

Exit status:
  0  every command done
  1  an expect or a wait not met
  2  bad arguments or a script line that does not parse (nothing was done),
     or a file that could not be written
  3  the port could not be had (busy, permission, no such device, not a
     serial port, gpsim missing), no frames from the target, or a request
     the target did not take
  4  interrupted
)").arg(CommandSynopsisText().chopped(1));
}
