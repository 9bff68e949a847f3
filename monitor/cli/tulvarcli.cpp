#include "monitor/cli/tulvarcli.h"

#include "common/wholefile.h"
#include "monitor/cli/cliscript.h"
#include "monitor/cli/commandgrammar.h"

#include <QFile>
#include <QFileInfo>

namespace {
using namespace std::chrono_literals;

// gpsim takes a while to load the program and start the chip, more on a
// busy machine, before the routine's first frame.
constexpr std::chrono::milliseconds kGpsimFirstFrame = 10s;

class CliOutput final : public SessionOutput {
public:
    CliOutput(TulvarCliEnvironment& environment, bool quiet)
        : m_env(environment)
        , m_quiet(quiet)
    {
    }
    Written Result(const QByteArray& line) override { return line.isEmpty() ? Written::Yes : m_env.writeOut(line); }
    QString ResultFailure() const override { return m_env.outFailure(); }
    void Status(const QString& text) override
    {
        if (!m_quiet)
            m_env.writeErr(text.toUtf8() + '\n');
    }
    void Error(const QString& text) override { m_env.writeErr(text.toUtf8() + '\n'); }

private:
    TulvarCliEnvironment& m_env;
    bool m_quiet;
};

struct Commands {
    std::vector<PlacedCommand> commands;
    QString error;
};

Commands ScriptCommands(const QString& script, const TargetMemories& memories, TulvarCliEnvironment& env)
{
    QByteArray text;
    QString name = script;
    if (script == QLatin1String("-")) {
        name = QStringLiteral("standard input");
        const std::optional<QByteArray> input = env.readStandardInput();
        if (!input)
            return {{}, QStringLiteral("standard input cannot be read")};
        text = *input;
    } else {
        if (QFileInfo(script).isDir())
            return {{}, QStringLiteral("%1: is a folder").arg(script)};
        QFile file(script);
        if (!file.open(QIODevice::ReadOnly))
            return {{}, QStringLiteral("%1: %2").arg(script, file.errorString())};
        text = file.readAll();
    }
    ScriptParse parse = ParseScript(text, name, memories);
    return {std::move(parse.commands), parse.error};
}

// What can be refused before the port opens: a recording that could not be
// written, a program file for gpsim that is not there.
QString CheckFiles(const PortChoice& port, const std::vector<PlacedCommand>& commands)
{
    if (const auto* gpsim = std::get_if<GpsimPort>(&port)) {
        const QFileInfo hex(gpsim->hexFile);
        if (!hex.exists())
            return QStringLiteral("%1: no such file").arg(gpsim->hexFile);
        if (!hex.isFile() || !hex.isReadable())
            return QStringLiteral("%1: not a file that can be read").arg(gpsim->hexFile);
        // gpsim loads nothing from a file whose first line is no record and
        // runs the chip empty: it would show only as a target without frames.
        QFile program(gpsim->hexFile);
        if (!program.open(QIODevice::ReadOnly))
            return QStringLiteral("%1: %2").arg(gpsim->hexFile, program.errorString());
        char first = 0;
        if (!program.getChar(&first))
            return QStringLiteral("%1: the file is empty, not an Intel HEX program").arg(gpsim->hexFile);
        if (first != ':')
            return QStringLiteral("%1: not an Intel HEX program (its first line is no \":\" record)").arg(gpsim->hexFile);
    }
    for (const PlacedCommand& placed : commands) {
        const auto* watch = std::get_if<WatchCommand>(&placed.command);
        if (watch == nullptr || watch->csvFile.isEmpty())
            continue;
        const FileSaveResult check = CheckSaveTarget(watch->csvFile);
        if (check.saved())
            continue;
        const QString where = placed.where.isEmpty() ? QString() : placed.where + QStringLiteral(": ");
        const QString why = check.outcome == FileSaveOutcome::NotRegularFile
            ? QStringLiteral("not a regular file (a device, FIFO, socket or folder)")
            : check.reason;
        return QStringLiteral("%1%2: %3: %4").arg(where, placed.text, watch->csvFile, why);
    }
    return {};
}

int Print(TulvarCliEnvironment& env, const QString& text)
{
    switch (env.writeOut(text.toUtf8())) {
    case SessionOutput::Written::Yes: return kExitDone;
    case SessionOutput::Written::ClosedPipe: return kExitInterrupted;
    case SessionOutput::Written::Failed:
        env.writeErr(QStringLiteral("tulvar-cli: standard output: %1\n").arg(env.outFailure()).toUtf8());
        return kExitUsage;
    }
    return kExitDone;
}
} // namespace

