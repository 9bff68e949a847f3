#pragma once

// One run of orsenk-cli: the arguments checked before any line of the port
// moves, then one command through the same chip operations the window runs,
// and an exit status a script can test.

#include "programmer/adapter/programminglink.h"
#include "programmer/chipops/operationhost.h"
#include "programmer/cli/cliarguments.h"
#include "programmer/cli/clioutput.h"

#include <QByteArray>

#include <functional>

struct CliEnvironment {
    explicit CliEnvironment(CliOutput& out) : output(out) {}

    CliOutput& output;
    // Standard output: what identify prints.
    std::function<void(const QByteArray&)> printResult = [](const QByteArray&) {};
    // Ctrl+C seen.
    std::function<bool()> interrupted = [] { return false; };
    bool stdinIsTerminal = false;
    // Asks the erase question at the terminal.
    std::function<EraseAnswer()> askErase = [] { return EraseAnswer::Cancel; };
    // The lines for every port name; unset: "sim" is the session's virtual
    // adapter and any other name a serial port.
    ProgrammingLink::LinesForPort linesForPort;
};

int RunCliCommand(const CliRequest& request, CliEnvironment& environment);
