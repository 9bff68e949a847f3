#pragma once

// One run of orsenk-cli: the arguments and the file checked before any line
// of the port moves, the chip in the socket checked before anything is
// written, then one command through the same chip operations the window
// runs, and an exit status a script can test.

#include "programmer/adapter/programminglink.h"
#include "programmer/chipops/operationhost.h"
#include "programmer/cli/cliarguments.h"
#include "programmer/cli/clioutput.h"

#include <QByteArray>
#include <QIODevice>

#include <functional>
#include <memory>
#include <optional>

// A write to standard output that failed.
struct OutputFailure {
    bool closedPipe = false;  // the reader went away
    QString reason;           // the system's words
};

struct CliEnvironment {
    explicit CliEnvironment(CliOutput& out) : output(out) {}

    CliOutput& output;
    // Standard output: what identify and verify print, a file read to "-".
    std::function<std::optional<OutputFailure>(const QByteArray&)> printResult =
        [](const QByteArray&) { return std::optional<OutputFailure>(); };
    // Standard input, for a file "-"; unset: none.
    std::function<std::unique_ptr<QIODevice>()> openStandardInput;
    // An interrupt seen (Ctrl+C, SIGTERM, SIGHUP, a closed pipe).
    std::function<bool()> interrupted = [] { return false; };
    // Counts as an interrupt from now on (a closed pipe).
    std::function<void()> requestInterrupt = [] {};
    bool stdinIsTerminal = false;
    // Asks the erase question at the terminal.
    std::function<EraseAnswer()> askErase = [] { return EraseAnswer::Cancel; };
    // The lines for every port name; unset: "sim" is the session's virtual
    // adapter and any other name a serial port.
    ProgrammingLink::LinesForPort linesForPort;
};

int RunCliCommand(const CliRequest& request, CliEnvironment& environment);

// The one place where an operation's outcome becomes an exit status.
int ExitStatusForOutcome(const ChipOutcome& outcome);
// The lines that tell, after the outcome's own text, what became of a chip
// left changed part way and of its factory calibration.
QStringList OutcomeNotes(const ChipOutcome& outcome);
QString StopPointText(const StopPoint& point);
