#pragma once

// Ctrl+C for the command-line programs, and SIGTERM and SIGHUP alike. The
// first signal only asks the run to stop where it can stop cleanly (the run
// then drops the lines and closes the port itself). A second one drops the
// lines of the open serial port from inside the signal handler, as the
// orderly close would, and ends the process at once: the run may be stuck in
// a long wait or a dead driver.

struct InterruptHandling {
    const char* program = "";        // names the program in the two messages
    int exitStatus = 1;              // the second signal ends the process with it
    bool clearTerminalLine = false;  // standard error is a terminal with a progress line on it
};

// Installs the handler for SIGINT, SIGTERM and SIGHUP (without SA_RESTART,
// so a blocking read returns at once), and ignores SIGPIPE: a closed output
// shows as a failed write, which stops the run through RequestInterrupt
// instead of ending the process unannounced. Each signal says on standard
// error what it does.
void InstallInterruptHandler(const InterruptHandling& handling);

// The output's reader went away: stop as on the first Ctrl+C.
void RequestInterrupt();

// A stop was asked for at least once.
bool InterruptRequested();

// The descriptor of the open serial port, for the second signal; -1 when
// none is open.
void SetInterruptPortDescriptor(int descriptor);
