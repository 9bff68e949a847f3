#pragma once

// What one run of orsenk-cli works with: its request, the process's streams
// and signals (the environment), the operation host with the image, the
// programming link with its serial port and virtual adapter, and what the
// run has learnt so far (the file, the chip in the socket). The parts of a
// run (clipreflight, clisimstate, clichipcheck, clicommands, cliresults)
// share it.

#include "programmer/adapter/programminglink.h"
#include "programmer/adapter/virtualadapter.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/cli/cliarguments.h"
#include "programmer/cli/clioperationhost.h"
#include "programmer/cli/clioutput.h"
#include "programmer/cli/portlines.h"
#include "programmer/image/stricthexreader.h"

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
    // The lines for every port name; unset: "sim" is the run's virtual
    // adapter and any other name a serial port.
    ProgrammingLink::LinesForPort linesForPort;
};

class CliContext
{
public:
    CliContext(const CliRequest& request, CliEnvironment& environment);
    CliContext(const CliContext&) = delete;
    CliContext& operator=(const CliContext&) = delete;

    const CliRequest& request;
    CliEnvironment& env;
    CliOperationHost host;
    VirtualAdapter adapter;
    std::unique_ptr<ProgrammingLink> link;

    std::optional<HexFileWords> file;      // program, erase-program, verify: the file checked
    std::optional<ChipIdentity> identity;  // the chip in the socket as it was read
    const ChipType* chip = nullptr;        // the chip worked on: --chip, or the one found

    // A line that is shown whatever --quiet says; false, for `return fail(...)`.
    bool fail(const QString& line);
    // A line that --quiet leaves out.
    void note(const QString& line);
    // The file as the user named it, or "standard input".
    QString fileName() const;
    // A result on standard output; its exit status (a closed pipe counts as
    // an interrupt).
    int print(const QByteArray& bytes);
    // The run was interrupted before it changed the chip (says so).
    bool interruptedBeforeStart();

private:
    InterruptibleSerialLines m_serial;
};

// The name a chip goes by on the command line.
QString ChipName(const ChipType* chip);
