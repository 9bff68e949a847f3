#pragma once

// Ctrl+C for tulvar-cli, and SIGTERM and SIGHUP alike. The first signal
// asks the run to stop after the exchange's pass in progress (a pass waits
// a few tens of milliseconds at most); the run then closes the port the
// orderly way, as the window's port button does, and ends with status 4. A
// second signal drops the open serial port's lines from inside the handler,
// as that close would, and ends the process at once with status 4; a gpsim
// the run started ends with the process.

// Installs the handler for SIGINT, SIGTERM and SIGHUP, and ignores SIGPIPE
// (a closed output shows as a failed write instead). Each signal says on
// standard error what it does.
void InstallTulvarInterruptHandler();

// The output's reader went away: stop as on the first Ctrl+C.
void RequestTulvarInterrupt();

bool TulvarInterruptRequested();

// The serial port's descriptor while it is open, for the second signal;
// -1 when none is open.
void SetTulvarInterruptPort(int descriptor);
