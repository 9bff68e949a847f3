// orsenk-cli: the programmer's chip operations from the command line.

#include "programmer/cli/cliarguments.h"
#include "programmer/cli/clioutput.h"
#include "programmer/cli/clisession.h"
#include "programmer/cli/interrupt.h"
#include "programmer/cli/terminalquestion.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include <unistd.h>

namespace {
void WriteTo(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const CliParse parse = ParseCliArguments(QCoreApplication::arguments().mid(1));
    if (parse.help) {
        WriteTo(stdout, CliHelpText().toUtf8());
        return kExitSuccess;
    }
    if (!parse.request) {
        WriteTo(stderr, QStringLiteral("orsenk-cli: %1\nTry orsenk-cli --help\n").arg(parse.error).toUtf8());
        return kExitBadArguments;
    }
    const bool stderrIsTerminal = isatty(STDERR_FILENO) == 1;
    InstallInterruptHandler(stderrIsTerminal);
    CliOutput output([](const QByteArray& bytes) { WriteTo(stderr, bytes); }, stderrIsTerminal,
                     parse.request->quiet);
    CliEnvironment environment{output};
    environment.printResult = [](const QByteArray& bytes) { WriteTo(stdout, bytes); };
    environment.interrupted = InterruptRequested;
    environment.stdinIsTerminal = isatty(STDIN_FILENO) == 1;
    environment.askErase = [&output] { return AskEraseAtTerminal(output); };
    return RunCliCommand(*parse.request, environment);
}
