#include "programmer/cli/climain.h"

#include "common/interrupt.h"
#include "common/standarddescriptors.h"
#include "common/wholewrite.h"
#include "programmer/cli/cliarguments.h"
#include "programmer/cli/clioutput.h"
#include "programmer/cli/clisession.h"
#include "programmer/cli/terminalquestion.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <unistd.h>

namespace {
// Writes all of `bytes` to a descriptor; the failure, if any.
std::optional<OutputFailure> WriteAll(int descriptor, const QByteArray& bytes)
{
    const int error = WriteWhole(descriptor, bytes.constData(), std::size_t(bytes.size()));
    if (error == 0)
        return std::nullopt;
    return OutputFailure{error == EPIPE, QString::fromLocal8Bit(std::strerror(error))};
}

// Standard error carries the status texts. It has no one to report its own
// failures to; a closed pipe there stops the command as on standard output.
void WriteToStandardError(const QByteArray& bytes)
{
    const std::optional<OutputFailure> failure = WriteAll(STDERR_FILENO, bytes);
    if (failure && failure->closedPipe)
        RequestInterrupt();
}
} // namespace

int RunOrsenkCli(int argc, char** argv)
{
    // Before anything opens a file: the port must never be standard error.
    EnsureStandardDescriptorsOpen();
    QCoreApplication app(argc, argv);
    InstallInterruptHandler({"orsenk-cli", kExitInterrupted, isatty(STDERR_FILENO) == 1});
    const CliParse parse = ParseCliArguments(QCoreApplication::arguments().mid(1));
    if (parse.help || parse.version) {
        const QString text = parse.help ? CliHelpText() : CliVersionText();
        if (const std::optional<OutputFailure> failure = WriteAll(STDOUT_FILENO, text.toUtf8())) {
            if (failure->closedPipe)
                return kExitInterrupted;
            WriteToStandardError(QStringLiteral("orsenk-cli: standard output: %1\n").arg(failure->reason).toUtf8());
            return kExitBadArguments;
        }
        return kExitSuccess;
    }
    if (!parse.request) {
        WriteToStandardError(QStringLiteral("orsenk-cli: %1\nTry orsenk-cli --help\n").arg(parse.error).toUtf8());
        return kExitBadArguments;
    }
    CliOutput output(WriteToStandardError, isatty(STDERR_FILENO) == 1, parse.request->quiet);
    CliEnvironment environment{output};
    environment.printResult = [](const QByteArray& bytes) { return WriteAll(STDOUT_FILENO, bytes); };
    environment.openStandardInput = []() -> std::unique_ptr<QIODevice> {
        auto input = std::make_unique<QFile>();
        if (!input->open(STDIN_FILENO, QIODevice::ReadOnly))
            return nullptr;
        return input;
    };
    environment.interrupted = InterruptRequested;
    environment.requestInterrupt = RequestInterrupt;
    environment.stdinIsTerminal = isatty(STDIN_FILENO) == 1;
    environment.askErase = [&output] { return AskEraseAtTerminal(output); };
    return RunCliCommand(*parse.request, environment);
}
