#include "programmer/cli/clicontext.h"

#include "common/portname.h"

namespace {
const QString kStandardInputName = QStringLiteral("standard input");
} // namespace

QString ChipName(const ChipType* chip)
{
    return chip != nullptr ? QString::fromLatin1(chip->name) : QString();
}

CliContext::CliContext(const CliRequest& request_, CliEnvironment& environment)
    : request(request_), env(environment), host(environment.output), chip(request_.chip)
{
    ProgrammingLink::LinesForPort lines = env.linesForPort;
    if (!lines) {
        lines = [this](const QString& name) -> ProgrammerLines& {
            if (IsVirtualPortName(name))
                return adapter;
            return m_serial;
        };
    }
    link = std::make_unique<ProgrammingLink>(host, lines);
    // The virtual socket holds the chip asked for, as the window's holds
    // the chip of its chip-type box; with --chip auto the window's chip at
    // start-up.
    adapter.setSocketChooser([this] {
        if (request.simChip)
            return *request.simChip;
        return ChipName(request.chip != nullptr ? request.chip : &DefaultChip());
    });
    host.port = request.port;
    host.delay = request.delay;
    host.interrupted = [this] { return env.interrupted(); };
    host.answerEraseQuestion = [this] { return request.yes ? EraseAnswer::Proceed : env.askErase(); };
}

bool CliContext::fail(const QString& line)
{
    env.output.error(QStringLiteral("orsenk-cli: ") + line);
    return false;
}

void CliContext::note(const QString& line)
{
    env.output.status(QStringLiteral("orsenk-cli: ") + line);
}

QString CliContext::fileName() const
{
    return request.file == kStandardStreamFile ? kStandardInputName : request.file;
}

int CliContext::print(const QByteArray& bytes)
{
    const std::optional<OutputFailure> failure = env.printResult(bytes);
    if (!failure)
        return kExitSuccess;
    if (failure->closedPipe) {
        env.requestInterrupt();
        return kExitInterrupted;
    }
    fail(QStringLiteral("standard output: %1").arg(failure->reason));
    return kExitBadArguments;
}

bool CliContext::interruptedBeforeStart()
{
    if (!env.interrupted())
        return false;
    fail(QStringLiteral("interrupted before the chip was changed"));
    return true;
}
