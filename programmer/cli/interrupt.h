#pragma once

// Ctrl+C for orsenk-cli, and SIGTERM and SIGHUP alike. The first signal asks the running operation to stop
// where the window's Esc stops it (the operation then drops the lines and
// closes the port itself). A second one drops the lines of the open serial
// port from inside the signal handler and ends the process at once with
// status 4: the operation may be stuck in a long wait or a dead driver.

// Installs the handler for SIGINT, SIGTERM and SIGHUP (without SA_RESTART,
// so a blocking read of the erase question's answer returns at once), and
// ignores SIGPIPE. Each signal says on standard error what it does.
void InstallInterruptHandler(bool stderrIsTerminal);

// The output's reader went away (a closed pipe): stop as on the first Ctrl+C.
void RequestInterrupt();

// Ctrl+C was pressed at least once.
bool InterruptRequested();

// The descriptor of the serial port the programming lines are open on, for
// the second Ctrl+C; -1 when none is open.
void SetInterruptPortDescriptor(int descriptor);
