// tulvar-cli: the monitor's exchange from the command line.

#include "common/interrupt.h"
#include "common/standarddescriptors.h"
#include "common/wholewrite.h"
#include "monitor/cli/cliarguments.h"
#include "monitor/cli/tulvarcli.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <unistd.h>

namespace {
QString g_outFailure;

int WriteAll(int descriptor, const QByteArray& bytes)
{
    return WriteWhole(descriptor, bytes.constData(), std::size_t(bytes.size()));
}

SessionOutput::Written WriteToStandardOutput(const QByteArray& bytes)
{
    const int error = WriteAll(STDOUT_FILENO, bytes);
    if (error == 0)
        return SessionOutput::Written::Yes;
    if (error == EPIPE) {
        RequestInterrupt();
        return SessionOutput::Written::ClosedPipe;
    }
    g_outFailure = QString::fromLocal8Bit(std::strerror(error));
    return SessionOutput::Written::Failed;
}

// Standard error has no one to report its own failures to; a closed pipe
// there stops the run as on standard output.
void WriteToStandardError(const QByteArray& bytes)
{
    if (WriteAll(STDERR_FILENO, bytes) == EPIPE)
        RequestInterrupt();
}
} // namespace

int main(int argc, char** argv)
{
    // Before anything opens a file: a serial port must never become
    // standard output or error.
    EnsureStandardDescriptorsOpen();
    QCoreApplication app(argc, argv);
    InstallInterruptHandler({"tulvar-cli", kExitInterrupted, false});
    TulvarCliEnvironment environment;
    environment.writeOut = WriteToStandardOutput;
    environment.outFailure = [] { return g_outFailure; };
    environment.writeErr = WriteToStandardError;
    environment.readStandardInput = []() -> std::optional<QByteArray> {
        QFile input;
        if (!input.open(STDIN_FILENO, QIODevice::ReadOnly))
            return std::nullopt;
        return input.readAll();
    };
    environment.interrupted = InterruptRequested;
    environment.portDescriptor = SetInterruptPortDescriptor;
    return RunTulvarCli(QCoreApplication::arguments().mid(1), environment);
}