int RunTulvarCli(const QStringList& arguments, TulvarCliEnvironment& env)
{
    const TulvarCliParse parse = ParseTulvarCliArguments(arguments);
    const auto refuse = [&env](const QString& text, bool tryHelp = false) {
        env.writeErr(QStringLiteral("tulvar-cli: %1\n").arg(text).toUtf8());
        if (tryHelp)
            env.writeErr("Try tulvar-cli --help\n");
        return int(kExitUsage);
    };
    if (!parse.error.isEmpty())
        return refuse(parse.error, true);
    if (parse.help)
        return Print(env, TulvarCliHelpText());
    if (parse.version)
        return Print(env, TulvarCliVersionText());
    const TulvarCliOptions& options = parse.options;

    QString why;
    const std::optional<PortChoice> port = ParsePortName(options.port, why);
    if (!port)
        return refuse(why);
    const TargetMemories memories = MemoriesOf(*port);
    Commands commands;
    if (options.script) {
        if (!parse.commandWords.isEmpty())
            return refuse(QStringLiteral("--script takes the commands: give no command with it (\"%1\")")
                              .arg(parse.commandWords.first()),
                          true);
        commands = ScriptCommands(*options.script, memories, env);
    } else if (parse.commandWords.isEmpty()) {
        return refuse(QStringLiteral("no command given"), true);
    } else {
        CommandParse words = ParseCommands(parse.commandWords, memories);
        commands = {std::move(words.commands), words.error};
    }
    if (!commands.error.isEmpty())
        return refuse(commands.error, !options.script);
    if (const QString fault = CheckFiles(*port, commands.commands); !fault.isEmpty())
        return refuse(fault);
    if (env.interrupted()) {
        env.writeErr("tulvar-cli: interrupted before the port was opened\n");
        return kExitInterrupted;
    }

    std::unique_ptr<TargetPort> target = env.openPort ? env.openPort(*port, options.baud, why)
                                                      : TargetPort::Open(*port, options.baud, why, env.interrupted);
    if (!target && env.interrupted()) {
        env.writeErr("tulvar-cli: interrupted before the port was opened\n");
        return kExitInterrupted;
    }
    if (!target) {
        env.writeErr(QStringLiteral("tulvar-cli: %1\n").arg(why).toUtf8());
        return kExitLink;
    }
    CliOutput output(env, options.quiet);
    MonitorLink& link = target->Link();
    env.portDescriptor(target->Descriptor());
    link.Configure(options.baud);
    output.Status(QString::fromUtf8("Порт открыт"));
    if (options.power) {
        link.SetTargetPower(true);
        output.Status(QString::fromUtf8("5v включено"));
    }
    if (target->Hardware())
        output.Status(QString::fromUtf8("Отключите MCLR"));

    SessionSettings settings;
    settings.format = options.format;
    if (const auto* gpsim = std::get_if<GpsimPort>(&*port)) {
        settings.firstFramePatience = kGpsimFirstFrame;
        // The simulated chip runs whatever RTS does: only the program can be at fault.
        settings.silentTargetQuestion = QStringLiteral("does %1 hold the monitor routine for a %2 at %3 baud?")
                                            .arg(gpsim->hexFile, QLatin1String(gpsim->chip.name))
                                            .arg(options.baud);
    } else if (!options.power) {
        settings.silentTargetQuestion += QStringLiteral(" (--power switches its supply on through RTS)");
    }
    if (env.framePatience)
        settings.framePatience = settings.firstFramePatience = *env.framePatience;
    if (env.requestPatience)
        settings.requestPatience = *env.requestPatience;
    int status = kExitDone;
    {
        MonitorSession session(link, output, env.interrupted, settings);
        status = session.Run(commands.commands);
    }
    link.CloseLink();
    env.portDescriptor(-1);
    output.Status(QString::fromUtf8("Порт закрыт"));
    return status;
}
